/*
 * Tests LogLineFormatter::format, which writes one terminated line "letter|path:line|message" into
 * a caller's buffer. A '%' followed by a digit 1 to 9 is replaced by that 1-based argument,
 * written according to its kind. A line longer than the buffer is cut and ends in '~'. The tests
 * also cover shownPath, which trims a path to a number of trailing backslash-separated components.
 * Helpers build a 200-byte line and strip it back to its message part.
 */
#include "vesk/LogLineFormatter.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace vesk {
namespace {

// 199 visible characters plus the terminator.
constexpr std::size_t lineSize = 200;

std::string formatLine(const char* text, const LogArgument* arguments = nullptr,
                       std::uint32_t argumentCount = 0, std::uint32_t level = 4,
                       const char* file = "vesk/zpkv3/decrypt_data_source") {
    char buffer[lineSize];
    LogLineFormatter(0).format(sizeof buffer, buffer, level, file, 120, text, arguments,
                               argumentCount);
    return buffer;
}

std::string messageOf(const std::string& line) {
    // The search starts at index 2 to skip the '|' after the level letter and find the one after
    // the line number. For "E|f:120|x", it finds index 7 and returns "x". This holds only while
    // the path has no '|'.
    return line.substr(line.find('|', 2) + 1);
}

TEST(LogLineFormatterTest, WritesLetterPathLineAndMessage) {
    const LogArgument seventeen = LogArgument::unsignedInteger(17);
    EXPECT_EQ(formatLine("Invalid input source - must be multiple of 32 bytes: %1", &seventeen, 1),
              "E|vesk/zpkv3/decrypt_data_source:120|"
              "Invalid input source - must be multiple of 32 bytes: 17");
}

TEST(LogLineFormatterTest, LevelLetters) {
    // Levels 7 and 0xFFFFFFFF, past the known ones, both get '?'.
    const char expected[] = {'D', 'I', 'S', 'W', 'E', 'F', 'V', '?', '?'};
    const std::uint32_t levels[] = {0, 1, 2, 3, 4, 5, 6, 7, 0xFFFFFFFF};
    for (std::size_t i = 0; i < sizeof levels / sizeof levels[0]; ++i) {
        EXPECT_EQ(formatLine("x", nullptr, 0, levels[i])[0], expected[i]) << levels[i];
    }
}

// Only a digit from 1 to 9 makes a placeholder. "%%" writes one sign, and any other sign is copied
// as it stands. In "%%%", the first pair gives '%' and the last sign, alone at the end, is copied,
// which gives "%%".
TEST(LogLineFormatterTest, PercentSequences) {
    const LogArgument one = LogArgument::unsignedInteger(1);
    struct Case {
        const char* name;
        const char* text;
        const char* expected;
    } cases[] = {
        {"two percent signs write one", "100%% sure", "100% sure"},
        {"a letter is copied with the sign", "%d and %s", "%d and %s"},
        {"zero is not a placeholder", "%0", "%0"},
        {"a space is copied with the sign", "a % b", "a % b"},
        {"a lone sign at the end is copied", "ends in %", "ends in %"},
        {"three signs: one escaped, one lone", "%%%", "%%"},
        {"placeholder between texts", "[%1]", "[1]"},
        {"placeholder beyond the arguments writes nothing", "[%2][%9]", "[][]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(messageOf(formatLine(c.text, &one, 1)), c.expected) << c.name;
    }
}

TEST(LogLineFormatterTest, PlaceholdersWithoutArgumentsWriteNothing) {
    const LogArgument stray = LogArgument::unsignedInteger(5);
    // the array holds an argument, but the caller says there is none
    EXPECT_EQ(messageOf(formatLine("count %1.", &stray, 0)), "count .");
    // A null array with a count of 3 also writes nothing, so placeholders need both a real array
    // and a count that covers them.
    EXPECT_EQ(messageOf(formatLine("count %1.", nullptr, 3)), "count .");
}

TEST(LogLineFormatterTest, ArgumentKinds) {
    static const char letters[] = "abcdefgh";
    static const char withNul[] = {'a', 'b', '\0', 'c', 'd'};
    struct Case {
        const char* name;
        LogArgument argument;
        const char* expected;
    } cases[] = {
        {"signed", LogArgument::signedInteger(-42), "-42"},
        {"signed smallest", LogArgument::signedInteger(-2147483647 - 1), "-2147483648"},
        {"unsigned", LogArgument::unsignedInteger(4000000000u), "4000000000"},
        {"hex with eight digits", LogArgument::hexInteger(255), "0x000000FF"},
        {"hex upper case", {0xDEADBEEF, 132}, "0xDEADBEEF"},
        {"boolean true", LogArgument::boolean(true), "true"},
        {"boolean from the low byte only", {0x100, 6}, "false"},
        {"character", LogArgument::character('Z'), "Z"},
        {"NUL character writes nothing", LogArgument::character('\0'), ""},
        {"float", LogArgument::floatingPoint(1.5f), "1.500000"},
        {"text of five characters", {reinterpret_cast<std::uintptr_t>(letters), 11}, "abcde"},
        {"text of no characters", LogArgument::text(letters, 0), ""},
        {"text stops at a NUL", LogArgument::text(withNul, 5), "ab"},
        {"null text writes nothing", LogArgument::text(nullptr, 4), ""},
        {"unknown kind writes nothing", {7, 14}, ""},
        {"kind zero writes nothing", {7, 0}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(messageOf(formatLine("%1", &c.argument, 1)), c.expected) << c.name;
    }
}

TEST(LogLineFormatterTest, TextArgumentLongerThanTheTypeByteHoldsIsShortened) {
    const std::string long_(300, 'x');
    const LogArgument argument = LogArgument::text(long_.data(), 300);
    // The length sits above the low bit, and 127 is the most that fits, since (127 << 1) | 1 is
    // 255. A 300-character text is stored as 127 characters.
    EXPECT_EQ(argument.type, (127 << 1) | 1);
    EXPECT_EQ(messageOf(formatLine("%1", &argument, 1)), std::string(127, 'x'));
}

TEST(LogLineFormatterTest, PointerKeepsAllSixtyFourBits) {
    // A 48-bit address does not fit a 32-bit pointer. The check looks for the lower-case digits
    // anywhere, so it fixes no prefix or padding.
    if (sizeof(void*) < 8) GTEST_SKIP() << "32-bit build";
    const auto* address = reinterpret_cast<const void*>(std::uintptr_t{0x123456789ABCull});
    const LogArgument argument = LogArgument::pointer(address);
    const std::string written = messageOf(formatLine("%1", &argument, 1));
    EXPECT_NE(written.find("123456789abc"), std::string::npos) << written;
}

TEST(LogLineFormatterTest, ArgumentsByNumberInAnyOrder) {
    const LogArgument arguments[] = {LogArgument::unsignedInteger(1),
                                     LogArgument::signedInteger(-2),
                                     LogArgument::character('c')};
    // Placeholders pick arguments by number, so they may come in any order and repeat.
    EXPECT_EQ(messageOf(formatLine("%3 %1 %2 %1", arguments, 3)), "c 1 -2 1");
}

TEST(LogLineFormatterTest, ShownPath) {
    struct Case {
        const char* name;
        std::uint32_t components;
        const char* path;
        const char* expected;
    } cases[] = {
        {"after the last backslash", 0, "C:\\work\\vesk\\source.cpp", "source.cpp"},
        {"one folder kept", 1, "C:\\work\\vesk\\source.cpp", "vesk\\source.cpp"},
        {"not enough backslashes shows everything", 5, "C:\\work\\source.cpp",
         "C:\\work\\source.cpp"},
        {"forward slashes are shown whole", 0, "vesk/zpkv3/decrypt_data_source",
         "vesk/zpkv3/decrypt_data_source"},
        {"trailing backslash shows nothing", 0, "folder\\", ""},
        {"null path", 0, nullptr, ""},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(LogLineFormatter(c.components).shownPath(c.path), c.expected) << c.name;
    }
}

TEST(LogLineFormatterTest, LongLinesAreCutWithATilde) {
    // "E|f:1|" is six characters
    const auto line = [](std::size_t messageLength) {
        const std::string message(messageLength, 'm');
        char buffer[lineSize];
        LogLineFormatter(0).format(sizeof buffer, buffer, 4, "f", 1, message.c_str(), nullptr, 0);
        return std::string(buffer);
    };
    // 6 + 193 = 199 fits whole. At 194, the 199th place becomes '~', leaving 192 'm'.
    EXPECT_EQ(line(193), "E|f:1|" + std::string(193, 'm')) << "exactly 199 fits";
    EXPECT_EQ(line(194), "E|f:1|" + std::string(192, 'm') + "~") << "one more is cut";
    EXPECT_EQ(line(5000).size(), 199u);
    EXPECT_EQ(line(5000).back(), '~');
}

TEST(LogLineFormatterTest, ArgumentThatCrossesTheEndIsCut) {
    const std::string message(190, 'm');
    const LogArgument big = LogArgument::unsignedInteger(4294967295u);
    char buffer[lineSize];
    LogLineFormatter(0).format(sizeof buffer, buffer, 4, "f", 1, (message + "%1").c_str(), &big, 1);
    // The prefix and message take 196 characters, so of "4294967295" only "42" fits before the
    // tilde at place 199.
    EXPECT_EQ(std::string(buffer), "E|f:1|" + message + "42~");
}

TEST(LogLineFormatterTest, PrefixLongerThanTheBufferIsCut) {
    const std::string path(400, 'p');
    char buffer[lineSize];
    LogLineFormatter(0).format(sizeof buffer, buffer, 0, path.c_str(), 1, "message", nullptr, 0);
    // The cut also reaches the prefix: "D|", 196 'p' and '~' make 199, and the message never
    // appears.
    EXPECT_EQ(std::string(buffer), "D|" + std::string(196, 'p') + "~");
}

TEST(LogLineFormatterTest, TinyBuffersStayTerminated) {
    char one[1] = {'x'};
    // A one-byte buffer holds only the terminator.
    LogLineFormatter(0).format(sizeof one, one, 0, "f", 1, "text", nullptr, 0);
    EXPECT_EQ(one[0], '\0');

    char two[2] = {'x', 'x'};
    LogLineFormatter(0).format(sizeof two, two, 0, "f", 1, "text", nullptr, 0);
    // Two bytes hold the tilde and the terminator.
    EXPECT_STREQ(two, "~");

    char untouched = 'x';
    // With size 0, format writes nothing at all.
    LogLineFormatter(0).format(0, &untouched, 0, "f", 1, "text", nullptr, 0);
    EXPECT_EQ(untouched, 'x');
}

}  // namespace
}  // namespace vesk
