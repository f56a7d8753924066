/*
 * Builds the JSON object of a module identity record. Each optional field goes through
 * valueOrNull, which converts a present value with the given lambda and writes null otherwise, so
 * all five keys are always present.
 */
#include "kelo/core/ModuleIdentityRecord.h"

#include <QJsonValue>

namespace kelo {

namespace {

template <typename T, typename Convert>
QJsonValue valueOrNull(const std::optional<T>& field, Convert convert) {
    return field.has_value() ? QJsonValue(convert(*field)) : QJsonValue(QJsonValue::Null);
}

}  // namespace

QJsonObject componentIdentityToJson(const ModuleIdentityRecord& record) {
    const auto text = [](const QString& value) { return value; };
    QJsonObject object;
    object.insert(QStringLiteral("moduleName"), valueOrNull(record.moduleName, text));
    // The code is written as decimal text, not a JSON number: 305419896 becomes "305419896".
    object.insert(QStringLiteral("userVerificationCode"),
                  valueOrNull(record.userVerificationCode,
                              [](std::uint32_t code) { return QString::number(code); }));
    object.insert(QStringLiteral("hardwareVersion"),
                  valueOrNull(record.hardwareVersion, [](std::uint8_t version) { return int{version}; }));
    object.insert(QStringLiteral("softwareVersion"),
                  valueOrNull(record.softwareVersion, [](const Version& version) { return toString(version); }));
    object.insert(QStringLiteral("serialNumber"), valueOrNull(record.serialNumber, text));
    return object;
}

}  // namespace kelo
