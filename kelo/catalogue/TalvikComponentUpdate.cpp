/*
 * Creates the two empty image files and stores the version they will carry.
 */
#include "kelo/catalogue/TalvikComponentUpdate.h"

#include "kelo/catalogue/TemporaryImageFile.h"

namespace kelo {

// The files are made in member order, CPUAPP first, each with its own name suffix.
TalvikComponentUpdate::TalvikComponentUpdate(const Version& version)
    : cpuAppImage_(createTemporaryImageFile(QString::fromLatin1(ImageFileSuffix::CpuApp))),
      cpuNetImage_(createTemporaryImageFile(QString::fromLatin1(ImageFileSuffix::CpuNet))),
      version_(version) {}

}  // namespace kelo
