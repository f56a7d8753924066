#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

#include "kelo/app/FirmwareUpdateStateMachine.h"
#include "kelo/core/ComponentVersionMap.h"

class Ui_MainWindow;
class QDragEnterEvent;
class QDropEvent;
class QEvent;
class QLabel;

namespace kelo {

class FirmwareCatalog;
struct UpdatePageChoice;

// The utility's only window. It shows one page at a time, chosen by the state
// the update state machine last entered, and hands the user's choices back to
// the machine. It also owns the 100 ms timer whose ticks drive the machine.
//
// Start-up builds it after the machine and the catalogue and destroys it
// before them; it takes dropped firmware files into the catalogue.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    struct LanguageEntry {
        QPixmap flag;
        QString nativeName;  // the menu text
        QString code;        // sent with languageChangeRequested
    };

    MainWindow(FirmwareUpdateStateMachine& stateMachine, FirmwareCatalog& catalog, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Adds one entry to the language menu and shows the language label.
    void addLanguage(const QString& code, const QString& nativeName, const QPixmap& flag);
    // Shows the current language's flag in the language label.
    void setLanguageFlag(const QPixmap& flag);
    // Screenshot mode: every language change fills fixed demonstration values.
    void setMarketingMode(bool on);

    // Offered every application event by the custom event dispatcher and the
    // events of the label buttons: refuses to close while installing and runs
    // the label buttons on a mouse-button press.
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void languageChangeRequested(QString langCode);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Private;

    // frame and page switching
    void onStateChanged(FirmwareUpdateStateMachine::State state);
    void showState(FirmwareUpdateStateMachine::State state, bool entering);
    void onInstallProgress(bool determinate, int percent);
    void onDownloadProgress(int percent);
    void showInstallingPage(bool entering);
    void showDownloadingPage(bool entering);
    void showPage(QWidget* page, bool moreOptionsVisible);
    void retranslate();

    // update views
    const ISystemIdentity* currentIdentity() const;
    void showDemonstrationDetector();
    void showCurrentVersion(QLabel* label, const ComponentVersionMap& current, bool visible);
    // Fills label with "New software version: ...".
    void showNewVersion(QLabel* label, const ComponentVersionMap& latest);
    bool showReadiness(QLabel* label, int readinessStatus);
    void showIdentifiedPage(const QString& detectorName);
    void showUpToDatePage(bool entering);
    void showUpdatesAvailable(bool entering);
    // The page chooseUpdatePage picked for the current detector.
    void showInstallPage(const UpdatePageChoice& choice, bool supported, int readinessStatus);
    void showDownloadPage(const UpdatePageChoice& choice);
    void showRestorePage(const ISystemIdentity& identity, bool entering);
    // Lists every available firmware but the installed one, oldest first;
    // true when the firmware version checkers object to none of them.
    bool fillRestoreList(const ComponentVersionMap& current);
    // The list with its newest entry chosen, or the note that there is none;
    // with a list, the warning when the detector or a listed firmware is not
    // supported.
    void showRestoreChoice(bool detectorSupported, bool firmwareSupported);
    void updateRestoreSelection(int index);
    void selectRestoreVersion();
    void openRestoreView();
    void closeRestoreView();

    // controls
    void showLanguageMenu();
    void showAboutDialog();
    void addDroppedFile(const QString& path);

    std::unique_ptr<Ui_MainWindow> ui;
    std::unique_ptr<Private> d;
};

// The identified page's text for a detector name.
QString identifiedText(const QString& name);
// The text of the download-and-install label; the size in decimal megabytes
// when sizeBytes is above 0.
QString downloadButtonText(int sizeBytes);
// The versions of the component keys 0 to 13 present in versions, in key
// order, joined by "-" ("1.2.3-4.5.6").
QString versionMapText(const ComponentVersionMap& versions);

}  // namespace kelo
