#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <vector>

#include "fixtures/SimulatedDetector.h"

namespace kelo::test {

// Image bytes that differ from position to position, so a chunk taken at the
// wrong place shows.
inline SimBytes imageBytes(std::size_t size, std::uint8_t salt = 0) {
    SimBytes bytes(size);
    for (std::size_t index = 0; index < size; ++index) {
        bytes[index] = static_cast<std::uint8_t>((index * 7 + 3 + salt) ^ (index >> 8));
    }
    return bytes;
}

// Writes the bytes to a new file in the folder and returns its path.
inline QString writeImage(const QTemporaryDir& folder, const SimBytes& bytes) {
    static int written = 0;
    const QString path = folder.filePath(QStringLiteral("image%1.bin").arg(++written));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    }
    return path;
}

// The offsets of the File Put SETs a part received, in order.
inline std::vector<std::uint32_t> filePutOffsets(const SimulatedDetector& detector, SimPart part,
                                                 std::uint16_t fileId = 0) {
    std::vector<std::uint32_t> offsets;
    for (const SimRequest& request : detector.requests(part)) {
        if (request.commandId != simcommand::FILE_PUT || request.kind != simkind::SET || request.body.size() < 6) {
            continue;
        }
        const auto id = static_cast<std::uint16_t>((request.body[0] << 8) | request.body[1]);
        if (fileId != 0 && id != fileId) continue;
        offsets.push_back((std::uint32_t{request.body[2]} << 24) | (std::uint32_t{request.body[3]} << 16) |
                          (std::uint32_t{request.body[4]} << 8) | request.body[5]);
    }
    return offsets;
}

// How many File Put offset queries (GETs) a part received.
inline int filePutQueries(const SimulatedDetector& detector, SimPart part) {
    int queries = 0;
    for (const SimRequest& request : detector.requests(part)) {
        queries += request.commandId == simcommand::FILE_PUT && request.kind == simkind::GET;
    }
    return queries;
}

}  // namespace kelo::test
