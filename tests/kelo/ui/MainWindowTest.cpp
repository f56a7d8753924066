/*
 * Tests `MainWindow` against a `StateMachineRig`, which supplies the update state machine together
 * with a fake catalog, updater, remote locator and device plugging. Each test gets a fresh window
 * over a catalog listing three firmware versions out of order. The tests drive the rig: they plug
 * in fake detectors, tick, report progress and finish the updater. They then check which page of
 * the stacked widget is current and which named labels are visible or what they read. Label
 * buttons are worked with mouse-press events and translations with `LanguageChange` events. A
 * modal dialog or popup menu is answered from a zero-delay timer that runs inside its own event
 * loop. Some tests append fake checkers or parsers to the global registries.
 */
#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

#include "fixtures/LogCapture.h"
#include "fixtures/StateMachineRig.h"
#include "kelo/app/Languages.h"
#include "kelo/core/GlobalRegistry.h"
#include "kelo/ui/MainWindow.h"
#include "kelo/ui/ServiceCentre.h"
#include "kelo/ui/Translations.h"

namespace kelo {
namespace {

using test::FakeIdentity;
using test::StateMachineRig;
using test::versionsOf;
using State = FirmwareUpdateStateMachine::State;

// Two component versions each. They print as "1.76.4-2.1.0" and so on. Most tests connect
// `middle`, which makes `newest` the update and `oldest` the older version offered for restore.
const ComponentVersionMap oldest = versionsOf(Version(1, 76, 4), Version(2, 1, 0));
const ComponentVersionMap middle = versionsOf(Version(1, 77, 2), Version(2, 2, 0));
const ComponentVersionMap newest = versionsOf(Version(1, 78, 0), Version(2, 3, 1));

// versions as the window's sentences hold them: isolated left to right
QString isolated(const char* versions) { return QChar(0x2066) + QLatin1String(versions) + QChar(0x2069); }

// Every fake detector has serial "SN-1". In these tests `valid` set to `nullopt` makes the window
// log the components as not available, and `false` logs them as not valid.
FakeIdentity detector(const ComponentVersionMap& versions, std::optional<bool> valid = true,
                      DetectorType type = OSTREL2_MODEL_1) {
    return FakeIdentity(QStringLiteral("SN-1"), type, versions, valid);
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // listed out of order, so the restore view has to sort
        rig.catalog.list({newest, oldest, middle});
        window = std::make_unique<MainWindow>(rig.machine, rig.catalog);
    }

    // A missing widget is reported as a failure naming it, and `nullptr` is returned.
    template <typename T = QWidget>
    T* child(const char* name) const {
        T* widget = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // Tests name the current page by the object name it has in the form.
    QString page() const { return child<QStackedWidget>("stackedWidget")->currentWidget()->objectName(); }
    // Uses `isHidden` rather than `isVisible`, so the answer reflects the window's own show and
    // hide calls even though most tests never show the window.
    bool shown(const char* name) const { return !child(name)->isHidden(); }
    QString text(const char* name) const { return child<QLabel>(name)->text(); }

    // The machine reacts to a plugged device only on the next tick.
    void connectDetector(const FakeIdentity& identity) {
        rig.plugIn(identity);
        rig.tick();
    }
    // Sends only a press, with no release. The label buttons act on the press, as the test with
    // the right button shows.
    void press(const char* name, Qt::MouseButton button = Qt::LeftButton) {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(1, 1), button, button, Qt::NoModifier);
        QApplication::sendEvent(child(name), &event);
    }
    // Connects a detector one version behind, picks the latest firmware and ticks once, which
    // takes the machine from extracting to installing.
    void reachInstallation() {
        connectDetector(detector(middle));
        ASSERT_TRUE(rig.machine.selectLatestFirmware());
        rig.tick();
        ASSERT_EQ(rig.machine.state(), FirmwareUpdateStateMachine::INSTALLING_FIRMWARE);
    }
    void changeLanguage() {
        QEvent event(QEvent::LanguageChange);
        QApplication::sendEvent(window.get(), &event);
    }
    // Whether a drag carrying urls may enter the window.
    bool dragAccepted(const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent event(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        event.ignore();
        QApplication::sendEvent(window.get(), &event);
        return event.isAccepted();
    }
    // Drags urls onto the window and drops them there (a drop reaches only
    // the widget that accepted the drag).
    void drop(const QList<QUrl>& urls) {
        // A drop reaches only a widget that accepted the drag, so the drag must be accepted first.
        ASSERT_TRUE(dragAccepted(urls));
        QMimeData data;
        data.setUrls(urls);
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &event);
    }

