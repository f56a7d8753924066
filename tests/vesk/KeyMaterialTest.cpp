/*
 * Tests the key module's registry and overrides: the auth-response rows with their labels and
 * fixed secrets, block keys of two sets over the family's block kinds, and device passwords.
 * currentValues takes a snapshot of every item as raw bytes in a fixed order, so tests compare
 * snapshots index by index to see which values changed. Overrides are refused for an unknown item,
 * bad hex or a wrong length, and a refused override changes no value. TearDown restores the
 * defaults after each test; TestKeys puts in values of its own only while it lives. A log capture
 * checks that no value, raw or in hex, is logged.
 */
#include "vesk/KeyMaterial.h"

#include <cctype>
#include <ostream>
#include <set>
#include <string>
#include <type_traits>

#include <QDebug>

#include <gtest/gtest.h>

#include "fixtures/LogCapture.h"
#include "fixtures/TestKeys.h"
#include "vesk/zpkv3/BlockKinds.h"

namespace vesk {
namespace {

using zpkv3::BlockKey;
namespace blockkind = zpkv3::blockkind;

// The block kinds whose keys exist in both sets; currentValues and the TestKeys check walk them
// for each set.
constexpr const auto& familyKinds = blockkind::ostrel2Family;
// The two valid sets; a BlockKeySet cast from 2 lies outside them and finds no key.
constexpr BlockKeySet sets[] = {BlockKeySet::FIRST, BlockKeySet::SECOND};

// Casts each index from 0 up to devicePasswordCount - 1 to a DevicePassword.
std::vector<DevicePassword> allPasswords() {
    std::vector<DevicePassword> passwords;
    for (std::size_t i = 0; i < devicePasswordCount; ++i) {
        passwords.push_back(static_cast<DevicePassword>(i));
    }
    return passwords;
}

// Every item of the module with its current value, as raw bytes.
std::vector<std::pair<KeyItem, std::string>> currentValues() {
    // The order is: label then fixed secret for each row, then each set's block keys by kind, then
    // the passwords. Each call repeats this order, so index i names the same item in every
    // snapshot.
    std::vector<std::pair<KeyItem, std::string>> values;
    for (const auto& row : authResponseRows()) {
        const auto secret = authResponseSecret(row.blockKind);
        values.emplace_back(KeyItem::authKeyLabel(row.blockKind), secret->keyLabel);
        values.emplace_back(KeyItem::authFixedSecret(row.blockKind), secret->fixedSecret);
    }
    for (const auto set : sets) {
        for (const auto kind : familyKinds) {
            const auto key = blockKey(set, kind);
            // The key's bytes are copied into a string so every item, whatever its type, compares
            // as one kind of value.
            values.emplace_back(KeyItem::blockKey(set, kind),
                                std::string(key->bytes.begin(), key->bytes.end()));
        }
    }
    for (const auto password : allPasswords()) {
        const auto bytes = devicePassword(password);
        values.emplace_back(KeyItem::devicePassword(password), std::string(bytes.begin(), bytes.end()));
    }
    return values;
}

// Detection trait: the primary template gives false; the specialization below gives true only when
// stream << const T& is a well-formed expression.
template <typename Stream, typename T, typename = void>
struct IsStreamable : std::false_type {};
template <typename Stream, typename T>
struct IsStreamable<Stream, T, std::void_t<decltype(std::declval<Stream&>() << std::declval<const T&>())>>
    : std::true_type {};

// Shows the trait answers true where streaming compiles, so the negative checks below are not true
// by default.
static_assert(IsStreamable<QDebug, int>::value && IsStreamable<std::ostream, int>::value);
// Key material cannot be written to a log or a stream by accident.
static_assert(!IsStreamable<QDebug, BlockKey>::value);
static_assert(!IsStreamable<std::ostream, BlockKey>::value);
static_assert(!IsStreamable<QDebug, AuthResponseSecret>::value);
static_assert(!IsStreamable<std::ostream, AuthResponseSecret>::value);

class KeyMaterialTest : public ::testing::Test {
protected:
    // Undoes any override or TestKeys values a test left, so the next test starts from the
    // defaults.
    void TearDown() override { restoreDefaultKeys(); }
};

TEST_F(KeyMaterialTest, RowsOfTheAuthResponseRegistry) {
    const auto& rows = authResponseRows();
    // 35 rows; the first and last kinds fix both ends of the registry's order.
    ASSERT_EQ(rows.size(), 35u);
    EXPECT_EQ(rows.front().blockKind, "CRDLCBM1");
    EXPECT_EQ(rows.back().blockKind, "LP09NET1");

    // Spot checks of single rows by index: the kind expected there and its label and secret
    // lengths.
    struct Case {
        std::size_t index;
        std::string_view kind;
        std::size_t label;
        std::size_t secret;
    } family[] = {
        {16, "OSL2CPM1", 45, 21},
        {17, "OSL2CPM2", 45, 21},
        {18, "OSL2CRA1", 48, 21},
        {19, "OSL2CRN1", 48, 21},
        {14, "GRAPHAS1", 47, 16},
        {25, "BRVKCP02", 32, 32},
    };
    for (const auto& c : family) {
        EXPECT_EQ(rows[c.index].blockKind, c.kind);
        EXPECT_EQ(rows[c.index].keyLabelLength, c.label) << c.kind;
        EXPECT_EQ(rows[c.index].fixedSecretLength, c.secret) << c.kind;
    }

    // Every kind is 8 characters long; set::insert returns false for a kind seen before, which
    // flags a duplicate row.
    std::set<std::string_view> kinds;
    for (const auto& row : rows) {
        EXPECT_EQ(row.blockKind.size(), 8u) << row.blockKind;
        EXPECT_TRUE(kinds.insert(row.blockKind).second) << "twice: " << row.blockKind;
    }
}

TEST_F(KeyMaterialTest, DefaultsHaveTheirLengthsAndAreAsciiTokens) {
    for (const auto& row : authResponseRows()) {
        const auto secret = authResponseSecret(row.blockKind);
        ASSERT_TRUE(secret) << row.blockKind;
        EXPECT_EQ(secret->keyLabel.size(), row.keyLabelLength) << row.blockKind;
        EXPECT_EQ(secret->fixedSecret.size(), row.fixedSecretLength) << row.blockKind;
        // The label and secret are checked together one character at a time; the unsigned char
        // cast keeps isalnum defined for bytes above 127.
        for (const char character : secret->keyLabel + secret->fixedSecret) {
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(character))) << row.blockKind;
        }
    }
    for (const auto password : allPasswords()) {
        EXPECT_EQ(devicePassword(password).size(), 16u);
    }
}

