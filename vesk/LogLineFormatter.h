#pragma once

#include <cstddef>
#include <cstdint>

#include "vesk/LogArgument.h"

namespace vesk {

// Formats one library log line into a caller's buffer without touching the
// heap: the level letter, "|", the shown path, ":", the line number, "|" and
// the message with its numbered placeholders filled in.
//
// In the message, "%%" writes one "%", "%1" to "%9" write the argument of
// that number, and "%" followed by anything else is copied as it stands. A
// placeholder whose number is above argumentCount writes nothing.
//
// A line that does not fit in bufferSize - 1 characters is cut: it shows its
// first bufferSize - 2 characters and a '~'. The buffer always ends in a NUL
// (when bufferSize is at least 1).
class LogLineFormatter {
public:
    // The letters of levels 0 to 6; a level above 6 is written as '?'.
    static constexpr const char* levelLetters = "DISWEFV";
    static constexpr std::uint32_t highestLevel = 6;

    // pathComponents: how many backslash-separated folders to keep in front of
    // the file name; 0 shows what follows the last backslash.
    explicit LogLineFormatter(std::uint32_t pathComponents = 0) : pathComponents_(pathComponents) {}

    static char levelLetter(std::uint32_t level);

    void format(std::size_t bufferSize, char* buffer, std::uint32_t level, const char* file,
                std::uint32_t line, const char* text, const LogArgument* arguments,
                std::uint32_t argumentCount) const;

    // The part of the path that a line shows.
    const char* shownPath(const char* file) const;

private:
    std::uint32_t pathComponents_;
};

}  // namespace vesk
