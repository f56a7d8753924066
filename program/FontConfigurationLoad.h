#pragma once

#include <thread>

namespace kelo {

// Fontconfig reads and parses some sixty files of the system's font
// configuration the first time a font is asked for. Started here, that work
// runs on a thread of its own while start-up reads the settings and the
// packages; start-up waits for it (wait) just before it creates the window,
// whose constructor registers the program's typefaces with fontconfig.
// Fontconfig sets its configuration up once and atomically, so a font asked
// for on another thread meanwhile would be safe as well.
class FontConfigurationLoad {
public:
    FontConfigurationLoad();
    // Waits for the load, should start-up end before it waited itself.
    ~FontConfigurationLoad();
    FontConfigurationLoad(const FontConfigurationLoad&) = delete;
    FontConfigurationLoad& operator=(const FontConfigurationLoad&) = delete;

    // Returns once the configuration is loaded; at once when no thread could
    // be started or after the first call.
    void wait();

private:
    std::thread thread_;
};

}  // namespace kelo
