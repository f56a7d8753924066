/*
 * Parses hand-written byte arrays with the parse functions of three metadata header types and
 * checks that each field comes from its own offsets, most significant byte first. Every field gets
 * a value unlike its neighbours, so a field read from a shifted offset or in the other byte order
 * gives a different number.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "vesk/zpkv3/RevisionedProductMetadataHeader.h"
#include "vesk/zpkv3/TalvikCpuAppMetadataHeader.h"
#include "vesk/zpkv3/TalvikCpuNetMetadataHeader.h"

namespace vesk::zpkv3 {
namespace {

// Field order and byte order, checked on hand-written headers. The checks of
// the CRC and of the versions in a whole block are in BlockReaderTest.

TEST(MetadataHeaderTest, ControlPodHeaderFieldsAreBigEndianInOrder) {
    const std::uint8_t bytes[] = {
        0x00, 0x00, 0x00, 0x02,  // revision 2
        0x04,                    // major
        0x11,                    // minor
        0xFE,                    // patch
        0x80, 0x00, 0x00, 0x09,  // hardware-version mask
        0x00, 0x00, 0x00, 0x01,  // client metadata version 1
        0xAB, 0xCD,              // pairing value
        0xDE, 0xAD, 0xBE, 0xEF,  // CRC
    };
    // The array is laid out by hand, so this stops the build if the header size no longer equals
    // the 21 bytes listed above.
    static_assert(sizeof bytes == ControlPodMetadataHeader::size);
    const ControlPodMetadataHeader header = ControlPodMetadataHeader::parse(bytes);
    EXPECT_EQ(header.revision, 2u);
    EXPECT_EQ(header.versionMajor, 4);
    EXPECT_EQ(header.versionMinor, 0x11);
    EXPECT_EQ(header.versionPatch, 0xFE);
    // Read most significant byte first, 80 00 00 09 gives 0x80000009; read least significant first
    // it would give 0x09000080.
    EXPECT_EQ(header.hardwareVersionMask, 0x80000009u);
    EXPECT_EQ(header.clientMetadata.version, 1u);
    EXPECT_EQ(header.clientMetadata.pairingValue, 0xABCD);
    EXPECT_EQ(header.crc, 0xDEADBEEFu);
}

TEST(MetadataHeaderTest, CpuAppHeaderFieldsAreBigEndianInOrder) {
    // Value-initialised to zeros, so bytes the test doesn't set stay zero; the writes below reach
    // index 52, so they rely on the header being at least 53 bytes.
    std::array<std::uint8_t, TalvikCpuAppMetadataHeader::size> bytes{};
    const std::uint8_t head[] = {
        0x00, 0x00, 0x00, 0x01,  // revision 1
        0x02, 0x03, 0x04,        // major, minor, patch
        0x00, 0x00, 0x01, 0x06,  // hardware-version mask
        0x00, 0x00, 0x00, 0x01,  // metadata version 1
    };
    std::copy(std::begin(head), std::end(head), bytes.begin());
    // The image ID fills bytes 15..46 with A0, A1, ..., so its last entry is 0xA0 + 31 = 0xBF, as
    // checked below.
    for (std::size_t index = 0; index < 32; ++index) bytes[15 + index] = static_cast<std::uint8_t>(0xA0 + index);
    bytes[47] = 0x12;  // pairing value
    bytes[48] = 0x34;
    bytes[49] = 0x01;  // CRC
    bytes[50] = 0x02;
    bytes[51] = 0x03;
    bytes[52] = 0x04;

    const TalvikCpuAppMetadataHeader header = TalvikCpuAppMetadataHeader::parse(bytes.data());
    EXPECT_EQ(header.revision, 1u);
    EXPECT_EQ(header.versionMajor, 2);
    EXPECT_EQ(header.versionMinor, 3);
    EXPECT_EQ(header.versionPatch, 4);
    EXPECT_EQ(header.hardwareVersionMask, 0x106u);
    EXPECT_EQ(header.metadataVersion, 1u);
    EXPECT_EQ(header.imageId[0], 0xA0);
    EXPECT_EQ(header.imageId[31], 0xBF);
    EXPECT_EQ(header.pairingValue, 0x1234);
    EXPECT_EQ(header.crc, 0x01020304u);
}

TEST(MetadataHeaderTest, CpuNetHeaderFieldsAreBigEndianInOrder) {
    std::array<std::uint8_t, TalvikCpuNetMetadataHeader::size> bytes{};
    // The version is the big-endian word in bytes 0..3, so setting only byte 3 gives 1; the image
    // ID follows at 4..35 and the CRC at 36..39.
    bytes[3] = 0x01;  // version 1
    for (std::size_t index = 0; index < 32; ++index) bytes[4 + index] = static_cast<std::uint8_t>(index);
    bytes[36] = 0xCA;  // CRC
    bytes[37] = 0xFE;
    bytes[38] = 0xBA;
    bytes[39] = 0xBE;

    const TalvikCpuNetMetadataHeader header = TalvikCpuNetMetadataHeader::parse(bytes.data());
    EXPECT_EQ(header.version, 1u);
    EXPECT_EQ(header.imageId[0], 0);
    EXPECT_EQ(header.imageId[31], 31);
    EXPECT_EQ(header.crc, 0xCAFEBABEu);
}

}  // namespace
}  // namespace vesk::zpkv3
