#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "kelo/app/Languages.h"
#include "kelo/ui/MainWindow.h"
#include "kelo/ui/Translations.h"
#include "tests/kelo/ui/TranslatedWindowTest.h"

namespace kelo {
namespace {

// The width a text takes in font: its widest line, or the laid-out width of
// rich text.
int textWidth(const QString& text, const QFont& font, bool rich) {
    if (rich) {
        QTextDocument document;
        document.setDocumentMargin(0);
        document.setDefaultFont(font);
        document.setHtml(text);
        return static_cast<int>(std::ceil(document.idealWidth()));
    }
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    return widest;
}

// The room a button's text must leave to each edge of the button at the
// window's size, so that no text runs up to the edge of its button.
constexpr int buttonTextMargin = 12;

// Every page in every language, with the demonstration values of screenshot
// mode (the longest texts the window sets itself): a label that does not
// wrap must fit the width of its page, or its ends are cut off; a button's
// text must fit inside the button and leave room to its edges. The window
// measures with the typefaces it registers from its resources (PT Sans for
// the Latin and Cyrillic texts), not with those of the machine.
class WindowTextsFitTest : public test::TranslatedWindowTest {
protected:
    void SetUp() override {
        TranslatedWindowTest::SetUp();
        window->setMarketingMode(true);
        window->show();
    }

    QStackedWidget* pages() const { return window->findChild<QStackedWidget*>(QStringLiteral("stackedWidget")); }

    // the width a page leaves its widgets, inside its layout's margins
    static int usableWidth(const QWidget& page) {
        const QMargins margins = page.layout()->contentsMargins();
        return page.width() - margins.left() - margins.right();
    }

    void checkPage(const QString& code, QWidget& page) {
        const std::string where = code.toStdString() + " " + page.objectName().toStdString() + " ";
        const int usable = usableWidth(page);
        for (const QLabel* label : page.findChildren<QLabel*>()) {
            if (label->wordWrap() || label->text().isEmpty()) continue;
            const bool rich = label->textFormat() == Qt::RichText ||
                              (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
            const QMargins margins = label->contentsMargins();
            const int needed = textWidth(label->text(), label->font(), rich) + margins.left() + margins.right() +
                               2 * label->margin() + std::max(label->indent(), 0);
            EXPECT_LE(needed, usable) << where << label->objectName().toStdString() << ": "
                                      << label->text().toStdString();
        }
        for (const QPushButton* button : page.findChildren<QPushButton*>()) {
            if (button->text().isEmpty()) continue;
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            const int inside = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
            const int width = textWidth(button->text(), button->font(), false);
            EXPECT_LE(width, std::min(inside, usable))
                << where << button->objectName().toStdString() << ": " << button->text().toStdString();
            checkRoom(where, *button, button->text(), width);
        }
        // the labels that act as buttons on a page
        for (const QLabel* label : page.findChildren<QLabel*>()) {
            if (!label->property("veskFakeButton").toBool() || label->isHidden() || label->text().isEmpty()) continue;
            checkRoom(where, *label, label->text(), textWidth(label->text(), label->font(), true));
        }
    }

    // the text, centred in the button, leaves the margin to both its edges
    static void checkRoom(const std::string& where, const QWidget& button, const QString& text, int textWidth) {
        const int free = button.width() - textWidth;
        const int left = free / 2;
        const int right = free - left;
        EXPECT_GE(std::min(left, right), buttonTextMargin)
            << where << button.objectName().toStdString() << ": " << text.toStdString() << " leaves " << left
            << " and " << right << " px in " << button.width() << " px";
    }
};

TEST_F(WindowTextsFitTest, EveryTextWithoutWordWrapFitsItsPageAndEveryButtonLeavesRoomInEveryLanguage) {
    for (const Translation& row : languages()) {
        const QString code = QString::fromLatin1(row.code);
        showLanguage(code, translator, *window);
        // the language change goes to the application, which sends it on to the window
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents();
        for (int index = 0; index < pages()->count(); ++index) {
            pages()->setCurrentIndex(index);
            QCoreApplication::sendPostedEvents();
            checkPage(code, *pages()->widget(index));
        }
    }
}

}  // namespace
}  // namespace kelo
