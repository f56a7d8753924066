#include "program/QMain.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QTranslator>
#include <QUrl>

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
#include "program/FontConfigurationLoad.h"
#include "program/TerminationSignals.h"

namespace kelo {

namespace {

const char* const applicationName = "Quorvel Update Utility";
// The project's version in the build (CMakeLists.txt).
const int versionMajor = QUORVEL_VERSION_MAJOR;
const int versionMinor = QUORVEL_VERSION_MINOR;
const int versionPatch = QUORVEL_VERSION_PATCH;

// The settings file lies in the data location without its organisation and
// application folders.
QString settingsRoot() {
    QString location = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    const QString suffix = QStringLiteral("/%1/%2").arg(QLatin1String(organisationName), QLatin1String(applicationName));
    if (location.endsWith(suffix)) location.chop(suffix.size());
    return location;
}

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
    if (!settings.contains(Setting::WINDOW_GEOMETRY)) return;
    window.restoreGeometry(settings.value(Setting::WINDOW_GEOMETRY).toByteArray());
}

}  // namespace

int qMain(int argc, char* argv[]) {
    // Before anything writes a file: the font configuration's cache, the log,
    // the settings.
    ignoreOutputFailureSignals();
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
    settings->setValue(Setting::CLEAN_SHUTDOWN, false);
    settings->setValue(Setting::NS_APP_SLEEP_DISABLED, true);
    // On disk at once, with the log slot: a run that dies before its end (a
    // package that crashes the start) must still leave its log for
    // "last_crash.log".
    settings->save();
    applyKeySettings(*settings);

    const QUrl updateServerUrl(settings->value(Setting::UPDATE_SERVER).toString(), QUrl::TolerantMode);

    FilesystemFirmwareCatalog catalog(QDir(dataDirectory.absolutePath() + QStringLiteral("/catalog")));
    {
        const ApplicationConfiguration configuration{dataDirectory, updateServerUrl, true};
        forEachConfigurator([&configuration](const Configurator& configure) { configure(configuration); });

        loadFirmware(catalog);

        FirmwareUpdateStateMachine stateMachine(catalog);
        // the window's constructor registers the program's typefaces with fontconfig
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

        settings->setValue(Setting::CLEAN_SHUTDOWN, true);
        // the screenshot mode's window is where its pictures wanted it, not where the user left it
        if (!screenshotMode) settings->setValue(Setting::WINDOW_GEOMETRY, window.saveGeometry());
        arguments.clear();
        QCoreApplication::removeTranslator(&translator);
        // Leaving this block destroys the translator, the window, the state
        // machine and the configuration, in that order; then the catalogue,
        // which saves its manifest once more, the settings and the application.
        return exitCode;
    }
}

}  // namespace kelo
