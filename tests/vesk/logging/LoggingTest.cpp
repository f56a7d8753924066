/*
 * Tests the logging module end to end: module registration tables, the shouldLog filter and its
 * order of switches, focusing on one module, delivery of finished entries through channels to
 * sinks, the default format, sink factories, the console sink and level names. The fixture copies
 * every global table in SetUp and writes the copies back in TearDown, so each test may change them
 * freely. It also adds a channel of its own whose sink records each formatted line, so a test can
 * compare exact output, including the assertion and banner entries the logging module writes about
 * itself with its own file and line.
 */
#include "vesk/logging/logging.h"

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vesk/logging/Channel.h"
#include "vesk/logging/ConsoleSink.h"
#include "vesk/logging/LogEntry.h"

namespace vesk::logging {
namespace {

// Keeps a reference to a vector it does not own, so the vector must outlive the sink and every
// channel that holds it.
class RecordingSink : public Sink {
public:
    explicit RecordingSink(std::vector<std::string>& lines) : lines_(lines) {}
    const char* name() const override { return "recording"; }
    void write(const std::string& line) override { lines_.push_back(line); }

private:
    std::vector<std::string>& lines_;
};

std::string testFormat(const LogEntry& entry) {
    return std::string(levelName(entry.level)) + "|" + std::to_string(entry.module) + "|" +
           (entry.file == nullptr ? "" : entry.file) + ":" + std::to_string(entry.line) + "|" +
           entry.message;
}

// Saves the module's tables and restores them afterwards, and records every
// completed entry through a channel of its own.
class LoggingTest : public ::testing::Test {
protected:
    // Copies each table before the test can touch it; TearDown assigns the copies back in the same
    // set.
    void SetUp() override {
        names_ = module_names();
        modules_ = enabled_modules();
        masks_ = enabled_module_levels();
        levels_ = enabled_levels();
        focused_ = focused_module();
        unfocused_ = unfocused_levels();
        muted_ = muted_files();
        channel_ = std::make_shared<Channel>(&testFormat);
        // The sink records into lines_, so every entry a test causes, its own or the logging
        // module's, ends up there.
        channel_->addSink(std::make_unique<RecordingSink>(lines_));
        channels().push_back(channel_);
    }

    void TearDown() override {
        // The channel goes first, because its sink refers to lines_, which is destroyed with the
        // fixture; a channel left in the list would write into a dead vector in later tests.
        channels().remove(channel_);
        module_names() = names_;
        enabled_modules() = modules_;
        enabled_module_levels() = masks_;
        enabled_levels() = levels_;
        focused_module() = focused_;
        unfocused_levels() = unfocused_;
        muted_files() = muted_;
    }

    // Builds the line the logging module writes about itself: its module number from
    // loggingModule(), the file "vesk/logging/logging" and the given line, so these tests are tied
    // to line positions in the logging source.
    static std::string ownEntry(const char* level, int line, const std::string& text) {
        return std::string(level) + "|" + std::to_string(loggingModule()) +
               "|vesk/logging/logging:" + std::to_string(line) + "|" + text;
    }

