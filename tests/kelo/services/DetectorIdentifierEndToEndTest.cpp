// The Ostrel2 detector identifier and its component identifiers against the
// simulated detector, through the real connections on the fake bus.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

#include "DetectorEndToEndTest.h"
#include "fixtures/FileWriteCounter.h"
#include "fixtures/ScopedTimeBase.h"
#include "kelo/device/TunnelLocation.h"
#include "kelo/services/DetectorRecordFile.h"
#include "kelo/services/HcuComponentIdentifier.h"
#include "kelo/services/Ostrel2DetectorIdentifier.h"
#include "kelo/services/Ostrel2IdentifierCustomisations.h"
#include "kelo/services/Ostrel2SystemIdentity.h"
#include "kelo/services/TalvikComponentIdentifier.h"

namespace kelo {
namespace {

using test::PodMode;
using test::SimPart;
using test::SimulatedDetector;
using vesk::zephon::ProductTypeId;
namespace simcommand = test::simcommand;

// Every detector plugs into /dev/hidraw5, so each case unplugs its detector before the next one
// plugs in.
class DetectorIdentifierEndToEndTest : public test::DetectorEndToEndTest {
protected:
    std::shared_ptr<SimulatedDetector> plugIn(PodMode mode) {
        return plugInIdentifiable("/dev/hidraw5", mode);
    }

    // Each call uses a fresh identifier with this fixture's record file. The result is null when
    // identify gives nothing or gives an identity of another type.
    std::unique_ptr<Ostrel2SystemIdentity> identify(const SimulatedDetector& detector) {
        Ostrel2DetectorIdentifier identifier(recordPath());
        auto identity = identifier.identify(test::hidLocationOf(detector));
        return std::unique_ptr<Ostrel2SystemIdentity>(dynamic_cast<Ostrel2SystemIdentity*>(identity.release()));
    }

    // Lives in the per-test temporary folder, so records never carry over between tests.
    QString recordPath() const { return folder_.filePath("korvex2_index.json"); }

    // The record of a serial number as the file holds it; empty when none.
    QJsonObject recordOf(const QString& serialNumber) const {
        QFile file(recordPath());
        if (!file.open(QIODevice::ReadOnly)) return {};
        for (const QJsonValue& value : QJsonDocument::fromJson(file.readAll()).array()) {
            if (value.toObject().value("serialNumber").toString() == serialNumber) return value.toObject();
        }
        return {};
    }

    static QString serialOf(const std::array<std::uint8_t, 16>& bytes) {
        return SerialNumberGetter::serialNumberText(bytes);
    }

