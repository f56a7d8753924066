#include "program/QMain.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QPointer>
#include <QSettings>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QStringList>
#include <QTranslator>
#include <QUrl>

#include <csignal>
#include <memory>
#include <system_error>
#include <thread>

#include <fontconfig/fontconfig.h>

#include <sys/socket.h>
#include <unistd.h>

#include "kelo/app/ApplicationConfiguration.h"
#include "kelo/app/Configurator.h"
#include "kelo/app/FirmwarePackageSources.h"
#include "kelo/app/FirmwareUpdateStateMachine.h"
#include "kelo/app/KeySettings.h"
#include "kelo/app/Languages.h"
#include "kelo/app/LogFiles.h"
#include "kelo/app/Settings.h"
#include "kelo/catalogue/FilesystemFirmwareCatalog.h"
#include "kelo/ui/CustomEventDispatcher.h"
#include "kelo/ui/MainWindow.h"
#include "kelo/ui/ScreenshotMode.h"
#include "kelo/ui/Translations.h"

namespace kelo {

namespace {

const char* const applicationName = "Quorvel Update Utility";
const char* const organisationName = "Quorvel";
// The project's version in the build (CMakeLists.txt).
const int versionMajor = QUORVEL_VERSION_MAJOR;
const int versionMinor = QUORVEL_VERSION_MINOR;
const int versionPatch = QUORVEL_VERSION_PATCH;
// Kept in the settings and read at start; nothing in the program contacts it.
const char* const defaultUpdateServer = "https://updates.quorvel.example/firmware";

// The settings file lies in the data location without its organisation and
// application folders.
QString settingsRoot() {
    QString location = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    const QString suffix = QStringLiteral("/%1/%2").arg(QLatin1String(organisationName), QLatin1String(applicationName));
    if (location.endsWith(suffix)) location.chop(suffix.size());
    return location;
}

// A session that ends (log-out, shut-down, Ctrl+C in a terminal) asks the
// program to stop with SIGTERM, SIGINT or SIGHUP; it then leaves its event
// loop and shuts down in order, as if the window had been closed. The signal
// handler only writes one byte to a socket the event loop watches.
//
// As the window does not close while firmware is being installed, a request
// that comes during an installation waits for it to end: leaving the event
// loop then would tear the installation down half-way and could leave the
// detector half-updated. Requests after the first change nothing.
class TerminationSignals {
public:
    TerminationSignals() {
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets()) != 0) return;
        notifier_ = std::make_unique<QSocketNotifier>(sockets()[1], QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
            char byte = 0;
            (void)!::read(sockets()[1], &byte, 1);
            onRequest();
        });
        for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
            struct sigaction action = {};
            action.sa_handler = &TerminationSignals::handle;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESTART;
            ::sigaction(signal, &action, nullptr);
        }
    }
    ~TerminationSignals() {
        for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::signal(signal, SIG_DFL);
    }
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // From here on a request waits while this state machine installs.
    void waitForInstallationsOf(FirmwareUpdateStateMachine& stateMachine) {
        stateMachine_ = &stateMachine;
        QObject::connect(&stateMachine, &FirmwareUpdateStateMachine::stateChanged, &context_, [this] {
            if (stopRequested_ && !installing()) stop();
        });
    }

private:
    static int* sockets() {
        static int pair[2] = {-1, -1};
        return pair;
    }
    static void handle(int) {
        const char byte = 1;
        (void)!::write(sockets()[0], &byte, 1);
    }

    bool installing() const {
        if (!stateMachine_) return false;
        const FirmwareUpdateStateMachine::State state = stateMachine_->state();
        return state == FirmwareUpdateStateMachine::INSTALLING_FIRMWARE ||
               state == FirmwareUpdateStateMachine::CONTINUING_INCOMPLETE_UPDATE;
    }

    void onRequest() {
        if (stopRequested_) return;
        stopRequested_ = true;
        if (installing()) {
            qInfo("Stopping once the installation has ended");
            return;
        }
        stop();
    }

    void stop() {
        if (stopped_) return;
        stopped_ = true;
        qInfo("Stopping on a termination request");
        QCoreApplication::quit();
    }

    std::unique_ptr<QSocketNotifier> notifier_;
    QObject context_;
    QPointer<FirmwareUpdateStateMachine> stateMachine_;
    bool stopRequested_ = false;
    bool stopped_ = false;
};

// Fontconfig reads and parses some sixty files of the system's font
// configuration the first time a font is asked for, which the window's first
// text would wait for. It is loaded on a thread of its own while start-up
// reads the settings and the packages, and the window waits for it before it
// registers its fonts. Fontconfig sets its configuration up once and
// atomically, so a font asked for meanwhile would be safe as well.
class FontConfigurationLoad {
public:
    FontConfigurationLoad() {
        try {
            thread_ = std::thread([] { FcInit(); });
        } catch (const std::system_error&) {
            // without a thread the first font loads it, as it would anyway
        }
    }
    ~FontConfigurationLoad() { wait(); }
    FontConfigurationLoad(const FontConfigurationLoad&) = delete;
    FontConfigurationLoad& operator=(const FontConfigurationLoad&) = delete;

