#pragma once

#include <QSharedPointer>
#include <QString>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OperationEndToEndTest.h"
#include "UpdaterRecorder.h"
#include "fixtures/EventLoop.h"
#include "fixtures/ImageFiles.h"
#include "fixtures/SimulatedTraffic.h"
#include "kelo/catalogue/HcuAndTalvikSystemUpdate.h"
#include "kelo/device/HidDetectorLocator.h"
#include "kelo/install/Ostrel2DetectorUpdater.h"
#include "kelo/services/Ostrel2DetectorIdentifier.h"

namespace kelo::test {

// The images of one installation, written into a system update's files.
struct ImageSet {
    SimBytes controlPod;
    SimBytes cpuApp;
    SimBytes cpuNet;
};

// A few chunks of 1024 bytes each, the last one short.
inline ImageSet smallImageSet() {
    return {imageBytes(3 * 1024 + 100, 1), imageBytes(2 * 1024 + 7, 2), imageBytes(1024 + 33, 3)};
}

inline std::unique_ptr<HcuAndTalvikSystemUpdate> makeUpdate(const ImageSet& images, const Version& controlPodVersion,
                                                              const Version& talvikVersion) {
    auto update = std::make_unique<HcuAndTalvikSystemUpdate>(controlPodVersion, talvikVersion);
    writeFile(update->controlPodImage().fileName(), images.controlPod);
    writeFile(update->talvikUpdate().cpuAppImage().fileName(), images.cpuApp);
    writeFile(update->talvikUpdate().cpuNetImage().fileName(), images.cpuNet);
    return update;
}

// The settings-record levels of the family.
inline const UserSettingsRecordVersionTable& familySettingsTable() {
    static const UserSettingsRecordVersionTable table = {
        {VersionRange{Version{1, 76, 0}, Version{1, 76, 255}}, 1},
        {VersionRange{Version{1, 77, 0}, Version{255, 255, 255}}, 2},
    };
    return table;
}

// Puts `wrapper` around the standard answer of one command on a persona: it
// gets each request and the standard answer to run (or not), and returns
// the reply to send, or nothing to stay silent.
using AnswerWrapper =
    std::function<std::optional<SimBytes>(const SimRequest&, const std::function<std::optional<SimBytes>()>&)>;
inline void wrapAnswer(SimulatedDetector& detector, SimPersona& persona, std::uint8_t personaBit,
                       std::uint16_t commandId, AnswerWrapper wrapper) {
    for (const SimAnswerRow& row : simAnswerTable()) {
        if (row.commandId != commandId || (row.personas & personaBit) == 0) continue;
        persona.setHandler(commandId, [&detector, &persona, row, wrapper](const SimRequest& request) {
            return wrapper(request, [&] { return row.answer(detector, persona, request); });
        });
        return;
    }
}

// Runs `before` on every request of one command that reaches a persona, then
// answers it as the detector's own answer table does.
inline void watchRequests(SimulatedDetector& detector, SimPersona& persona, std::uint8_t personaBit,
                          std::uint16_t commandId, std::function<void(const SimRequest&)> before) {
    wrapAnswer(detector, persona, personaBit, commandId,
               [before](const SimRequest& request, const std::function<std::optional<SimBytes>()>& answer) {
                   before(request);
                   return answer();
               });
}

// A detector of the family on the fake bus, found and identified the way the
// program does (the HID locator for the first product id, an Ostrel2
// identifier without a record file), with the test keys and the family's
// password generators, and the Ostrel2 updater with the family's settings
// table. Waits and time-outs run on a short time scale.
class InstallationTest : public OperationEndToEndTest {
protected:
    explicit InstallationTest(PodMode mode = PodMode::APPLICATION) {
        plugInPod(mode);
        reportTalvikVersion(newTalvikVersion);
    }

