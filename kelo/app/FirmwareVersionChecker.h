#pragma once

#include <QObject>

#include "kelo/app/FirmwareUpdateStateMachine.h"
#include "kelo/core/DetectorType.h"

namespace kelo {

// Judges whether a listed firmware may be offered for a detector type.
// Entries of GlobalRegistry<FirmwareVersionChecker>; this build registers none.
class FirmwareVersionChecker : public QObject {
    Q_OBJECT

public:
    // The answer that objects to the firmware; every other answer means no objection.
    static constexpr int NOT_SUPPORTED = 1;

    explicit FirmwareVersionChecker(QObject* parent = nullptr);
    ~FirmwareVersionChecker() override;

    virtual int check(DetectorType type, const FirmwareUpdateStateMachine::AvailableFirmware& firmware) const = 0;
};

}  // namespace kelo