    std::vector<std::string> lines_;

private:
    std::shared_ptr<Channel> channel_;
    std::vector<std::string> names_;
    std::vector<bool> modules_;
    std::vector<std::uint32_t> masks_;
    std::vector<bool> levels_;
    // Starts at -1, the value focused_module() holds while no module is focused.
    int focused_ = -1;
    std::vector<bool> unfocused_;
    std::set<std::string> muted_;
};

// The failed check is printed first and the message after it; the level check runs before the file
// check.
const char invalidLevelEntry[] =
    "ASSERTION FAILURE(level >= EnumTraits<Level>::FIRST && level <= EnumTraits<Level>::LAST) "
    "Invalid level";

// Index 0 is "global" and index 1 is "logging" from start-up; an unknown sink name such as "file"
// yields a null sink rather than a throw.
TEST_F(LoggingTest, StartUpRegisteredTheModuleAndTheConsoleSinkFactory) {
    ASSERT_GE(module_names().size(), 2u);
    EXPECT_EQ(module_names()[0], "global");
    EXPECT_EQ(module_names()[1], "logging");
    EXPECT_EQ(loggingModule(), 1);

    const auto sink = createSink("console");
    ASSERT_NE(sink, nullptr);
    EXPECT_STREQ(sink->name(), "console");
    EXPECT_NE(dynamic_cast<ConsoleSink*>(sink.get()), nullptr);
    EXPECT_EQ(createSink("file"), nullptr);
}

// A new module starts enabled with mask 127, that is 2^7 - 1, one bit for each of the seven levels
// DBUG through EVENT. A null name throws logic_error instead of being registered.
TEST_F(LoggingTest, RegisterModuleFindsOrAppends) {
    EXPECT_EQ(registerModule("global"), 0);
    EXPECT_EQ(registerModule("logging"), registerModule("logging"));
    const int added = registerModule("zpkv3-test");
    EXPECT_EQ(added, static_cast<int>(module_names().size()) - 1);
    EXPECT_EQ(registerModule("zpkv3-test"), added);
    EXPECT_NE(registerModule("ZPKV3-TEST"), added) << "names compare case-sensitively";
    EXPECT_TRUE(enabled_modules()[static_cast<std::size_t>(added)]);
    EXPECT_EQ(enabled_module_levels()[static_cast<std::size_t>(added)], 127u);
    EXPECT_THROW(registerModule(nullptr), std::logic_error);
}

TEST_F(LoggingTest, TablesMismatchWritesTheRegistrationAssertion) {
    // One extra mask makes the two tables differ in length, which registerModule checks and writes
    // as a FAIL entry with an empty message, hence the trailing space.
    enabled_module_levels().push_back(127);
    registerModule("mismatch-test");
    EXPECT_EQ(lines_, std::vector<std::string>{ownEntry(
                          "FAIL", 310,
                          "ASSERTION FAILURE(enabled_modules().size() == "
                          "enabled_module_levels().size()) ")});
}

TEST_F(LoggingTest, InvalidLevelAnswersFalseAfterItsAssertionEntry) {
    // Levels run from DBUG at 0 to EVENT at 6, so 7 lies one past the last.
    const auto invalid = static_cast<Level>(7);
    bool answer = true;
    EXPECT_NO_THROW(answer = shouldLog(invalid, 0, "source.cpp"));
    EXPECT_FALSE(answer);
    EXPECT_EQ(lines_, std::vector<std::string>{ownEntry("FAIL", 175, invalidLevelEntry)});
}

TEST_F(LoggingTest, NullFileAnswersFalseAfterItsAssertionEntry) {
    bool answer = true;
    EXPECT_NO_THROW(answer = shouldLog(Level::INFO, 0, nullptr));
    EXPECT_FALSE(answer);
    EXPECT_EQ(lines_, std::vector<std::string>{
                          ownEntry("FAIL", 176, "ASSERTION FAILURE(file) Filename is nullptr")});
}

// Both checks run even after the first fails, and their entries appear in the order level, then
// file.
TEST_F(LoggingTest, BothAssertionsAreWrittenWhenLevelAndFileAreBad) {
    EXPECT_FALSE(shouldLog(static_cast<Level>(200), 0, nullptr));
    EXPECT_EQ(lines_, (std::vector<std::string>{
                          ownEntry("FAIL", 175, invalidLevelEntry),
                          ownEntry("FAIL", 176, "ASSERTION FAILURE(file) Filename is nullptr")}));
}

TEST_F(LoggingTest, AssertionEntryIsSuppressedWhenFailEntriesAreOff) {
    // The assertion entries pass through the same FAIL switch as any other entry, so turning it
    // off silences them while the answer stays false.
    enabled_levels()[static_cast<std::size_t>(Level::FAIL)] = false;
    EXPECT_FALSE(shouldLog(static_cast<Level>(9), 0, "source.cpp"));
    EXPECT_TRUE(lines_.empty());
}

// Each case starts from the same tables: the loop assigns the saved copies back and clears the
// muted files before arranging, so no case sees another's changes.
TEST_F(LoggingTest, ShouldLogConsultsTheSwitchesInOrder) {
    const int module = registerModule("switch-test");
    const auto index = static_cast<std::size_t>(module);
    // Five past the end of the tables, so no per-module switch exists for it; only the global
    // level switch and the muted files can decide.
    const int unregistered = static_cast<int>(module_names().size()) + 5;

    struct Case {
        const char* name;
        std::function<void()> arrange;
        Level level;
        int module;
        bool expected;
    } cases[] = {
        {"everything on", [] {}, Level::DBUG, module, true},
        {"global level switch off",
         [] { enabled_levels()[static_cast<std::size_t>(Level::WARN)] = false; }, Level::WARN,
         module, false},
        {"module disabled", [index] { enabled_modules()[index] = false; }, Level::INFO, module,
         false},
        {"module mask bit clear", [index] { enabled_module_levels()[index] = 127u & ~(1u << 4); },
         Level::EROR, module, false},
        {"other mask bits still pass",
         [index] { enabled_module_levels()[index] = 127u & ~(1u << 4); }, Level::FAIL, module,
         true},
        {"file muted", [] { muted_files().insert("source.cpp"); }, Level::EVENT, module, false},
        {"unregistered module: level switch decides", [] {}, Level::SUCC, unregistered, true},
        {"unregistered module: muted file decides", [] { muted_files().insert("source.cpp"); },
         Level::SUCC, unregistered, false},
        {"negative module: level switch decides", [] {}, Level::SUCC, -3, true},
    };
    // Taken after switch-test was registered, so the copies include its entries.
    const auto savedModules = enabled_modules();
    const auto savedMasks = enabled_module_levels();
    const auto savedLevels = enabled_levels();
    for (const auto& c : cases) {
        enabled_modules() = savedModules;
        enabled_module_levels() = savedMasks;
        enabled_levels() = savedLevels;
        muted_files().clear();
        c.arrange();
        EXPECT_EQ(shouldLog(c.level, c.module, "source.cpp"), c.expected) << c.name;
    }
    // Valid levels and files write no assertion entry, even for module numbers outside the tables.
    EXPECT_TRUE(lines_.empty());
}

// Focusing writes an eight-line WARN banner and then makes shouldLog answer false at every level
// for other modules, unless unfocused_levels lets that level through.
TEST_F(LoggingTest, FocusSuppressesOtherModulesAndWritesTheBanner) {
    const int first = registerModule("focus-first");
    const int second = registerModule("focus-second");
    ASSERT_TRUE(focusModule(second));

    // Each rule line of the banner is 44 dashes.
    const std::string rule(44, '-');
    const std::vector<std::string> banner{
        ownEntry("WARN", 378, rule),
        ownEntry("WARN", 379, rule),
        ownEntry("WARN", 380, rule),
        ownEntry("WARN", 381, "DANGER - Focusing logs on only ONE module!"),
        ownEntry("WARN", 382, "Logs for other modules may be LOST."),
        ownEntry("WARN", 383, rule),
        ownEntry("WARN", 384, rule),
        ownEntry("WARN", 385, rule),
    };
    EXPECT_EQ(lines_, banner);
    EXPECT_EQ(focused_module(), second);

    for (std::uint32_t level = 0; level < levelCount; ++level) {
        EXPECT_FALSE(shouldLog(static_cast<Level>(level), first, "f")) << level;
        EXPECT_TRUE(shouldLog(static_cast<Level>(level), second, "f")) << level;
    }
    unfocused_levels()[static_cast<std::size_t>(Level::FAIL)] = true;
    EXPECT_TRUE(shouldLog(Level::FAIL, first, "f")) << "unfocused levels let through";

    // the banner of a second focus is written under the first focus, which
    // silences this module's own entries
    lines_.clear();
    // The second banner is not recorded because focus still lies on "second", and the logging
    // module's own WARN entries are among those suppressed.
    ASSERT_TRUE(focusModule(first));
    EXPECT_TRUE(lines_.empty());
    EXPECT_EQ(focused_module(), first);
}

// Both -1 and one past the last module are refused with false: no banner and no change of focus.
TEST_F(LoggingTest, FocusOutsideTheModulesChangesNothing) {
    const int count = static_cast<int>(module_names().size());
    EXPECT_FALSE(focusModule(-1));
    EXPECT_FALSE(focusModule(count));
    EXPECT_EQ(focused_module(), -1);
    EXPECT_TRUE(lines_.empty());
}

// The entry collects streamed text and is written when it is destroyed at the end of the scope;
// the bool shows as 1 because the stream prints numbers for bools.
TEST_F(LoggingTest, EntryCarriesItsFieldsAndStreamedText) {
    {
        MessageLogEntry entry(Level::SUCC, 0, "source.cpp", 42);
        entry << "count " << 3 << ' ' << true;
    }
    EXPECT_EQ(lines_, std::vector<std::string>{"SUCC|0|source.cpp:42|count 3 1"});
}

// The fixture's channel was added first, so it is written first; the second channel writes once to
// each of its two sinks, both recording into the same vector.
TEST_F(LoggingTest, EntryGoesToEveryChannelAndSinkInOrder) {
    std::vector<std::string> second;
    auto channel = std::make_shared<Channel>(&testFormat);
    channel->addSink(std::make_unique<RecordingSink>(second));
    channel->addSink(std::make_unique<RecordingSink>(second));
    channels().push_back(channel);
    // The temporary is destroyed at the end of this statement, so it is written while the extra
    // channel is still in the list.
    MessageLogEntry(Level::INFO, 0, "f", 1) << "x";
    channels().remove(channel);
    EXPECT_EQ(lines_, std::vector<std::string>{"INFO|0|f:1|x"});
    EXPECT_EQ(second, (std::vector<std::string>{"INFO|0|f:1|x", "INFO|0|f:1|x"}));
}

// A plain test without the fixture, so no channel is registered and the entry has nowhere to go.
TEST(LoggingWithoutChannelTest, EntryIsDroppedQuietly) {
    ASSERT_TRUE(channels().empty());
    EXPECT_NO_THROW(MessageLogEntry(Level::EVENT, 0, "f", 1) << "nobody listens");
}

// The time stamp must be whole milliseconds since the epoch on the system clock, lying between two
// reads taken around the entry's construction; 2000 rounds give a second turnover many chances to
// fall between them.
TEST(LogEntryTest, TimestampIsOneReadOfTheSystemClock) {
    const auto millisecondsNow = [] {
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::system_clock::now().time_since_epoch())
                                              .count());
    };
    // A time stamp put together from two clock reads can fall outside the
    // moments around it when a second turns over between them.
    for (int i = 0; i < 2000; ++i) {
        const std::uint64_t before = millisecondsNow();
        const LogEntry entry(Level::INFO, 0, "f", 1);
        const std::uint64_t after = millisecondsNow();
        ASSERT_LE(before, entry.timestamp);
        ASSERT_LE(entry.timestamp, after);
    }
}

