/*
 * Tests DecryptDataSource. On reset it reads a 128-byte crypto header from an inner source and
 * needs a response generator; it then deciphers 32-byte units and drops the last N bytes of the
 * final unit, where N is that unit's last byte, in the range 0 to 32. Tests encipher data with the
 * fixture cipher built for one kind's test keys and wrap the result in a MemoryDataSource. That
 * source counts resets, reads and closes and can inject empty reads, and each test compares the
 * output and the captured log. Each of these cases is checked for its error text and log line:
 * reading before a good reset, lengths that are not the header plus whole units, padding counts
 * above 32, a missing or second generator, and a missing inner source.
 */
#include "vesk/zpkv3/DecryptDataSource.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>

#include <stdexcept>
#include <string>

#include "fixtures/DataSourceReading.h"
#include "fixtures/LogCapture.h"
#include "fixtures/MemoryDataSource.h"
#include "fixtures/TestKeys.h"
#include "fixtures/ZpkBlockCipher.h"
#include "vesk/zpkv3/BlockKinds.h"
#include "vesk/zpkv3/FixedSecretAuthResponseGenerator.h"

namespace vesk::zpkv3 {
namespace {

using kelo::test::Bytes;
using kelo::test::patternBytes;
using kelo::test::readToEnd;
using kelo::test::runtimeErrorOf;
using kelo::test::LogCapture;
using kelo::test::MemoryDataSource;
using kelo::test::TestKeys;
using kelo::test::ZpkBlockCipher;

constexpr std::string_view kind = blockkind::ostrel2ControlPodModel1;

// Clamps length to the size, so asking for more than there is gives the whole input.
Bytes prefix(const Bytes& bytes, std::size_t length) {
    return Bytes(bytes.begin(), bytes.begin() + std::ptrdiff_t(std::min(length, bytes.size())));
}

// Uses the same label and secret for the kind as the fixture cipher, so its answer matches the one
// the cipher enciphered under.
std::shared_ptr<AuthResponseGenerator> testGenerator() {
    return std::make_shared<FixedSecretAuthResponseGenerator>(TestKeys::keyLabel(kind),
                                                              TestKeys::fixedSecret(kind));
}

// Keeps the inner source next to the deciphering source so tests can read its counters and inject
// faults.
struct Stack {
    std::shared_ptr<MemoryDataSource> inner;
    std::shared_ptr<DecryptDataSource> source;
};

// The generator is attached before any reset, since reset checks for it right after reading the
// header.
Stack decrypting(const Bytes& stored, bool withGenerator = true) {
    Stack stack;
    stack.inner = std::make_shared<MemoryDataSource>(stored);
    stack.source = std::make_shared<DecryptDataSource>(stack.inner,
                                                       TestKeys::blockKey(BlockKeySet::FIRST, kind));
    if (withGenerator) stack.source->setResponseGenerator(testGenerator());
    return stack;
}


// Expected log line: level E, the source's log tag with a numeric tag, then the message text.
QString logLine(int tag, const QString& text) {
    return QString("E|vesk/zpkv3/decrypt_data_source:%1|%2").arg(tag).arg(text);
}

class DecryptDataSourceTest : public ::testing::Test {
protected:
    TestKeys keys;
    // Declared after keys, so it is built once the test material is installed.
    ZpkBlockCipher cipher = ZpkBlockCipher::forTestKeys(kind);
};

TEST_F(DecryptDataSourceTest, DeliversThePlainBytesWhateverTheReadSize) {
    // Lengths sit at, below and above the 32-byte unit and the 4096-byte page, plus zero; read
    // sizes range from below one unit to far above any length.
    for (const std::size_t length : {0, 1, 31, 32, 33, 63, 64, 4095, 4096, 4097, 10000}) {
        const Bytes plain = patternBytes(length);
        for (const std::uint32_t chunk : {1u, 7u, 32u, 4096u, 1u << 20}) {
            Stack stack = decrypting(cipher.encipher(plain));
            stack.source->reset();
            EXPECT_EQ(readToEnd(*stack.source, chunk), plain) << length << " bytes in calls of " << chunk;
            EXPECT_TRUE(stack.source->atEnd());
        }
    }
}

TEST_F(DecryptDataSourceTest, TheCallThatReachesTheEndDeliversWhatIsLeft) {
    const Bytes plain = patternBytes(100);
    Stack stack = decrypting(cipher.encipher(plain));
    stack.source->reset();
    Bytes buffer(4096);
    // One large read returns only the 100 bytes that remain, and the next returns 0 to mark the
    // end.
    EXPECT_EQ(stack.source->read(buffer.data(), 4096), 100u);
    EXPECT_EQ(prefix(buffer, 100), plain);
    EXPECT_EQ(stack.source->read(buffer.data(), 4096), 0u);
}

TEST_F(DecryptDataSourceTest, EveryResetStartsAgainFromTheCryptoHeader) {
    const Bytes plain = patternBytes(500);
    Stack stack = decrypting(cipher.encipher(plain));
    stack.source->reset();
    std::uint8_t part[17];
    stack.source->read(part, sizeof part);
    // A reset after a 17-byte partial read throws away the unit in progress; three outer resets
    // give exactly three inner resets.
    stack.source->reset();
    EXPECT_EQ(readToEnd(*stack.source, 4096), plain);
    stack.source->reset();
    EXPECT_EQ(readToEnd(*stack.source, 1), plain);
    EXPECT_EQ(stack.inner->resets, 3);
}

TEST_F(DecryptDataSourceTest, LastUnitGivesUpItsPaddingCount) {
    struct Case {
        const char* name;
        std::uint8_t lastByte;
        std::size_t delivered;
    } cases[] = {
        {"padding 0: the whole unit is data", 0, 32},
        {"padding 1", 1, 31},
        {"padding 20", 20, 12},
        {"padding 31", 31, 1},
        {"padding 32: the unit adds nothing", 32, 0},
    };
    for (const auto& c : cases) {
        // Two units; the first is delivered whole and the second is cut. For example, padding 20
        // gives 32 + 12 = 44 bytes.
        Bytes units = patternBytes(64);
        units[63] = c.lastByte;
        Stack stack = decrypting(cipher.encipherUnits(units));
        stack.source->reset();
        EXPECT_EQ(readToEnd(*stack.source, 4096), prefix(units, 32 + c.delivered)) << c.name;
    }
}

TEST_F(DecryptDataSourceTest, PaddingCountAbove32IsRefusedAndLogged) {
    // Counts above 32 cannot be removed from one unit; each must give the error and a single
    // warning-level line that carries the count.
    for (const std::uint8_t lastByte : {33, 128, 255}) {
        Bytes units = patternBytes(64);
        units[63] = lastByte;
        Stack stack = decrypting(cipher.encipherUnits(units));
        stack.source->reset();
        LogCapture capture;
        EXPECT_EQ(runtimeErrorOf([&] { readToEnd(*stack.source, 4096); }), "Invalid padding length.");
        EXPECT_EQ(capture.texts(),
                  QStringList{logLine(145, QString("Invalid padding length - corrupt data source? %1")
                                               .arg(lastByte))});
        EXPECT_EQ(capture.messages()[0].type, QtWarningMsg);
    }
}

TEST_F(DecryptDataSourceTest, StoredLengthMustBeHeaderPlusWholeUnits) {
    struct Case {
        const char* name;
        std::size_t storedLength;
        std::string error;
        QStringList log;
        std::size_t deliveredBeforeError;
    } cases[] = {
        {"empty", 0, "Unable to read crypto header block.",
         {logLine(40, "Unable to read crypto header block from input source.")}, 0},
        {"127 bytes: no room for the crypto header", 127, "Unable to read crypto header block.",
         {logLine(40, "Unable to read crypto header block from input source.")}, 0},
        {"128 bytes: no data at all", 128, "no error", {}, 0},
        {"remainder 17 after the header", 128 + 17, "Input source not a multiple of 32 bytes.",
         {logLine(120, "Invalid input source - must be multiple of 32 bytes: 17")}, 0},
        {"remainder 31 after one unit", 128 + 32 + 31, "Input source not a multiple of 32 bytes.",
         {logLine(120, "Invalid input source - must be multiple of 32 bytes: 31")}, 32},
        {"remainder 1 after two units", 128 + 64 + 1, "Input source not a multiple of 32 bytes.",
         {logLine(120, "Invalid input source - must be multiple of 32 bytes: 1")}, 64},
    };
    // Two whole units whose last bytes are 0, so either may end the data with
    // all its bytes; the stray tail follows them unenciphered.
    Bytes units = patternBytes(64 + 31);
    units[31] = 0;
    units[63] = 0;
    const Bytes stored = cipher.encipherUnits(units);
    for (const auto& c : cases) {
        Stack stack = decrypting(prefix(stored, c.storedLength));
        LogCapture capture;
        Bytes delivered;
        // Reset runs inside the check too, so a header error is caught, and reading one byte per
        // call records exactly what came out before the throw.
        const std::string error = runtimeErrorOf([&] {
            stack.source->reset();
            std::uint8_t byte = 0;
            while (stack.source->read(&byte, 1) == 1) delivered.push_back(byte);
        });
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(capture.texts(), c.log) << c.name;
        EXPECT_EQ(delivered, prefix(units, c.deliveredBeforeError)) << c.name;
    }
}

TEST_F(DecryptDataSourceTest, RemaindersOneToThirtyOneAreAllRefused) {
    const Bytes stored = cipher.encipherUnits(patternBytes(32 + 31));
    // Each remainder from 1 to 31 after one whole unit must be refused and must log its own value.
    for (std::size_t remainder = 1; remainder < 32; ++remainder) {
        Stack stack = decrypting(prefix(stored, 128 + 32 + remainder));
        stack.source->reset();
        LogCapture capture;
        EXPECT_EQ(runtimeErrorOf([&] { readToEnd(*stack.source, 4096); }), "Input source not a multiple of 32 bytes.");
        EXPECT_EQ(capture.texts(),
                  QStringList{logLine(120, QString("Invalid input source - must be multiple of 32 bytes: %1")
                                               .arg(remainder))});
    }
}

TEST_F(DecryptDataSourceTest, HeaderOfExactly128BytesIsAnEmptyBlock) {
    // Enciphering no units leaves only the 128-byte header, so the first read gives 0 and the
    // source is at its end.
    Stack stack = decrypting(cipher.encipherUnits({}));
    stack.source->reset();
    std::uint8_t byte = 0;
    EXPECT_EQ(stack.source->read(&byte, 1), 0u);
    EXPECT_TRUE(stack.source->atEnd());
}

TEST_F(DecryptDataSourceTest, AnInnerReadOfNothingBeforeTheEndIsAUnitSizeError) {
    Stack stack = decrypting(cipher.encipher(patternBytes(40)));
    stack.source->reset();
    // The inner source returns nothing once while data remains; the source counts that as a
    // remainder of 0 and throws the unit-size error.
    stack.inner->emptyReadsLeft = 1;
    LogCapture capture;
    std::uint8_t byte = 0;
    EXPECT_EQ(runtimeErrorOf([&] { stack.source->read(&byte, 1); }), "Input source not a multiple of 32 bytes.");
    EXPECT_EQ(capture.texts(),
              QStringList{logLine(120, "Invalid input source - must be multiple of 32 bytes: 0")});
}

TEST_F(DecryptDataSourceTest, MissingGeneratorIsFoundAfterTheHeaderWasRead) {
    Stack complete = decrypting(cipher.encipher(patternBytes(10)), false);
    LogCapture capture;
    EXPECT_EQ(runtimeErrorOf([&] { complete.source->reset(); }), "No ResponseGenerator present.");
    EXPECT_EQ(capture.texts(), QStringList{logLine(59, "No response generator present.")});
    // A nonzero read count shows the header was read before the missing generator was noticed.
    EXPECT_GT(complete.inner->reads, 0);

    // With a short header the header error comes first.
    Stack shortHeader = decrypting(prefix(cipher.encipher(patternBytes(10)), 100), false);
    EXPECT_EQ(runtimeErrorOf([&] { shortHeader.source->reset(); }), "Unable to read crypto header block.");
}

TEST_F(DecryptDataSourceTest, ASecondGeneratorIsRefusedAndTheFirstKept) {
    const Bytes plain = patternBytes(70);
    Stack stack = decrypting(cipher.encipher(plain));
    LogCapture capture;
    auto other = std::make_shared<FixedSecretAuthResponseGenerator>("other label", "other secret");
    // The call returns false and logs, and the correct plain output afterwards shows the first
    // generator stays in use.
    EXPECT_FALSE(stack.source->setResponseGenerator(other));
    EXPECT_EQ(capture.texts(), QStringList{logLine(165, "AuthResponseGenerator already registered.")});
    stack.source->reset();
    EXPECT_EQ(readToEnd(*stack.source, 4096), plain);
}

// Each case changes one item: one bit of key byte 5, the label of another kind, or the secret of
// another kind. Any one of them must change the first 100 bytes delivered.
TEST_F(DecryptDataSourceTest, EveryItemOfKeyMaterialChangesTheResult) {
    const Bytes plain = patternBytes(200);
    const Bytes stored = cipher.encipher(plain);
    const BlockKey rightKey = TestKeys::blockKey(BlockKeySet::FIRST, kind);
    BlockKey otherKey = rightKey;
    otherKey.bytes[5] ^= 0x01;
    struct Case {
        const char* name;
        BlockKey key;
        std::string label;
        std::string secret;
    } cases[] = {
        {"block key", otherKey, TestKeys::keyLabel(kind), TestKeys::fixedSecret(kind)},
        {"key label", rightKey, TestKeys::keyLabel(blockkind::ostrel2TalvikCpuApp), TestKeys::fixedSecret(kind)},
        {"fixed secret", rightKey, TestKeys::keyLabel(kind), TestKeys::fixedSecret(blockkind::ostrel2TalvikCpuApp)},
    };
    LogCapture capture;
    for (const auto& c : cases) {
        DecryptDataSource source(std::make_shared<MemoryDataSource>(stored), c.key);
        source.setResponseGenerator(std::make_shared<FixedSecretAuthResponseGenerator>(c.label, c.secret));
        source.reset();
        Bytes head(100);
        // A wrongly deciphered last unit may well claim a padding above 32.
        runtimeErrorOf([&] { source.read(head.data(), 100); });
        EXPECT_NE(head, prefix(plain, 100)) << c.name;
    }
}

TEST_F(DecryptDataSourceTest, ReadIsRefusedUntilAResetSucceeds) {
    Bytes units = patternBytes(64);
    // A final-unit count of 40 is above 32, so reading that unit fails.
    units[63] = 40;
    Stack stack = decrypting(cipher.encipherUnits(units));
    LogCapture capture;
    std::uint8_t buffer[64];
    EXPECT_EQ(runtimeErrorOf([&] { stack.source->read(buffer, 1); }), "Data source must be reset before reading.");

    stack.source->reset();
    EXPECT_EQ(runtimeErrorOf([&] { stack.source->read(buffer, 64); }), "Invalid padding length.");
    // The refused unit is never handed out by a later read.
    EXPECT_EQ(runtimeErrorOf([&] { stack.source->read(buffer, 1); }), "Data source must be reset before reading.");
    EXPECT_EQ(stack.source->read(buffer, 0), 0u);
}

TEST_F(DecryptDataSourceTest, WithoutInnerSourceResetAndCloseThrowAndNothingIsLogged) {
    // With no inner source, reset, close and read all throw the same message, atEnd reports true,
    // and nothing is logged.
    DecryptDataSource source(nullptr, TestKeys::blockKey(BlockKeySet::FIRST, kind));
    source.setResponseGenerator(testGenerator());
    LogCapture capture;
    EXPECT_EQ(runtimeErrorOf([&] { source.reset(); }), "No input source configured.");
    EXPECT_EQ(runtimeErrorOf([&] { source.close(); }), "No input source configured.");
    std::uint8_t byte = 0;
    EXPECT_EQ(runtimeErrorOf([&] { source.read(&byte, 1); }), "No input source configured.");
    EXPECT_TRUE(source.atEnd());
    EXPECT_TRUE(capture.messages().isEmpty());
}

TEST_F(DecryptDataSourceTest, ClosePassesDownAndNoSizeIsPreferred) {
    Stack stack = decrypting(cipher.encipher(patternBytes(3)));
    stack.inner->sizeHint = 512;
    // Close is passed to the inner source once; readSizeHint gives 0 even though the inner source
    // hints 512.
    stack.source->close();
    EXPECT_EQ(stack.inner->closes, 1);
    EXPECT_EQ(stack.source->readSizeHint(), 0u);
}

// 65536 units: the counter's low bytes carry into byte 2 on the way, and the
// writer derives every keystream by a full addition instead of increments.
TEST_F(DecryptDataSourceTest, TwoMebibyteBlockDeciphersAcrossCounterCarries) {
    const Bytes plain = patternBytes(2 * 1024 * 1024 + 5, 3);
    Stack stack = decrypting(cipher.encipher(plain));
    stack.source->reset();
    // 65536-byte reads take 32 full calls and then one of 5 bytes.
    EXPECT_EQ(readToEnd(*stack.source, 65536), plain);
}

TEST_F(DecryptDataSourceTest, NoKeyMaterialReachesTheLog) {
    LogCapture capture;
    Bytes badPadding = patternBytes(64);
    badPadding[63] = 33;
    const Bytes whole = cipher.encipher(patternBytes(64));
    // Stored blocks: one valid; one with padding count 33; one 127 bytes long, too short for the
    // header; and one with 40 bytes after the header, which leaves a remainder of 8.
    const Bytes storedBlocks[] = {whole, cipher.encipherUnits(badPadding), prefix(whole, 127),
                                  prefix(whole, 128 + 40)};
    for (const Bytes& stored : storedBlocks) {
        Stack stack = decrypting(stored);
        // This stack already has a generator, so this call also takes the already-registered path
        // and adds its log line.
        stack.source->setResponseGenerator(testGenerator());
        runtimeErrorOf([&] {
            stack.source->reset();
            readToEnd(*stack.source, 4096);
        });
        // A second stack with no generator reaches the missing-generator message after the header.
        runtimeErrorOf([&] { decrypting(stored, false).source->reset(); });
    }
    // There must be log lines, or the checks for absence below would show nothing.
    ASSERT_FALSE(capture.messages().isEmpty());

    const kelo::test::BlockSecrets secrets = ZpkBlockCipher::testSecrets(kind);
    const auto asQByteArray = [](const auto& bytes) {
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
    };
    // Each secret, the response and the counter seed are searched for as raw Latin-1 text, as
    // lower-case hex and as upper-case hex.
    for (const QByteArray& secret :
         {asQByteArray(secrets.keyLabel), asQByteArray(secrets.fixedSecret), asQByteArray(secrets.blockKey),
          asQByteArray(cipher.response()), asQByteArray(cipher.counterSeed())}) {
        EXPECT_FALSE(capture.anyContains(QString::fromLatin1(secret.constData(), secret.size())));
        EXPECT_FALSE(capture.anyContains(QString::fromLatin1(secret.toHex())));
        EXPECT_FALSE(capture.anyContains(QString::fromLatin1(secret.toHex().toUpper())));
    }
}

}  // namespace
}  // namespace vesk::zpkv3
