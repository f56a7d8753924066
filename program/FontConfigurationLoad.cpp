#include "program/FontConfigurationLoad.h"

#include <system_error>

#include <fontconfig/fontconfig.h>

namespace kelo {

FontConfigurationLoad::FontConfigurationLoad() {
    try {
        thread_ = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        // without a thread the window's first font loads it on the GUI thread, as it would anyway
    }
}

FontConfigurationLoad::~FontConfigurationLoad() { wait(); }

void FontConfigurationLoad::wait() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace kelo
