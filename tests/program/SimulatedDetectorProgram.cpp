// A test-only build of the program: qMain exactly as the real executable runs
// it, linked with the fake HID bus instead of hidapi, with a simulated
// detector of the family plugged in, the test key set and a time scale fifty
// times shorter. A driver plays the user: it watches the window's pages,
// presses INSTALL on the updates page, checks on the completion page that
// the detector holds the images of the package beside the executable, and
// presses QUIT, which ends the program as a user's QUIT does. It logs what
// it sees through the program's own log ("Simulated run: ...").
//
// Started with simulatedRunStopArgument and a signal number, it sends the
// program that signal at the first and again at the second chunk the
// control pod takes, as a session that ends during an update does. Started
// with simulatedRunFloodArgument and a count, it sends that many SIGTERM at
// the first chunk, as a flood of requests would.

#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <memory>
#include <thread>

#include <unistd.h>

#include "SimulatedRun.h"
#include "fixtures/FakeHidapi.h"
#include "fixtures/ScopedTimeBase.h"
#include "fixtures/SimulatedDetector.h"
#include "fixtures/TestKeys.h"
#include "kelo/device/UsbIds.h"
#include "program/QMain.h"

namespace kelo::test {
namespace {

constexpr int driverPeriodMs = 10;

void setVersion(SimIdentity& identity, const Version& version) {
    identity.versionMajor = version.major;
    identity.versionMinor = version.minor;
    identity.versionPatch = version.patch;
}

Bytes received(const SimPersona& persona, std::uint16_t fileId) {
    const SimFileStore::Image* image = persona.files.lastReceived(fileId);
    if (image == nullptr || !image->ended) return {};
    return image->bytes;
}

// Lives as a child of the application, so the detector leaves the bus when
// the application goes, after the window and the state machine.
class SimulatedRun : public QObject {
public:
    explicit SimulatedRun(QObject* parent)
        : QObject(parent),
          detector_(SimulatedDetector::plugIn(FakeHidBus::instance(), MAKER_USB_VENDOR_ID,
                                              DETECTOR_USB_PRODUCT_IDS[0], "/dev/hidraw0")) {
        // identifiable, running older software than the package holds
        detector_->podApplication().identity.userVerificationCode = 4711;
        detector_->podBootloader().identity.userVerificationCode = 4711;
        detector_->talvik().identity.model = 2;
        setVersion(detector_->podApplication().identity, Version(1, 78, 2));
        setVersion(detector_->talvik().identity, Version(3, 1, 0));
        const Version after = package_.talvikVersion;
        detector_->talvik().identity.versionAfterUpdate = {after.major, after.minor, after.patch};

        stopDuringTheControlPodTransfer();
        QCoreApplication::instance()->installEventFilter(this);
        timer_.setInterval(driverPeriodMs);
        connect(&timer_, &QTimer::timeout, this, &SimulatedRun::step);
        timer_.start();
    }

    // From the moment the window is shown (before the event loop runs), every
    // page it turns to is logged, also one shown for a single tick only.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watchingPages_ || event->type() != QEvent::Show || watched->objectName() != QLatin1String("MainWindow")) {
            return false;
        }
        auto* pages = watched->findChild<QStackedWidget*>(QStringLiteral("stackedWidget"));
        if (pages == nullptr) return false;
        watchingPages_ = true;
        logPage(pages->currentWidget());
        connect(pages, &QStackedWidget::currentChanged, this, [this, pages](int index) {
            QWidget* page = pages->widget(index);
            logPage(page);
            // checked as the page turns: a program stopping on its own goes
            // before the driver's next step
            if (page != nullptr && page->objectName() == QLatin1String("pageInstallationComplete") &&
                holdsThePackage()) {
                qInfo().noquote() << simulatedRunImagesReceived;
            }
        });
        return false;
    }

private:
    bool holdsThePackage() const {
        return received(detector_->podBootloader(), simfile::CONTROL_POD) == package_.controlPodImage() &&
               received(detector_->talvik(), simfile::TALVIK_CPUAPP) == package_.cpuAppImage() &&
               received(detector_->talvik(), simfile::TALVIK_CPUNET) == package_.cpuNetImage();
    }