TEST_F(KeyMaterialTest, DefaultsAreStableAndAllDifferent) {
    // Two snapshots that match item by item show the defaults are fixed values, not made anew on
    // each read.
    const auto first = currentValues();
    const auto second = currentValues();
    ASSERT_EQ(first.size(), second.size());
    std::set<std::string> distinct;
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].second, second[i].second) << i;
        // keyLength of each item must equal the size of the value it actually holds.
        EXPECT_EQ(first[i].second.size(), keyLength(first[i].first)) << i;
        distinct.insert(first[i].second);
    }
    // The set holds one entry per distinct value, so its size equals the item count only if no two
    // items share a value.
    EXPECT_EQ(distinct.size(), first.size()) << "no two items share a value";
    EXPECT_NE(*blockKey(BlockKeySet::FIRST, blockkind::ostrel2TalvikCpuApp),
              *blockKey(BlockKeySet::SECOND, blockkind::ostrel2TalvikCpuApp));
}

TEST_F(KeyMaterialTest, UnknownItemsGiveNothing) {
    EXPECT_FALSE(authResponseSecret("OSL2CPM0")) << "differs in the last byte";
    EXPECT_FALSE(authResponseSecret("QZP2CPM1"));
    EXPECT_FALSE(authResponseSecret(""));
    EXPECT_FALSE(blockKey(BlockKeySet::FIRST, "CRDLCBM1")) << "no block key outside the family";
    // A set value outside FIRST and SECOND finds no key even for a kind of the family.
    EXPECT_FALSE(blockKey(static_cast<BlockKeySet>(2), blockkind::ostrel2ControlPodModel1));
    // Password index 6 gives empty bytes, and keyLength gives 0 for items that do not exist.
    EXPECT_TRUE(devicePassword(static_cast<DevicePassword>(6)).empty());
    EXPECT_EQ(keyLength(KeyItem::authKeyLabel("OSL2CPM0")), 0u);
    EXPECT_EQ(keyLength(KeyItem::devicePassword(static_cast<DevicePassword>(200))), 0u);
}