    // Declared before `window`, so the window is destroyed first, while the machine and catalog it
    // was given still exist.
    StateMachineRig rig;
    std::unique_ptr<MainWindow> window;
};

// Before any detector appears, the machine is searching, the language label has no flag, and the
// window has its fixed 960×600 size.
TEST_F(MainWindowTest, AfterConstructionThePleaseConnectPageShowsWithoutMoreOptions) {
    EXPECT_EQ(rig.machine.state(), FirmwareUpdateStateMachine::SEARCHING_FOR_DETECTOR);
    EXPECT_EQ(page(), "pagePleaseConnect");
    EXPECT_FALSE(shown("moreOptionsButtonLabel"));
    EXPECT_FALSE(shown("languageLabel"));
    EXPECT_TRUE(text("languageLabel").isEmpty());
    EXPECT_EQ(window->objectName(), "MainWindow");
    EXPECT_EQ(window->size(), QSize(960, 600));
}

TEST_F(MainWindowTest, TheMainLogoIsTheSelectedBrandsAndTheFrameWearsTheStyleSheet) {
    // Both sides take the same road from the file: a picture read straight
    // into an image and one that went through a pixmap differ in their
    // partly transparent pixels, by an amount that depends on the processor.
    const QImage shown = child<QLabel>("mainLogoLabel")->pixmap(Qt::ReturnByValue).toImage();
    EXPECT_EQ(shown, QPixmap(":/ostrel2.png").toImage());
    EXPECT_NE(shown, QPixmap(":/KVR-logo.png").toImage());
    // The style sheet's `${background-image}` placeholder must have been replaced by the resource
    // path, and the colour rules must be kept.
    const QString sheet = child("root")->styleSheet();
    EXPECT_TRUE(sheet.contains("border-image: url(:/KVR-Updater-BG-50pct.png)"));
    EXPECT_FALSE(sheet.contains("${background-image}"));
    EXPECT_TRUE(sheet.contains("*[veskBgColour=\"bileGold\"]"));
}

// The steps run in order on one rig, and each acts on the state the one before left behind. Each
// checks the machine state, the page shown and whether More Options shows.
TEST_F(MainWindowTest, EachStateShowsItsPage) {
    struct Step {
        const char* what;
        std::function<void(StateMachineRig&)> act;
        State state;
        const char* page;
        bool moreOptions;
    };
    // The remote offer keys versions by component index, 0 to 2.
    const ComponentVersionMap offered{{0, Version(1, 79, 0)}, {1, Version(2, 4, 0)}, {2, Version(2, 4, 0)}};
    const Step steps[] = {
        {"two detectors",
         [](StateMachineRig& r) {
             r.plugIn(FakeIdentity("A", OSTREL2_MODEL_1, middle));
             // The same model at a second location counts as a second detector, so the machine
             // reports several.
             r.plugIn(FakeIdentity("B", OSTREL2_MODEL_1, middle), StateMachineRig::secondLocation);
             r.tick();
         },
         FirmwareUpdateStateMachine::MULTIPLE_DETECTORS_FOUND, "pageMultiDetected", false},
        {"unplugged",
         [](StateMachineRig& r) {
             r.unplugAll();
             r.tick();
         },
         FirmwareUpdateStateMachine::SEARCHING_FOR_DETECTOR, "pagePleaseConnect", false},
        {"a remote search",
         [](StateMachineRig& r) {
             // With the remote locator accepting, the connection leads to a remote search for
             // updates rather than to the local catalog.
             r.remoteLocator->accepts = true;
             r.plugIn(FakeIdentity("A", OSTREL2_MODEL_2, middle));
             r.tick();
         },
         FirmwareUpdateStateMachine::SEARCHING_FOR_UPDATES, "pageIdentified", false},
        {"a remote offer",
         [&](StateMachineRig& r) { r.remoteLocator->finishWith(offered, 3500000); },
         FirmwareUpdateStateMachine::AWAIT_FIRMWARE_SELECTION, "pageDownloadUpdateAvailable", true},
        {"downloading", [](StateMachineRig& r) { r.machine.selectLatestFirmware(); },
         FirmwareUpdateStateMachine::DOWNLOADING_FIRMWARE, "pageDownloading", false},
    };
    for (const Step& step : steps) {
        step.act(rig);
        EXPECT_EQ(rig.machine.state(), step.state) << step.what;
        EXPECT_EQ(page(), step.page) << step.what;
        EXPECT_EQ(shown("moreOptionsButtonLabel"), step.moreOptions) << step.what;
    }
    // The identified page names the model of the detector connected during the remote search.
    EXPECT_EQ(text("labelDetectorIdentifiedCheckingForUpdates"), "KORVEX 900 identified.\n\nChecking for updates...");
    EXPECT_EQ(text("downloadPageProgressLabel"), "Download progress (0%)");
}

TEST_F(MainWindowTest, TheLocalRoadFromUpdatesThroughInstallationToCompletion) {
    connectDetector(detector(middle));
    EXPECT_EQ(page(), "pageUpdatesAvailable");
    EXPECT_TRUE(shown("moreOptionsButtonLabel"));
    EXPECT_EQ(text("updatesAvailPageNewVersionLabel"), "New software version: " + isolated("1.78.0-2.3.1"));
    EXPECT_EQ(text("updatesAvailPageCurrentVersionLabel"), "Current software version: " + isolated("1.77.2-2.2.0"));
    EXPECT_TRUE(shown("updatesAvailPageCurrentVersionLabel"));
    EXPECT_FALSE(shown("updatesAvailPageInvalidVersionWarningLabel"));
    EXPECT_FALSE(shown("updatesAvailPageVersionWarningLabel"));
    EXPECT_FALSE(shown("upgradeAvailablePageReadinessStatusLabel"));

    // Installing starts with extraction, and the More Options label hides until the installation
    // ends.
    child<QPushButton>("updatesAvailPageInstallButton")->click();
    EXPECT_EQ(rig.machine.state(), FirmwareUpdateStateMachine::EXTRACTING_FIRMWARE);
    EXPECT_EQ(page(), "pageExtracting");
    EXPECT_FALSE(shown("moreOptionsButtonLabel"));

    // Until the updater reports a determinate progress, the activity indicator stands in for the
    // progress bar.
    rig.tick();
    EXPECT_EQ(page(), "pageInstalling");
    EXPECT_FALSE(shown("installPageProgressContainer"));
    EXPECT_TRUE(shown("installPageActInd"));

    // Progress 42 fills both the label text and the bar, and swaps the indicator for the numbers.
    rig.updater->progress(true, 42);
    EXPECT_EQ(text("installPageProgressLabel"), "Installation progress (42%)");
    EXPECT_EQ(child<QProgressBar>("installPageProgressBar")->value(), 42);
    EXPECT_TRUE(shown("installPageProgressContainer"));
    EXPECT_FALSE(shown("installPageActInd"));

    // an indeterminate report brings the indicator back and leaves the numbers behind it
    rig.updater->progress(false, 100);
    EXPECT_FALSE(shown("installPageProgressContainer"));
    EXPECT_TRUE(shown("installPageActInd"));
    EXPECT_EQ(text("installPageProgressLabel"), "Installation progress (42%)");
    EXPECT_EQ(child<QProgressBar>("installPageProgressBar")->value(), 42);

    // A successful finish shows the completion page without More Options.
    rig.updater->finish(UpdaterStatus::SUCCESS);
    EXPECT_EQ(page(), "pageInstallationComplete");
    EXPECT_FALSE(shown("moreOptionsButtonLabel"));
}

TEST_F(MainWindowTest, AFailedInstallationShowsTheFailurePageAndTryAgainSearchesAgain) {
    reachInstallation();
    rig.updater->finish(UpdaterStatus::FAILURE);
    EXPECT_EQ(page(), "pageInstallationFailed");
    // The service-centre label links to `serviceCentreAddress` and shows the centre's name as the
    // link text.
    EXPECT_TRUE(text("labelnstallFailedContactServiceCentre").contains(QString("href=\"%1\"").arg(serviceCentreAddress)));
    EXPECT_TRUE(text("labelnstallFailedContactServiceCentre").contains(">Quorvel service centre</a>"));

    // Trying again returns to the search page. The detector is still plugged in, so the next tick
    // finds it and shows the updates again.
    child<QPushButton>("installFailedTryAgainButton")->click();
    EXPECT_EQ(page(), "pagePleaseConnect");
    rig.tick();
    EXPECT_EQ(page(), "pageUpdatesAvailable");
}

TEST_F(MainWindowTest, CurrentVersionsEqualToTheLatestShowTheUpToDatePage) {
    // Versions equal to the newest in the catalog mean there is nothing to install.
    connectDetector(detector(newest));
    EXPECT_EQ(page(), "pageDetectorUpToDate");
    EXPECT_EQ(text("upToDatePageCurrentVersionLabel"), "Current software version: " + isolated("1.78.0-2.3.1"));
    EXPECT_TRUE(shown("moreOptionsButtonLabel"));
}

TEST_F(MainWindowTest, UnknownOrInvalidComponentsAreOfferedTheLatestFirmware) {
    struct Case {
        std::optional<bool> valid;
        DetectorType type;
        bool coilWarning;
        const char* warning;
    };
    // Versions the detector does not report, or reports as invalid, are cleared so that the latest
    // firmware is offered even though `newest` is already installed. Only the `CORDEL_MODEL_2`
    // case expects the extra warning label.
    const Case cases[] = {
        {std::nullopt, OSTREL2_MODEL_1, false,
         "upgradeable component(s) are not available, clearing version to suggest upgrade"},
        {false, OSTREL2_MODEL_1, false, "upgradeable component(s) are not valid, clearing version to suggest upgrade"},
        {false, CORDEL_MODEL_2, true, "upgradeable component(s) are not valid, clearing version to suggest upgrade"},
    };
    for (const Case& c : cases) {
        // Unplugged and ticked before each case, so each connection starts from a fresh search.
        rig.unplugAll();
        rig.tick();
        test::LogCapture log;
        connectDetector(detector(newest, c.valid, c.type));
        EXPECT_EQ(page(), "pageUpdatesAvailable") << c.type;
        EXPECT_FALSE(shown("updatesAvailPageCurrentVersionLabel")) << c.type;
        EXPECT_EQ(shown("updatesAvailPageInvalidVersionWarningLabel"), c.coilWarning) << c.type;
        // The reason for clearing the version must be logged exactly once per connection.
        EXPECT_EQ(log.count(c.warning), 1) << c.type;
    }
}

TEST_F(MainWindowTest, AControlPodWithoutVersionButATalvikVersionStillShowsTheCurrentVersion) {
    // A control pod at 0.0.0 still counts as a current version when the Talvik component has one,
    // so the label shows "0.0.0-2.2.0".
    connectDetector(detector(versionsOf(Version(0, 0, 0), Version(2, 2, 0))));
    EXPECT_EQ(page(), "pageUpdatesAvailable");
    EXPECT_TRUE(shown("updatesAvailPageCurrentVersionLabel"));
    EXPECT_EQ(text("updatesAvailPageCurrentVersionLabel"), "Current software version: " + isolated("0.0.0-2.2.0"));
}

TEST_F(MainWindowTest, ADetectorVersionCheckerThatObjectsShowsTheVersionWarning) {
    // The checker answers `UNSUPPORTED` for any detector, so both the updates page and the restore
    // page show the version warning.
    GlobalRegistry<DetectorVersionChecker>::instance().append(
        QSharedPointer<test::FakeDetectorVersionChecker>::create(DetectorVersionChecker::UNSUPPORTED));
    test::LogCapture log;
    connectDetector(detector(middle));
    EXPECT_EQ(page(), "pageUpdatesAvailable");
    EXPECT_TRUE(shown("updatesAvailPageVersionWarningLabel"));
    EXPECT_TRUE(text("updatesAvailPageVersionWarningLabel").contains("Please use the latest Quorvel Update Utility"));
    EXPECT_EQ(log.count("detector version not supported by QUU"), 1);

    press("moreOptionsButtonLabel");
    EXPECT_TRUE(shown("restorePageVersionWarningLabel"));
    EXPECT_EQ(log.count("detector version not supported"), 1);
}

TEST_F(MainWindowTest, WithoutVersionCheckersNoVersionWarningIsShownOrLogged) {
    test::LogCapture log;
    connectDetector(detector(middle));
    press("moreOptionsButtonLabel");
    EXPECT_FALSE(shown("restorePageVersionWarningLabel"));
    // Only warning-level lines are checked, so lines logged at other levels may mention "not
    // supported".
    for (const QString& line : log.texts(QtWarningMsg)) EXPECT_FALSE(line.contains("not supported")) << line.toStdString();
}

TEST_F(MainWindowTest, TheRestoreViewListsTheOtherVersionsOldestFirstWithTheNewestSelected) {
    connectDetector(detector(middle));
    press("moreOptionsButtonLabel");
    EXPECT_EQ(page(), "pageRestoreAPreviousVersion");
    auto* versions = child<QComboBox>("restorePageComboBox");
    // The installed `middle` is left out, and the other two are listed oldest first whatever the
    // catalog's order.
    ASSERT_EQ(versions->count(), 2);
    EXPECT_EQ(versions->itemText(0), "1.76.4-2.1.0");
    EXPECT_EQ(versions->itemText(1), "1.78.0-2.3.1");
    // The newest entry is preselected, and its item data carries the full firmware record with the
    // `newest` versions.
    EXPECT_EQ(versions->currentIndex(), 1);
    EXPECT_EQ(versions->currentData().value<FirmwareUpdateStateMachine::AvailableFirmware>().versions, newest);
    EXPECT_TRUE(shown("labelRestoreAPreviousUpdateVersion"));
    EXPECT_FALSE(shown("labelNoPreviousUpdateVersionsAvailable"));
    EXPECT_EQ(text("restorePageCurrentVersionLabel"), "Current software version: " + isolated("1.77.2-2.2.0"));
    EXPECT_TRUE(shown("restorePageGoButtonLabel"));
    EXPECT_EQ(text("restorePageGoButtonLabel"), "<b>INSTALL</b>");
    EXPECT_TRUE(shown("restorePageCancelButton"));
    EXPECT_FALSE(shown("restorePageCancelGoldButton"));
    EXPECT_TRUE(shown("moreOptionsButtonLabel"));

    // Choosing the oldest entry and pressing INSTALL extracts and, after a tick, starts the
    // updater exactly once.
    versions->setCurrentIndex(0);
    press("restorePageGoButtonLabel");
    EXPECT_EQ(rig.machine.state(), FirmwareUpdateStateMachine::EXTRACTING_FIRMWARE);
    rig.tick();
    ASSERT_EQ(rig.updater->starts, 1);
    EXPECT_EQ(page(), "pageInstalling");
}

TEST_F(MainWindowTest, TheRestoreViewWithOnlyTheInstalledVersionOffersNothingButTheGoldCancel) {
    // Replaces the fixture's list, so the installed version is the only one the catalog knows.
    rig.catalog.list({middle});
    connectDetector(detector(middle));
    EXPECT_EQ(page(), "pageDetectorUpToDate");
    press("moreOptionsButtonLabel");
    EXPECT_EQ(page(), "pageRestoreAPreviousVersion");
    // The two headings share a cell, and only the "no previous versions" one shows. With nothing
    // to install, the gold cancel button stands in for the normal one.
    EXPECT_FALSE(shown("labelRestoreAPreviousUpdateVersion"));
    EXPECT_TRUE(shown("labelNoPreviousUpdateVersionsAvailable"));
    EXPECT_FALSE(shown("restorePageComboBox"));
    EXPECT_FALSE(shown("restorePageGoButtonLabel"));
    EXPECT_FALSE(shown("restorePageCancelButton"));
    EXPECT_TRUE(shown("restorePageCancelGoldButton"));
    EXPECT_FALSE(shown("restorePageVersionWarningLabel"));

    // Cancelling returns to the page the restore view was opened from.
    child<QPushButton>("restorePageCancelGoldButton")->click();
    EXPECT_EQ(page(), "pageDetectorUpToDate");
}

TEST_F(MainWindowTest, ALanguageChangeKeepsTheRestoreListAndSelection) {
    connectDetector(detector(middle));
    press("moreOptionsButtonLabel");
    auto* versions = child<QComboBox>("restorePageComboBox");
    // The selection is moved off its default so the test can show that retranslating keeps it.
    versions->setCurrentIndex(0);
    changeLanguage();
    EXPECT_EQ(page(), "pageRestoreAPreviousVersion");
    EXPECT_EQ(versions->count(), 2);
    EXPECT_EQ(versions->currentIndex(), 0);
    EXPECT_EQ(text("restorePageGoButtonLabel"), "<b>INSTALL</b>");

    child<QPushButton>("restorePageCancelButton")->click();
    // Cancel returns to the updates page, the page before the restore view.
    EXPECT_EQ(page(), "pageUpdatesAvailable");
}

TEST_F(MainWindowTest, ALanguageChangeKeepsTheCurrentPageAndTheInstallationProgress) {
    reachInstallation();
    rig.updater->progress(true, 42);
    changeLanguage();
    EXPECT_EQ(page(), "pageInstalling");
    // Retranslating rebuilds the progress text with the last reported value, 42.
    EXPECT_EQ(text("installPageProgressLabel"), "Installation progress (42%)");
    EXPECT_TRUE(shown("installPageProgressContainer"));

    rig.updater->finish(UpdaterStatus::FAILURE);
    changeLanguage();
    EXPECT_EQ(page(), "pageInstallationFailed");
    // The failure page is retranslated in place and keeps its service-centre link.
    EXPECT_EQ(text("labelInstallationFailed"), "Installation failed.");
    EXPECT_TRUE(text("labelnstallFailedContactServiceCentre").contains(serviceCentreAddress));
}

TEST_F(MainWindowTest, ScreenshotModeFillsDemonstrationValuesOnALanguageChange) {
    // Screenshot mode fills the pages with fixed demonstration values when a language change
    // arrives, with no detector connected.
    window->setMarketingMode(true);
    changeLanguage();
    EXPECT_EQ(text("dlAvailPageDlAndInstallButtonLabel"), "<b>DOWNLOAD AND INSTALL</b> (3.50MB)");
    EXPECT_EQ(text("restorePageGoButtonLabel"), "<b>DOWNLOAD AND INSTALL</b> (3.50MB)");
    EXPECT_EQ(text("downloadPageProgressLabel"), "Download progress (20%)");
    EXPECT_EQ(text("installPageProgressLabel"), "Installation progress (20%)");
    EXPECT_TRUE(shown("installPageProgressContainer"));
}

TEST_F(MainWindowTest, ScreenshotModeShowsADetectorAndItsVersionsInsteadOfThePlaceholders) {
    window->setMarketingMode(true);
    changeLanguage();
    EXPECT_EQ(text("labelDetectorIdentifiedCheckingForUpdates"), "KORVEX 900 identified.\n\nChecking for updates...");
    EXPECT_EQ(text("updatesAvailPageCurrentVersionLabel"), "Current software version: " + isolated("1.76.9-2.0.4"));
    EXPECT_EQ(text("updatesAvailPageNewVersionLabel"), "New software version: " + isolated("1.77.3-2.0.5"));
    EXPECT_EQ(text("upToDatePageCurrentVersionLabel"), "Current software version: " + isolated("1.77.3-2.0.5"));
    // No label may keep a `%1` placeholder from its untranslated template.
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        EXPECT_FALSE(label->text().contains(QStringLiteral("%1"))) << label->objectName().toStdString();
    }
    // the restore list holds versions of the family, not the form's sample rows
    const auto* restoreList = window->findChild<QComboBox*>(QStringLiteral("restorePageComboBox"));
    ASSERT_NE(restoreList, nullptr);
    QStringList listed;
    for (int index = 0; index < restoreList->count(); ++index) listed.append(restoreList->itemText(index));
    // Three sample versions of the family, listed oldest first.
    EXPECT_EQ(listed, (QStringList{"1.75.4-2.0.2", "1.76.2-2.0.3", "1.77.3-2.0.5"}));
    EXPECT_EQ(text("restorePageGoButtonLabel"), "<b>DOWNLOAD AND INSTALL</b> (3.50MB)");
}

