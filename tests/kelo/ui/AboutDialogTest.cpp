/*
 * Tests the about dialog through its child widgets, found by object name. Name and version labels
 * come from the application's display name and version, which are process-wide, so a test that
 * sets the display name clears it again before it ends. The icon label must hold a square pixmap
 * no taller than the label, and it must stay within the label after a resize. Two radio buttons
 * switch one plain-text view between the toolkit licence, read as Latin-1, and the OpenSSL
 * licence, read as UTF-8. A licence path that does not exist leaves the view empty.
 */
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

#include "kelo/ui/AboutDialog.h"

namespace kelo {
namespace {

// Reads the licence view by its form name, `selectedCreditsTextEdit`. Every licence check goes
// through this helper.
QString viewText(const AboutDialog& dialog) {
    return dialog.findChild<QPlainTextEdit*>(QStringLiteral("selectedCreditsTextEdit"))->toPlainText();
}

// Matches on the visible caption, so it returns `nullptr` when no radio carries that text. The
// first licence test asserts against that before using the result.
QRadioButton* button(const AboutDialog& dialog, const QString& text) {
    for (QRadioButton* radio : dialog.findChildren<QRadioButton*>()) {
        if (radio->text() == text) return radio;
    }
    return nullptr;
}

// A resource that cannot be opened records a non-fatal failure naming the path and yields an empty
// array.
QByteArray resource(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

TEST(AboutDialogTest, ShowsTheApplicationNameVersionAndIcon) {
    // Set before the dialog is built, so its labels are created with these values.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Quorvel Update Utility"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.49.0"));
    AboutDialog dialog;
    dialog.show();
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("appNameLabel"))->text(), "Quorvel Update Utility");
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("appVersionLabel"))->text(), "3.49.0");
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("labelCredits"))->text(), "Credits");
    const QLabel* icon = dialog.findChild<QLabel*>(QStringLiteral("appIconLabel"));
    EXPECT_FALSE(icon->pixmap(Qt::ReturnByValue).isNull());
    // the icon keeps its own (square) aspect ratio and fits the label
    EXPECT_EQ(icon->pixmap(Qt::ReturnByValue).width(), icon->pixmap(Qt::ReturnByValue).height());
    EXPECT_LE(icon->pixmap(Qt::ReturnByValue).height(), icon->height());
    // The dialog must not carry the window-title help button.
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    // The display name is global to the process, so it is cleared for the tests that follow.
    QGuiApplication::setApplicationDisplayName(QString());
}

TEST(AboutDialogTest, OpensOnTheToolkitLicenceReadAsLatin1) {
    AboutDialog dialog;
    ASSERT_NE(button(dialog, "Qt"), nullptr);
    EXPECT_TRUE(button(dialog, "Qt")->isChecked());
    EXPECT_FALSE(button(dialog, "OpenSSL")->isChecked());
    const QByteArray bytes = resource(QStringLiteral(":/LICENSE-qt"));
    // The view must match the resource decoded byte for byte as Latin-1. A UTF-8 decode would turn
    // the accented characters into replacement marks.
    EXPECT_EQ(viewText(dialog), QString::fromLatin1(bytes));
    EXPECT_TRUE(viewText(dialog).contains("GNU LESSER GENERAL PUBLIC LICENSE"));
    // the toolkit's licence is stored in Latin-1, so its accented names survive
    EXPECT_TRUE(viewText(dialog).contains(QString::fromUtf8("Klarälvdalens Datakonsult")));
}

TEST(AboutDialogTest, TheButtonsSwitchAndReloadTheLicenceTexts) {
    AboutDialog dialog;
    const QString qtText = viewText(dialog);
    button(dialog, "OpenSSL")->click();
    EXPECT_TRUE(button(dialog, "OpenSSL")->isChecked());
    EXPECT_FALSE(button(dialog, "Qt")->isChecked());
    // Unlike the toolkit licence, this file is decoded as UTF-8, as the "Teräs" check below
    // confirms.
    EXPECT_EQ(viewText(dialog), QString::fromUtf8(resource(QStringLiteral(":/OpenSSL License.txt"))));
    EXPECT_TRUE(viewText(dialog).contains("Apache License"));
    EXPECT_TRUE(viewText(dialog).contains(QString::fromUtf8("Teräs")));

    // Overwrites the view, then clicks the button that is already checked. The licence text
    // returns, so a click reloads the file even when the choice did not change.
    dialog.findChild<QPlainTextEdit*>(QStringLiteral("selectedCreditsTextEdit"))->setPlainText("scrolled away");
    button(dialog, "OpenSSL")->click();
    EXPECT_TRUE(viewText(dialog).contains("Apache License"));
    button(dialog, "Qt")->click();
    EXPECT_EQ(viewText(dialog), qtText);
}

TEST(AboutDialogTest, AMissingLicenceFileGivesAnEmptyView) {
    AboutDialog dialog;
    // A path missing from the resources gives an empty view rather than stale text.
    dialog.showLicenceFile(QStringLiteral(":/no-such-licence"));
    EXPECT_TRUE(viewText(dialog).isEmpty());
}

TEST(AboutDialogTest, TheIconGrowsOnlyAsFarAsItsLabel) {
    AboutDialog dialog;
    dialog.show();
    dialog.resize(1200, 800);
    // Flushes the posted resize and layout events so the label has its new size before the pixmap
    // is measured.
    QCoreApplication::sendPostedEvents();
    const QLabel* icon = dialog.findChild<QLabel*>(QStringLiteral("appIconLabel"));
    EXPECT_LE(icon->pixmap(Qt::ReturnByValue).width(), icon->width());
    EXPECT_LE(icon->pixmap(Qt::ReturnByValue).height(), icon->height());
}

}  // namespace
}  // namespace kelo
