/*
 * Turns the states of a FirmwareUpdateStateMachine into pages of one stacked widget and turns
 * clicks on the pages back into calls on the machine. The constructor connects stateChanged to
 * onStateChanged, which calls showState with entering set; a language change calls showState again
 * with entering cleared, so progress, the restore list and its selection survive the redraw. A 100
 * ms timer keeps calling the machine's poll. The restoreMode flag in Private sends both update
 * states to the restore page instead of their own. Mouse presses on labels used as buttons, and
 * the window's Close, reach eventFilter through the label filters and the application-wide
 * dispatcher.
 */
#include "kelo/ui/MainWindow.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QResource>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <limits>

#include "kelo/app/FirmwarePackageSources.h"
#include "kelo/app/UpdatePageChoice.h"
#include "kelo/catalogue/FirmwareCatalog.h"
#include "kelo/core/DetectorType.h"
#include "kelo/core/TimeBase.h"
#include "kelo/services/ISystemIdentity.h"
#include "kelo/ui/AboutDialog.h"
#include "kelo/ui/CustomEventDispatcher.h"
#include "kelo/ui/ProductBranding.h"
#include "kelo/ui/ServiceCentre.h"
#include "ui_mainwindow.h"

namespace kelo {

namespace {

using State = FirmwareUpdateStateMachine::State;
using AvailableFirmware = FirmwareUpdateStateMachine::AvailableFirmware;

// Period of the poll timer, passed through TimeBase::ms before use.
constexpr int pollPeriodMs = 100;
// Key under which the window registers with the dispatcher; handlers under lower keys see each
// event first.
constexpr int dispatcherKey = 1;
// versionMapText walks the keys from 0 to 13 in ascending order, so a version under any key
// outside that range is never printed.
constexpr int lowestComponentKey = 0;
constexpr int highestComponentKey = 13;
// The readiness answers that block installing, with their messages.
constexpr int readinessCheckFailed = 1;
// Besides blocking the install, this answer also hides the more-options control on the install
// page (see showInstallPage).
constexpr int readinessBatteryLow = 3;

// A font stored uncompressed among the resources is registered from the
// resource's own memory, which lasts as long as the program: reading it
// through a file would first copy the whole typeface into fresh memory.
void registerFont(const QString& name) {
    const QResource resource(name);
    // Each test is needed: only uncompressed bytes are the font itself, and fromRawData takes an
    // int length, so sizes of zero or beyond int are left to the file path.
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression && resource.data() &&
        resource.size() > 0 && resource.size() <= std::numeric_limits<int>::max()) {
        // fromRawData does not copy, so the font keeps pointing into the resource's memory.
        QFontDatabase::addApplicationFontFromData(
            QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), int(resource.size())));
        return;
    }
    // Compressed, empty or unknown resources go through the ordinary file-based loader.
    QFontDatabase::addApplicationFont(name);
}

void registerFonts() {
    // The static is initialised once per process, so a second window does not register the same
    // fonts again.
    static const bool registered = [] {
        for (const char* font : {":/PT_Sans-Web-Regular.ttf", ":/PT_Sans-Web-Italic.ttf", ":/PT_Sans-Web-Bold.ttf",
                                 ":/PT_Sans-Web-BoldItalic.ttf", ":/PTM55FT.ttf"}) {
            registerFont(QLatin1String(font));
        }
        return true;
    }();
    Q_UNUSED(registered)
}

// The application style sheet with the brand's background filled in; empty
// when the resource cannot be read.
QString applicationStyleSheet() {
    QFile file(QStringLiteral(":/style_sheet.qss"));
    file.open(QIODevice::ReadOnly);
    QByteArray bytes = file.readAll();
    // Anything after the first zero byte is dropped before the bytes are decoded as UTF-8.
    const int end = bytes.indexOf('\0');
    if (end >= 0) bytes.truncate(end);
    // Every occurrence of the placeholder is replaced, not only the first.
    return QString::fromUtf8(bytes).replace(QStringLiteral("${background-image}"), brandBackground);
}

