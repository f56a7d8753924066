#include "kelo/catalogue/FirmwareDownloader.h"
#include "kelo/catalogue/RemoteFirmwareLocator.h"

#include <QMetaMethod>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "kelo/core/GlobalRegistry.h"

namespace kelo {
namespace {

// The state machine connects by these signal names and signatures.
TEST(RemoteSourceTest, SignalsAreTheFirstOwnMethods) {
    struct Case {
        const QMetaObject* metaObject;
        int index;
        const char* signature;
    } cases[] = {
        {&FirmwareDownloader::staticMetaObject, 0, "downloadProgress(int)"},
        {&FirmwareDownloader::staticMetaObject, 1, "finished(bool)"},
        {&RemoteFirmwareLocator::staticMetaObject, 0, "searchFinished()"},
    };
    for (const auto& c : cases) {
        const QMetaMethod method = c.metaObject->method(c.metaObject->methodOffset() + c.index);
        EXPECT_EQ(method.methodType(), QMetaMethod::Signal) << c.signature;
        EXPECT_EQ(method.methodSignature(), QByteArray(c.signature));
    }
    EXPECT_STREQ(FirmwareDownloader::staticMetaObject.className(), "kelo::FirmwareDownloader");
    EXPECT_STREQ(RemoteFirmwareLocator::staticMetaObject.className(), "kelo::RemoteFirmwareLocator");
}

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
    downloader.targetPath = QStringLiteral("/tmp/offer.zpk");
    downloader.startDownload();
    ASSERT_EQ(progress.count(), 1);
    EXPECT_EQ(progress.at(0).at(0).toInt(), 50);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_TRUE(finished.at(0).at(0).toBool());
}

TEST(RemoteSourceTest, NoLocatorIsRegistered) {
    EXPECT_TRUE(GlobalRegistry<RemoteFirmwareLocator>::instance().isEmpty());
}

}  // namespace
}  // namespace kelo
