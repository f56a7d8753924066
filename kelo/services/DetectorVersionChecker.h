#pragma once

#include <QObject>

#include "kelo/services/ISystemIdentity.h"

namespace kelo {

// Judges whether this program supports the software an identified detector
// runs. Checkers live in the global registry of their kind; the window asks
// each of them about the current detector and warns when one answers
// UNSUPPORTED.
class DetectorVersionChecker : public QObject {
    Q_OBJECT

public:
    enum Support : int {
        // The checker does not cover this identity, or cannot judge it.
        NOT_APPLICABLE = 0,
        // The detector runs a newer control-pod version than the highest supported.
        UNSUPPORTED = 1,
        SUPPORTED = 2,
    };

    explicit DetectorVersionChecker(QObject* parent = nullptr);
    ~DetectorVersionChecker() override;

    // One of the Support values.
    virtual int checkSupport(const ISystemIdentity& identity) const = 0;
};

}  // namespace kelo