// The versions as a sentence shows them: isolated left to right, so that
// they read as written in every language. After Arabic letters the
// bidirectional algorithm takes their digits for Arabic numbers and lays
// the versions out right to left ("2.0.4-1.76.9" for 1.76.9-2.0.4).
QString versionsInSentence(const ComponentVersionMap& versions) {
    // The two marks wrap the text, e.g. {1.76.9, 2.0.4} becomes LRI + "1.76.9-2.0.4" + PDI; the
    // marks are invisible, and the text between them is laid out left to right.
    constexpr QChar leftToRightIsolate(0x2066);
    constexpr QChar popDirectionalIsolate(0x2069);
    return leftToRightIsolate + versionMapText(versions) + popDirectionalIsolate;
}

}  // namespace

// The context "MainWindow" puts this text among the class's tr() strings; the name fills %1 and
// may be empty.
QString identifiedText(const QString& name) {
    return QCoreApplication::translate("MainWindow", "%1 identified.\n\nChecking for updates...").arg(name);
}

// Sizes are in decimal megabytes with two decimals: 3500000 bytes gives 3.50, and %L1 writes the
// locale's separator ("3,50" in German). A size of zero or below drops the size from the text.
QString downloadButtonText(int sizeBytes) {
    if (sizeBytes <= 0) return QCoreApplication::translate("QCoreApplication", "<b>DOWNLOAD AND INSTALL</b>");
    return QCoreApplication::translate("QCoreApplication", "<b>DOWNLOAD AND INSTALL</b> (%L1MB)")
        .arg(sizeBytes / 1000000.0, 0, 'f', 2);
}

// Example: {0: 1.2.3, 5: 4.0.0} gives "1.2.3-4.0.0"; an empty map gives an empty string.
QString versionMapText(const ComponentVersionMap& versions) {
    QStringList parts;
    for (int key = lowestComponentKey; key <= highestComponentKey; ++key) {
        if (!versions.contains(key)) continue;
        parts.append(toString(versions.value(key)));
    }
    return parts.join(QLatin1Char('-'));
}

// The machine and the catalogue are held by reference, so both must outlive the window; the timer
// is a member and goes with it.
struct MainWindow::Private {
    Private(FirmwareUpdateStateMachine& machine, FirmwareCatalog& firmwareCatalog)
        : stateMachine(machine), catalog(firmwareCatalog) {}

    FirmwareUpdateStateMachine& stateMachine;
    FirmwareCatalog& catalog;
    QTimer pollTimer;
    std::vector<LanguageEntry> languages;
    QString detectorDisplayName;
    // When set, the up-to-date and update states both draw the restore page.
    bool restoreMode = false;
    // Read only on a language change, which then fills the pages with demonstration values.
    bool marketingMode = false;
};