TEST_F(MainWindowTest, ScreenshotModeShowsOneOfTheTwoRestoreHeadingsThatShareACell) {
    window->setMarketingMode(true);
    changeLanguage();
    EXPECT_TRUE(shown("labelRestoreAPreviousUpdateVersion"));
    EXPECT_FALSE(shown("labelNoPreviousUpdateVersionsAvailable"));
}

// While installing, a close request is refused and the window stays visible. Once on the failure
// page, the same request closes it.
TEST_F(MainWindowTest, ClosingIsRefusedWhileInstallingAndAcceptedOnTheFailurePage) {
    window->show();
    reachInstallation();
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    rig.updater->finish(UpdaterStatus::FAILURE);
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindowTest, DragsAreAcceptedOnlyWhileSearchingAndOnlyWithALocalFile) {
    const QUrl local = QUrl::fromLocalFile("/tmp/package.zpk");
    const QUrl remote(QStringLiteral("https://example.org/package.zpk"));
    EXPECT_TRUE(dragAccepted({local}));
    // One local file among the urls is enough for the drag to be accepted, whatever else comes
    // with it.
    EXPECT_TRUE(dragAccepted({remote, local}));
    EXPECT_FALSE(dragAccepted({remote}));
    EXPECT_FALSE(dragAccepted({}));
    connectDetector(detector(middle));
    // Once a detector is connected and the machine has left the search, even a local file is
    // refused.
    EXPECT_FALSE(dragAccepted({local}));
}

