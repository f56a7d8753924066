/*
 * Checks that logMessage hands each line to Qt's message handling: the level picks the Qt message
 * type, and the text reads "letter|path:line|message". Levels above 6 are dropped, the full path
 * and line go into the message context, placeholders are filled from the arguments, and long lines
 * are cut. A LogCapture collects what reaches Qt while it lives.
 */
#include "vesk/LogBridge.h"

#include <string>

#include <gtest/gtest.h>

#include "fixtures/LogCapture.h"

namespace vesk::zpkv3 {
namespace {

constexpr const char* decryptSource = "vesk/zpkv3/decrypt_data_source";

TEST(LogBridgeTest, LevelsGoToTheirQtMessageTypes) {
    struct Case {
        std::uint32_t level;
        QtMsgType type;
        const char* text;
    } cases[] = {
        {0, QtDebugMsg, "D|vesk/zpkv3/decrypt_data_source:40|message"},
        {1, QtInfoMsg, "I|vesk/zpkv3/decrypt_data_source:40|message"},
        {2, QtInfoMsg, "S|vesk/zpkv3/decrypt_data_source:40|message"},
        {3, QtWarningMsg, "W|vesk/zpkv3/decrypt_data_source:40|message"},
        {4, QtWarningMsg, "E|vesk/zpkv3/decrypt_data_source:40|message"},
        {5, QtCriticalMsg, "F|vesk/zpkv3/decrypt_data_source:40|message"},
        {6, QtInfoMsg, "V|vesk/zpkv3/decrypt_data_source:40|message"},
    };
    // Each case makes a fresh capture, so the count of one message belongs to that level alone.
    for (const auto& c : cases) {
        kelo::test::LogCapture capture;
        logMessage(c.level, 36009, decryptSource, 40, "message", nullptr, 0);
        ASSERT_EQ(capture.messages().size(), 1) << c.level;
        EXPECT_EQ(capture.messages()[0].type, c.type) << c.level;
        EXPECT_EQ(capture.messages()[0].text, c.text) << c.level;
    }
}

TEST(LogBridgeTest, LevelAboveSixIsNotLogged) {
    kelo::test::LogCapture capture;
    logMessage(7, 36009, decryptSource, 40, "message", nullptr, 0);
    // The largest 32-bit value is dropped like 7. The formatter test gives both the letter '?',
    // but here nothing reaches Qt at all.
    logMessage(0xFFFFFFFF, 36009, decryptSource, 40, "message", nullptr, 0);
    EXPECT_TRUE(capture.messages().isEmpty());
}

TEST(LogBridgeTest, ContextCarriesTheWholePathLineAndDefaultCategory) {
    kelo::test::LogCapture capture;
    logMessage(4, 36009, "C:\\build\\vesk\\source.cpp", 145, "x", nullptr, 0);
    ASSERT_EQ(capture.messages().size(), 1);
    const auto& message = capture.messages()[0];
    // The text keeps only what follows the last backslash, while the context's file field below
    // still holds the whole path.
    EXPECT_EQ(message.text, "E|source.cpp:145|x");
    EXPECT_EQ(message.file, "C:\\build\\vesk\\source.cpp");
    EXPECT_EQ(message.line, 145);
    EXPECT_EQ(message.category, "default");
}

TEST(LogBridgeTest, SubstitutesArguments) {
    kelo::test::LogCapture capture;
    const LogArgument padding = LogArgument::unsignedInteger(33);
    logMessage(4, 36009, decryptSource, 145, "Invalid padding length - corrupt data source? %1",
               &padding, 1);
    EXPECT_EQ(capture.texts(),
              QStringList{"E|vesk/zpkv3/decrypt_data_source:145|"
                          "Invalid padding length - corrupt data source? 33"});
}

TEST(LogBridgeTest, MissingArgumentWritesNothing) {
    kelo::test::LogCapture capture;
    // With no arguments, "%1" writes nothing, so the two spaces around it meet.
    logMessage(4, 36009, decryptSource, 120, "short by %1 bytes", nullptr, 0);
    EXPECT_EQ(capture.texts(),
              QStringList{"E|vesk/zpkv3/decrypt_data_source:120|short by  bytes"});
}

TEST(LogBridgeTest, LongMessageIsCutAt199Characters) {
    kelo::test::LogCapture capture;
    const std::string message(400, 'x');
    logMessage(0, 36009, decryptSource, 40, message.c_str(), nullptr, 0);
    ASSERT_EQ(capture.messages().size(), 1);
    const QString prefix = "D|vesk/zpkv3/decrypt_data_source:40|";
    // The prefix is 36 characters, so 162 'x' and the tilde fill exactly 199, one short of the
    // 200-byte line.
    const QString expected = prefix + QString(198 - prefix.size(), 'x') + "~";
    EXPECT_EQ(capture.messages()[0].text, expected);
    EXPECT_EQ(capture.messages()[0].text.size(), 199);
}

}  // namespace
}  // namespace vesk::zpkv3
