#include "vesk/logging/LogEntry.h"

#include <chrono>

#include "vesk/logging/Channel.h"

namespace vesk::logging {

namespace {

// One read of the system clock, so the seconds and the milliseconds of a
// time stamp always belong to the same instant.
std::uint64_t millisecondsSinceEpoch() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

}  // namespace

LogEntry::LogEntry(Level level, int module, const char* file, int line)
    : timestamp(millisecondsSinceEpoch()), level(level), module(module), file(file), line(line) {}

MessageLogEntry::MessageLogEntry(Level level, int module, const char* file, int line)
    : LogEntry(level, module, file, line) {}

MessageLogEntry::~MessageLogEntry() {
    message = stream_.str();
    // A copy, so that a sink may change the channel list while it writes.
    const auto targets = channels();
    for (const auto& channel : targets) {
        // A destructor must not throw; a sink that fails loses this line only.
        try {
            channel->write(*this);
        } catch (...) {
        }
    }
}

}  // namespace vesk::logging
