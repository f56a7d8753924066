/*
 * Gives the abstract version checker its QObject constructor and defaulted destructor.
 */
#include "kelo/services/DetectorVersionChecker.h"

namespace kelo {

DetectorVersionChecker::DetectorVersionChecker(QObject* parent) : QObject(parent) {}

DetectorVersionChecker::~DetectorVersionChecker() = default;

}  // namespace kelo
