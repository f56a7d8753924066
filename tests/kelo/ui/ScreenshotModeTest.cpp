#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTranslator>

#include <gtest/gtest.h>

#include <memory>

#include "kelo/app/Languages.h"
#include "kelo/ui/MainWindow.h"
#include "kelo/ui/ScreenshotMode.h"
#include "kelo/ui/Translations.h"
#include "tests/kelo/ui/TranslatedWindowTest.h"

namespace kelo {
namespace {

constexpr int pageCount = 12;
// Pages with an activity indicator change from one frame to the next, so a
// picture of them cannot be compared with a later rendering.
const QStringList animatedPages = {QStringLiteral("pageIdentified"), QStringLiteral("pageExtracting")};

QString pictureName(const QString& code, int page) {
    return QStringLiteral("quu_%1_%2.png").arg(code).arg(page, 2, 10, QLatin1Char('0'));
}

// The language the pass ends with, the table's last.
QString lastLanguage() { return QString::fromLatin1(languages().back().code); }

QImage comparable(const QImage& image) { return image.convertToFormat(QImage::Format_ARGB32); }

class ScreenshotModeTest : public test::TranslatedWindowTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        previousFolder = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(folder.path()));
        TranslatedWindowTest::SetUp();
        window->show();
    }
    void TearDown() override {
        TranslatedWindowTest::TearDown();
        QDir::setCurrent(previousFolder);
    }

    // Runs the event loop until the last picture exists; false after a minute.
    bool waitForLastPicture() {
        QElapsedTimer watchdog;
        watchdog.start();
        while (!QFile::exists(folder.filePath(pictureName(lastLanguage(), pageCount - 1)))) {
            if (watchdog.hasExpired(60000)) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return true;
    }
    // The window rendered now, on page index, once every posted event and
    // layout request has been dealt with.
    QImage settledRendering(int index) {
        auto* pages = window->findChild<QStackedWidget*>(QStringLiteral("stackedWidget"));
        pages->setCurrentIndex(index);
        for (int round = 0; round < 5; ++round) QCoreApplication::processEvents();
        QPixmap picture(window->size());
        window->render(&picture, QPoint(0, 0), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
        return comparable(picture.toImage());
    }
    QString pageName(int index) const {
        return window->findChild<QStackedWidget*>(QStringLiteral("stackedWidget"))->widget(index)->objectName();
    }

    QTemporaryDir folder;  // the working folder, where the pictures go
    QString previousFolder;
};

TEST_F(ScreenshotModeTest, EveryPageOfEveryLanguageIsSavedInItsOwnLanguage) {
    int finished = 0;
    startScreenshotMode(*window, translator, [&finished] { ++finished; });
    ASSERT_TRUE(waitForLastPicture());
    for (int round = 0; round < 5; ++round) QCoreApplication::processEvents();
    EXPECT_EQ(finished, 1);
    // the languages it drew are not stored
    EXPECT_FALSE(settings->contains(QStringLiteral("language")));
    EXPECT_FALSE(QFileInfo::exists(settings->path()));

    QStringList expected;
    for (const Translation& row : languages()) {
        for (int page = 0; page < pageCount; ++page) expected.append(pictureName(QString::fromLatin1(row.code), page));
    }
    QStringList written = QDir(folder.path()).entryList({QStringLiteral("quu_*.png")}, QDir::Files, QDir::Name);
    expected.sort();
    EXPECT_EQ(written, expected);

    // Each picture equals the page rendered once its language has fully
    // arrived: a capture that ran ahead of the language change, or of the
    // layout that follows it, would show the previous language or a stale
    // layout. Checked for the last language (where the pass stops) and for
    // German, loaded again.
    for (const QString& code : {lastLanguage(), QStringLiteral("de")}) {
        if (code != lastLanguage()) showLanguage(code, translator, *window);
        for (int page = 0; page < pageCount; ++page) {
            if (animatedPages.contains(pageName(page))) continue;
            const QImage saved(folder.filePath(pictureName(code, page)));
            ASSERT_FALSE(saved.isNull()) << pictureName(code, page).toStdString();
            EXPECT_TRUE(comparable(saved) == settledRendering(page)) << pictureName(code, page).toStdString();
        }
    }

    // and the languages differ from English on every page
    for (const QString& code : {QStringLiteral("de"), QStringLiteral("ja"), QStringLiteral("ar")}) {
        for (int page = 0; page < pageCount; ++page) {
            const QImage english(folder.filePath(pictureName(QStringLiteral("en"), page)));
            const QImage other(folder.filePath(pictureName(code, page)));
            EXPECT_FALSE(comparable(english) == comparable(other)) << pictureName(code, page).toStdString();
        }
    }
}

TEST_F(ScreenshotModeTest, PicturesTakenRightAfterALoadShowTheNewLanguage) {
    // No event loop runs between the load and the pictures: the language
    // change still reaches every widget before a page is rendered.
    window->setMarketingMode(true);
    for (const QString& code : {QStringLiteral("ja"), QStringLiteral("de")}) {
        showLanguage(code, translator, *window);
        saveScreenshots(code.toLatin1().constData(), *window);
        for (int page = 0; page < pageCount; ++page) {
            if (animatedPages.contains(pageName(page))) continue;
            const QImage saved(folder.filePath(pictureName(code, page)));
            ASSERT_FALSE(saved.isNull()) << pictureName(code, page).toStdString();
            EXPECT_TRUE(comparable(saved) == settledRendering(page)) << pictureName(code, page).toStdString();
        }
    }
}

}  // namespace
}  // namespace kelo
