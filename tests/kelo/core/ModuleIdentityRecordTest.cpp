/*
 * Tests componentIdentityToJson. It always writes the same five keys. Fields that were not set
 * come out as null, and the software version as a dotted string. The verification code is written
 * as an unsigned decimal string, while the hardware version stays a number.
 */
#include "kelo/core/ModuleIdentityRecord.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace kelo {
namespace {

// Compact JSON with keys in QJsonObject's sorted order, so whole-document comparisons are stable.
QByteArray compact(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

TEST(ModuleIdentityRecordTest, AbsentFieldsAreNullUnderTheirKeys) {
    const QJsonObject object = componentIdentityToJson(ModuleIdentityRecord{});
    EXPECT_EQ(compact(object), QByteArray("{\"hardwareVersion\":null,\"moduleName\":null,\"serialNumber\":null,"
                                          "\"softwareVersion\":null,\"userVerificationCode\":null}"));
}

TEST(ModuleIdentityRecordTest, PresentFieldsInTheirForms) {
    ModuleIdentityRecord record;
    record.hardwareVersion = 3;
    record.softwareVersion = Version(1, 79, 0);
    record.serialNumber = QStringLiteral("KX7-000123");
    record.userVerificationCode = 7;
    record.moduleName = QStringLiteral("control pod");
    EXPECT_EQ(compact(componentIdentityToJson(record)),
              QByteArray("{\"hardwareVersion\":3,\"moduleName\":\"control pod\",\"serialNumber\":\"KX7-000123\","
                         "\"softwareVersion\":\"1.79.0\",\"userVerificationCode\":\"7\"}"));
}

TEST(ModuleIdentityRecordTest, CodeIsWrittenAsUnsignedDigits) {
    ModuleIdentityRecord record;
    // The largest 32-bit unsigned value must come out as "4294967295", not as a negative number.
    record.userVerificationCode = 4294967295u;
    record.hardwareVersion = 255;
    const QJsonObject object = componentIdentityToJson(record);
    EXPECT_EQ(object.value("userVerificationCode"), QJsonValue(QStringLiteral("4294967295")));
    EXPECT_EQ(object.value("hardwareVersion"), QJsonValue(255));
    // All five keys are present even though only two fields were set.
    EXPECT_EQ(object.size(), 5);
}

}  // namespace
}  // namespace kelo
