/*
 * Turns the 40 bytes of a Talvik CPUNET metadata header into its fields, checking the version
 * before the image id and CRC are read.
 */
#include "vesk/zpkv3/TalvikCpuNetMetadataHeader.h"

#include "vesk/zpkv3/MetadataHeaderFields.h"

namespace vesk::zpkv3 {

TalvikCpuNetMetadataHeader TalvikCpuNetMetadataHeader::parse(const std::uint8_t* bytes) {
    TalvikCpuNetMetadataHeader header;
    PayloadExtractor fields(bytes, size);
    fields >> header.version;
    detail::requireVersion(header.version, expectedVersion,
                           "Mis-matched block for CPUNET header version.");
    fields >> header.imageId >> header.crc;
    // All 40 bytes must be consumed.
    detail::requireAllFieldsTaken(fields);
    return header;
}

}  // namespace vesk::zpkv3
