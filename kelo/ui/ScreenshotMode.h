#pragma once

#include <functional>

class QTranslator;

namespace kelo {

class MainWindow;
struct Translation;

// Product pictures: every page of the window in every language, saved to the
// current folder as "quu_<code>_<page>.png" (page two digits). The window is
// switched into its demonstration mode; the device search goes on meanwhile.
// The languages are shown, never stored, so the settings stay as they were;
// finished is called once the last picture is saved.
void startScreenshotMode(MainWindow& window, QTranslator& translator, std::function<void()> finished);

// Saves the pages for row's language, then loads the next language and comes
// back for it from the event loop; after the last language calls finished.
void captureMarketingScreenshots(MainWindow* window, QTranslator* translator, const Translation* row,
                                 const std::function<void()>& finished);

// Saves every page of the window once.
void saveScreenshots(const char* code, MainWindow& window);

}  // namespace kelo
