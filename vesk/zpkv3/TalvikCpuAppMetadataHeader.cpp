/*
 * Turns the 53 bytes of a Talvik CPUAPP metadata header into its fields, read in layout order
 * through a PayloadExtractor, and throws at a wrong revision before reading further, or at a wrong
 * metadata version.
 */
#include "vesk/zpkv3/TalvikCpuAppMetadataHeader.h"

#include "vesk/zpkv3/MetadataHeaderFields.h"

namespace vesk::zpkv3 {

TalvikCpuAppMetadataHeader TalvikCpuAppMetadataHeader::parse(const std::uint8_t* bytes) {
    TalvikCpuAppMetadataHeader header;
    PayloadExtractor fields(bytes, size);
    fields >> header.revision;
    detail::requireVersion(header.revision, expectedRevision, detail::mismatchedHeaderVersion);
    fields >> header.versionMajor >> header.versionMinor >> header.versionPatch >>
        header.hardwareVersionMask >> header.metadataVersion;
    detail::requireVersion(header.metadataVersion, expectedMetadataVersion,
                           "Mis-matched block Talvik CPUAPP header version.");
    fields >> header.imageId >> header.pairingValue >> header.crc;
    // Fails unless the fields used up all 53 bytes.
    detail::requireAllFieldsTaken(fields);
    return header;
}

}  // namespace vesk::zpkv3
