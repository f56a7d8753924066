// Known answers for block decryption and the package container, fixed here
// as hexadecimal and byte tables and independent of the test-side cipher and
// package writer, so that a mistake the library and the test fixtures share
// still shows. The values follow from the format:
//
//   challenge = SHA-256(H[0..95])
//   response  = SHA-256(key label || challenge || fixed secret)
//   seed      = SHA-256(H || response || block key)
//   keystream = SHA-256(seed + unit index), stored unit = plain unit xor keystream

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fixtures/ZpkBlockCipher.h"
#include "vesk/Sha256.h"
#include "vesk/zpkv3/BlockReader.h"
#include "vesk/zpkv3/FixedSecretAuthResponseGenerator.h"
#include "vesk/zpkv3/MemoryFileSource.h"
#include "vesk/zpkv3/ZpkFile.h"

namespace vesk::zpkv3 {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes fromHex(const char* hex) {
    const QByteArray bytes = QByteArray::fromHex(hex);
    return Bytes(bytes.begin(), bytes.end());
}

template <typename Array>
Bytes bytesOf(const Array& array) {
    return Bytes(array.begin(), array.end());
}

Bytes counting(std::size_t length) {
    Bytes bytes(length);
    for (std::size_t index = 0; index < length; ++index) bytes[index] = std::uint8_t(index);
    return bytes;
}

Bytes contentsOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    return Bytes(bytes.begin(), bytes.end());
}

void append(Bytes& to, const Bytes& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

void appendLittleEndian(Bytes& to, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) to.push_back(std::uint8_t(value >> shift));
}

const Bytes cryptoHeader = counting(128);  // H = 00 01 ... 7F
const std::string keyLabel(45, 'L');
const std::string fixedSecret(21, 'S');
const Bytes blockKeyBytes = counting(32);  // 00 ... 1F

const Bytes challenge = fromHex("08359b108fa567f5dcf319fa3434da6abbc1d595f426372666447f09cc5a87dc");
const Bytes response = fromHex("cb7c381e1e81ad0abc45d992042c2a2a95cc1b41b46921608ea9f4b665192bae");
const Bytes counterSeed = fromHex("cf4051369d673c25295024fb8a433cef1a0d94918ef0dde1ace3ca2979ded8dc");
const Bytes firstKeystream = fromHex("d2e141dbec1860d0ffacfce4ce629f4c13fde94bfee3f5c97a17a58228fef2ab");

// The one plain unit: a control-pod metadata header and 11 bytes of padding
// (ten zero bytes, then the count).
const Bytes plainUnit = fromHex(
    "00000002"  // revision 2
    "014f00"    // version 1.79.0
    "00000001"  // hardware-version mask: hardware 0
    "00000001"  // client metadata version 1
    "0007"      // pairing value 7
    "47dec189"  // header CRC over the 17 bytes before it
    "00000000000000000000"
    "0b");      // padding count 11
const Bytes firstStoredUnit = fromHex("d2e141d9ed5760d0ffacfde4ce629e4c14ba378a77e3f5c97a17a58228fef2a0");

BlockKey blockKey() {
    BlockKey key;
    std::copy(blockKeyBytes.begin(), blockKeyBytes.end(), key.bytes.begin());
    return key;
}

// The package of one control-pod block holding H and the stored unit: main
// header, block header, data; integers little-endian.
Bytes packageBytes() {
    Bytes bytes;
    append(bytes, {'Z', 'P', 'K', 'F'});
    appendLittleEndian(bytes, 1);    // block count
    appendLittleEndian(bytes, 504);  // data length: the whole file
    append(bytes, Bytes(64, 0));     // producer
    appendLittleEndian(bytes, 3);    // version
    append(bytes, Bytes(108, 0));    // reserved
    appendLittleEndian(bytes, 0x57B0C235);  // main header CRC over bytes 0..187
    append(bytes, Bytes(64, 0));     // trailing, outside the CRC

    append(bytes, {'Z', 'P', 'K', 'B', 'O', 'S', 'L', '2', 'C', 'P', 'M', '1'});
    appendLittleEndian(bytes, 160);         // data length
    appendLittleEndian(bytes, 0xC6AD5922);  // data CRC
    append(bytes, Bytes(64, 0));            // description
    appendLittleEndian(bytes, 0x9F42C2C7);  // block header CRC over bytes 0..83

    append(bytes, cryptoHeader);
    append(bytes, firstStoredUnit);
    return bytes;
}

