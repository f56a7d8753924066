#include "vesk/LogLineFormatter.h"

#include <cstdio>
#include <cstring>

namespace vesk {

namespace {

// Bounded writer over the caller's buffer. Characters beyond the visible
// capacity are dropped and mark the line as cut.
class LineWriter {
public:
    LineWriter(char* buffer, std::size_t bufferSize)
        : buffer_(buffer), capacity_(bufferSize == 0 ? 0 : bufferSize - 1), size_(bufferSize) {}

    void put(char character) {
        if (length_ < capacity_) {
            buffer_[length_++] = character;
            return;
        }
        cut_ = true;
    }

    void put(const char* characters, std::size_t count) {
        for (std::size_t i = 0; i < count && characters[i] != '\0'; ++i) put(characters[i]);
    }

    void put(const char* characters) { put(characters, std::strlen(characters)); }

    void finish() {
        if (size_ == 0) return;
        if (cut_ && size_ >= 2) {
            buffer_[size_ - 2] = '~';
            buffer_[size_ - 1] = '\0';
            return;
        }
        buffer_[length_] = '\0';
    }

private:
    char* buffer_;
    std::size_t capacity_;
    std::size_t size_;
    std::size_t length_ = 0;
    bool cut_ = false;
};

// Writes one argument. Each formatted piece goes through a small stack buffer
// that is large enough for the widest value ("%f" of the largest float).
void putArgument(LineWriter& writer, const LogArgument& argument) {
    char piece[64];
    const auto low32 = static_cast<std::uint32_t>(argument.value);

    if (argument.type & LogArgument::textFlag) {
        const auto* characters = reinterpret_cast<const char*>(argument.value);
        if (characters == nullptr) return;
        writer.put(characters, argument.type >> 1);
        return;
    }

    switch ((argument.type >> 1) & 63) {
    case LogArgument::SIGNED_INTEGER:
        std::snprintf(piece, sizeof piece, "%i", static_cast<int>(static_cast<std::int32_t>(low32)));
        break;
    case LogArgument::UNSIGNED_INTEGER:
        if (argument.type & LogArgument::hexFlag) {
            std::snprintf(piece, sizeof piece, "0x%.*X", 8, static_cast<unsigned>(low32));
            break;
        }
        std::snprintf(piece, sizeof piece, "%u", static_cast<unsigned>(low32));
        break;
    case LogArgument::BOOLEAN:
        writer.put((argument.value & 0xFF) != 0 ? "true" : "false");
        return;
    case LogArgument::CHARACTER:
        // a NUL character writes nothing rather than ending the line early
        if ((argument.value & 0xFF) != 0) writer.put(static_cast<char>(argument.value & 0xFF));
        return;
    case LogArgument::POINTER:
        std::snprintf(piece, sizeof piece, "%p",
                      reinterpret_cast<const void*>(static_cast<std::uintptr_t>(argument.value)));
        break;
    case LogArgument::FLOAT: {
        float number = 0;
        std::memcpy(&number, &low32, sizeof number);
        std::snprintf(piece, sizeof piece, "%f", static_cast<double>(number));
        break;
    }
    default:
        return;
    }
    writer.put(piece);
}

}  // namespace

char LogLineFormatter::levelLetter(std::uint32_t level) {
    return level <= highestLevel ? levelLetters[level] : '?';
}

const char* LogLineFormatter::shownPath(const char* file) const {
    if (file == nullptr) return "";
    std::uint32_t passed = 0;
    for (const char* position = file + std::strlen(file); position != file;) {
        --position;
        if (*position != '\\') continue;
        if (passed == pathComponents_) return position + 1;
        ++passed;
    }
    return file;
}

void LogLineFormatter::format(std::size_t bufferSize, char* buffer, std::uint32_t level,
                              const char* file, std::uint32_t line, const char* text,
                              const LogArgument* arguments, std::uint32_t argumentCount) const {
    if (buffer == nullptr || bufferSize == 0) return;
    if (arguments == nullptr) argumentCount = 0;
    LineWriter writer(buffer, bufferSize);

    char number[16];
    std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(line));
    writer.put(levelLetter(level));
    writer.put('|');
    writer.put(shownPath(file));
    writer.put(':');
    writer.put(number);
    writer.put('|');

    for (const char* position = text == nullptr ? "" : text; *position != '\0'; ++position) {
        if (*position != '%') {
            writer.put(*position);
            continue;
        }
        const char next = position[1];
        if (next == '\0') {
            writer.put('%');
            continue;
        }
        ++position;
        if (next == '%') {
            writer.put('%');
            continue;
        }
        if (next >= '1' && next <= '9') {
            const auto index = static_cast<std::uint32_t>(next - '1');
            if (index < argumentCount) putArgument(writer, arguments[index]);
            continue;
        }
        writer.put('%');
        writer.put(next);
    }
    writer.finish();
}

}  // namespace vesk