TEST_F(MainWindowTest, DroppedFilesAreEachOfferedToTheParsersAndLoggedOnTheirOwn) {
    const auto parser = QSharedPointer<test::FakeParser>::create();
    // The fake parser throws for the damaged path and returns entries for `package.zpk`. The text
    // file matches neither.
    parser->damaged = QStringList{"/tmp/throws.zpk"};
    parser->entriesAt.insert("/tmp/package.zpk", {{"/tmp/package.zpk", versionsOf(Version(2, 0, 0))}});
    GlobalRegistry<FirmwareFileParser>::instance().append(parser);
    test::LogCapture log;
    // the parser throws for the first file; the second is a package, the third nothing it knows
    drop({QUrl::fromLocalFile("/tmp/throws.zpk"), QUrl("https://example.org/package-remote.zpk"),
          QUrl::fromLocalFile("/tmp/package.zpk"), QUrl::fromLocalFile("/tmp/notes.txt")});
    // Only the package reaches the catalog. The remote url is skipped before any parser sees it,
    // and nothing is logged about it.
    EXPECT_EQ(rig.catalog.added, QStringList{"/tmp/package.zpk"});
    EXPECT_EQ(log.count("Dropped file \"/tmp/throws.zpk\" not added to the catalog: \"Unexpected end of package\""), 1);
    EXPECT_EQ(log.count("Dropped file \"/tmp/package.zpk\" added to the catalog"), 1);
    EXPECT_EQ(log.count("Dropped file \"/tmp/notes.txt\" not added to the catalog"), 1);
    EXPECT_FALSE(log.anyContains("package-remote"));
    // A drop leaves the search page in place.
    EXPECT_EQ(page(), "pagePleaseConnect");
}