TEST(DecryptionKnownAnswerTest, ChallengeResponseSeedAndKeystream) {
    EXPECT_EQ(bytesOf(Sha256::hash(cryptoHeader.data(), 96)), challenge);
    const FixedSecretAuthResponseGenerator generator(keyLabel, fixedSecret);
    EXPECT_EQ(bytesOf(generator.respond(challenge.data())), response);

    Sha256 seed;
    seed.update(cryptoHeader.data(), cryptoHeader.size());
    seed.update(response.data(), response.size());
    seed.update(blockKeyBytes.data(), blockKeyBytes.size());
    EXPECT_EQ(bytesOf(seed.finish()), counterSeed);
    EXPECT_EQ(bytesOf(Sha256::hash(counterSeed.data(), counterSeed.size())), firstKeystream);

    Bytes stored(32);
    for (std::size_t index = 0; index < stored.size(); ++index) stored[index] = plainUnit[index] ^ firstKeystream[index];
    EXPECT_EQ(stored, firstStoredUnit);

    // The test-side cipher, which the other tests' packages come from, agrees.
    const kelo::test::ZpkBlockCipher cipher({keyLabel, fixedSecret, blockKeyBytes}, cryptoHeader);
    EXPECT_EQ(cipher.challenge(), challenge);
    EXPECT_EQ(cipher.response(), response);
    EXPECT_EQ(cipher.counterSeed(), counterSeed);
    EXPECT_EQ(cipher.keystream(0), firstKeystream);
    Bytes storedData = cryptoHeader;
    append(storedData, firstStoredUnit);
    EXPECT_EQ(cipher.encipherUnits(plainUnit), storedData);
}

TEST(DecryptionKnownAnswerTest, ThePackageLoadsDeciphersAndSavesToTheSameBytes) {
    const Bytes package = packageBytes();
    ASSERT_EQ(package.size(), 504u);
    ZpkFile file;
    file.load(std::make_unique<MemoryFileSource>(package));  // every CRC checked
    ASSERT_EQ(file.blockCount(), 1u);

    const BlockReader<ControlPodMetadataHeader> reader(
        file.block(0), std::make_shared<FixedSecretAuthResponseGenerator>(keyLabel, fixedSecret), blockKey());
    ASSERT_TRUE(reader.header);
    EXPECT_EQ(reader.header->revision, 2u);
    EXPECT_EQ(reader.header->versionMajor, 1);
    EXPECT_EQ(reader.header->versionMinor, 79);
    EXPECT_EQ(reader.header->versionPatch, 0);
    EXPECT_EQ(reader.header->hardwareVersionMask, 1u);
    EXPECT_EQ(reader.header->clientMetadata.version, 1u);
    EXPECT_EQ(reader.header->clientMetadata.pairingValue, 7);
    EXPECT_EQ(reader.header->crc, 0x47DEC189u);
    // the padding leaves nothing behind the header
    std::uint8_t byte = 0;
    EXPECT_EQ(reader.source->read(&byte, 1), 0u);
    EXPECT_TRUE(reader.source->atEnd());

    // Saved again, with every length and CRC computed afresh, it is the same file.
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("copy.zpk"));
    ASSERT_TRUE(file.save(copy.toStdString()));
    EXPECT_EQ(contentsOf(copy), package);
}

TEST(DecryptionKnownAnswerTest, AnEmptyPackageWithAZeroProducer) {
    Bytes expected;
    append(expected, {'Z', 'P', 'K', 'F'});
    appendLittleEndian(expected, 0);    // block count
    appendLittleEndian(expected, 256);  // data length
    append(expected, Bytes(64 + 4, 0));  // producer, then the version ...
    expected[76] = 3;                    // ... 3
    append(expected, Bytes(108, 0));
    appendLittleEndian(expected, 0x2C2DBFBF);
    append(expected, Bytes(64, 0));

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("empty.zpk"));
    ZpkFile empty;
    ASSERT_TRUE(empty.save(path.toStdString()));
    EXPECT_EQ(contentsOf(path), expected);
    ZpkFile loaded;
    EXPECT_NO_THROW(loaded.load(std::make_unique<MemoryFileSource>(expected)));
}

}  // namespace
}  // namespace vesk::zpkv3