MainWindow::MainWindow(FirmwareUpdateStateMachine& stateMachine, FirmwareCatalog& catalog, QWidget* parent)
    : QWidget(parent), ui(new Ui_MainWindow), d(new Private(stateMachine, catalog)) {
    // The lambda captures this, and the timer lives in d, so it cannot fire after the window is
    // gone.
    d->pollTimer.setInterval(TimeBase::ms(pollPeriodMs));
    connect(&d->pollTimer, &QTimer::timeout, this, [this] { d->stateMachine.poll(); });

    registerFonts();
    ui->setupUi(this);
    // the language label holds only a flag, and none for a language outside
    // the table: not the form's design text
    ui->languageLabel->clear();
    // The two restore headings share one cell and the restore view shows the
    // one that applies each time it is entered; until then (screenshot mode
    // draws the page without it) only the first may stand there.
    ui->labelNoPreviousUpdateVersionsAvailable->hide();
    // Runs after setupUi so that the failure page's link already has the service-centre address on
    // first show.
    retranslate();
    ui->restorePageComboBox->view()->setAlternatingRowColors(true);
    // Needed for dragEnterEvent and dropEvent to be called at all.
    setAcceptDrops(true);
    // Stays hidden until addLanguage adds the first entry; the fixed size with scaled contents
    // squeezes any flag pixmap into 36 by 24.
    ui->languageLabel->hide();
    ui->languageLabel->setFixedSize(36, 24);
    ui->languageLabel->setScaledContents(true);

    // From here on, every event of the application also passes through eventFilter, which is how
    // the window's Close is caught.
    CustomEventDispatcher::instance().registerHandler(this, dispatcherKey);
    for (QWidget* label : {static_cast<QWidget*>(ui->moreOptionsButtonLabel), static_cast<QWidget*>(ui->aboutButtonLabel),
                           static_cast<QWidget*>(ui->dlAvailPageDlAndInstallButtonLabel),
                           static_cast<QWidget*>(ui->restorePageGoButtonLabel),
                           static_cast<QWidget*>(ui->languageLabel)}) {
        // These labels act as buttons: their mouse presses reach eventFilter directly.
        label->installEventFilter(this);
    }

    // Connected before the search starts so the first state change is not missed.
    connect(&d->stateMachine, &FirmwareUpdateStateMachine::stateChanged, this, &MainWindow::onStateChanged);
    d->stateMachine.startDetectorSearch();
    d->pollTimer.start();

    ui->root->setStyleSheet(applicationStyleSheet());
    qDebug().noquote() << QStringLiteral("Using %1 logo").arg(selectedBranding.productKey);
    ui->mainLogoLabel->setPixmap(QPixmap(selectedBranding.logo));

    connect(&d->stateMachine, &FirmwareUpdateStateMachine::downloadProgress, this, &MainWindow::onDownloadProgress);
    connect(&d->stateMachine, &FirmwareUpdateStateMachine::installProgress, this, &MainWindow::onInstallProgress);

    connect(ui->upToDatePageQuitButton, &QPushButton::clicked, this, &QWidget::close);
    // Page changes follow only from the machine's next stateChanged, not from this click.
    connect(ui->updatesAvailPageInstallButton, &QPushButton::clicked, this,
            [this] { d->stateMachine.selectLatestFirmware(); });
    connect(ui->updatesAvailPageQuitButton, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->dlAvailPageQuitButton, &QPushButton::clicked, this, &QWidget::close);
    // Both cancel buttons leave restore mode and rebuild the update view as if entering it.
    connect(ui->restorePageCancelButton, &QPushButton::clicked, this, &MainWindow::closeRestoreView);
    connect(ui->restorePageCancelGoldButton, &QPushButton::clicked, this, &MainWindow::closeRestoreView);
    // Also fires when the list is cleared or filled, so the go button text follows every change of
    // selection.
    connect(ui->restorePageComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &MainWindow::updateRestoreSelection);
    connect(ui->installCompletePageQuitButton, &QPushButton::clicked, this, &QWidget::close);
    // Restarts the detector search from the failure page.
    connect(ui->installFailedTryAgainButton, &QPushButton::clicked, this,
            [this] { d->stateMachine.startDetectorSearch(); });
    connect(ui->installFailedQuitButton, &QPushButton::clicked, this, &QWidget::close);
}

MainWindow::~MainWindow() {
    // Leave the dispatcher before the members go: the events sent while the
    // child widgets are destroyed must not reach a half-destroyed window.
    CustomEventDispatcher::instance().unregisterHandler(this);
    // Stopped here, while d still exists, so no further poll is started from this point on.
    d->pollTimer.stop();
}

// --- frame and page switching ----------------------------------------------

void MainWindow::onStateChanged(State state) {
    qDebug() << "Entered state:" << FirmwareUpdateStateMachine::stateDisplayName(state);
    showState(state, true);
}