// Lengths asked through KeyItem: 32 bytes for a block key, 16 for a device password.
TEST_F(KeyMaterialTest, ItemLengths) {
    EXPECT_EQ(keyLength(KeyItem::authKeyLabel(blockkind::ostrel2TalvikCpuNet)), 48u);
    EXPECT_EQ(keyLength(KeyItem::authFixedSecret("GRAPHAS1")), 16u);
    EXPECT_EQ(keyLength(KeyItem::blockKey(BlockKeySet::SECOND, blockkind::ostrel2ControlPodModel2)), 32u);
    EXPECT_EQ(keyLength(KeyItem::devicePassword(DevicePassword::CORRAN_MODEL_4)), 16u);
}

TEST_F(KeyMaterialTest, OverridesAreCheckedBeforeTheyApply) {
    const KeyItem key = KeyItem::blockKey(BlockKeySet::FIRST, blockkind::ostrel2ControlPodModel1);
    const KeyItem password = KeyItem::devicePassword(DevicePassword::OSTREL_2_CONTROL_POD);
    // 64 hex digits make 32 bytes; the upper-case tail shows digits of either case are accepted.
    const std::string keyHex = "000102030405060708090a0b0c0d0e0f101112131415161718191A1B1C1D1E1F";
    struct Case {
        const char* name;
        KeyItem item;
        std::string hex;
        // The outcome overrideKeyHex must report for the item and text.
        KeyOverride expected;
    } cases[] = {
        {"mixed-case hex of the exact length", key, keyHex, KeyOverride::APPLIED},
        {"password of sixteen bytes", password, "00112233445566778899aabbccddeeff",
         KeyOverride::APPLIED},
        {"one byte short", key, keyHex.substr(2), KeyOverride::WRONG_LENGTH},
        {"one byte long", key, keyHex + "20", KeyOverride::WRONG_LENGTH},
        {"empty", key, "", KeyOverride::WRONG_LENGTH},
        {"odd number of digits", key, keyHex.substr(1), KeyOverride::INVALID_HEX},
        {"not a hex digit", password, "00112233445566778899aabbccddeefg", KeyOverride::INVALID_HEX},
        {"0x prefix", password, "0x112233445566778899aabbccddeeff", KeyOverride::INVALID_HEX},
        {"separators", password, "00 11 22 33 44 55 66 77 88 99 aa bb cc dd ee ff",
         KeyOverride::INVALID_HEX},
        {"unknown block kind", KeyItem::blockKey(BlockKeySet::FIRST, "OSL2CPM9"), keyHex,
         KeyOverride::UNKNOWN_ITEM},
        {"unknown row, bad text", KeyItem::authKeyLabel("NOSUCHRW"), "zz", KeyOverride::UNKNOWN_ITEM},
    };
    // Each case starts from the defaults. Refused cases must leave every item unchanged.
    // "separators" is both bad hex and the wrong length, yet gives INVALID_HEX. "zz" is bad for a
    // missing row, yet gives UNKNOWN_ITEM. So the item is checked first, then the hex, then the
    // length.
    for (const auto& c : cases) {
        restoreDefaultKeys();
        const auto before = currentValues();
        EXPECT_EQ(overrideKeyHex(c.item, c.hex), c.expected) << c.name;
        if (c.expected != KeyOverride::APPLIED) {
            const auto after = currentValues();
            for (std::size_t i = 0; i < before.size(); ++i) {
                EXPECT_EQ(after[i].second, before[i].second) << c.name << ", item " << i;
            }
        }
    }
}

