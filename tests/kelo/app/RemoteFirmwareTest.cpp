/*
 * Drives the firmware update state machine of a StateMachineRig through a remote search and a
 * download, using fake locator, downloader and parser objects. RemoteWorkflow owns the rig,
 * registers one FakeRemoteLocator in a scoped registry and seeds the catalogue. Its search and
 * download helpers bring the machine to firmware selection or to downloading. Tests then drive the
 * fakes by hand, calling finish or progress on the locator and downloader. They check the
 * machine's state, the firmware it lists and the messages captured by LogCapture.
 */
#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include "fixtures/LogCapture.h"
#include "fixtures/StateMachineRig.h"

// The paths through a remote firmware locator and a downloader. The program
// registers no remote locator, so only these fakes take them.

namespace kelo::test {
namespace {

using Machine = FirmwareUpdateStateMachine;

// Neither catalogued map has a component 1, so on that key the catalogue counts as 0.0.0, while
// offered carries 2.0.0 there.
const ComponentVersionMap catalogued = {{8, Version(1, 2, 0)}, {10, Version(0, 9, 0)}};
const ComponentVersionMap offered = {{0, Version(1, 0, 0)}, {1, Version(2, 0, 0)}, {2, Version(3, 0, 0)}};

// The default size of 5000 is the downloadSize the listed offer is expected to report.
std::unique_ptr<FakeDownloader> offerOf(const ComponentVersionMap& versions, int size = 5000) {
    return std::make_unique<FakeDownloader>(versions, size);
}

struct RemoteWorkflow {
    // remote is declared before remotes, so it is built first and can be handed to the registry.
    // The locator accepts searches unless a test turns that off.
    RemoteWorkflow() : remote(QSharedPointer<FakeRemoteLocator>::create()), remotes({remote}) {
        remote->accepts = true;
        rig.catalog.entries = {{"e1", catalogued}};
        rig.place("L1", "A");
    }
    // Searches, finds the detector and lets the remote search end with offer.
    void search(std::unique_ptr<FakeDownloader> offer) {
        // A raw pointer is kept before ownership moves to the locator, so tests can still drive
        // the downloader once the machine holds it.
        downloader = offer.get();
        remote->offer = std::move(offer);
        rig.machine.startDetectorSearch();
        // One tick with L1 finds the detector and starts the remote search. The machine then waits
        // in SEARCHING_FOR_UPDATES until the locator's finish call ends it.
        rig.tick({"L1"});
        remote->finish();
    }
    // Searches with an offer newer than everything and chooses it.
    void download() {
        search(offerOf(offered));
        // An ASSERT inside this void member returns only from download(), so a failure is recorded
        // but the calling test goes on.
        ASSERT_TRUE(rig.machine.selectLatestFirmware());
        ASSERT_EQ(rig.machine.state(), Machine::DOWNLOADING_FIRMWARE);
    }

    StateMachineRig rig;
    QSharedPointer<FakeRemoteLocator> remote;
    ScopedRegistry<RemoteFirmwareLocator> remotes;
    FakeDownloader* downloader = nullptr;
};

TEST(RemoteSearch, AnAcceptedSearchWaitsForItsEndThenListsTheOffer) {
    RemoteWorkflow remote;
    remote.remote->offer = offerOf(offered);
    remote.rig.machine.startDetectorSearch();
    remote.rig.tick({"L1"});
    EXPECT_EQ(remote.rig.machine.state(), Machine::SEARCHING_FOR_UPDATES);
    // Another tick does not end the search; only the locator's finish call moves the machine on.
    remote.rig.tick({});
    EXPECT_EQ(remote.rig.machine.state(), Machine::SEARCHING_FOR_UPDATES);

    remote.remote->finish();

    EXPECT_EQ(remote.rig.machine.state(), Machine::AWAIT_FIRMWARE_SELECTION);
    const auto listed = remote.rig.machine.availableFirmware();
    // The catalogued entry comes first and the remote offer second, marked as needing a download
    // of the size the fake reported.
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].versions, catalogued);
    EXPECT_EQ(listed[1].versions, offered);
    EXPECT_TRUE(listed[1].requiresDownload);
    EXPECT_EQ(listed[1].downloadSize, 5000);
}

TEST(RemoteSearch, NoResultIsLoggedAndTheLocatorLetGo) {
    RemoteWorkflow remote;
    LogCapture log;
    // A null offer stands for a remote search that found nothing.
    remote.search(nullptr);

    EXPECT_TRUE(log.contains("Search for updates yielded no results"));
    EXPECT_EQ(remote.rig.machine.state(), Machine::AWAIT_FIRMWARE_SELECTION);
    // The spy starts after the search has ended, so a second finish from the locator must cause no
    // state change.
    QSignalSpy changed(&remote.rig.machine, &Machine::stateChanged);
    remote.remote->finish();
    EXPECT_EQ(changed.count(), 0);
}

