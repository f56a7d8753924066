#pragma once

class QTranslator;

namespace kelo {

class MainWindow;
struct Translation;

// Product pictures: every page of the window in every language, saved to the
// current folder as "quu_<code>_<page>.png" (page two digits). The window is
// switched into its demonstration mode; the device search goes on meanwhile.
void startScreenshotMode(MainWindow& window, QTranslator& translator);

// Saves the pages for row's language, then loads the next language and comes
// back for it from the event loop.
void captureMarketingScreenshots(MainWindow* window, QTranslator* translator, const Translation* row);

// Saves every page of the window once.
void saveScreenshots(const char* code, MainWindow& window);

}  // namespace kelo
