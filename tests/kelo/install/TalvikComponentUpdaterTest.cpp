// The Talvik component updater against the simulated detector's Talvik
// sub-system behind the control pod: the whole road from the upgrade mark to
// its clearing, the progress it reports, and how each failure ends with one
// report.

#include "kelo/install/TalvikComponentUpdater.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "fixtures/TalvikTest.h"
#include "kelo/catalogue/TalvikComponentUpdate.h"
#include "kelo/device/TunnelLocation.h"
#include "kelo/services/FirmwareUpgradeIndicator.h"
#include "kelo/services/TalvikComponentIdentity.h"
#include "kelo/services/UpgradeableComponentValidityGetter.h"

namespace kelo {
namespace {

using test::SimPart;
using vesk::zephon::ProductTypeId;
namespace simcommand = test::simcommand;

// The default prefix for start and run. A test passes "NOWHERE::" instead to make every connection
// fail.
const QString TUNNEL_PREFIX = QString::fromLatin1(TALVIK_TUNNEL_PREFIX);
// The version the update carries. The constructor also makes the simulated module report it after
// the update, so the version check passes by default.
constexpr Version UPDATE_VERSION{2, 1, 0};
// The two images differ in size and seed, so a swap of CPUAPP and CPUNET would show in the
// received bytes.
const test::SimBytes CPUAPP_IMAGE = test::imageBytes(2500, 1);
const test::SimBytes CPUNET_IMAGE = test::imageBytes(1300, 2);

// What one update reported.
struct UpdateRecord {
    // Every percentage in the order reported; done holds each completion report, true for success.
    // Tests expect exactly one entry in done.
    std::vector<int> progress;
    std::vector<bool> done;
};

class TalvikComponentUpdaterTest : public test::TalvikTest {
protected:
    TalvikComponentUpdaterTest() {
        identity_.serialNumber = QStringLiteral("TLV-00067890");
        // The files named by update_, which the updater reads.
        test::writeFile(update_.cpuAppImage().fileName(), CPUAPP_IMAGE);
        test::writeFile(update_.cpuNetImage().fileName(), CPUNET_IMAGE);
        // the images carry the version the update names
        talvik().identity.versionAfterUpdate = {UPDATE_VERSION.major, UPDATE_VERSION.minor, UPDATE_VERSION.patch};
    }

    // The callbacks keep a reference to record, so the caller's record must outlive the update's
    // reports.
    void start(UpdateRecord& record, const QString& prefix = TUNNEL_PREFIX) {
        updater_->startUpdate(
            identity_, podLocation(), update_,
            [&record](TalvikComponentUpdater::Progress percent) { record.progress.push_back(percent.value()); },
            [&record](bool succeeded) { record.done.push_back(succeeded); }, prefix);
    }

    // Runs one update to its report, then a while longer, so that a second
    // report or a clearing that never ends would show.
    UpdateRecord run(const QString& prefix = TUNNEL_PREFIX) {
        UpdateRecord record;
        start(record, prefix);
        // Waits for the report, then waits up to 5000 for every bus handle to close, so a clearing
        // that keeps a handle open has time to end; the result of that second wait is not checked.
        EXPECT_TRUE(test::runEventsUntil([&] { return !record.done.empty(); }));
        test::runEventsUntil([&] { return bus_->openHandleCount() == 0; }, 5000);
        return record;
    }

    // One run with the sub-system arranged for it, from an empty log; the
    // sub-system's identity is as before afterwards, for the next row.
    UpdateRecord runWith(const std::function<void(test::SimIdentity&)>& arrange) {
        // Clears the log first, so traffic and warnings belong to this run only.
        detector().clearLog();
        log_.clear();
        test::SimIdentity& id = talvik().identity;
        const test::SimIdentity original = id;
        arrange(id);
        UpdateRecord record = run();
        // The mark state is carried over while the rest of the identity is restored, so the check
        // after each row sees whether that run cleared the mark.
        const bool indicated = id.upgradeIndicated;
        id = original;
        id.upgradeIndicated = indicated;
        return record;
    }

