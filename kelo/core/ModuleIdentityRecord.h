#pragma once

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <optional>

#include "kelo/core/Version.h"

namespace kelo {

// The identity of one module of a detector as an identity record keeps it.
// Every field may be absent.
struct ModuleIdentityRecord {
    std::optional<std::uint8_t> hardwareVersion;
    std::optional<Version> softwareVersion;
    std::optional<QString> serialNumber;
    std::optional<std::uint32_t> userVerificationCode;
    std::optional<QString> moduleName;
};

// An object with exactly the members "moduleName", "userVerificationCode" (the
// decimal digits as a string), "hardwareVersion" (an integer),
// "softwareVersion" ("major.minor.patch") and "serialNumber"; an absent field
// is written as null under its key.
QJsonObject componentIdentityToJson(const ModuleIdentityRecord& record);

}  // namespace kelo
