/*
 * Checks that signals emitted by a FirmwareDownloader subclass reach connected listeners. Here the
 * listeners are QSignalSpy objects, fed by a stub that emits progress and then completion
 * synchronously.
 */
#include "kelo/catalogue/FirmwareDownloader.h"
#include "kelo/catalogue/RemoteFirmwareLocator.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kelo {
namespace {

// startDownload emits progress 50 and then finished. The finished value is true only when
// targetPath has been set.
class OneShotDownloader : public FirmwareDownloader {
public:
    Version componentVersion1() const override { return Version(1, 0, 0); }
    Version componentVersion2() const override { return Version(2, 0, 0); }
    Version componentVersion0() const override { return Version(0, 1, 0); }
    int downloadSize() const override { return -1; }
    void startDownload() override {
        emit downloadProgress(50);
        emit finished(!targetPath.isEmpty());
    }
};

TEST(RemoteSourceTest, DownloaderSignalsReachListeners) {
    OneShotDownloader downloader;
    QSignalSpy progress(&downloader, &FirmwareDownloader::downloadProgress);
    QSignalSpy finished(&downloader, &FirmwareDownloader::finished);
    // Set before starting so that finished carries true.
    downloader.targetPath = QStringLiteral("/tmp/offer.zpk");
    downloader.startDownload();
    // Both signals fire inside startDownload, so the counts can be checked right away without an
    // event loop.
    ASSERT_EQ(progress.count(), 1);
    EXPECT_EQ(progress.at(0).at(0).toInt(), 50);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_TRUE(finished.at(0).at(0).toBool());
}

}  // namespace
}  // namespace kelo
