#pragma once

// What the Talvik putter and updater tests share: a detector on the fake bus
// whose Talvik sub-system is reached through the tunnel behind the control
// pod, the family's password generators and test keys, a short time scale,
// image files, and the traffic the sub-system saw in a compact form.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/ScopedTimeBase.h"
#include "fixtures/SimulatedDetector.h"
#include "kelo/install/InstallTestSupport.h"
#include "kelo/services/DetectorEndToEndTest.h"
#include "kelo/services/IComponentRelocator.h"

namespace kelo::test {

// The ramps (about 36 s), the pauses and every time-out of a Talvik update
// run on this shorter scale.
constexpr int TALVIK_TIME_DIVISOR = 40;

// The family's Talvik sub-type: the model whose password the simulated
// sub-system expects.
constexpr std::uint8_t TALVIK_SUB_TYPE = 2;

// Runs the event loop for a while, for tests that show that nothing more happens.
inline void runEventsFor(int ms) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::usleep(200);
    }
}

// Writes the bytes over the file at path.
inline void writeFile(const QString& path, const SimBytes& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())),
              static_cast<qint64>(bytes.size()));
}

// The last image of a file the sub-system received, also after a restart
// cleared its offset; empty when none came.
inline SimBytes receivedImage(const SimPersona& persona, std::uint16_t fileId) {
    const SimFileStore::Image* image = persona.files.lastReceived(fileId);
    return image != nullptr ? image->bytes : SimBytes{};
}

// One request as a word of the traffic list: "login" for the three login
// commands, the file id for File Put, "114 GET" and "114 SET(n)" for the
// upgrade mark, else the command id.
inline std::string trafficWord(const SimRequest& request) {
    switch (request.commandId) {
    case simcommand::USER_LOGIN_STATUS:
    case simcommand::USER_LOGIN_SESSION:
    case simcommand::USER_LOGIN:
        return "login";
    case simcommand::FILE_PUT:
        if (request.body.size() < 2) return "78";
        return std::to_string((request.body[0] << 8) | request.body[1]);
    case simcommand::INDICATE_FIRMWARE_UPGRADE:
        if (request.kind == simkind::GET) return "114 GET";
        if (request.body.empty()) return "114 SET()";
        return "114 SET(" + std::to_string(request.body[0]) + ")";
    default:
        return std::to_string(request.commandId);
    }
}

// A relocator that reports a scripted outcome from the event loop, as a real
// one does, and records what it was asked.
class ScriptedRelocator : public IComponentRelocator {
public:
    void relocate(const QString& location, const QString& serialNumber, const FoundHandler& onFound,
                  const std::function<void()>& onFailure) override {
        ++calls;
        askedLocation = location;
        askedSerialNumber = serialNumber;
        lastOnFound = onFound;
        lastOnFailure = onFailure;
        const bool found = foundLocation.has_value();
        const QString where = foundLocation.value_or(QString());
        QTimer::singleShot(0, [onFound, onFailure, found, where] {
            if (found) {
                onFound(vesk::zephon::ProductTypeId::TALVIK_BLUETOOTH_LE_GATEWAY, where);
                return;
            }
            onFailure();
        });
    }
    void cancel() override {}

    // empty: the relocation fails
    std::optional<QString> foundLocation;
    int calls = 0;
    QString askedLocation;
    QString askedSerialNumber;
    // the callbacks of the last call, for a test that answers again late
    FoundHandler lastOnFound;
    std::function<void()> lastOnFailure;
};

class TalvikTest : public DetectorEndToEndTest {
protected:
    TalvikTest() : timeBase_(TALVIK_TIME_DIVISOR), detector_(plugInIdentifiable()) {
        EXPECT_TRUE(folder_.isValid());
    }

    SimulatedDetector& detector() { return *detector_; }
    SimPersona& talvik() { return detector_->talvik(); }
    QString podLocation() const { return hidLocationOf(*detector_); }
    QString talvikLocation() const { return talvikLocationOf(*detector_); }
    QString imagePath(const QString& name) const { return folder_.filePath(name); }

    // The Talvik requests in order, each repeat of the word before it left
    // out, so that a resend after a slow answer does not change the list.
    std::vector<std::string> talvikTraffic() const {
        std::vector<std::string> words;
        for (const SimRequest& request : detector_->requests(SimPart::TALVIK)) {
            std::string word = trafficWord(request);
            if (words.empty() || words.back() != word) words.push_back(std::move(word));
        }
        return words;
    }

    ScopedTimeBase timeBase_;
    QTemporaryDir folder_;
    std::shared_ptr<SimulatedDetector> detector_;
};

}  // namespace kelo::test