// entering is true for a new state from the machine and false for a redraw; IDLE and any state not
// listed leave the current page as it is.
void MainWindow::showState(State state, bool entering) {
    switch (state) {
    case FirmwareUpdateStateMachine::IDLE:
        break;
    case FirmwareUpdateStateMachine::SEARCHING_FOR_DETECTOR:
        showPage(ui->pagePleaseConnect, false);
        break;
    case FirmwareUpdateStateMachine::MULTIPLE_DETECTORS_FOUND:
        showPage(ui->pageMultiDetected, false);
        break;
    case FirmwareUpdateStateMachine::SEARCHING_FOR_UPDATES: {
        const ISystemIdentity* identity = currentIdentity();
        if (identity == nullptr) break;
        // Kept so that a later language change can rebuild the identified text without asking the
        // machine again.
        d->detectorDisplayName = QString::fromUtf8(detectorTypeName(identity->detectorType()));
        showIdentifiedPage(d->detectorDisplayName);
        break;
    }
    case FirmwareUpdateStateMachine::NO_UPDATES_AVAILABLE:
        showUpToDatePage(entering);
        break;
    case FirmwareUpdateStateMachine::AWAIT_FIRMWARE_SELECTION:
        // Only a fresh arrival clears restore mode; a redraw keeps the restore view open.
        if (entering) d->restoreMode = false;
        showUpdatesAvailable(entering);
        break;
    case FirmwareUpdateStateMachine::DOWNLOADING_FIRMWARE:
        showDownloadingPage(entering);
        break;
    case FirmwareUpdateStateMachine::EXTRACTING_FIRMWARE:
        showPage(ui->pageExtracting, false);
        break;
    case FirmwareUpdateStateMachine::INSTALLING_FIRMWARE:
    // Continuing an incomplete update shares the installing page.
    case FirmwareUpdateStateMachine::CONTINUING_INCOMPLETE_UPDATE:
        showInstallingPage(entering);
        break;
    case FirmwareUpdateStateMachine::SUCCEEDED:
        showPage(ui->pageInstallationComplete, false);
        break;
    case FirmwareUpdateStateMachine::FAILED:
        showPage(ui->pageInstallationFailed, false);
        break;
    default:
        break;
    }
}

// The more-options control is shown only on the up-to-date and download pages and, unless the
// battery is low, on the install page.
void MainWindow::showPage(QWidget* page, bool moreOptionsVisible) {
    ui->stackedWidget->setCurrentWidget(page);
    ui->moreOptionsButtonLabel->setVisible(moreOptionsVisible);
}

void MainWindow::onInstallProgress(bool determinate, int percent) {
    // Indeterminate progress swaps the bar for the activity indicator; percent is then ignored.
    if (!determinate) {
        ui->installPageProgressContainer->hide();
        ui->installPageActInd->show();
        return;
    }
    // percent is shown and set as given, without any range check here.
    ui->installPageProgressLabel->setText(tr("Installation progress (%1%)").arg(percent));
    ui->installPageProgressBar->setValue(percent);
    ui->installPageProgressContainer->show();
    ui->installPageActInd->hide();
}

void MainWindow::onDownloadProgress(int percent) {
    ui->downloadPageProgressLabel->setText(tr("Download progress (%1%)").arg(percent));
    ui->downloadPageProgressBar->setValue(percent);
}

void MainWindow::showInstallingPage(bool entering) {
    if (entering) {
        // A new install starts indeterminate; -1 is never shown.
        onInstallProgress(false, -1);
    } else {
        // A redraw takes the machine's current progress, so the bar does not fall back to the
        // indicator.
        onInstallProgress(d->stateMachine.installDeterminate(), d->stateMachine.installPercent());
    }
    showPage(ui->pageInstalling, false);
}

void MainWindow::showDownloadingPage(bool entering) {
    // A new download starts at 0%; a redraw shows the machine's current percent.
    onDownloadProgress(entering ? 0 : d->stateMachine.downloadPercent());
    showPage(ui->pageDownloading, false);
}

// The form's texts in the current language, with the service-centre address
// put into the failure page's link.
void MainWindow::retranslate() {
    ui->retranslateUi(this);
    QLabel* serviceCentre = ui->labelnstallFailedContactServiceCentre;
    // retranslateUi puts the placeholder back each time, so the address must be filled in again
    // after every call.
    serviceCentre->setText(serviceCentre->text().arg(serviceCentreAddress));
}

// --- update views ----------------------------------------------------------

// The machine's current detector. The views read it on every redraw, and a
// redraw can come while the machine holds none (a language change, or a
// state reported after the identity was released); they then leave the page
// as it is.
const ISystemIdentity* MainWindow::currentIdentity() const {
    // The pointer is only borrowed; callers use it at once and do not keep it.
    const ISystemIdentity* identity = d->stateMachine.detectorIdentity();
    if (identity == nullptr) qWarning() << "No detector identity to show";
    return identity;
}

// Fills label with "Current software version: ..." and shows it when visible,
// else hides it.
void MainWindow::showCurrentVersion(QLabel* label, const ComponentVersionMap& current, bool visible) {
    // A hidden label keeps its old text.
    if (!visible) {
        label->hide();
        return;
    }
    label->setText(tr("Current software version: %1").arg(versionsInSentence(current)));
    label->show();
}