    void wait() {
        if (thread_.joinable()) thread_.join();
    }

private:
    std::thread thread_;
};

// Every package that reaches the catalogue at a start: those compiled into
// the resources, those in the firmware folder beside the executable
// (subfolders included) and those stored in the executable.
void loadFirmware(FirmwareCatalog& catalog) {
    searchDirectoryForFirmware(QStringLiteral(":/firmware"), catalog);
    searchDirectoryForFirmware(QCoreApplication::applicationDirPath() + QStringLiteral("/firmware"), catalog);
    addEmbeddedFirmware(catalog);
}

// Puts the window where the last run left it, when one did.
void restoreWindowGeometry(MainWindow& window, const SettingsFile& settings) {
    if (!settings.contains(QStringLiteral("window_geometry"))) return;
    window.restoreGeometry(settings.value(QStringLiteral("window_geometry")).toByteArray());
}

}  // namespace

int qMain(int argc, char* argv[]) {
    QApplication application(argc, argv);
    // after the application, which sets the locale that fontconfig reads numbers with
    FontConfigurationLoad fontConfiguration;
    // From here on a termination request waits for the event loop and then
    // shuts down in order, also when it arrives while start-up is still
    // reading packages.
    TerminationSignals terminationSignals;
    QCoreApplication::setApplicationName(QString::fromLatin1(applicationName));
    QCoreApplication::setOrganizationName(QString::fromLatin1(organisationName));
    QCoreApplication::setApplicationVersion(
        QStringLiteral("%1.%2.%3").arg(versionMajor).arg(versionMinor).arg(versionPatch));
    application.installEventFilter(&CustomEventDispatcher::instance());

    QSettings::setDefaultFormat(QSettings::IniFormat);
    setSettingsRoot(settingsRoot());

    QDir dataDirectory(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    if (!dataDirectory.exists()) dataDirectory.mkpath(QStringLiteral("."));

    const auto settings = openSettings();
    setUpLogFiles(*settings, dataDirectory);
    settings->setValue(QStringLiteral("clean_shutdown"), false);
    settings->setValue(QStringLiteral("NSAppSleepDisabled"), true);
    // On disk at once, with the log slot: a run that dies before its end (a
    // package that crashes the start) must still leave its log for
    // "last_crash.log".
    settings->save();
    applyKeySettings(*settings);

    const QUrl updateServerUrl(
        settings->value(QStringLiteral("update_server"), QString::fromLatin1(defaultUpdateServer)).toString(),
        QUrl::TolerantMode);

    FilesystemFirmwareCatalog catalog(QDir(dataDirectory.absolutePath() + QStringLiteral("/catalog")));
    {
        const ApplicationConfiguration configuration{dataDirectory, updateServerUrl, true};
        forEachConfigurator([&configuration](const Configurator& configure) { configure(configuration); });

        loadFirmware(catalog);

        FirmwareUpdateStateMachine stateMachine(catalog);
        fontConfiguration.wait();
        MainWindow window(stateMachine, catalog);
        // after the window, so that it shows how the installation ended before the program stops
        terminationSignals.waitForInstallationsOf(stateMachine);
        window.setWindowFlags(Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);

        QStringList arguments;
        for (int i = 0; i < argc; ++i) arguments.append(QString::fromUtf8(argv[i]));
        const bool screenshotMode = arguments.contains(QStringLiteral("--ss-for-marketing"));

        registerLanguages(window);
        QTranslator translator;
        QCoreApplication::installTranslator(&translator);
        // The screenshot mode shows every language and leaves the stored one as it was.
        const QString language = initialLanguage(*settings, userInterfaceLocaleName());
        if (screenshotMode) {
            showLanguage(language, translator, window);
        } else {
            loadTranslations(language, translator, window, *settings);
        }
        QObject::connect(&window, &MainWindow::languageChangeRequested,
                         [&translator, &window, &settings](const QString& code) {
                             loadTranslations(code, translator, window, *settings);
                         });

        restoreWindowGeometry(window, *settings);
        window.show();

        // A run in the screenshot mode is for its pictures: it ends once they are saved.
        if (screenshotMode) startScreenshotMode(window, translator, [] { QCoreApplication::quit(); });

        const int exitCode = QApplication::exec();

        settings->setValue(QStringLiteral("clean_shutdown"), true);
        settings->setValue(QStringLiteral("window_geometry"), window.saveGeometry());
        arguments.clear();
        QCoreApplication::removeTranslator(&translator);
        // Leaving this block destroys the translator, the window, the state
        // machine and the configuration, in that order; then the catalogue,
        // which saves its manifest once more, the settings and the application.
        return exitCode;
    }
}

}  // namespace kelo