    TalvikComponentIdentity identity_;
    TalvikComponentUpdate update_{UPDATE_VERSION};
    // Held by pointer, so a test can replace it with an updater that uses a scripted relocator.
    std::unique_ptr<TalvikComponentUpdater> updater_ = std::make_unique<TalvikComponentUpdater>(
        ProductTypeId::TALVIK_BLUETOOTH_LE_GATEWAY, test::TALVIK_SUB_TYPE);
};

// The whole road on the tunnel: the mark, the putter's login, both images,
// the reset, the relocation, then the version, a login, the validity and the
// mark cleared.
const std::vector<std::string> FULL_TRAFFIC = {"114 GET", "114 SET(1)", "login", "11081", "11082", "5",
                                               "20",      "3",          "login", "111",   "114 SET(0)"};

// progressAtDone is taken inside the completion callback. If it equals the final count, no
// progress came after the report.
TEST_F(TalvikComponentUpdaterTest, UpdatesTheModuleAndClearsTheMark) {
    std::size_t progressAtDone = 0;
    UpdateRecord record;
    updater_->startUpdate(
        identity_, podLocation(), update_,
        [&record](TalvikComponentUpdater::Progress percent) { record.progress.push_back(percent.value()); },
        [&](bool succeeded) {
            record.done.push_back(succeeded);
            progressAtDone = record.progress.size();
        },
        TUNNEL_PREFIX);
    ASSERT_TRUE(test::runEventsUntil([&] { return !record.done.empty(); }));
    // The mark clearing may still be running after the report, so the checks wait until every
    // handle has closed.
    ASSERT_TRUE(test::runEventsUntil([&] { return bus_->openHandleCount() == 0; }));

    EXPECT_EQ(record.done, std::vector<bool>{true});
    EXPECT_EQ(talvikTraffic(), FULL_TRAFFIC);
    EXPECT_EQ(test::receivedImage(talvik(), test::simfile::TALVIK_CPUAPP), CPUAPP_IMAGE);
    EXPECT_EQ(test::receivedImage(talvik(), test::simfile::TALVIK_CPUNET), CPUNET_IMAGE);
    EXPECT_FALSE(talvik().identity.upgradeIndicated);

    // nothing after the report; the last six values come from the checks
    EXPECT_EQ(progressAtDone, record.progress.size());
    ASSERT_GE(record.progress.size(), 6u);
    EXPECT_EQ(std::vector<int>(record.progress.end() - 6, record.progress.end()),
              (std::vector<int>{97, 98, 98, 99, 99, 100}));
    // Only non-decreasing order is required, since values such as 98 may repeat.
    EXPECT_TRUE(std::is_sorted(record.progress.begin(), record.progress.end()));
    // the images fill 0 to 75, the putter's ramps 75 to 97
    for (const int value : {50, 75, 94, 97}) {
        // Each milestone must be reported at least once.
        EXPECT_NE(std::find(record.progress.begin(), record.progress.end(), value), record.progress.end()) << value;
    }
    EXPECT_TRUE(log_.texts(QtWarningMsg).isEmpty());
}

// Each row changes the module's identity for one run. A version mismatch stops the traffic after
// the version request and goes straight to clearing the mark. The other rows run the full road and
// fail on the validity flags.
TEST_F(TalvikComponentUpdaterTest, EachFailedCheckEndsWithOneFailureAndTheMarkCleared) {
    struct Case {
        const char* name;
        std::function<void(test::SimIdentity&)> arrange;
        QStringList warnings;
        std::vector<std::string> traffic;
    };
    const QString invalid = QStringLiteral("Firmware update failed. Component flags are invalid after update.");
    const Case cases[] = {
        {"the module runs another version",
         [](test::SimIdentity& id) { id.versionAfterUpdate = {{2, 0, 9}}; },
         {QStringLiteral("Firmware update failed. Wanted to update to \"2.1.0\" but device now has \"2.0.9\"")},
         {"114 GET", "114 SET(1)", "login", "11081", "11082", "5", "20", "3", "114 SET(0)"}},
        {"the validity check does not complete",
         [](test::SimIdentity& id) { id.incompleteValidityAnswers = 45; }, {invalid}, FULL_TRAFFIC},
        {"an empty mask",
         [](test::SimIdentity& id) {
             // A mask of 0 fails the check even though no bit of it is missing from the flags.
             id.validFlags = 0;
             id.validMask = 0;
         },
         {invalid}, FULL_TRAFFIC},
        {"a bit of the mask missing from the flags",
         [](test::SimIdentity& id) {
             // Flags 0x5 hold bits 0 and 2 while mask 0x3 needs bits 0 and 1, so bit 1 is missing
             // and the check fails.
             id.validFlags = 0x5;
             id.validMask = 0x3;
         },
         {invalid}, FULL_TRAFFIC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UpdateRecord record = runWith(c.arrange);

        EXPECT_EQ(record.done, std::vector<bool>{false});
        EXPECT_EQ(log_.texts(QtWarningMsg), c.warnings);
        EXPECT_EQ(talvikTraffic(), c.traffic);
        EXPECT_FALSE(talvik().identity.upgradeIndicated);
    }
}

// With this command silenced the relocation fails, so the put reports failure. The traffic then
// skips the version check, the login and the validity request and ends with the mark cleared.
TEST_F(TalvikComponentUpdaterTest, ARelocationFailureEndsThePutAndNothingIsAskedAfterIt) {
    detector().silenceCommand(SimPart::TALVIK, simcommand::PRODUCT_TYPE);

    const UpdateRecord record = run();

    EXPECT_EQ(record.done, std::vector<bool>{false});
    EXPECT_EQ(log_.texts(QtWarningMsg), QStringList{QStringLiteral("TalvikComponentUpdater: file put failure")});
    EXPECT_EQ(talvikTraffic(),
              (std::vector<std::string>{"114 GET", "114 SET(1)", "login", "11081", "11082", "5", "20", "114 SET(0)"}));
    EXPECT_EQ(detector().requestCount(SimPart::TALVIK, simcommand::SOFTWARE_VERSION), 0);
}

// In each row the update still succeeds and asks for validity exactly once. The warnings show that
// a mark problem was noticed and passed over.
TEST_F(TalvikComponentUpdaterTest, ARefusedMarkOrExtraValidBitsDoNotStopTheUpdate) {
    struct Case {
        const char* name;
        std::function<void(test::SimIdentity&)> arrange;
        QStringList warnings;
    };
    const Case cases[] = {
        {"upgrade not possible now", [](test::SimIdentity& id) { id.upgradePossible = false; },
         {QStringLiteral("firmware cannot currently be upgraded"),
          QStringLiteral("could not indicate upgrade, continuing anyway")}},
        {"the mark set shows a wrong state",
         [](test::SimIdentity& id) { id.indicationAfterSetScript = {false, false, false}; },
         {QStringLiteral("could not indicate upgrade, continuing anyway")}},
        {"flags beyond the mask",
         [](test::SimIdentity& id) {
             // Flags 0xF1 include bit 0, the only bit of mask 0x01; the bits outside the mask are
             // ignored, so the check passes.
             id.validFlags = 0xF1;
             id.validMask = 0x01;
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UpdateRecord record = runWith(c.arrange);

        EXPECT_EQ(record.done, std::vector<bool>{true});
        EXPECT_EQ(log_.texts(QtWarningMsg), c.warnings);
        EXPECT_EQ(detector().requestCount(SimPart::TALVIK, simcommand::UPGRADEABLE_COMPONENT_VALIDITY), 1);
    }
}

// The mark request gets no answer for a number of requests. The update gives up on the mark once,
// warns, and still asks for the version exactly once.
TEST_F(TalvikComponentUpdaterTest, AMarkWithoutAnAnswerOnlyCostsItsAttempts) {
    detector().silenceCommand(SimPart::TALVIK, simcommand::INDICATE_FIRMWARE_UPGRADE, 5);

    const UpdateRecord record = run();

    EXPECT_EQ(record.done, std::vector<bool>{true});
    EXPECT_EQ(log_.count(QStringLiteral("could not indicate upgrade, continuing anyway")), 1);
    EXPECT_EQ(detector().requestCount(SimPart::TALVIK, simcommand::SOFTWARE_VERSION), 1);
}

// The steps after the put talk to the module where the relocator found it:
// here a second detector, whose sub-system already runs the update's version.
TEST_F(TalvikComponentUpdaterTest, TheChecksUseTheLocationTheRelocatorFound) {
    // A second detector on /dev/hidraw1 already runs UPDATE_VERSION, while the first one's version
    // after the update is removed. The version check passes only if it is asked of the second
    // detector.
    const std::shared_ptr<test::SimulatedDetector> other = plugInIdentifiable("/dev/hidraw1");
    other->talvik().identity.versionMajor = UPDATE_VERSION.major;
    other->talvik().identity.versionMinor = UPDATE_VERSION.minor;
    other->talvik().identity.versionPatch = UPDATE_VERSION.patch;
    talvik().identity.versionAfterUpdate.reset();
    // Returns foundLocation and records the location and serial number it was asked for.
    const auto relocator = std::make_shared<test::ScriptedRelocator>();
    relocator->foundLocation = test::talvikLocationOf(*other);
    updater_ = std::make_unique<TalvikComponentUpdater>(ProductTypeId::TALVIK_BLUETOOTH_LE_GATEWAY,
                                                        test::TALVIK_SUB_TYPE, relocator);

    const UpdateRecord record = run();

    EXPECT_EQ(record.done, std::vector<bool>{true});
    EXPECT_EQ(relocator->askedLocation, talvikLocation());
    EXPECT_EQ(relocator->askedSerialNumber, identity_.serialNumber);
    // The first detector's traffic ends with the reset; every later step goes to the location the
    // relocator returned.
    EXPECT_EQ(talvikTraffic(), (std::vector<std::string>{"114 GET", "114 SET(1)", "login", "11081", "11082", "5"}));
    std::vector<std::string> otherTraffic;
    // Repeats of a request are collapsed, so a resend does not change the list.
    for (const test::SimRequest& request : other->requests(SimPart::TALVIK)) {
        const std::string word = test::requestWord(request);
        if (otherTraffic.empty() || otherTraffic.back() != word) otherTraffic.push_back(word);
    }
    EXPECT_EQ(otherTraffic, (std::vector<std::string>{"3", "login", "111", "114 SET(0)"}));
}

// The module is gone when the mark is to be cleared after a good check:
// one attempt, one warning, one failure.
TEST_F(TalvikComponentUpdaterTest, AClearingThatCannotConnectEndsWithOneFailure) {
    // 100 is the last progress value, reached after the checks and before the mark is cleared.
    // Unplugging there leaves only the clearing without a connection.
    UpdateRecord record;
    updater_->startUpdate(
        identity_, podLocation(), update_,
        [&](TalvikComponentUpdater::Progress percent) {
            record.progress.push_back(percent.value());
            if (percent.value() == 100) detector().unplug();
        },
        [&record](bool succeeded) { record.done.push_back(succeeded); }, TUNNEL_PREFIX);
    ASSERT_TRUE(test::runEventsUntil([&] { return !record.done.empty(); }));
    // Runs a while longer so that a second report would show.
    test::runEventsFor(100);

    EXPECT_EQ(record.done, std::vector<bool>{false});
    EXPECT_EQ(log_.texts(QtWarningMsg),
              QStringList{QStringLiteral("TalvikComponentUpdater: could not establish connection for indicate upgrade")});
    // A single validity request shows that the unplug came after the check.
    EXPECT_EQ(detector().requestCount(SimPart::TALVIK, simcommand::UPGRADEABLE_COMPONENT_VALIDITY), 1);
    // Every handle is closed even though the run failed.
    EXPECT_EQ(bus_->openHandleCount(), 0);
}

// The caller hears the outcome while the mark is still being cleared. Here
// the module answers the clearing only after many host reads, while the
// caller already works with the control pod through its own connection.
TEST_F(TalvikComponentUpdaterTest, ASlowClearingDoesNotDisturbWhatTheCallerDoesNext) {
    // The delay is set inside the completion callback, so it applies only to the mark clearing
    // that follows the report.
    UpdateRecord record;
    updater_->startUpdate(
        identity_, podLocation(), update_, [](TalvikComponentUpdater::Progress) {},
        [&](bool succeeded) {
            record.done.push_back(succeeded);
            detector().delayReplies(SimPart::TALVIK, simcommand::INDICATE_FIRMWARE_UPGRADE, 2000);
        },
        TUNNEL_PREFIX);
    ASSERT_TRUE(test::runEventsUntil([&] { return !record.done.empty(); }));
    // Three requests of the mark command mean that the clearing has gone out while its answer is
    // held back.
    ASSERT_TRUE(test::runEventsUntil([&] {
        return detector().requestCount(SimPart::TALVIK, simcommand::INDICATE_FIRMWARE_UPGRADE) >= 3;
    }));

    // The pod's mark is set so that clearing it through the caller's own connection is a visible
    // change.
    detector().podApplication().identity.upgradeIndicated = true;
    // The caller's own connection to the control pod, separate from the updater's tunnel to the
    // module.
    std::shared_ptr<ZephonConnection> connection = ZephonConnection::create(podLocation());
    ASSERT_TRUE(connection);
    const auto centre = std::make_shared<vesk::zephon::ControlCentre>();
    connection->addControlCentre(centre);
    FirmwareUpgradeIndicator podIndicator(centre, 1, test::LONG_TIMEOUT, test::LONG_TIMEOUT);
    std::optional<bool> cleared;
    // false asks for the mark to be cleared; the first callback is the success path, which sets
    // cleared to true.
    podIndicator.start(false, [&] { cleared = true; }, [&] { cleared = false; });
    // Drives this connection until the indicator answers.
    test::pumpUntil(*connection, [&] { return cleared.has_value(); });
    UpgradeableComponentValidityGetter validity(centre, 1, test::LONG_TIMEOUT, test::LONG_TIMEOUT, 1, 1);
    std::optional<std::uint32_t> podMask;
    validity.start([&](bool, unsigned int, unsigned int mask) { podMask = mask; }, [] {});
    test::pumpUntil(*connection, [&] { return podMask.has_value(); });

    EXPECT_EQ(cleared, std::optional<bool>(true));
    EXPECT_FALSE(detector().podApplication().identity.upgradeIndicated);
    EXPECT_EQ(podMask, std::optional<std::uint32_t>(0x3));
    // Exactly one mark request reached the pod: the caller's own.
    EXPECT_EQ(detector().requestCount(SimPart::POD, simcommand::INDICATE_FIRMWARE_UPGRADE), 1);

    // the clearing ends by itself, without a second report
    connection->removeControlCentre(centre);
    connection.reset();
    ASSERT_TRUE(test::runEventsUntil([&] { return bus_->openHandleCount() == 0; }));
    // Still one report, although the clearing finished after it.
    EXPECT_EQ(record.done, std::vector<bool>{true});
    EXPECT_FALSE(talvik().identity.upgradeIndicated);
}

// The first run's clearing answer is delayed once. The second run starts while that answer is
// still on its way.
TEST_F(TalvikComponentUpdaterTest, AnUpdateStartedWhileTheLastOneClearsItsMarkRunsToItsOwnReport) {
    UpdateRecord first;
    updater_->startUpdate(
        identity_, podLocation(), update_, [](TalvikComponentUpdater::Progress) {},
        [&](bool succeeded) {
            first.done.push_back(succeeded);
            detector().delayReplies(SimPart::TALVIK, simcommand::INDICATE_FIRMWARE_UPGRADE, 200, 1);
        },
        TUNNEL_PREFIX);
    ASSERT_TRUE(test::runEventsUntil([&] { return !first.done.empty(); }));
    // the clearing went out; its answer is still on its way
    ASSERT_TRUE(test::runEventsUntil([&] {
        return detector().requestCount(SimPart::TALVIK, simcommand::INDICATE_FIRMWARE_UPGRADE) >= 3;
    }));
    // Cleared so that talvikTraffic shows the second run, possibly preceded by the first run's
    // clearing.
    detector().clearLog();

    const UpdateRecord second = run();

    EXPECT_EQ(first.done, std::vector<bool>{true});
    EXPECT_EQ(second.done, std::vector<bool>{true});
    // the new run's mark comes after the clearing, sent again if its answer
    // was too slow
    std::vector<std::string> traffic = talvikTraffic();
    // A leading clearing belongs to the first run and is dropped before the comparison.
    if (!traffic.empty() && traffic.front() == "114 SET(0)") traffic.erase(traffic.begin());
    EXPECT_EQ(traffic, FULL_TRAFFIC);
    EXPECT_FALSE(talvik().identity.upgradeIndicated);
}

// The image files are checked before any connection. A missing file gives the same warning as an
// empty one. With both images empty only the CPUAPP warning appears, so the update stops at the
// first empty image.
TEST_F(TalvikComponentUpdaterTest, AnEmptyImageEndsTheUpdateBeforeAnyTraffic) {
    struct Case {
        const char* name;
        int cpuAppSize;  // -1: the file is missing
        int cpuNetSize;
        QString warning;
    };
    const Case cases[] = {
        {"empty CPUAPP image", 0, 1300, QStringLiteral("CPUAPP file has size of 0")},
        {"missing CPUAPP image", -1, 1300, QStringLiteral("CPUAPP file has size of 0")},
        {"empty CPUNET image", 2500, 0, QStringLiteral("CPUNET file has size of 0")},
        {"both images empty", 0, 0, QStringLiteral("CPUAPP file has size of 0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from an empty log and uses its own local update.
        log_.clear();
        TalvikComponentUpdate update(UPDATE_VERSION);
        if (c.cpuAppSize < 0) {
            QFile::remove(update.cpuAppImage().fileName());
        } else {
            test::writeFile(update.cpuAppImage().fileName(), test::imageBytes(static_cast<std::size_t>(c.cpuAppSize), 1));
        }
        test::writeFile(update.cpuNetImage().fileName(), test::imageBytes(static_cast<std::size_t>(c.cpuNetSize), 2));

        std::vector<bool> done;
        updater_->startUpdate(
            identity_, podLocation(), update, [](TalvikComponentUpdater::Progress) {},
            [&done](bool succeeded) { done.push_back(succeeded); }, TUNNEL_PREFIX);
        // No device traffic is expected, so a short run is enough for the report to arrive.
        test::runEventsFor(20);

        EXPECT_EQ(done, std::vector<bool>{false});
        EXPECT_EQ(log_.texts(QtWarningMsg), QStringList{c.warning});
        // No HID device was opened and the detector logged nothing, so the update ended before any
        // traffic.
        EXPECT_EQ(bus_->callCount("hid_open_path"), 0);
        EXPECT_TRUE(detector().log().empty());
    }
}

// Every step that cannot connect takes the failure road, which clears the
// mark; the clearing cannot connect either and must end the run rather than
// take the failure road again.
TEST_F(TalvikComponentUpdaterTest, NoConnectionForTheModuleEndsWithOneFailure) {
    // With the "NOWHERE::" prefix nothing connects. The two warnings come from the mark at the
    // start and from the clearing on the failure road, and no progress is reported.
    const UpdateRecord record = run(QStringLiteral("NOWHERE::"));

    EXPECT_EQ(record.done, std::vector<bool>{false});
    EXPECT_TRUE(record.progress.empty());
    EXPECT_EQ(log_.texts(QtWarningMsg),
              QStringList({QStringLiteral("TalvikComponentUpdater: could not establish connection for indicate upgrade"),
                           QStringLiteral("TalvikComponentUpdater: could not establish connection for indicate upgrade")}));
    EXPECT_TRUE(detector().log().empty());
}

// An empty progress callback or an empty completion callback each throws std::invalid_argument
// before any device is opened.
TEST_F(TalvikComponentUpdaterTest, EmptyCallbackThrows) {
    EXPECT_THROW(updater_->startUpdate(identity_, podLocation(), update_, nullptr, [](bool) {}, TUNNEL_PREFIX),
                 std::invalid_argument);
    EXPECT_THROW(updater_->startUpdate(identity_, podLocation(), update_, [](TalvikComponentUpdater::Progress) {},
                                       nullptr, TUNNEL_PREFIX),
                 std::invalid_argument);
    EXPECT_EQ(bus_->callCount("hid_open_path"), 0);
}

}  // namespace
}  // namespace kelo
