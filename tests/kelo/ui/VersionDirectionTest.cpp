#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QTextLayout>

#include <gtest/gtest.h>

#include "kelo/ui/MainWindow.h"
#include "kelo/ui/Translations.h"
#include "tests/kelo/ui/TranslatedWindowTest.h"

namespace kelo {
namespace {

using test::FakeIdentity;
using test::versionsOf;

const ComponentVersionMap installed = versionsOf(Version(1, 76, 9), Version(2, 0, 4));
const ComponentVersionMap latest = versionsOf(Version(1, 77, 3), Version(2, 0, 5));

// text laid out on one line in direction; the x of each logical position
std::vector<qreal> positionsOf(const QString& text, const QFont& font, Qt::LayoutDirection direction,
                               const std::vector<int>& logical) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();
    std::vector<qreal> x;
    for (const int position : logical) x.push_back(line.cursorToX(position));
    return x;
}

// The window in Arabic: every text that shows versions keeps them as written,
// "1.76.9-2.0.4" and never "2.0.4-1.76.9", on a page laid out either way.
class VersionDirectionTest : public test::TranslatedWindowTest {
protected:
    void SetUp() override {
        TranslatedWindowTest::SetUp();
        rig.catalog.list({installed, latest});
    }

    void showArabic() {
        showLanguage(QStringLiteral("ar"), translator, *window);
        // the language change goes to the application, which sends it on to the window
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents();
    }

    QString text(const char* name) const { return window->findChild<QLabel*>(QLatin1String(name))->text(); }

    // The label holds the versions isolated left to right, and its glyphs
    // stand in the order written: each version left of the next one.
    void expectReadsAsWritten(const char* name, const ComponentVersionMap& versions) const {
        const QLabel* label = window->findChild<QLabel*>(QLatin1String(name));
        ASSERT_NE(label, nullptr) << name;
        const QString written = versionMapText(versions);
        EXPECT_TRUE(label->text().contains(QChar(0x2066) + written + QChar(0x2069))) << name;
        expectInOrder(name, label->text(), label->font(), written);
    }
    static void expectInOrder(const char* name, const QString& text, const QFont& font, const QString& written) {
        int at = text.indexOf(written);
        ASSERT_GE(at, 0) << name;
        std::vector<int> starts;  // where each version begins in the text
        for (const QString& version : written.split(QLatin1Char('-'))) {
            starts.push_back(at);
            at += version.size() + 1;
        }
        ASSERT_EQ(starts.size(), 2u) << name;
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            const std::vector<qreal> x = positionsOf(text, font, direction, starts);
            EXPECT_LT(x[0], x[1]) << name << " laid out "
                                  << (direction == Qt::LeftToRight ? "left to right" : "right to left") << ": "
                                  << text.toStdString();
        }
    }
};

TEST_F(VersionDirectionTest, TheUpdateAndRestorePagesShowTheVersionsAsWritten) {
    rig.plugIn(FakeIdentity(QStringLiteral("SN-1"), OSTREL2_MODEL_1, installed));
    rig.tick();
    ASSERT_EQ(rig.machine.state(), FirmwareUpdateStateMachine::AWAIT_FIRMWARE_SELECTION);
    showArabic();
    ASSERT_TRUE(text("updatesAvailPageCurrentVersionLabel").isRightToLeft());
    expectReadsAsWritten("updatesAvailPageCurrentVersionLabel", installed);
    expectReadsAsWritten("updatesAvailPageNewVersionLabel", latest);

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window->findChild<QWidget*>(QStringLiteral("moreOptionsButtonLabel")), &press);
    expectReadsAsWritten("restorePageCurrentVersionLabel", installed);
    // the list holds versions alone, with nothing before them to turn them around
    const auto* list = window->findChild<QComboBox*>(QStringLiteral("restorePageComboBox"));
    ASSERT_EQ(list->count(), 1);
    expectInOrder("restorePageComboBox", list->itemText(0), list->font(), versionMapText(latest));
}

TEST_F(VersionDirectionTest, ScreenshotModeShowsTheVersionsAsWrittenOnEveryPage) {
    window->setMarketingMode(true);
    showArabic();
    for (const char* name : {"updatesAvailPageCurrentVersionLabel", "dlAvailPageCurrentVersionLabel",
                             "restorePageCurrentVersionLabel"}) {
        expectReadsAsWritten(name, installed);
    }
    for (const char* name :
         {"upToDatePageCurrentVersionLabel", "updatesAvailPageNewVersionLabel", "dlAvailPageNewVersionLabel"}) {
        expectReadsAsWritten(name, latest);
    }
}

}  // namespace
}  // namespace kelo
