#pragma once

#include <cstdint>
#include <sstream>
#include <string>

#include "vesk/logging/logging.h"

namespace vesk::logging {

// One log entry. The time stamp is taken once, at construction.
class LogEntry {
public:
    LogEntry(Level level, int module, const char* file, int line);
    virtual ~LogEntry() = default;

    std::uint64_t timestamp;  // milliseconds since 1970-01-01 UTC
    Level level;
    int module;
    const char* file;  // not owned
    int line;
    std::string message;
};

// An entry whose text is streamed into it. Destroying it completes the
// message and hands the entry to every channel; with no channel it is dropped.
//
//     MessageLogEntry(Level::WARN, module, __FILE__, __LINE__) << "count " << count;
class MessageLogEntry : public LogEntry {
public:
    MessageLogEntry(Level level, int module, const char* file, int line);
    ~MessageLogEntry() override;
    MessageLogEntry(const MessageLogEntry&) = delete;
    MessageLogEntry& operator=(const MessageLogEntry&) = delete;

    std::ostream& stream() { return stream_; }

    template <typename T>
    MessageLogEntry& operator<<(const T& value) {
        stream_ << value;
        return *this;
    }

private:
    std::ostringstream stream_;
};

}  // namespace vesk::logging
