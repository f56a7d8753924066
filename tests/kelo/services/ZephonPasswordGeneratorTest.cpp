/*
 * Checks how `findZephonPassword` walks the registered Zephon generators and fills a password
 * vector, and what it logs on the way. A table of product types and optional model numbers gives,
 * for each lookup, the expected device password or none, and the exact log lines. A scoped
 * registry installs the Ostrel2 and Corran generators, in that order, for the length of one test.
 * The expected bytes come from `TestKeys::devicePassword`. A last test calls one generator
 * directly to show that each call hands back its own copy.
 */
#include "kelo/services/CorranZephonPasswordGenerator.h"
#include "kelo/services/Ostrel2ZephonPasswordGenerator.h"
#include "kelo/services/ZephonPasswordGenerator.h"

#include <QStringList>

#include <gtest/gtest.h>

#include "ScopedPasswordGenerators.h"
#include "fixtures/LogCapture.h"
#include "fixtures/TestKeys.h"

namespace kelo {
namespace {

using vesk::DevicePassword;
using vesk::zephon::ProductTypeId;

// Fresh instances, Ostrel2 first and Corran second. The expected logs follow this order: a gateway
// lookup logs the "No Password available!" line before Corran's model line.
QVector<QSharedPointer<ZephonPasswordGenerator>> familyGenerators() {
    return {QSharedPointer<ZephonPasswordGenerator>(new Ostrel2ZephonPasswordGenerator),
            QSharedPointer<ZephonPasswordGenerator>(new CorranZephonPasswordGenerator)};
}

// `toHex` gives lowercase text, two characters per byte. For example, {0x0A, 0xFF} becomes "0aff",
// which is the form used to search the captured log for a leaked password.
QString hex(const std::vector<std::uint8_t>& bytes) {
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())).toHex());
}

// The lookup through both generators in their registered order: which
// password it finds and what the generators log on the way.
TEST(FindZephonPasswordTest, FindsThePasswordOfEachPartAndLogsOnlyWhichOne) {
    // One lookup: the product and model passed in, the password expected or `nullopt` when the
    // lookup must fail, and the full list of lines expected in the log.
    struct Case {
        const char* name;
        ProductTypeId productType;
        std::optional<std::uint8_t> model;
        std::optional<DevicePassword> expected;
        QStringList log;
    };
    // The line logged by a generator that does not handle the product. "another product" expects
    // it twice, once from each generator.
    const QString none = "No Password available!";
    const Case cases[] = {
        {"bootloader, no model", ProductTypeId::OSTREL_2_BOOTLOADER, std::nullopt,
         DevicePassword::OSTREL_2_BOOTLOADER, {}},
        {"control pod ignores the model", ProductTypeId::OSTREL_2_CONTROL_POD, std::uint8_t{7},
         DevicePassword::OSTREL_2_CONTROL_POD, {}},
        {"gateway model 1", ProductTypeId::TALVIK_BLUETOOTH_LE_GATEWAY, std::uint8_t{1},
         DevicePassword::CORRAN_MODEL_1, {none, "using corran model 1 password (brevik)"}},
        {"gateway model 2", ProductTypeId::TALVIK_BLUETOOTH_LE_GATEWAY, std::uint8_t{2},
         DevicePassword::CORRAN_MODEL_2, {none, "using corran model 2 password (ostrel2)"}},
        {"gateway model 3", ProductTypeId::TALVIK_BLUETOOTH_LE_GATEWAY, std::uint8_t{3},
         DevicePassword::CORRAN_MODEL_3, {none, "using corran model 3 password (caltor)"}},
        {"gateway model 4", ProductTypeId::TALVIK_BLUETOOTH_LE_GATEWAY, std::uint8_t{4},
         DevicePassword::CORRAN_MODEL_4, {none, "using corran model 4 password (mendal)"}},
        {"gateway model 5", ProductTypeId::TALVIK_BLUETOOTH_LE_GATEWAY, std::uint8_t{5}, std::nullopt,
         {none, "No Password available for provided model!"}},
        {"gateway without model", ProductTypeId::TALVIK_BLUETOOTH_LE_GATEWAY, std::nullopt, std::nullopt,
         {none, "No Password available for provided model!"}},
        {"gateway model 0", ProductTypeId::TALVIK_BLUETOOTH_LE_GATEWAY, std::uint8_t{0}, std::nullopt,
         {none, "No Password available for provided model!"}},
        {"another product", ProductTypeId::FARRIN_AGRI_LCMD_BLUETOOTH, std::uint8_t{1}, std::nullopt, {none, none}},
    };
    test::TestKeys keys;
    test::ScopedPasswordGenerators generators(familyGenerators());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        // Seeded with one byte so a failed lookup shows it clears the vector, and a successful one
        // shows it replaces the contents rather than appending to them.
        std::vector<std::uint8_t> password{0xEE};
        const bool found = findZephonPassword(c.productType, password, c.model);
        EXPECT_EQ(found, c.expected.has_value());
        if (c.expected) {
            EXPECT_EQ(password, test::TestKeys::devicePassword(*c.expected));
            // The key bytes themselves must never reach the log, only the name of the password
            // chosen.
            EXPECT_FALSE(log.anyContains(hex(password)));
        } else {
            EXPECT_TRUE(password.empty());
        }
        // Compares the whole list, so an extra, missing or reordered line fails the case.
        EXPECT_EQ(log.texts(), c.log);
    }
}

TEST(FindZephonPasswordTest, FailsWithAnEmptyRegistry) {
    // With no generators registered, the lookup fails and still empties the caller's vector, here
    // seeded with three bytes.
    test::ScopedPasswordGenerators generators({});
    std::vector<std::uint8_t> password{1, 2, 3};
    EXPECT_FALSE(findZephonPassword(ProductTypeId::OSTREL_2_CONTROL_POD, password));
    EXPECT_TRUE(password.empty());
}

TEST(FindZephonPasswordTest, GivesAFreshSixteenByteCopyOnEveryCall) {
    test::TestKeys keys;
    const Ostrel2ZephonPasswordGenerator generator;
    // Ostrel2 bootloader passwords are 16 bytes. Flipping the first byte of this result must leave
    // the next call's result equal to the stored key, so no call shares storage with an earlier
    // one.
    auto first = generator.generate(ProductTypeId::OSTREL_2_BOOTLOADER, std::nullopt);
    ASSERT_EQ(first.size(), 16u);
    first[0] ^= 0xFF;
    EXPECT_EQ(generator.generate(ProductTypeId::OSTREL_2_BOOTLOADER, std::nullopt),
              test::TestKeys::devicePassword(DevicePassword::OSTREL_2_BOOTLOADER));
}

}  // namespace
}  // namespace kelo