    test::ScopedTimeBase timeBase_{20};
    // Removed with its contents when the fixture ends.
    QTemporaryDir folder_;
};

TEST_F(DetectorIdentifierEndToEndTest, PodInItsApplicationGivesItsModelsTypeAndBothPartsAreRecorded) {
    struct Case {
        const char* name;
        std::uint8_t model;
        DetectorType type;
        const char* recordName;
    };
    const Case cases[] = {
        {"model 1", 1, DetectorType::OSTREL2_MODEL_1, "korvex700"},
        {"model 2", 2, DetectorType::OSTREL2_MODEL_2, "korvex900"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto detector = plugIn(PodMode::APPLICATION);
        detector->podApplication().identity.model = c.model;
        // bit 1 valid, bit 2 not: not all components valid
        detector->podApplication().identity.validFlags = 0x3;
        // The mask covers bits 0 to 2 and the flags leave bit 2 clear. That gives
        // componentBit1Valid true and allComponentsValid false.
        detector->podApplication().identity.validMask = 0x7;
        const auto identity = identify(*detector);
        ASSERT_TRUE(identity);
        const QString podSerial = serialOf(detector->podApplication().identity.serialNumber);
        EXPECT_EQ(identity->serialNumber(), podSerial);
        EXPECT_EQ(identity->detectorType(), c.type);
        EXPECT_FALSE(identity->hcu.speculative);
        EXPECT_EQ(identity->hcu.componentBit1Valid, std::optional<bool>(true));
        EXPECT_EQ(identity->hcu.allComponentsValid, std::optional<bool>(false));
        const ComponentVersionMap versions = identity->componentVersions();
        // Exactly two versions, under keys 8 and 10.
        ASSERT_EQ(versions.size(), 2);
        EXPECT_EQ(toString(versions.value(8)), "3.1.4");
        EXPECT_EQ(toString(versions.value(10)), "2.0.1");
        ASSERT_TRUE(identity->talvik);
        EXPECT_EQ(identity->talvik->allComponentsValid, std::optional<bool>(true));

        // The pod is recorded under its model's record name, and the Talvik part under its own
        // serial with its own code.
        EXPECT_EQ(recordOf(podSerial).value("detectorType").toString(), c.recordName);
        EXPECT_EQ(recordOf(podSerial).value("userVerificationCode").toString(), "4711");
        const QString talvikSerial = serialOf(detector->talvik().identity.serialNumber);
        EXPECT_EQ(recordOf(talvikSerial).value("detectorType").toString(), "korvex_bluetooth");
        EXPECT_EQ(recordOf(talvikSerial).value("userVerificationCode").toString(), "100000");
        detector->unplug();
    }
}

TEST_F(DetectorIdentifierEndToEndTest, PodInItsBootloaderTakesItsModelFromTheRecord) {
    struct Case {
        const char* name;
        QString record;  // empty: no record
        std::optional<DetectorType> type;
        bool speculative;
        QString recordAfter;
    };
    const Case cases[] = {
        {"record names the model", "korvex900", DetectorType::OSTREL2_MODEL_2, false, "korvex900"},
        {"record keeps an assumption", "speculativeKorvex900", DetectorType::OSTREL2_MODEL_2, true,
         "speculativeKorvex900"},
        // the assumed model stays marked as a guess in the record
        {"no record", "", DetectorType::OSTREL2_MODEL_1, true, "speculativeKorvex700"},
        {"record of a Talvik part", "korvex_bluetooth", std::nullopt, false, "korvex_bluetooth"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without a record file and writes only the record it names.
        QFile::remove(recordPath());
        auto detector = plugIn(PodMode::BOOTLOADER);
        const QString podSerial = serialOf(detector->podBootloader().identity.serialNumber);
        if (!c.record.isEmpty()) writeDetectorRecord(recordPath(), podSerial, "4711", c.record);
        const auto identity = identify(*detector);
        EXPECT_EQ(recordOf(podSerial).value("detectorType").toString(), c.recordAfter);
        // A record naming a Talvik part gives the pod no identity and logs the name. The record is
        // left as it was.
        if (!c.type) {
            EXPECT_FALSE(identity);
            EXPECT_TRUE(log_.contains("Cannot determine system type from name  \"korvex_bluetooth\""));
            detector->unplug();
            continue;
        }
        ASSERT_TRUE(identity);
        EXPECT_EQ(identity->detectorType(), *c.type);
        EXPECT_EQ(identity->hcu.speculative, c.speculative);
        // A pod in its bootloader reports no software version, so key 8 is absent too.
        EXPECT_FALSE(identity->hcu.softwareVersion);
        EXPECT_FALSE(identity->componentVersions().contains(8));
        EXPECT_EQ(identity->hcu.productType, ProductTypeId::OSTREL_2_BOOTLOADER);
        detector->unplug();
    }
}

TEST_F(DetectorIdentifierEndToEndTest, AssumedModelIsStillAGuessAtTheNextIdentification) {
    auto detector = plugIn(PodMode::BOOTLOADER);
    // The first identification writes the speculative model-1 record.
    ASSERT_TRUE(identify(*detector));
    const auto again = identify(*detector);
    ASSERT_TRUE(again);
    // Reading that record back keeps the guess marked as speculative instead of taking it as
    // known.
    EXPECT_TRUE(again->hcu.speculative);
    EXPECT_EQ(again->detectorType(), DetectorType::OSTREL2_MODEL_1);
    EXPECT_EQ(recordOf(serialOf(detector->podBootloader().identity.serialNumber)).value("detectorType").toString(),
              "speculativeKorvex700");
}

TEST_F(DetectorIdentifierEndToEndTest, SilentTalvikPartGivesThePlaceholder) {
    auto detector = plugIn(PodMode::APPLICATION);
    // The Talvik part never answers the product-type query.
    detector->silenceCommand(SimPart::TALVIK, simcommand::PRODUCT_TYPE);
    const auto identity = identify(*detector);
    ASSERT_TRUE(identity);
    ASSERT_TRUE(identity->talvik);
    EXPECT_EQ(toString(identity->talvik->softwareVersion), "0.0.0");
    EXPECT_EQ(identity->talvik->hardwareRevision, 0);
    EXPECT_TRUE(identity->talvik->serialNumber.isEmpty());
    EXPECT_EQ(identity->talvik->detectorType, DetectorType::OSTREL2_CORRAN);
    EXPECT_FALSE(identity->talvik->allComponentsValid);
    EXPECT_FALSE(identity->componentsValid());
    EXPECT_EQ(identity->detectorType(), DetectorType::OSTREL2_MODEL_1);
    // The test expects 10 product-type requests before the placeholder is used.
    EXPECT_EQ(detector->requestCount(SimPart::TALVIK, simcommand::PRODUCT_TYPE), 10);
    // only the pod is recorded
    QFile file(recordPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // One entry only: the placeholder Talvik part gets no record.
    EXPECT_EQ(QJsonDocument::fromJson(file.readAll()).array().size(), 1);
}

TEST_F(DetectorIdentifierEndToEndTest, TalvikModuleOnItsOwnIsNoDetector) {
    auto detector = plugIn(PodMode::APPLICATION);
    // The pod reports a product type the identifier rejects, and the test expects that type to be
    // named in the log.
    detector->podApplication().identity.productType = 161;
    EXPECT_FALSE(identify(*detector));
    EXPECT_TRUE(log_.contains("Received unsupported device product type \"TALVIK_BLUETOOTH_LE_GATEWAY\""));
    // Identification stops at the pod's product type. Nothing is sent on, nothing reaches the
    // Talvik part, and no record file is created.
    EXPECT_TRUE(detector->frames(test::SimDirection::FROM_HOST, 0xF5).empty());
    EXPECT_TRUE(detector->requests(SimPart::TALVIK).empty());
    EXPECT_FALSE(QFile::exists(recordPath()));
}

// One identifier used for two pods: nothing of the first identification
// stays in the second.
TEST_F(DetectorIdentifierEndToEndTest, ComponentIdentifierStartsEachIdentificationAfresh) {
    // A single identifier with no record path, used first for a pod in its application and then
    // for one in its bootloader.
    HcuComponentIdentifier identifier({ProductTypeId::OSTREL_2_BOOTLOADER}, {ProductTypeId::OSTREL_2_CONTROL_POD},
                                      std::nullopt, DetectorType::OSTREL2_MODEL_1,
                                      &Ostrel2HcuIdentifierCustomisations::instance());
    auto inApplication = plugIn(PodMode::APPLICATION);
    const auto first = identifier.identify(test::hidLocationOf(*inApplication));
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->softwareVersion);
    EXPECT_TRUE(first->allComponentsValid);
    inApplication->unplug();

    auto inBootloader = plugIn(PodMode::BOOTLOADER);
    const auto second = identifier.identify(test::hidLocationOf(*inBootloader));
    ASSERT_TRUE(second);
    // None of these values carry over from the application pod.
    EXPECT_FALSE(second->softwareVersion);
    EXPECT_FALSE(second->allComponentsValid);
    EXPECT_FALSE(second->componentBit1Valid);
    EXPECT_TRUE(second->speculative);
}

// The record file is written once per identification of the pod, whatever
// the pod ran and whether the record knew it.
TEST_F(DetectorIdentifierEndToEndTest, EachIdentificationWritesThePodRecordOnce) {
    struct Case {
        const char* name;
        PodMode mode;
        QString record;  // empty: no record
        QString recordAfter;
    };
    const Case cases[] = {
        {"application", PodMode::APPLICATION, "", "korvex700"},
        {"bootloader without record", PodMode::BOOTLOADER, "", "speculativeKorvex700"},
        {"bootloader with record", PodMode::BOOTLOADER, "korvex900", "korvex900"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(recordPath());
        auto detector = plugIn(c.mode);
        // Model 1 makes the application case record korvex700. In the bootloader cases the model
        // comes from the record or the assumption instead.
        detector->podApplication().identity.model = 1;
        const QString podSerial = serialOf(detector->pod().identity.serialNumber);
        if (!c.record.isEmpty()) writeDetectorRecord(recordPath(), podSerial, "4711", c.record);
        HcuComponentIdentifier identifier({ProductTypeId::OSTREL_2_BOOTLOADER}, {ProductTypeId::OSTREL_2_CONTROL_POD},
                                          recordPath(), DetectorType::OSTREL2_MODEL_1,
                                          &Ostrel2HcuIdentifierCustomisations::instance());
        test::FileWriteCounter writes(folder_.path(), "korvex2_index.json");
        // Skipped, not failed, where the folder cannot be watched.
        if (!writes.available()) GTEST_SKIP() << "no way to watch the folder here";
        for (int identification = 1; identification <= 2; ++identification) {
            ASSERT_TRUE(identifier.identify(test::hidLocationOf(*detector)));
            // The write count grows by exactly one per identification, even when the record
            // already held the model.
            EXPECT_EQ(writes.count(), identification);
            EXPECT_EQ(recordOf(podSerial).value("detectorType").toString(), c.recordAfter);
            EXPECT_EQ(recordOf(podSerial).value("userVerificationCode").toString(), "4711");
        }
        detector->unplug();
    }
}

// The wait of an identification runs the event loop, so a timer may enter
// the same identifier again: that call returns nothing at once and the
// running identification goes on to its end, its getters and identity intact.
TEST_F(DetectorIdentifierEndToEndTest, AnIdentifierEnteredAgainWhileItWaitsReturnsNothingAndGoesOn) {
    auto detector = plugIn(PodMode::APPLICATION);
    const QString location = test::hidLocationOf(*detector);
    HcuComponentIdentifier pod({ProductTypeId::OSTREL_2_BOOTLOADER}, {ProductTypeId::OSTREL_2_CONTROL_POD},
                               std::nullopt, DetectorType::OSTREL2_MODEL_1,
                               &Ostrel2HcuIdentifierCustomisations::instance());
    TalvikComponentIdentifier talvik(ProductTypeId::TALVIK_BLUETOOTH_LE_GATEWAY, std::nullopt,
                                     &Ostrel2TalvikCustomisations::instance(),
                                     QString::fromLatin1(TALVIK_TUNNEL_PREFIX));

    // identifies with the identifier, entered again once from the event loop
    const auto identifyEnteredAgain = [&](auto& identifier) {
        int nestedCalls = 0;
        bool nestedGaveIdentity = false;
        // A zero-delay timer fires on the first event-loop pass, which is inside the outer
        // identify's wait.
        QTimer::singleShot(0, [&] {
            ++nestedCalls;
            nestedGaveIdentity = identifier.identify(location).has_value();
        });
        const auto identity = identifier.identify(location);
        EXPECT_EQ(nestedCalls, 1);
        EXPECT_FALSE(nestedGaveIdentity);
        // The nested call did not disturb the state: the outer identification still ends
        // identified.
        EXPECT_EQ(identifier.state(), ComponentIdentifierBase::IDENTIFIED);
        return identity;
    };
    const auto podIdentity = identifyEnteredAgain(pod);
    ASSERT_TRUE(podIdentity);
    EXPECT_EQ(podIdentity->detectorType, DetectorType::OSTREL2_MODEL_1);
    const auto talvikIdentity = identifyEnteredAgain(talvik);
    ASSERT_TRUE(talvikIdentity);
    EXPECT_EQ(talvikIdentity->detectorType, DetectorType::OSTREL2_CORRAN);
}

TEST_F(DetectorIdentifierEndToEndTest, ALocationWithoutAConnectionGivesNoIdentityAndNoRecord) {
    HcuComponentIdentifier identifier({ProductTypeId::OSTREL_2_BOOTLOADER}, {ProductTypeId::OSTREL_2_CONTROL_POD},
                                      recordPath(), DetectorType::OSTREL2_MODEL_1,
                                      &Ostrel2HcuIdentifierCustomisations::instance());
    // No device answers at this location, so identification fails, sets FAILED, and never creates
    // the record file.
    EXPECT_FALSE(identifier.identify("HID::0xf1d0::0x10a7::/dev/nothing-here"));
    EXPECT_EQ(identifier.state(), HcuComponentIdentifier::FAILED);
    EXPECT_FALSE(QFile::exists(recordPath()));
}

}  // namespace
}  // namespace kelo