// Fields are joined by spaces: time stamp, level name, module name, file:line and message. A
// module with no name is printed as its number, and a level out of range as "?".
TEST(ChannelTest, DefaultFormatNamesTheModule) {
    LogEntry entry(Level::WARN, 0, "source.cpp", 7);
    entry.timestamp = 1700000000123;
    entry.message = "text";
    EXPECT_EQ(Channel::defaultFormat(entry), "1700000000123 WARN global source.cpp:7 text");
    entry.module = 9999;
    entry.level = static_cast<Level>(8);
    EXPECT_EQ(Channel::defaultFormat(entry), "1700000000123 ? 9999 source.cpp:7 text");
}

// A factory registers itself under its name when built, and a later one takes the name over.
// Destroying the older one leaves the newer in place, and destroying the one currently registered
// removes the name.
TEST(SinkFactoryTest, LaterFactoryTakesTheNameOverAndKeepsIt) {
    struct NamedFactory : detail::ManagedSinkFactory {
        NamedFactory() : ManagedSinkFactory("factory-test") {}
        std::unique_ptr<Sink> create() override { return std::make_unique<ConsoleSink>(); }
    };
    auto first = std::make_unique<NamedFactory>();
    auto second = std::make_unique<NamedFactory>();
    EXPECT_EQ(detail::sinkFactories().at("factory-test"), second.get());
    first.reset();
    EXPECT_EQ(detail::sinkFactories().at("factory-test"), second.get());
    second.reset();
    EXPECT_EQ(detail::sinkFactories().count("factory-test"), 0u);
}

// Each write puts the line and one newline on standard output, so an empty line gives a newline
// alone.
TEST(ConsoleSinkTest, WritesTheLineAndANewline) {
    ConsoleSink sink;
    ::testing::internal::CaptureStdout();
    sink.write("first");
    sink.write("");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "first\n\n");
}

// The value 7, one past EVENT, is named "?", matching the "?" of the default format.
TEST(LevelTest, NamesAndLimits) {
    const char* expected[] = {"DBUG", "INFO", "SUCC", "WARN", "EROR", "FAIL", "EVENT", "?"};
    for (std::uint32_t level = 0; level < 8; ++level) {
        EXPECT_STREQ(levelName(static_cast<Level>(level)), expected[level]);
    }
    EXPECT_EQ(EnumTraits<Level>::FIRST, Level::DBUG);
    EXPECT_EQ(EnumTraits<Level>::LAST, Level::EVENT);
}

}  // namespace
}  // namespace vesk::logging
