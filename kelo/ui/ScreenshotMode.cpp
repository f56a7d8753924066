/*
 * Walks the language table one row per turn of the event loop. startScreenshotMode puts the window
 * into its demonstration mode, shows English and queues the table's first row. Each capture saves
 * every stacked page under its row's code, then shows the next row's language and queues itself
 * again. The last row calls finished instead. Between turns the window is reached only through a
 * QPointer, so a window destroyed meanwhile ends the walk without a capture and without finished.
 */
#include "kelo/ui/ScreenshotMode.h"

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>

#include "kelo/app/Languages.h"
#include "kelo/ui/MainWindow.h"
#include "kelo/ui/Translations.h"

namespace kelo {

namespace {

// Queues the capture of row behind everything posted so far.
void queueCapture(MainWindow* window, QTranslator* translator, const Translation* row,
                  const std::function<void()>& finished) {
    // The lambda holds copies of finished and the guard, as the caller's references would not
    // outlive this call; translator and row stay raw pointers.
    const QPointer<MainWindow> guarded(window);
    QTimer::singleShot(0, [guarded, translator, row, finished] {
        if (guarded) captureMarketingScreenshots(guarded.data(), translator, row, finished);
    });
}

}  // namespace

void startScreenshotMode(MainWindow& window, QTranslator& translator, std::function<void()> finished) {
    window.setMarketingMode(true);
    showLanguage(QStringLiteral("en"), translator, window);
    queueCapture(&window, &translator, &languages().front(), finished);
}

void captureMarketingScreenshots(MainWindow* window, QTranslator* translator, const Translation* row,
                                 const std::function<void()>& finished) {
    saveScreenshots(row->code, *window);
    // Rows are compared by address, so row must point into the table languages() returns; row + 1
    // below steps through that same array.
    if (row == &languages().back()) {
        if (finished) finished();
        return;
    }
    const Translation* next = row + 1;
    showLanguage(QString::fromUtf8(next->code), *translator, *window);
    queueCapture(window, translator, next, finished);
}

void saveScreenshots(const char* code, MainWindow& window) {
    // The language change travels as posted events (application, then the
    // window and its children) and layouts settle through posted layout
    // requests; deliver them all first, so every picture shows its language.
    QCoreApplication::sendPostedEvents();
    auto* pages = window.findChild<QStackedWidget*>(QStringLiteral("stackedWidget"));
    // Without a page stack named "stackedWidget" this language saves no pictures, yet the walk
    // still goes on to the next row.
    if (pages == nullptr) return;
    const int count = pages->count();
    for (int index = 0; index < count; ++index) {
        pages->setCurrentIndex(index);
        // Switching the page posts layout and paint work; it is delivered before rendering, or the
        // picture would show the previous page.
        QCoreApplication::sendPostedEvents();
        QPixmap picture(window.size());
        window.render(&picture, QPoint(0, 0), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
        // For example code "de" and page 3 give "quu_de_03.png" in the process's current folder; a
        // failed save is not reported.
        picture.save(QDir::currentPath() + QStringLiteral("/quu_%1_%2.png")
                                               .arg(QString::fromUtf8(code))
                                               .arg(index, 2, 10, QLatin1Char('0')));
    }
}

}  // namespace kelo