TEST(RemoteSearch, ADecliningLocatorLeavesTheCatalogueAlone) {
    RemoteWorkflow remote;
    remote.remote->accepts = false;
    remote.rig.catalog.entries.clear();
    remote.rig.machine.startDetectorSearch();

    // With the catalogue emptied and the locator declining, one tick ends in NO_UPDATES_AVAILABLE,
    // yet the locator is still asked once.
    remote.rig.tick({"L1"});

    EXPECT_EQ(remote.remote->searches, 1);
    EXPECT_EQ(remote.rig.machine.state(), Machine::NO_UPDATES_AVAILABLE);
}

TEST(RemoteSearch, AnOfferWhoseComponentOneIsListedIsDropped) {
    RemoteWorkflow remote;
    // catalogue entries hold no key 1, which counts as 0.0.0
    auto offer = offerOf({{0, Version(1, 0, 0)}, {2, Version(3, 0, 0)}});
    // QPointer turns null when the downloader object is deleted, which is how the test sees that
    // the dropped offer was freed.
    QPointer<FakeDownloader> watched(offer.get());

    remote.search(std::move(offer));

    EXPECT_EQ(remote.rig.machine.availableFirmware().size(), 1u);
    EXPECT_TRUE(watched.isNull());
}

TEST(Download, ChoosingTheOfferFetchesItIntoATemporaryFile) {
    RemoteWorkflow remote;
    remote.download();

    EXPECT_EQ(remote.downloader->starts, 1);
    EXPECT_TRUE(QFileInfo::exists(remote.downloader->targetPath));
    QSignalSpy progress(&remote.rig.machine, &Machine::downloadProgress);
    remote.downloader->progress(40);
    ASSERT_EQ(progress.count(), 1);
    // One progress report reaches both the signal's first argument and downloadPercent.
    EXPECT_EQ(progress.at(0).at(0).toInt(), 40);
    EXPECT_EQ(remote.rig.machine.downloadPercent(), 40);
}

TEST(Download, AFileThatCannotBeCreatedFails) {
    // a temporary folder that is a plain file: nothing can be created in it
    QTemporaryFile notAFolder;
    ASSERT_TRUE(notAFolder.open());
    const QByteArray previous = qgetenv("TMPDIR");
    // TMPDIR names a regular file, so the download's temporary file cannot be created. The inner
    // block destroys the workflow before TMPDIR is restored.
    qputenv("TMPDIR", QFile::encodeName(notAFolder.fileName()));
    {
        RemoteWorkflow remote;
        remote.search(offerOf(offered));
        LogCapture log;
        ASSERT_TRUE(remote.rig.machine.selectLatestFirmware());
        EXPECT_EQ(remote.rig.machine.state(), Machine::FAILED);
        EXPECT_TRUE(log.contains(
            "Failed to enter state Failed because: \"Failed to create temporary file for download. Permissions?\""));
        // The downloader is never started when its target file cannot be made.
        EXPECT_EQ(remote.downloader->starts, 0);
    }
    // An empty earlier value is handled as unset, so the variable is removed rather than put back
    // empty.
    if (previous.isEmpty()) {
        qunsetenv("TMPDIR");
    } else {
        qputenv("TMPDIR", previous);
    }
}