void MainWindow::showNewVersion(QLabel* label, const ComponentVersionMap& latest) {
    label->setText(tr("New software version: %1").arg(versionsInSentence(latest)));
}

// Shows the message of a readiness answer that blocks installing in label;
// false (and the label hidden) for every other answer.
bool MainWindow::showReadiness(QLabel* label, int readinessStatus) {
    // Answers other than the two codes, including 0, neither block nor show a message.
    QString message;
    switch (readinessStatus) {
    case readinessBatteryLow:
        message = tr("Battery Low. Please charge your detector then retry.");
        break;
    case readinessCheckFailed:
        message = tr("Battery Status Check Failed. Restart the detector then retry.");
        break;
    default:
        label->hide();
        return false;
    }
    label->setText(message);
    label->show();
    return true;
}

void MainWindow::showIdentifiedPage(const QString& detectorName) {
    ui->labelDetectorIdentifiedCheckingForUpdates->setText(identifiedText(detectorName));
    showPage(ui->pageIdentified, false);
}

void MainWindow::showUpToDatePage(bool entering) {
    const ISystemIdentity* identity = currentIdentity();
    if (identity == nullptr) return;
    // In restore mode the up-to-date state shows the restore page, just as the update state does.
    if (d->restoreMode) {
        showRestorePage(*identity, entering);
        return;
    }
    showCurrentVersion(ui->upToDatePageCurrentVersionLabel, identity->componentVersions(), true);
    showPage(ui->pageDetectorUpToDate, true);
}

void MainWindow::showUpdatesAvailable(bool entering) {
    const ISystemIdentity* identity = currentIdentity();
    if (identity == nullptr) return;
    if (d->restoreMode) {
        showRestorePage(*identity, entering);
        return;
    }
    // chooseUpdatePage decides the page and the versions; the installed field is only logged here.
    const UpdatePageChoice choice =
        chooseUpdatePage(identity->componentVersions(), identity->componentsValid(), identity->detectorType(),
                         d->stateMachine.latestAvailableFirmware());
    switch (choice.installed) {
    case InstalledVersions::UNAVAILABLE:
        qWarning() << "upgradeable component(s) are not available, clearing version to suggest upgrade";
        break;
    case InstalledVersions::INVALID:
        qWarning() << "upgradeable component(s) are not valid, clearing version to suggest upgrade";
        break;
    case InstalledVersions::COMPARED:
        break;
    }

    // The two support checks are only logged here and only affect the warning on the install page.
    const bool detectorSupported = d->stateMachine.isDetectorVersionSupported(*identity);
    if (!detectorSupported) qWarning() << "detector version not supported by QUU";
    const bool firmwareSupported = d->stateMachine.isFirmwareVersionSupported(choice.latest);
    if (!firmwareSupported) qWarning() << "latest firmware version not supported by QUU";

    switch (choice.page) {
    case UpdatePage::UP_TO_DATE:
        showUpToDatePage(entering);
        break;
    case UpdatePage::DOWNLOAD:
        showDownloadPage(choice);
        break;
    case UpdatePage::INSTALL:
        // The install button is offered only when both checks pass, together with the readiness
        // answer.
        showInstallPage(choice, detectorSupported && firmwareSupported, d->stateMachine.readinessStatus());
        break;
    }
}

void MainWindow::showInstallPage(const UpdatePageChoice& choice, bool supported, int readinessStatus) {
    showCurrentVersion(ui->updatesAvailPageCurrentVersionLabel, choice.current, choice.showsCurrentVersion);
    ui->updatesAvailPageInvalidVersionWarningLabel->setVisible(choice.invalidVersionWarning);
    ui->updatesAvailPageVersionWarningLabel->setVisible(!supported);
    showNewVersion(ui->updatesAvailPageNewVersionLabel, choice.latest.versions);

    const bool blocked = showReadiness(ui->upgradeAvailablePageReadinessStatusLabel, readinessStatus);
    // A blocking answer hides the install button; a failed check still leaves the more-options
    // control visible.
    ui->updatesAvailPageInstallButton->setVisible(!blocked);
    // a low battery leaves nothing to do here, not even restoring another version
    showPage(ui->pageUpdatesAvailable, readinessStatus != readinessBatteryLow);
}

