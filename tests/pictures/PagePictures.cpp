// Walks the main window through every page with fakes behind the update state
// machine and saves one picture per page (and one of the about dialog), so a
// person can look at what the program shows:
//
//   page_pictures <output folder>
//
// The pictures are named after the page index and page, for example
// "page_04_pageUpdatesAvailable.png".

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextStream>

#include <functional>

#include "fixtures/StateMachineRig.h"
#include "kelo/ui/AboutDialog.h"
#include "kelo/ui/CustomEventDispatcher.h"
#include "kelo/ui/MainWindow.h"

namespace {

using kelo::Version;
using kelo::test::FakeIdentity;
using kelo::test::StateMachineRig;
using kelo::test::versionsOf;

class PictureTaker {
public:
    explicit PictureTaker(const QString& folder) : folder_(folder) {}

    void take(kelo::MainWindow& window) {
        // layouts settle through posted events; no timer may run here, or
        // the window's tick would move the machine on
        QCoreApplication::sendPostedEvents();
        const auto* stack = window.findChild<QStackedWidget*>(QStringLiteral("stackedWidget"));
        const QString name = QStringLiteral("page_%1_%2.png")
                                 .arg(stack->currentIndex(), 2, 10, QLatin1Char('0'))
                                 .arg(stack->currentWidget()->objectName());
        save(window.grab(), name);
    }

    void save(const QPixmap& picture, const QString& name) {
        const QString path = folder_.filePath(name);
        if (!picture.save(path)) {
            QTextStream(stderr) << "cannot write " << path << "\n";
            ok = false;
            return;
        }
        QTextStream(stdout) << path << "\n";
    }

    bool ok = true;

private:
    QDir folder_;
};

// A window on its own rig, dressed as start-up dresses it.
struct Scene {
    Scene() {
        rig.catalog.list({versionsOf(Version(1, 76, 4), Version(2, 1, 0)),
                          versionsOf(Version(1, 77, 2), Version(2, 2, 0)),
                          versionsOf(Version(1, 78, 0), Version(2, 3, 1))});
        window.addLanguage(QStringLiteral("en"), QStringLiteral("English"), QPixmap(QStringLiteral(":/lang_flags/en.png")));
        window.setLanguageFlag(QPixmap(QStringLiteral(":/lang_flags/en.png")));
        window.setWindowTitle(QStringLiteral("Quorvel Update Utility"));
        window.show();
    }

    void press(const char* label) {
        auto* widget = window.findChild<QWidget*>(QLatin1String(label));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
    }

    StateMachineRig rig;
    kelo::MainWindow window{rig.machine, rig.catalog};
};

FakeIdentity detector(const QString& serial, Version controlPod, Version talvik) {
    return FakeIdentity(serial, kelo::OSTREL2_MODEL_2, versionsOf(controlPod, talvik));
}

}  // namespace

// fontconfig keeps the patterns of the application fonts until its own
// clean-up, which Qt does not run; the sanitizer build's leak checker ignores them
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // kept to the end of the process, as in the widget tests: Qt's offscreen
    // platform never deletes its screen
    static QApplication* const application = new QApplication(argc, argv);
    application->installEventFilter(&kelo::CustomEventDispatcher::instance());
    QApplication::setApplicationName(QStringLiteral("Quorvel Update Utility"));
    QApplication::setApplicationVersion(QStringLiteral("3.49.0"));
    if (argc != 2) {
        QTextStream(stderr) << "usage: page_pictures <output folder>\n";
        return 2;
    }
    QDir().mkpath(QString::fromLocal8Bit(argv[1]));
    PictureTaker pictures(QString::fromLocal8Bit(argv[1]));

    {
        // the local road: connect, several detectors, up to date, updates,
        // restore, extracting, installing, complete
        Scene scene;
        pictures.take(scene.window);
        scene.rig.plugIn(detector(QStringLiteral("A1"), Version(1, 77, 2), Version(2, 2, 0)));
        scene.rig.plugIn(detector(QStringLiteral("B2"), Version(1, 77, 2), Version(2, 2, 0)),
                         QString::fromLatin1(StateMachineRig::secondLocation));
        scene.rig.tick();
        pictures.take(scene.window);
        scene.rig.unplugAll();
        scene.rig.tick();
        scene.rig.plugIn(detector(QStringLiteral("A1"), Version(1, 78, 0), Version(2, 3, 1)));
        scene.rig.tick();
        pictures.take(scene.window);
        scene.rig.unplugAll();
        scene.rig.tick();
        scene.rig.plugIn(detector(QStringLiteral("A1"), Version(1, 77, 2), Version(2, 2, 0)));
        scene.rig.tick();
        pictures.take(scene.window);
        scene.press("moreOptionsButtonLabel");
        pictures.take(scene.window);
        scene.window.findChild<QPushButton*>(QStringLiteral("restorePageCancelButton"))->click();
        scene.rig.machine.selectLatestFirmware();
        pictures.take(scene.window);
        scene.rig.tick();
        scene.rig.updater->progress(true, 42);
        pictures.take(scene.window);
        scene.rig.updater->finish(kelo::UpdaterStatus::SUCCESS);
        pictures.take(scene.window);
    }
    {
        // the remote road: identified, download offer, downloading
        Scene scene;
        scene.rig.remoteLocator->accepts = true;
        scene.rig.plugIn(detector(QStringLiteral("A1"), Version(1, 77, 2), Version(2, 2, 0)));
        scene.rig.tick();
        pictures.take(scene.window);
        kelo::ComponentVersionMap offered;
        offered.insert(0, Version(1, 79, 0));
        offered.insert(1, Version(2, 4, 0));
        offered.insert(2, Version(2, 4, 0));
        kelo::test::FakeDownloader* downloader = scene.rig.remoteLocator->finishWith(offered, 3500000);
        pictures.take(scene.window);
        scene.rig.machine.selectLatestFirmware();
        downloader->progress(64);
        pictures.take(scene.window);
    }
    {
        // a failed installation
        Scene scene;
        scene.rig.plugIn(detector(QStringLiteral("A1"), Version(1, 77, 2), Version(2, 2, 0)));
        scene.rig.tick();
        scene.rig.machine.selectLatestFirmware();
        scene.rig.tick();
        scene.rig.updater->finish(kelo::UpdaterStatus::FAILURE);
        pictures.take(scene.window);
    }
    {
        kelo::AboutDialog about;
        about.setWindowTitle(QStringLiteral("About Quorvel Update Utility"));
        about.show();
        QCoreApplication::sendPostedEvents();
        pictures.save(about.grab(), QStringLiteral("about_dialog.png"));
    }
    return pictures.ok ? 0 : 1;
}
