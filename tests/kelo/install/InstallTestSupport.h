#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <cstdint>
#include <functional>
#include <string>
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

// Runs the event loop until done() holds. The limit only keeps a broken test
// from hanging; no test depends on it.
inline bool runEventsUntil(const std::function<bool()>& done, int limitMs = 60000) {
    QElapsedTimer deadline;
    deadline.start();
    while (!done() && deadline.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    return done();
}

// The pod's file puts and resets in the order it received them, one letter
// each with repeats run together: G an offset query, S a chunk, B a reset
// into the bootloader, A a reset into the application.
inline std::string podTransferSteps(const SimulatedDetector& detector) {
    std::string steps;
    for (const SimRequest& request : detector.requests(SimPart::POD)) {
        char step = 0;
        if (request.commandId == simcommand::FILE_PUT) step = request.kind == simkind::GET ? 'G' : 'S';
        if (request.commandId == simcommand::SOFTWARE_RESET_TO_BOOTLOADER) step = 'B';
        if (request.commandId == simcommand::SOFTWARE_RESET) step = 'A';
        if (step != 0 && (steps.empty() || steps.back() != step)) steps.push_back(step);
    }
    return steps;
}

}  // namespace kelo::test
