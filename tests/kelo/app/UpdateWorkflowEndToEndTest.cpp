// The whole update workflow with the program's own parts: the family's
// configuration (locators, identifier with its record file, the Ostrel2
// updater, parsers, extractors, connection factory, catalogue manager), the
// file-system catalogue filled the way start-up fills it, and the state
// machine polled as the window's timer polls it, against the simulated
// detector on the fake bus. Waits and time-outs run on a short time scale.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "fixtures/FamilyPackage.h"
#include "fixtures/ScopedTimeBase.h"
#include "fixtures/SimulatedTraffic.h"
#include "fixtures/TalvikTest.h"
#include "kelo/app/Configurator.h"
#include "kelo/app/FirmwarePackageSources.h"
#include "kelo/app/FirmwareUpdateStateMachine.h"
#include "kelo/catalogue/FilesystemFirmwareCatalog.h"
#include "kelo/core/TimeBase.h"
#include "kelo/services/DetectorEndToEndTest.h"
#include "tests/kelo/app/EmptyRegistries.h"

namespace kelo {
namespace {

using Machine = FirmwareUpdateStateMachine;
using States = std::vector<Machine::State>;

// The simulated detector: control pod of type 17 (model 1) on hardware 2 at
// 3.1.4, Talvik sub-system on hardware 3 at 2.0.1. An older and a newer
// package fit it; the newer one is the latest.
test::FamilyPackage olderPackage() {
    test::FamilyPackage package;
    package.controlPodVersion = Version(3, 1, 9);
    package.talvikVersion = Version(2, 0, 5);
    package.controlPodHardwareMask = 1u << 2;
    package.talvikHardwareMask = 1u << 3;
    package.seed = 5;
    return package;
}
test::FamilyPackage newerPackage() {
    test::FamilyPackage package = olderPackage();
    package.controlPodVersion = Version(3, 2, 0);
    package.talvikVersion = Version(2, 1, 0);
    // a few chunks of 1024 bytes, the last one short
    package.controlPodLength = 3 * 1024 + 100;
    package.cpuAppLength = 2 * 1024 + 7;
    package.cpuNetLength = 1024 + 33;
    package.seed = 9;
    return package;
}

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

ComponentVersionMap versionsOf(const test::FamilyPackage& package) {
    return {{ComponentKey::ControlPod, package.controlPodVersion}, {ComponentKey::Talvik, package.talvikVersion}};
}

class UpdateWorkflowEndToEndTest : public test::DetectorEndToEndTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(data_.isValid());
        forEachConfigurator([this](const Configurator& configure) {
            configure(ApplicationConfiguration{QDir(data_.path()), QUrl(), true});
        });
        older_.write(data_.filePath(QStringLiteral("older.zpk")));
        newer_.write(data_.filePath(QStringLiteral("newer.zpk")));
        catalog_ = std::make_unique<FilesystemFirmwareCatalog>(QDir(data_.filePath(QStringLiteral("catalog"))));
        ASSERT_EQ(addFirmwareFile(data_.filePath(QStringLiteral("older.zpk")), *catalog_), 2);  // types 17 and 18
        ASSERT_EQ(addFirmwareFile(data_.filePath(QStringLiteral("newer.zpk")), *catalog_), 2);  // types 17 and 18

        detector_ = plugInIdentifiable();
        // the Talvik sub-system reports its new version once both images are in
        detector_->talvik().identity.versionAfterUpdate = {newer_.talvikVersion.major, newer_.talvikVersion.minor,
                                                           newer_.talvikVersion.patch};
        machine_ = std::make_unique<Machine>(*catalog_);
        states_ = std::make_unique<QSignalSpy>(machine_.get(), &Machine::stateChanged);
        // the window's 100 ms tick
        tick_.setInterval(TimeBase::ms(100));
        QObject::connect(&tick_, &QTimer::timeout, machine_.get(), &Machine::poll);
        tick_.start();
    }
    void TearDown() override {
        tick_.stop();
        states_.reset();
        machine_.reset();
        catalog_.reset();
    }

    bool runUntilState(Machine::State state) {
        return test::runEventsUntil([&] { return machine_->state() == state; });
    }
    bool runUntilOneOf(Machine::State first, Machine::State second) {
        return test::runEventsUntil([&] { return machine_->state() == first || machine_->state() == second; });
    }
    // The states entered since the last call, in order.
    States takeStates() {
        States entered;
        for (const QList<QVariant>& arguments : *states_) entered.push_back(arguments.at(0).value<Machine::State>());
        states_->clear();
        return entered;
    }
    std::vector<ComponentVersionMap> listedVersions() const {
        std::vector<ComponentVersionMap> versions;
        for (const Machine::AvailableFirmware& firmware : machine_->availableFirmware()) {
            versions.push_back(firmware.versions);
        }
        return versions;
    }
    static test::SimBytes received(const test::SimPersona& persona, std::uint16_t fileId) {
        const test::SimFileStore::Image* image = persona.files.lastReceived(fileId);
        if (image == nullptr || !image->ended) return {};
        return image->bytes;
    }
    void expectNewerImagesReceived() const {
        EXPECT_EQ(received(detector_->podBootloader(), test::simfile::CONTROL_POD), newer_.controlPodImage());
        EXPECT_EQ(received(detector_->talvik(), test::simfile::TALVIK_CPUAPP), newer_.cpuAppImage());
        EXPECT_EQ(received(detector_->talvik(), test::simfile::TALVIK_CPUNET), newer_.cpuNetImage());
    }