void MainWindow::showDownloadPage(const UpdatePageChoice& choice) {
    showCurrentVersion(ui->dlAvailPageCurrentVersionLabel, choice.current, choice.showsCurrentVersion);
    showNewVersion(ui->dlAvailPageNewVersionLabel, choice.latest.versions);
    // Set every time, since retranslateUi resets the label to the form's text.
    ui->dlAvailPageDlAndInstallButtonLabel->setText(downloadButtonText(choice.latest.downloadSize));
    showPage(ui->pageDownloadUpdateAvailable, true);
}

void MainWindow::showRestorePage(const ISystemIdentity& identity, bool entering) {
    const ComponentVersionMap current = identity.componentVersions();
    // An empty version map hides the current-version label.
    showCurrentVersion(ui->restorePageCurrentVersionLabel, current, !current.isEmpty());
    const bool detectorSupported = d->stateMachine.isDetectorVersionSupported(identity);
    // Only entering rebuilds the list; a redraw keeps the selection and only refreshes the go
    // button text that retranslation reset.
    if (entering) {
        const bool firmwareSupported = fillRestoreList(current);
        showRestoreChoice(detectorSupported, firmwareSupported);
    } else if (ui->restorePageComboBox->count() > 0) {
        updateRestoreSelection(ui->restorePageComboBox->currentIndex());
    }
    // Set directly instead of through showPage, so the more-options control keeps the visibility
    // it had.
    ui->stackedWidget->setCurrentWidget(ui->pageRestoreAPreviousVersion);
}

bool MainWindow::fillRestoreList(const ComponentVersionMap& current) {
    std::vector<AvailableFirmware> list = d->stateMachine.availableFirmware();
    // stable_sort keeps the machine's order among equal versions; the list ends up ascending, so
    // its last entry is the highest.
    std::stable_sort(list.begin(), list.end(), [](const AvailableFirmware& a, const AvailableFirmware& b) {
        return compareComponentVersions(a.versions, b.versions) < 0;
    });
    QComboBox* versions = ui->restorePageComboBox;
    versions->clear();
    bool firmwareSupported = true;
    for (const AvailableFirmware& firmware : list) {
        // The whole map must match, so a version that differs in any one component stays in the
        // list.
        if (firmware.versions == current) continue;
        versions->addItem(versionMapText(firmware.versions), QVariant::fromValue(firmware));
        // the checkers are asked until the first objection
        if (firmwareSupported) firmwareSupported = d->stateMachine.isFirmwareVersionSupported(firmware);
    }
    return firmwareSupported;
}

void MainWindow::showRestoreChoice(bool detectorSupported, bool firmwareSupported) {
    QComboBox* versions = ui->restorePageComboBox;
    const bool listed = versions->count() > 0;
    // With no entries the page shows the no-versions heading and the gold cancel button instead of
    // the list.
    ui->labelRestoreAPreviousUpdateVersion->setVisible(listed);
    ui->labelNoPreviousUpdateVersionsAvailable->setVisible(!listed);
    versions->setVisible(listed);
    ui->restorePageCancelButton->setVisible(listed);
    ui->restorePageCancelGoldButton->setVisible(!listed);
    if (!listed) {
        ui->restorePageGoButtonLabel->hide();
        ui->restorePageReadinessStatusLabel->hide();
        ui->restorePageVersionWarningLabel->hide();
        return;
    }
    // Preselects the highest version. The explicit call on the next line is still needed: when the
    // list has one entry, index 0 is already current and no change signal fires.
    versions->setCurrentIndex(versions->count() - 1);
    updateRestoreSelection(versions->currentIndex());
    if (detectorSupported && firmwareSupported) {
        ui->restorePageVersionWarningLabel->hide();
        return;
    }
    if (!detectorSupported) {
        qWarning() << "detector version not supported";
    } else {
        qWarning() << "firmware version not supported";
    }
    ui->restorePageVersionWarningLabel->show();
}