    // The number after option on the command line, 0 when there is none.
    static int argumentAfter(const char* option) {
        const QStringList arguments = QCoreApplication::arguments();
        const int at = arguments.indexOf(QString::fromLatin1(option));
        if (at < 0 || at + 1 >= arguments.size()) return 0;
        return arguments[at + 1].toInt();
    }

    // From a thread of its own, so that the signals arrive while the GUI
    // thread waits here and reads none of the requests.
    static void sendFlood(int count) {
        std::thread sender([count] {
            for (int i = 0; i < count; ++i) ::kill(::getpid(), SIGTERM);
        });
        sender.join();
    }

    void stopDuringTheControlPodTransfer() {
        const int signal = argumentAfter(simulatedRunStopArgument);
        const int flood = argumentAfter(simulatedRunFloodArgument);
        if (signal <= 0 && flood <= 0) return;
        SimPersona& pod = detector_->podBootloader();
        for (const SimAnswerRow& row : simAnswerTable()) {
            if (row.commandId != simcommand::FILE_PUT || (row.personas & simpersona::POD_BOOTLOADER) == 0) continue;
            pod.setHandler(simcommand::FILE_PUT, [this, row, signal, flood, &pod](const SimRequest& request) {
                const bool chunk = request.kind == simkind::SET && request.body.size() > 8;
                if (chunk) ++chunksTaken_;
                if (chunk && signal > 0 && chunksTaken_ <= 2) {
                    qInfo().noquote() << simulatedRunSignalSent;
                    ::kill(::getpid(), signal);
                }
                if (chunk && flood > 0 && chunksTaken_ == 1) {
                    sendFlood(flood);
                    qInfo().noquote() << simulatedRunFloodSent;
                }
                return row.answer(*detector_, pod, request);
            });
            return;
        }
    }

    void step() {
        QWidget* window = mainWindow();
        if (window == nullptr) return;
        auto* pages = window->findChild<QStackedWidget*>(QStringLiteral("stackedWidget"));
        if (pages == nullptr || pages->currentWidget() == nullptr) return;
        const QString page = pages->currentWidget()->objectName();
        if (page == QLatin1String("pageUpdatesAvailable") && !installPressed_) {
            auto* install = window->findChild<QPushButton*>(QStringLiteral("updatesAvailPageInstallButton"));
            if (install == nullptr || !install->isVisible()) return;
            installPressed_ = true;
            qInfo().noquote() << simulatedRunInstallPressed;
            QTest::mouseClick(install, Qt::LeftButton);
            return;
        }
        const bool complete = page == QLatin1String("pageInstallationComplete");
        if (!complete && page != QLatin1String("pageInstallationFailed")) return;
        timer_.stop();
        auto* quit = window->findChild<QPushButton*>(complete ? QStringLiteral("installCompletePageQuitButton")
                                                              : QStringLiteral("installFailedQuitButton"));
        if (quit == nullptr) return;
        qInfo().noquote() << simulatedRunQuitPressed;
        QTest::mouseClick(quit, Qt::LeftButton);
    }

    static void logPage(const QWidget* page) {
        qInfo().noquote() << simulatedRunPrefix << "page" << (page != nullptr ? page->objectName() : QString());
    }

    static QWidget* mainWindow() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QLatin1String("MainWindow") && widget->isVisible()) return widget;
        }
        return nullptr;
    }

    const FamilyPackage package_ = simulatedRunPackage();
    std::shared_ptr<SimulatedDetector> detector_;
    QTimer timer_;
    bool watchingPages_ = false;
    bool installPressed_ = false;
    int chunksTaken_ = 0;
};

}  // namespace
}  // namespace kelo::test

namespace {

// Runs inside the application's constructor, before qMain reads the bus.
void startSimulatedRun() { new kelo::test::SimulatedRun(QCoreApplication::instance()); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(startSimulatedRun)

int main(int argc, char* argv[]) {
    const kelo::test::TestKeys keys;
    const kelo::test::ScopedTimeBase timeBase(50);
    kelo::test::FakeHidBus::instance().reset();
    return kelo::qMain(argc, argv);
}