TEST_F(KeyMaterialTest, HexOverrideReadsBackAsBytes) {
    ASSERT_EQ(overrideKeyHex(KeyItem::blockKey(BlockKeySet::SECOND, blockkind::ostrel2TalvikCpuNet),
                             "FFfe000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d"),
              KeyOverride::APPLIED);
    // The expected key is 0xFF, 0xFE, then bytes counting up from zero.
    BlockKey expected;
    expected.bytes[0] = 0xFF;
    expected.bytes[1] = 0xFE;
    // For i from 2 to 31 this gives 0x00 through 0x1D, matching the hex digits after "FFfe".
    for (std::size_t i = 2; i < 32; ++i) expected.bytes[i] = static_cast<std::uint8_t>(i - 2);
    EXPECT_EQ(*blockKey(BlockKeySet::SECOND, blockkind::ostrel2TalvikCpuNet), expected);

    ASSERT_EQ(overrideKeyHex(KeyItem::authFixedSecret("GRAPHAS1"), "41424344454647484950515253545556"),
              KeyOverride::APPLIED);
    // The fixed secret is a std::string, so the decoded bytes read back as its characters.
    EXPECT_EQ(authResponseSecret("GRAPHAS1")->fixedSecret, "ABCDEFGHIPQRSTUV");
}

TEST_F(KeyMaterialTest, OverrideChangesOneItemOnly) {
    const auto before = currentValues();
    const KeyItem changed = KeyItem::authKeyLabel(blockkind::ostrel2ControlPodModel2);
    // A 45-byte label is accepted here, so 45 is this item's keyLength.
    ASSERT_EQ(overrideKey(changed, std::string(45, 'q')), KeyOverride::APPLIED);
    const auto after = currentValues();
    // Exactly one item of the whole snapshot may differ after the override.
    int differences = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (after[i].second != before[i].second) ++differences;
    }
    EXPECT_EQ(differences, 1);
    EXPECT_EQ(authResponseSecret(blockkind::ostrel2ControlPodModel2)->keyLabel, std::string(45, 'q'));

    // a later override replaces an earlier one
    ASSERT_EQ(overrideKey(changed, std::string(45, 'r')), KeyOverride::APPLIED);
    EXPECT_EQ(authResponseSecret(blockkind::ostrel2ControlPodModel2)->keyLabel, std::string(45, 'r'));
}

TEST_F(KeyMaterialTest, ByteOverridesCheckTheLength) {
    const KeyItem item = KeyItem::devicePassword(DevicePassword::CORRAN_MODEL_2);
    EXPECT_EQ(overrideKey(item, std::vector<std::uint8_t>(15, 1)), KeyOverride::WRONG_LENGTH);
    // A null pointer with a length of 16 is refused as WRONG_LENGTH rather than read.
    EXPECT_EQ(overrideKey(item, nullptr, 16), KeyOverride::WRONG_LENGTH);
    // Sixteen bytes fit, and devicePassword then returns exactly the bytes given.
    EXPECT_EQ(overrideKey(item, std::vector<std::uint8_t>(16, 0)), KeyOverride::APPLIED);
    EXPECT_EQ(devicePassword(DevicePassword::CORRAN_MODEL_2), std::vector<std::uint8_t>(16, 0));
}