void MainWindow::updateRestoreSelection(int index) {
    // A missing index (such as -1 while the list is cleared) gives an invalid variant and so a
    // default-constructed AvailableFirmware.
    const AvailableFirmware firmware =
        ui->restorePageComboBox->itemData(index, Qt::UserRole).value<AvailableFirmware>();
    // Firmware that must be downloaded gets the download text with its size, e.g. "(3.50MB)";
    // firmware already at hand gets the plain install text.
    const QString goText = firmware.requiresDownload ? downloadButtonText(firmware.downloadSize) : tr("<b>INSTALL</b>");

    // The readiness answer is the machine's current one, not tied to the selected entry, so a
    // block hides the go button for every version.
    if (showReadiness(ui->restorePageReadinessStatusLabel, d->stateMachine.readinessStatus())) {
        ui->restorePageGoButtonLabel->hide();
        return;
    }
    ui->restorePageGoButtonLabel->show();
    ui->restorePageGoButtonLabel->setText(goText);
}

void MainWindow::selectRestoreVersion() {
    const QVariant data = ui->restorePageComboBox->currentData(Qt::UserRole);
    // Fails when the list has no current item, since the variant is then invalid.
    if (!data.canConvert<AvailableFirmware>()) {
        qWarning() << "Combo box variant data is not of expected type";
        return;
    }
    d->stateMachine.selectFirmware(data.value<AvailableFirmware>().versions);
}

void MainWindow::openRestoreView() {
    d->restoreMode = true;
    // Redrawn as entering, so the restore list is built afresh each time the view opens.
    showUpdatesAvailable(true);
}

void MainWindow::closeRestoreView() {
    d->restoreMode = false;
    // Redrawn as entering, so the update page is chosen again from the machine's current data.
    showUpdatesAvailable(true);
}

// --- controls --------------------------------------------------------------

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // A Close is matched by object name and is refused only while the installing page is showing;
    // ignore() keeps the window open, and returning true stops its delivery.
    if (event->type() == QEvent::Close && watched->objectName() == objectName()) {
        if (ui->stackedWidget->currentWidget() != ui->pageInstalling) return false;
        event->ignore();
        return true;
    }
    // A press, not a release, triggers the action.
    if (event->type() != QEvent::MouseButtonPress) return false;
    if (watched == ui->aboutButtonLabel) {
        showAboutDialog();
    } else if (watched == ui->moreOptionsButtonLabel) {
        openRestoreView();
    } else if (watched == ui->dlAvailPageDlAndInstallButtonLabel) {
        d->stateMachine.selectLatestFirmware();
    } else if (watched == ui->restorePageGoButtonLabel) {
        selectRestoreVersion();
    } else if (watched == ui->languageLabel) {
        showLanguageMenu();
    } else {
        // Presses on any other object continue to their receiver.
        return false;
    }
    return true;
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Drops are accepted only while the machine searches for a detector, and only when at least
    // one URL is a local file.
    if (d->stateMachine.state() != FirmwareUpdateStateMachine::SEARCHING_FOR_DETECTOR) return;
    const QList<QUrl> urls = event->mimeData()->urls();
    if (std::any_of(urls.cbegin(), urls.cend(), [](const QUrl& url) { return url.isLocalFile(); })) {
        event->acceptProposedAction();
    }
}

// Qt delivers a drop only after its drag enter was accepted, so the state check there covers this
// handler; non-local URLs are skipped one by one.
void MainWindow::dropEvent(QDropEvent* event) {
    const QMimeData* data = event->mimeData();
    if (!data->hasUrls()) return;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) addDroppedFile(url.toLocalFile());
    }
}

// Offers one dropped file to the catalogue; the log says for every file
// whether it was added, and when a parser failed on it, why.
void MainWindow::addDroppedFile(const QString& path) {
    FirmwareFileAddition addition;
    // A count above zero means the catalogue took something from the file; otherwise failure may
    // hold a parser's reason.
    if (addFirmwareFile(path, d->catalog, addition) > 0) {
        qInfo() << "Dropped file" << path << "added to the catalog";
        return;
    }
    if (!addition.failure.isEmpty()) {
        qWarning() << "Dropped file" << path << "not added to the catalog:" << addition.failure;
        return;
    }
    qWarning() << "Dropped file" << path << "not added to the catalog";
}