    test::ScopedTimeBase timeBase_{50};
    // every registry as the configuration alone fills it
    test::EmptyRegistries registries_;
    QTemporaryDir data_;
    const test::FamilyPackage older_ = olderPackage();
    const test::FamilyPackage newer_ = newerPackage();
    std::unique_ptr<FilesystemFirmwareCatalog> catalog_;
    std::shared_ptr<test::SimulatedDetector> detector_;
    std::unique_ptr<Machine> machine_;
    std::unique_ptr<QSignalSpy> states_;
    QTimer tick_;
};

TEST_F(UpdateWorkflowEndToEndTest, ThePluggedInDetectorGetsTheLatestFirmware) {
    machine_->startDetectorSearch();
    ASSERT_TRUE(runUntilState(Machine::AWAIT_FIRMWARE_SELECTION)) << Machine::stateIdentifier(machine_->state());
    EXPECT_EQ(takeStates(), (States{Machine::SEARCHING_FOR_DETECTOR, Machine::AWAIT_FIRMWARE_SELECTION}));
    ASSERT_NE(machine_->detectorIdentity(), nullptr);
    EXPECT_EQ(machine_->detectorIdentity()->detectorType(), OSTREL2_MODEL_1);
    EXPECT_EQ(machine_->detectorIdentity()->componentVersions(),
              (ComponentVersionMap{{ComponentKey::ControlPod, Version(3, 1, 4)},
                                   {ComponentKey::Talvik, Version(2, 0, 1)}}));
    EXPECT_EQ(machine_->detectorLocation(), test::hidLocationOf(*detector_));
    // the catalogue's two entries for this detector, the newer the latest
    EXPECT_EQ(listedVersions(), (std::vector<ComponentVersionMap>{versionsOf(older_), versionsOf(newer_)}));
    EXPECT_EQ(machine_->latestAvailableFirmware().versions, versionsOf(newer_));
    // the identifier keeps its record in the data folder
    const QJsonArray records =
        QJsonDocument::fromJson(contentsOf(data_.filePath(QStringLiteral("korvex2_index.json")))).array();
    const QJsonObject podRecord{{QStringLiteral("detectorType"), QStringLiteral("korvex700")},
                                {QStringLiteral("serialNumber"),
                                 QString::fromLatin1(QByteArray("QV2-00012345\0\0\0\0", 16).toHex())},
                                {QStringLiteral("userVerificationCode"), QStringLiteral("4711")}};
    EXPECT_TRUE(records.contains(podRecord)) << QJsonDocument(records).toJson().toStdString();

    ASSERT_TRUE(machine_->selectLatestFirmware());
    ASSERT_TRUE(runUntilOneOf(Machine::SUCCEEDED, Machine::FAILED));
    EXPECT_EQ(takeStates(), (States{Machine::EXTRACTING_FIRMWARE, Machine::INSTALLING_FIRMWARE, Machine::SUCCEEDED}));
    expectNewerImagesReceived();
    EXPECT_EQ(detector_->podMode(), test::PodMode::APPLICATION);

    // it stays there: nothing polls the detector again
    test::runEventsFor(200);
    EXPECT_TRUE(takeStates().empty());
}

TEST_F(UpdateWorkflowEndToEndTest, AFailedInstallationFailsAndTryAgainSearchesAgain) {
    // the control pod never reports its parts valid, so the installation
    // ends with the detector reset into its bootloader
    detector_->podApplication().identity.validFlags = 0x1;
    detector_->podBootloader().identity.validFlags = 0x1;
    machine_->startDetectorSearch();
    ASSERT_TRUE(runUntilState(Machine::AWAIT_FIRMWARE_SELECTION));
    ASSERT_TRUE(machine_->selectLatestFirmware());
    ASSERT_TRUE(runUntilOneOf(Machine::SUCCEEDED, Machine::FAILED));
    EXPECT_EQ(takeStates(), (States{Machine::SEARCHING_FOR_DETECTOR, Machine::AWAIT_FIRMWARE_SELECTION,
                                    Machine::EXTRACTING_FIRMWARE, Machine::INSTALLING_FIRMWARE, Machine::FAILED}));
    EXPECT_EQ(detector_->podMode(), test::PodMode::BOOTLOADER);
    test::runEventsFor(200);
    EXPECT_TRUE(takeStates().empty()) << "FAILED waits for the user";

    // "TRY AGAIN": the search finds the detector in its bootloader and lists
    // the same firmware; this time the installation goes through
    detector_->podApplication().identity.validFlags = 0x3;
    detector_->podBootloader().identity.validFlags = 0x3;
    machine_->startDetectorSearch();
    ASSERT_TRUE(runUntilState(Machine::AWAIT_FIRMWARE_SELECTION)) << Machine::stateIdentifier(machine_->state());
    EXPECT_EQ(takeStates(), (States{Machine::SEARCHING_FOR_DETECTOR, Machine::AWAIT_FIRMWARE_SELECTION}));
    EXPECT_EQ(listedVersions(), (std::vector<ComponentVersionMap>{versionsOf(older_), versionsOf(newer_)}));
    ASSERT_TRUE(machine_->selectLatestFirmware());
    ASSERT_TRUE(runUntilOneOf(Machine::SUCCEEDED, Machine::FAILED));
    EXPECT_EQ(takeStates(), (States{Machine::EXTRACTING_FIRMWARE, Machine::INSTALLING_FIRMWARE, Machine::SUCCEEDED}));
    expectNewerImagesReceived();
    EXPECT_EQ(detector_->podMode(), test::PodMode::APPLICATION);
}

}  // namespace
}  // namespace kelo
