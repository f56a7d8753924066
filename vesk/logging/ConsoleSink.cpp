/*
 * Writes each line under the sink's own lock and flushes, so it appears at once.
 */
#include "vesk/logging/ConsoleSink.h"

#include <iostream>

namespace vesk::logging {

void ConsoleSink::write(const std::string& line) {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::cout << line << '\n';
    std::cout.flush();
}

}  // namespace vesk::logging