// The end of a download, one way of going wrong per row.
TEST(Download, AFinishedDownloadGoesThroughTheParsersAndTheCatalogue) {
    struct Row {
        const char* name;
        bool success;
        bool parserRegistered;
        bool parserFindsSomething;
        bool catalogueAccepts;
        bool catalogueListsAfterwards;
        // An empty message marks the one row where the download is taken in and the machine moves
        // to EXTRACTING_FIRMWARE.
        const char* message;  // empty: EXTRACTING_FIRMWARE
        QString warning;
    };
    const Row rows[] = {
        {"download failed", false, true, true, true, true, "Download Failed", "Download Failed"},
        {"no parser", true, false, true, true, true, "No firmware file parser registered",
         "\"No firmware file parser registered\""},
        {"nothing parsed", true, true, false, true, true, "No firmwares found in the downloaded file",
         "\"No firmwares found in the downloaded file\""},
        {"catalogue refuses", true, true, true, false, true, "Failed to add downloaded firmware to catalog",
         "\"Failed to add downloaded firmware to catalog\""},
        {"catalogue lists nothing", true, true, true, true, false,
         "Firmware downloaded for detector is not available in catalog",
         "\"Firmware downloaded for detector is not available in catalog\""},
        {"taken in", true, true, true, true, true, "", ""},
    };
    for (const auto& row : rows) {
        RemoteWorkflow remote;
        auto parser = QSharedPointer<FakeParser>::create();
        if (row.parserFindsSomething) parser->entries = {{"parsed", offered}};
        QVector<QSharedPointer<FirmwareFileParser>> parsers;
        if (row.parserRegistered) parsers.append(parser);
        // The scoped registry holds this row's parsers, none at all when parserRegistered is
        // false, for one loop pass.
        ScopedRegistry<FirmwareFileParser> registered(parsers);
        remote.download();
        // The catalogue is changed only after download(), so the search still saw the e1 entry.
        // What it lists now is what the machine finds after adding the parsed file.
        remote.rig.catalog.acceptAdds = row.catalogueAccepts;
        remote.rig.catalog.entries.clear();
        if (row.catalogueListsAfterwards) remote.rig.catalog.entries = {{"e1", catalogued}, {"downloaded", offered}};
        LogCapture log;

        remote.downloader->finish(row.success);

        // In the success row, the parser must have read the downloader's target path and only the
        // parsed entry is added. One more tick extracts the downloaded entry and moves on to
        // installing.
        if (row.message[0] == '\0') {
            EXPECT_EQ(remote.rig.machine.state(), Machine::EXTRACTING_FIRMWARE) << row.name;
            EXPECT_EQ(parser->parsed, QStringList({remote.downloader->targetPath})) << row.name;
            EXPECT_EQ(remote.rig.catalog.added, QStringList({"parsed"})) << row.name;
            remote.rig.tick();
            EXPECT_EQ(remote.rig.extractor->extracted, QStringList({"downloaded"})) << row.name;
            EXPECT_EQ(remote.rig.machine.state(), Machine::INSTALLING_FIRMWARE) << row.name;
            continue;
        }
        EXPECT_EQ(remote.rig.machine.state(), Machine::FAILED) << row.name;
        // Each failing row logs exactly one warning, quoted in every row but the failed download,
        // and names its reason on entering the Failed state.
        EXPECT_EQ(log.texts(QtWarningMsg), QStringList({row.warning})) << row.name;
        EXPECT_TRUE(log.contains(QString("Failed to enter state Failed because: \"%1\"").arg(row.message))) << row.name;
    }
}

// A parser that throws on the downloaded file costs only what it would have
// found: the end of the download still reports once, through the state.
TEST(Download, AParserThatThrowsOnTheDownloadedFileLosesOnlyItsOwnFind) {
    struct Row {
        const char* name;
        bool anotherParserFindsIt;
        Machine::State ends;
    };
    const Row rows[] = {
        {"only the throwing parser", false, Machine::FAILED},
        {"a second parser finds it", true, Machine::EXTRACTING_FIRMWARE},
    };
    for (const auto& row : rows) {
        RemoteWorkflow remote;
        auto throwing = QSharedPointer<FakeParser>::create();
        auto finding = QSharedPointer<FakeParser>::create();
        QVector<QSharedPointer<FirmwareFileParser>> parsers{throwing};
        if (row.anotherParserFindsIt) parsers.append(finding);
        ScopedRegistry<FirmwareFileParser> registered(parsers);
        remote.download();
        // damaged is set after download() because only then is the target path known. The throwing
        // parser is first in the list, so the second row shows that later parsers still run after
        // it throws.
        throwing->damaged = QStringList{remote.downloader->targetPath};
        finding->entries = {{"parsed", offered}};
        remote.rig.catalog.entries = {{"e1", catalogued}, {"downloaded", offered}};
        LogCapture log;

        remote.downloader->finish(true);

        // Both rows end in a single state: FAILED with the no-firmware reason when only the
        // throwing parser ran, otherwise EXTRACTING_FIRMWARE with the second parser's entry added.
        EXPECT_EQ(remote.rig.machine.state(), row.ends) << row.name;
        EXPECT_EQ(throwing->parsed, QStringList({remote.downloader->targetPath})) << row.name;
        if (row.ends == Machine::FAILED) {
            EXPECT_TRUE(log.contains("Failed to enter state Failed because: \"No firmwares found in the downloaded file\""))
                << row.name;
            continue;
        }
        EXPECT_EQ(remote.rig.catalog.added, QStringList({"parsed"})) << row.name;
    }
}

TEST(Download, ASecondReportOfTheDownloaderIsALogicError) {
    RemoteWorkflow remote;
    remote.download();
    // After the first report the selected firmware no longer has a downloader, so the second
    // finish is logged as critical rather than acted on.
    remote.downloader->finish(false);
    LogCapture log;

    remote.downloader->finish(false);

    EXPECT_EQ(log.texts(QtCriticalMsg),
              QStringList({"Logic error. Selected firmware doesn't have associated downloader, when it should"}));
}

}  // namespace
}  // namespace kelo::test