TEST_F(KeyMaterialTest, RestoreBringsBackEveryDefault) {
    const auto defaults = currentValues();
    {
        // TestKeys lives only inside this block, so the snapshot taken after it shows what its end
        // restored.
        kelo::test::TestKeys keys;
        const auto installed = currentValues();
        for (std::size_t i = 0; i < defaults.size(); ++i) {
            // Each test value must differ from its default; otherwise restoring that item could
            // not be seen.
            EXPECT_NE(installed[i].second, defaults[i].second) << "test value equals default " << i;
        }
    }
    const auto restored = currentValues();
    for (std::size_t i = 0; i < defaults.size(); ++i) {
        EXPECT_EQ(restored[i].second, defaults[i].second) << i;
    }
}

TEST_F(KeyMaterialTest, TestKeysAreWhatTheModuleReads) {
    using kelo::test::TestKeys;
    TestKeys keys;
    for (const auto& row : authResponseRows()) {
        const auto secret = authResponseSecret(row.blockKind);
        EXPECT_EQ(secret->keyLabel, TestKeys::keyLabel(row.blockKind));
        EXPECT_EQ(secret->fixedSecret, TestKeys::fixedSecret(row.blockKind));
    }
    // The test label repeats "label:" and the kind three times, 15 characters each, to fill the
    // row's 45 bytes.
    EXPECT_EQ(TestKeys::keyLabel("OSL2CPM1"), "label:OSL2CPM1:label:OSL2CPM1:label:OSL2CPM1:");
    for (const auto set : sets) {
        for (const auto kind : familyKinds) {
            EXPECT_EQ(*blockKey(set, kind), TestKeys::blockKey(set, kind)) << kind;
        }
    }
    EXPECT_EQ(TestKeys::blockKey(BlockKeySet::SECOND, blockkind::ostrel2TalvikCpuNet).bytes[31], 0xFF);
    for (const auto password : allPasswords()) {
        EXPECT_EQ(devicePassword(password), TestKeys::devicePassword(password));
    }
}

// QByteArray::toHex gives lower-case digits; the log check also searches the upper-case form.
QString hexOf(const std::string& bytes) {
    return QString::fromLatin1(QByteArray(bytes.data(), static_cast<int>(bytes.size())).toHex());
}

TEST_F(KeyMaterialTest, NoKeyValueEverReachesTheLog) {
    // The capture starts before any key is touched, so every log line written in this test is
    // searched.
    kelo::test::LogCapture capture;
    const auto defaults = currentValues();
    std::vector<std::pair<KeyItem, std::string>> tests;
    {
        kelo::test::TestKeys keys;
        tests = currentValues();
        // Each test value is offered in three refused forms, so any message about a rejected
        // override is captured.
        for (const auto& [item, value] : tests) {
            overrideKeyHex(item, hexOf(value).toStdString() + "0");   // refused: odd length
            overrideKeyHex(item, hexOf(value).toStdString() + "00");  // refused: too long
            overrideKey(item, value.substr(1));                        // refused: too short
        }
    }
    // The defaults are back in place before the search, so neither set of values is left
    // installed.
    restoreDefaultKeys();
    // Each value is searched for as lower-case hex, upper-case hex and raw Latin-1 text.
    const auto expectAbsent = [&capture](const std::vector<std::pair<KeyItem, std::string>>& values) {
        for (const auto& entry : values) {
            const std::string& value = entry.second;
            const QString hex = hexOf(value);
            EXPECT_FALSE(capture.anyContains(hex));
            EXPECT_FALSE(capture.anyContains(hex.toUpper()));
            EXPECT_FALSE(capture.anyContains(
                QString::fromLatin1(value.data(), static_cast<int>(value.size()))));
        }
    };
    expectAbsent(defaults);
    expectAbsent(tests);
}

}  // namespace
}  // namespace vesk