TEST_F(MainWindowTest, AReadinessMessageIsShownAgainWhenItGetsAText) {
    // Answer 0 leaves the readiness message hidden. Answer 3 is the battery-low case.
    const auto checker = QSharedPointer<test::FakeReadinessChecker>::create(0);
    GlobalRegistry<DetectorReadinessChecker>::instance().append(checker);
    connectDetector(detector(middle));
    EXPECT_FALSE(shown("upgradeAvailablePageReadinessStatusLabel"));
    // Unplugged between the answers, so the checker is asked again on the next connection.
    rig.unplugAll();
    rig.tick();

    checker->answer = 3;
    connectDetector(detector(middle));
    EXPECT_EQ(page(), "pageUpdatesAvailable");
    EXPECT_TRUE(shown("upgradeAvailablePageReadinessStatusLabel"));
    EXPECT_EQ(text("upgradeAvailablePageReadinessStatusLabel"), "Battery Low. Please charge your detector then retry.");
    // A readiness message hides both the install button and More Options.
    EXPECT_FALSE(shown("updatesAvailPageInstallButton"));
    EXPECT_FALSE(shown("moreOptionsButtonLabel"));
}

TEST_F(MainWindowTest, AReadinessCheckFailureBlocksTheRestoreViewToo) {
    // Answer 1 is a failed check. Unlike battery low, it leaves More Options available, and the
    // restore page then shows the same message in place of its go button.
    GlobalRegistry<DetectorReadinessChecker>::instance().append(QSharedPointer<test::FakeReadinessChecker>::create(1));
    connectDetector(detector(middle));
    EXPECT_TRUE(shown("upgradeAvailablePageReadinessStatusLabel"));
    EXPECT_EQ(text("upgradeAvailablePageReadinessStatusLabel"),
              "Battery Status Check Failed. Restart the detector then retry.");
    EXPECT_TRUE(shown("moreOptionsButtonLabel"));
    press("moreOptionsButtonLabel");
    EXPECT_TRUE(shown("restorePageReadinessStatusLabel"));
    EXPECT_EQ(text("restorePageReadinessStatusLabel"), "Battery Status Check Failed. Restart the detector then retry.");
    EXPECT_FALSE(shown("restorePageGoButtonLabel"));
}

