// The Talvik component updater against the simulated detector's Talvik
// sub-system behind the control pod: the whole road from the upgrade mark to
// its clearing, the progress it reports, and how each failure ends with one
// report.

#include "kelo/install/TalvikComponentUpdater.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "kelo/catalogue/TalvikComponentUpdate.h"
#include "kelo/device/TunnelLocation.h"
#include "kelo/install/TalvikTestSupport.h"
#include "kelo/services/TalvikComponentIdentity.h"

namespace kelo {
namespace {

using test::SimPart;
using vesk::zephon::ProductTypeId;
namespace simcommand = test::simcommand;

const QString TUNNEL_PREFIX = QString::fromLatin1(TALVIK_TUNNEL_PREFIX);
constexpr Version UPDATE_VERSION{2, 1, 0};

// What one update reported.
struct UpdateRecord {
    std::vector<int> progress;
    std::vector<bool> done;
};

class TalvikComponentUpdaterTest : public test::TalvikTest {
protected:
    TalvikComponentUpdaterTest() {
        identity_.serialNumber = QStringLiteral("TLV-00067890");
        test::writeFile(update_.cpuAppImage().fileName(), test::imageBytes(2500, 1));
        test::writeFile(update_.cpuNetImage().fileName(), test::imageBytes(1300, 2));
    }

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
        EXPECT_TRUE(test::runEventsUntil([&] { return !record.done.empty(); }));
        test::runEventsUntil([&] { return bus_->openHandleCount() == 0; }, 5000);
        return record;
    }

    TalvikComponentIdentity identity_;
    TalvikComponentUpdate update_{UPDATE_VERSION};
    std::unique_ptr<TalvikComponentUpdater> updater_ = std::make_unique<TalvikComponentUpdater>(
        ProductTypeId::TALVIK_BLUETOOTH_LE_GATEWAY, test::TALVIK_SUB_TYPE);
};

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
        log_.clear();
        TalvikComponentUpdate update(UPDATE_VERSION);
        if (c.cpuAppSize < 0) {
            QFile::remove(update.cpuAppImage().fileName());
        } else {
            test::writeFile(update.cpuAppImage().fileName(), test::imageBytes(c.cpuAppSize, 1));
        }
        test::writeFile(update.cpuNetImage().fileName(), test::imageBytes(c.cpuNetSize, 2));

        std::vector<bool> done;
        updater_->startUpdate(
            identity_, podLocation(), update, [](TalvikComponentUpdater::Progress) {},
            [&done](bool succeeded) { done.push_back(succeeded); }, TUNNEL_PREFIX);
        test::runEventsFor(20);

        EXPECT_EQ(done, std::vector<bool>{false});
        EXPECT_EQ(log_.texts(QtWarningMsg), QStringList{c.warning});
        EXPECT_EQ(bus_->callCount("hid_open_path"), 0);
        EXPECT_TRUE(detector().log().empty());
    }
}

// Every step that cannot connect takes the failure road, which clears the
// mark; the clearing cannot connect either and must end the run rather than
// take the failure road again.
TEST_F(TalvikComponentUpdaterTest, NoConnectionForTheModuleEndsWithOneFailure) {
    const UpdateRecord record = run(QStringLiteral("NOWHERE::"));

    EXPECT_EQ(record.done, std::vector<bool>{false});
    EXPECT_TRUE(record.progress.empty());
    EXPECT_EQ(log_.texts(QtWarningMsg),
              QStringList({QStringLiteral("TalvikComponentUpdater: could not establish connection for indicate upgrade"),
                           QStringLiteral("TalvikComponentUpdater: could not establish connection for indicate upgrade")}));
    EXPECT_TRUE(detector().log().empty());
}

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
