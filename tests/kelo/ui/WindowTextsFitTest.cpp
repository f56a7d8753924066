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

// Every page in every language, with the demonstration values of screenshot
// mode (the longest texts the window sets itself): a label that does not
// wrap must fit the width of its page, or its ends are cut off; a button's
// text must fit inside the button.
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
            EXPECT_LE(textWidth(button->text(), button->font(), false), std::min(inside, usable))
                << where << button->objectName().toStdString() << ": " << button->text().toStdString();
        }
    }
};

TEST_F(WindowTextsFitTest, EveryTextWithoutWordWrapFitsItsPageInEveryLanguage) {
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