TEST_F(MainWindowTest, ViewsWithoutACurrentDetectorLeaveThePageAndLogIt) {
    // the machine can report a view's state while it holds no identity
    // (several detectors release it); the views must not read a missing one
    for (const State state : {FirmwareUpdateStateMachine::NO_UPDATES_AVAILABLE,
                              FirmwareUpdateStateMachine::AWAIT_FIRMWARE_SELECTION,
                              FirmwareUpdateStateMachine::SEARCHING_FOR_UPDATES}) {
        ASSERT_EQ(rig.machine.detectorIdentity(), nullptr);
        test::LogCapture log;
        // Emits the state directly, while the machine holds no detector identity.
        emit rig.machine.stateChanged(state);
        EXPECT_EQ(page(), "pagePleaseConnect") << state;
        EXPECT_EQ(log.count("No detector identity to show"), 1) << state;
    }
}

// The label buttons act on a right-button press as well as a left one.
TEST_F(MainWindowTest, LabelButtonsReactToAPressOfAnyButtonOnce) {
    connectDetector(detector(middle));
    press("moreOptionsButtonLabel", Qt::RightButton);
    EXPECT_EQ(page(), "pageRestoreAPreviousVersion");

    // the about dialog runs modally; close it from inside its loop
    QString title;
    // Runs once the about dialog's modal loop is spinning. The dialog is closed from there so
    // `press` can return.
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        // When no modal widget is up, `title` stays empty and the assertion below fails instead of
        // hanging.
        if (dialog == nullptr) return;
        title = dialog->windowTitle();
        dialog->close();
    });
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Quorvel Update Utility"));
    press("aboutButtonLabel", Qt::RightButton);
    EXPECT_EQ(title, "About Quorvel Update Utility");
    QGuiApplication::setApplicationDisplayName(QString());
}

