/*
 * Checks that the fixed-secret generator answers a 32-byte challenge with SHA-256 over the label,
 * then the challenge, then the secret. It also checks that the registry maps each block kind in
 * authResponseRows to a factory for such a generator. The expected digest is computed apart from
 * the code under test with QCryptographicHash. A TestKeys object installs test key material while
 * it lives, so a generator made before it exists answers differently from one made after it, and
 * the order of construction in each test matters. Further cases cover exact lookup, refusal of a
 * second registration for an id, sorted iteration and keeping responses and key material out of
 * the log.
 */
#include "vesk/zpkv3/AuthResponseGeneratorRegistry.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

#include <string>
#include <vector>

#include "fixtures/LogCapture.h"
#include "fixtures/TestKeys.h"
#include "vesk/KeyMaterial.h"
#include "vesk/zpkv3/BlockKinds.h"
#include "vesk/zpkv3/FixedSecretAuthResponseGenerator.h"

namespace vesk::zpkv3 {
namespace {

using kelo::test::TestKeys;

using Challenge = std::array<std::uint8_t, 32>;

// Builds a repeatable challenge whose byte i is seed * 17 + i, cut to 8 bits: seed 3 gives 51, 52,
// … 82, so different seeds give different challenges.
Challenge challengeFrom(std::uint8_t seed) {
    Challenge challenge{};
    for (std::size_t index = 0; index < challenge.size(); ++index) {
        challenge[index] = static_cast<std::uint8_t>(seed * 17 + index);
    }
    return challenge;
}

// Reference answer: the label bytes, the 32 challenge bytes and the secret bytes are hashed back
// to back with no separators or lengths. Sizes are passed explicitly, so an embedded NUL is hashed
// like any other byte.
QByteArray expectedResponse(const std::string& label, const Challenge& challenge,
                            const std::string& secret) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(label.data(), static_cast<int>(label.size()));
    hash.addData(reinterpret_cast<const char*>(challenge.data()), static_cast<int>(challenge.size()));
    hash.addData(secret.data(), static_cast<int>(secret.size()));
    return hash.result();
}

// Copies the response bytes into a QByteArray so they compare directly with the digest from
// expectedResponse.
QByteArray bytesOf(const AuthResponseGenerator::Response& response) {
    return QByteArray(reinterpret_cast<const char*>(response.data()), static_cast<int>(response.size()));
}

TEST(FixedSecretAuthResponseGeneratorTest, RespondsWithHashOfLabelChallengeAndSecret) {
    struct Case {
        const char* name;
        std::string label;
        std::string secret;
    } cases[] = {
        {"both present", "a key label", "a fixed secret"},
        {"empty label", "", "secret only"},
        {"label with a NUL inside", std::string("lab\0el", 6), "s"},
    };
    // The NUL case only matches if the generator takes the label's length from the std::string,
    // not from a C-string scan that would stop after three bytes.
    const Challenge challenge = challengeFrom(3);
    for (const auto& c : cases) {
        const FixedSecretAuthResponseGenerator generator(c.label, c.secret);
        EXPECT_EQ(bytesOf(generator.respond(challenge.data())),
                  expectedResponse(c.label, challenge, c.secret))
            << c.name;
        // Two calls with one challenge must agree, so respond carries no state from one call to
        // the next.
        EXPECT_EQ(generator.respond(challenge.data()), generator.respond(challenge.data())) << c.name;
    }
}

TEST(AuthResponseGeneratorRegistryTest, HoldsARowForEveryBlockKindOfTheKeyMaterial) {
    const AuthResponseGeneratorRegistry& registry = authResponseGeneratorRegistry();
    // The size check together with one hit per row means the registry holds exactly the rows and
    // nothing else.
    EXPECT_EQ(registry.size(), authResponseRowCount);
    for (const AuthResponseRow& row : authResponseRows()) {
        EXPECT_EQ(registry.count(blockIdOf(row.blockKind)), 1u) << row.blockKind;
    }
    for (const std::string_view kind :
         {blockkind::ostrel2ControlPodModel1, blockkind::ostrel2ControlPodModel2,
          blockkind::ostrel2TalvikCpuApp, blockkind::ostrel2TalvikCpuNet}) {
        EXPECT_NE(makeAuthResponseGenerator(blockIdOf(kind)), nullptr) << kind;
    }
}

TEST(AuthResponseGeneratorRegistryTest, GeneratorsAnswerWithTheInstalledKeyMaterial) {
    // Kept alive for the whole loop so each generator made inside answers with the test label and
    // secret.
    TestKeys keys;
    const Challenge challenge = challengeFrom(9);
    for (const AuthResponseRow& row : authResponseRows()) {
        const auto generator = makeAuthResponseGenerator(blockIdOf(row.blockKind));
        ASSERT_NE(generator, nullptr) << row.blockKind;
        const std::string label = TestKeys::keyLabel(row.blockKind);
        const std::string secret = TestKeys::fixedSecret(row.blockKind);
        // The installed label and secret must have the lengths the row declares.
        EXPECT_EQ(label.size(), row.keyLabelLength) << row.blockKind;
        EXPECT_EQ(secret.size(), row.fixedSecretLength) << row.blockKind;
        EXPECT_EQ(bytesOf(generator->respond(challenge.data())),
                  expectedResponse(label, challenge, secret))
            << row.blockKind;
    }
}

TEST(AuthResponseGeneratorRegistryTest, GeneratorsMadeAfterAnOverrideUseIt) {
    const BlockId id = TALVIK_CPUNET_BLOCK;
    const Challenge challenge = challengeFrom(1);
    // Made before any TestKeys exists, so it answers with the material installed at that moment;
    // the generator made after the TestKeys line must give a different answer.
    const auto beforeKeys = makeAuthResponseGenerator(id)->respond(challenge.data());
    TestKeys keys;
    const auto withKeys = makeAuthResponseGenerator(id)->respond(challenge.data());
    EXPECT_NE(beforeKeys, withKeys);
}

TEST(AuthResponseGeneratorRegistryTest, EachLookupMakesANewGeneratorWithEqualAnswers) {
    const BlockId id = CONTROL_POD_MODEL_1_BLOCK;
    const auto first = makeAuthResponseGenerator(id);
    const auto second = makeAuthResponseGenerator(id);
    ASSERT_NE(first, nullptr);
    // Distinct pointers show each call builds a new generator rather than handing out a shared
    // one.
    EXPECT_NE(first.get(), second.get());
    const Challenge challenge = challengeFrom(5);
    EXPECT_EQ(first->respond(challenge.data()), second->respond(challenge.data()));
}

TEST(AuthResponseGeneratorRegistryTest, UnknownBlockKindGivesNoGenerator) {
    struct Case {
        const char* name;
        BlockId id;
    } cases[] = {
        {"last byte differs", blockIdOf("OSL2CPM3")},
        {"last byte missing", blockIdOf("OSL2CPM")},
        {"another package code", blockIdOf("QZP2CPM1")},
        {"lower case", blockIdOf("osl2cpm1")},
        {"all zero", BlockId()},
    };
    // Each id differs from a registered-looking kind by one byte, by length, by prefix or by
    // letter case, or is default-constructed; lookup must be exact and give null.
    for (const auto& c : cases) {
        EXPECT_EQ(makeAuthResponseGenerator(c.id), nullptr) << c.name;
    }
}

TEST(AuthResponseGeneratorRegistryTest, FirstRowForABlockKindWins) {
    const BlockId id = CONTROL_POD_MODEL_2_BLOCK;
    // emplace leaves an existing entry untouched, so second is false and the original factory
    // stays in place.
    const auto inserted = authResponseGeneratorRegistry().emplace(
        id, [] { return std::make_shared<FixedSecretAuthResponseGenerator>("intruder", "intruder"); });
    EXPECT_FALSE(inserted.second);

    TestKeys keys;
    const Challenge challenge = challengeFrom(2);
    // With test keys installed, the answer still matches the test material, which shows the
    // intruding factory is never called.
    EXPECT_EQ(bytesOf(makeAuthResponseGenerator(id)->respond(challenge.data())),
              expectedResponse(TestKeys::keyLabel(blockkind::ostrel2ControlPodModel2), challenge,
                               TestKeys::fixedSecret(blockkind::ostrel2ControlPodModel2)));
}

TEST(AuthResponseGeneratorRegistryTest, RowsAreInBytewiseOrder) {
    std::vector<std::string> kinds;
    // Collects the registry's iteration order as text; std::string comparison makes the sortedness
    // check bytewise.
    for (const auto& row : authResponseGeneratorRegistry()) kinds.push_back(row.first.text());
    EXPECT_TRUE(std::is_sorted(kinds.begin(), kinds.end()));
    const auto position = [&](const std::string& kind) {
        return std::find(kinds.begin(), kinds.end(), kind) - kinds.begin();
    };
    // Pins the relative order of three named kinds in that iteration.
    EXPECT_LT(position("BRNKCB01"), position("BRNKGPRD"));
    EXPECT_LT(position("BRNKGPRD"), position("BRNMRA01"));
}

TEST(AuthResponseGeneratorRegistryTest, ResponsesAndMaterialNeverReachTheLog) {
    TestKeys keys;
    // Capture starts after TestKeys; each response is searched for as hex, and each label and
    // secret as raw text.
    kelo::test::LogCapture capture;
    const Challenge challenge = challengeFrom(4);
    std::vector<QByteArray> responses;
    for (const AuthResponseRow& row : authResponseRows()) {
        responses.push_back(bytesOf(makeAuthResponseGenerator(blockIdOf(row.blockKind))->respond(challenge.data())));
    }
    for (const QByteArray& response : responses) {
        EXPECT_FALSE(capture.anyContains(QString::fromLatin1(response.toHex())));
    }
    for (const AuthResponseRow& row : authResponseRows()) {
        EXPECT_FALSE(capture.anyContains(QString::fromStdString(TestKeys::keyLabel(row.blockKind))));
        EXPECT_FALSE(capture.anyContains(QString::fromStdString(TestKeys::fixedSecret(row.blockKind))));
    }
}

}  // namespace
}  // namespace vesk::zpkv3