    // The identity the program would hand to the updater for the detector at
    // the first location the locator lists now; empty when there is none.
    // A pod that has just restarted may take a few searches to show up, as
    // in the program's detector search.
    std::unique_ptr<ISystemIdentity> identify() {
        for (int search = 0; search < 20; ++search) {
            const QStringList locations = HidDetectorLocator(MAKER_USB_VENDOR_ID, DETECTOR_PRODUCT_ID).locate();
            if (!locations.isEmpty()) {
                locationFound_ = locations.front();
                return Ostrel2DetectorIdentifier(std::nullopt).identify(locationFound_);
            }
            runEventsFor(5);
        }
        return nullptr;
    }

    // The Talvik sub-system reports this version (once it has been updated).
    void reportTalvikVersion(const Version& version) {
        SimIdentity& talvik = detector_->talvik().identity;
        talvik.versionMajor = version.major;
        talvik.versionMinor = version.minor;
        talvik.versionPatch = version.patch;
    }

    void reportPodVersion(const Version& version) {
        SimIdentity& pod = detector_->podApplication().identity;
        pod.versionMajor = version.major;
        pod.versionMinor = version.minor;
        pod.versionPatch = version.patch;
    }

    // Finds and identifies the detector as it is now, installs the images on
    // it and waits for the report; what the updater reported is in recorder_.
    std::vector<UpdaterStatus> install(const ImageSet& images) {
        const std::unique_ptr<ISystemIdentity> identity = identify();
        EXPECT_TRUE(identity) << "the detector was not identified before the installation";
        if (!identity) return {};
        const auto update = makeUpdate(images, newPodVersion, newTalvikVersion);
        recorder_ = std::make_unique<UpdaterRecorder>(updater_);
        detector_->clearLog();
        log_.clear();
        EXPECT_TRUE(updater_.startUpdate(*identity, locationFound_, *update));
        EXPECT_TRUE(recorder_->waitForFinished());
        // a second report would come now
        runEventsFor(100);
        EXPECT_TRUE(recorder_->everyFinishedAfterIndeterminateHundred());
        return recorder_->statuses;
    }

    // Whether the detector holds these images, each complete.
    void expectReceived(const ImageSet& images) {
        EXPECT_EQ(received(detector_->podBootloader(), simfile::CONTROL_POD), images.controlPod);
        EXPECT_EQ(received(detector_->talvik(), simfile::TALVIK_CPUAPP), images.cpuApp);
        EXPECT_EQ(received(detector_->talvik(), simfile::TALVIK_CPUNET), images.cpuNet);
    }

    // The last complete image a part received under a file id, also after a
    // restart cleared its offset; empty when none came to its end.
    static SimBytes received(const SimPersona& persona, std::uint16_t fileId) {
        const SimFileStore::Image* image = persona.files.lastReceived(fileId);
        if (image == nullptr || !image->ended) return {};
        return image->bytes;
    }

    // The device operations of the last installation in order (operationWord,
    // with "pod " or "talvik " in front), each repeat of the one before it
    // left out, so that a resend does not change the list.
    std::vector<std::string> operations() const {
        std::vector<std::string> words;
        for (const SimLogEntry& entry : detector_->log()) {
            if (entry.what != SimLogEntry::What::MESSAGE || entry.direction != SimDirection::FROM_HOST) continue;
            const std::optional<SimRequest> request = SimRequest::parse(entry.bytes);
            if (!request) continue;
            std::string word = operationWord(*request);
            if (word.empty()) continue;
            word = (entry.part == SimPart::POD ? "pod " : "talvik ") + word;
            if (words.empty() || words.back() != word) words.push_back(std::move(word));
        }
        return words;
    }

    int timeOuts(const char* command) const {
        return log_.count(QStringLiteral("Timed out waiting for reseponse to  ") + command);
    }

    Version newPodVersion{3, 2, 0};
    Version newTalvikVersion{2, 1, 0};
    QString locationFound_;
    Ostrel2DetectorUpdater updater_{familySettingsTable()};
    std::unique_ptr<UpdaterRecorder> recorder_;
};

}  // namespace kelo::test