void MainWindow::changeEvent(QEvent* event) {
    // The base class handles every change first; only language changes go on from here.
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange) return;
    retranslate();
    // Redrawn without entering, so progress and the restore selection survive the new language.
    showState(d->stateMachine.state(), false);
    // Set again because retranslateUi resets this label to the form's text; it uses the saved name
    // even when no detector is known now.
    ui->labelDetectorIdentifiedCheckingForUpdates->setText(identifiedText(d->detectorDisplayName));
    if (!d->marketingMode) return;
    // Demonstration values: 3500000 bytes shows as 3.50 MB, and both progress bars show 20%.
    const QString text = downloadButtonText(3500000);
    ui->dlAvailPageDlAndInstallButtonLabel->setText(text);
    ui->restorePageGoButtonLabel->setText(text);
    onDownloadProgress(20);
    onInstallProgress(true, 20);
    showDemonstrationDetector();
}

// The pictures of the screenshot mode show a detector of the family and its
// versions where the pages would otherwise show the form's placeholders
// ("%1", an empty name).
void MainWindow::showDemonstrationDetector() {
    const ComponentVersionMap current{{ComponentKey::ControlPod, Version(1, 76, 9)},
                                      {ComponentKey::Talvik, Version(2, 0, 4)}};
    const ComponentVersionMap latest{{ComponentKey::ControlPod, Version(1, 77, 3)},
                                     {ComponentKey::Talvik, Version(2, 0, 5)}};
    // Replaces the form's placeholder with the name of one detector model.
    ui->labelDetectorIdentifiedCheckingForUpdates->setText(
        identifiedText(QString::fromUtf8(detectorTypeName(OSTREL2_MODEL_2))));
    for (QLabel* label : {ui->updatesAvailPageCurrentVersionLabel, ui->dlAvailPageCurrentVersionLabel,
                          ui->restorePageCurrentVersionLabel}) {
        showCurrentVersion(label, current, true);
    }
    // up to date: the detector already runs the latest
    showCurrentVersion(ui->upToDatePageCurrentVersionLabel, latest, true);
    showNewVersion(ui->updatesAvailPageNewVersionLabel, latest);
    showNewVersion(ui->dlAvailPageNewVersionLabel, latest);
    // the restore list: two earlier versions and the latest, all to download
    // as the page's button says, in place of the form's sample rows
    QComboBox* versions = ui->restorePageComboBox;
    versions->clear();
    for (const ComponentVersionMap& listed :
         {ComponentVersionMap{{ComponentKey::ControlPod, Version(1, 75, 4)}, {ComponentKey::Talvik, Version(2, 0, 2)}},
          ComponentVersionMap{{ComponentKey::ControlPod, Version(1, 76, 2)}, {ComponentKey::Talvik, Version(2, 0, 3)}},
          latest}) {
        // Every entry is marked for download with the same demonstration size.
        versions->addItem(versionMapText(listed), QVariant::fromValue(AvailableFirmware{listed, true, 3500000}));
    }
}

void MainWindow::showLanguageMenu() {
    // The menu lives on the stack; exec blocks until an entry is chosen or the menu is dismissed.
    QMenu menu(ui->root);
    for (const LanguageEntry& language : d->languages) {
        QAction* action = menu.addAction(QIcon(language.flag), language.nativeName);
        action->setData(language.code);
    }
    // Opens at the label's top-right corner in global coordinates; a dismissed menu returns null
    // and changes nothing.
    const QAction* chosen = menu.exec(ui->languageLabel->mapToGlobal(QPoint(ui->languageLabel->width(), 0)));
    if (chosen == nullptr) return;
    // The window does not switch language itself; the change comes back later as a LanguageChange
    // event.
    emit languageChangeRequested(chosen->data().toString());
}

void MainWindow::showAboutDialog() {
    // Modal, and destroyed when showAboutDialog returns.
    AboutDialog dialog(this);
    dialog.setWindowTitle(tr("About %1").arg(QGuiApplication::applicationDisplayName()));
    dialog.exec();
}

void MainWindow::addLanguage(const QString& code, const QString& nativeName, const QPixmap& flag) {
    // Duplicate codes are not checked; the first entry makes the flag label visible.
    d->languages.push_back(LanguageEntry{flag, nativeName, code});
    ui->languageLabel->show();
}

void MainWindow::setLanguageFlag(const QPixmap& flag) { ui->languageLabel->setPixmap(flag); }

// Takes effect only at the next language change, the only place the flag is read.
void MainWindow::setMarketingMode(bool on) { d->marketingMode = on; }

}  // namespace kelo