TEST_F(MainWindowTest, TheLanguageMenuListsTheAddedLanguagesAndSendsTheChoice) {
    QSignalSpy requests(window.get(), &MainWindow::languageChangeRequested);
    window->addLanguage("en", "English", QPixmap(":/lang_flags/en.png"));
    window->addLanguage("de", "Deutsch", QPixmap(":/lang_flags/de.png"));
    EXPECT_TRUE(shown("languageLabel"));
    // The chosen flag is shown at the label's fixed 36×24 size.
    window->setLanguageFlag(QPixmap(":/lang_flags/de.png"));
    EXPECT_EQ(child<QLabel>("languageLabel")->size(), QSize(36, 24));

    QStringList entries;
    // Runs inside the popup's loop. It records the entries, then picks the second one, "Deutsch",
    // with Return.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) return;
        for (QAction* action : menu->actions()) entries.append(action->text());
        menu->setActiveAction(menu->actions().at(1));
        QTest::keyClick(menu, Qt::Key_Return);
    });
    press("languageLabel");
    EXPECT_EQ(entries, (QStringList{"English", "Deutsch"}));
    ASSERT_EQ(requests.count(), 1);
    // The choice is only sent through the signal with the language's code. It is not applied by
    // the window.
    EXPECT_EQ(requests.at(0).at(0).toString(), "de");
}

TEST_F(MainWindowTest, EveryLanguageHasAFlagOfTheLabelsSize) {
    for (const Translation& row : languages()) {
        // Every language in the table has a flag that fits the 36×24 label without scaling.
        EXPECT_EQ(languageFlag(QLatin1String(row.code)).size(), QSize(36, 24)) << row.code;
    }
}

}  // namespace
}  // namespace kelo
