/*
 * Parses the control-pod metadata header field by field from big-endian bytes, throwing on a wrong
 * revision or client version before later fields are taken.
 */
#include "vesk/zpkv3/RevisionedProductMetadataHeader.h"

#include "vesk/zpkv3/MetadataHeaderFields.h"

namespace vesk::zpkv3 {

template <typename ClientMetadata, std::uint32_t Revision>
RevisionedProductMetadataHeader<ClientMetadata, Revision>
RevisionedProductMetadataHeader<ClientMetadata, Revision>::parse(const std::uint8_t* bytes) {
    RevisionedProductMetadataHeader header;
    // The cursor is bounded to size bytes: 21 here (4 + 3 + 4 + 6 + 4).
    PayloadExtractor fields(bytes, size);
    fields >> header.revision;
    detail::requireVersion(header.revision, expectedRevision, detail::mismatchedHeaderVersion);
    fields >> header.versionMajor >> header.versionMinor >> header.versionPatch >>
        header.hardwareVersionMask >> header.clientMetadata.version;
    detail::requireVersion(header.clientMetadata.version, ClientMetadata::expectedVersion,
                           detail::mismatchedHeaderVersion);
    fields >> header.clientMetadata.pairingValue >> header.crc;
    detail::requireAllFieldsTaken(fields);
    return header;
}

// Explicit instantiation matching the header's extern declaration, so parse is compiled once,
// here.
template struct RevisionedProductMetadataHeader<v1::BluetoothClientMetadata, 2u>;

}  // namespace vesk::zpkv3
