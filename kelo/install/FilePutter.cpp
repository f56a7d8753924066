#include "kelo/install/FilePutter.h"

#include <QDebug>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

namespace kelo {

namespace {

// Answers behind the expected offset that are resent in a row before the
// transfer fails; the fourth fails it.
constexpr std::uint32_t MAXIMUM_RETRANSMISSIONS = 3;
// Failed data exchanges in a row that are each followed by an offset query;
// the fifth fails the transfer.
constexpr std::uint32_t MAXIMUM_OFFSET_RECHECKS = 4;

}  // namespace

FilePutter::FilePutter(std::shared_ptr<vesk::zephon::ControlCentre> controlCentre, std::uint16_t chunkSize,
                       int maxAttempts, std::int64_t firstTimeoutMs, std::int64_t retryTimeoutMs)
    : chunkSize_(chunkSize), exchange_(std::move(controlCentre), maxAttempts, firstTimeoutMs, retryTimeoutMs) {}

void FilePutter::start(const std::function<void()>& onComplete, const std::function<void(Percent)>& onProgress,
                       const std::function<void()>& onFailure, const QString& filePath,
                       vesk::quorvel::FileId fileId) {
    if (!onComplete || !onProgress || !onFailure) throw std::invalid_argument("Handler functor can not be null");
    if (busy_) {
        qDebug("Attempt to start while busy");
        onFailure();
        return;
    }
    file_.setFileName(filePath);
    if (!file_.open(QIODevice::ReadOnly)) {
        qDebug().noquote() << "Could not open" << filePath << "for reading:" << file_.errorString();
        onFailure();
        return;
    }
    // Offsets are 32 bits on the wire; a larger file would wrap round and
    // overwrite its own beginning.
    if (static_cast<quint64>(file_.size()) > std::numeric_limits<std::uint32_t>::max()) {
        qDebug().noquote() << "File too large to put:" << filePath;
        file_.close();
        onFailure();
        return;
    }
    onComplete_ = onComplete;
    onProgress_ = onProgress;
    onFailure_ = onFailure;
    busy_ = true;
    fileId_ = fileId;
    retransmissionCount_ = 0;
    offsetRecheckCount_ = 0;
    highestConfirmedOffset_ = 0;
    startSendingNextPacket(0);
}

void FilePutter::startSendingNextPacket(std::uint32_t offset) {
    if (!loadChunk(offset)) {
        qDebug() << "Couldn't start sending next packet at" << offset;
        return;
    }
    exchange_.start({[this] {
                         auto packet = std::make_unique<Command>(vesk::zephon::control::Mode::SET);
                         packet->fileId = request_.fileId;
                         packet->offset = request_.offset;
                         packet->data = request_.data;
                         return packet;
                     },
                     [this](const Command& answer) { onPacketAcknowledged(answer); },
                     [this](ZephonCommandExchangeBase::FailureReason) { checkOffsetThenSendNextPacket(); }});
}

bool FilePutter::loadChunk(std::uint32_t offset) {
    request_.fileId = fileId_;
    request_.offset = offset;
    request_.data.clear();
    const qint64 size = file_.size();
    if (size == offset) return true;  // the end-of-file packet
    // A device that reports more than the file holds cannot be followed:
    // every packet from there would be empty and never end the file.
    if (offset > size) {
        qDebug().noquote() << QStringLiteral("File offset mismatch %1 instead of %2").arg(offset).arg(size);
        fail();
        return false;
    }
    if (!file_.seek(offset)) {
        qDebug().noquote() << "Failed to seek to" << offset << "-" << file_.errorString();
        fail();
        return false;
    }
    request_.data.resize(chunkSize_);
    const qint64 read = file_.read(reinterpret_cast<char*>(request_.data.data()), chunkSize_);
    if (read < 0) {
        qDebug().noquote() << "Failed to read chunk from firmware file:" << file_.errorString();
        request_.data.clear();
        fail();
        return false;
    }
    request_.data.resize(static_cast<std::size_t>(read));
    return true;
}

void FilePutter::onPacketAcknowledged(const Command& answer) {
    if (!busy_) return;
    // An answer about another file (a late one from the file put before)
    // says nothing about this one: it is taken as no answer.
    if (answer.fileId != fileId_) {
        qDebug() << "Ignoring file put answer about file" << unsigned(answer.fileId) << "while putting file"
                 << unsigned(fileId_);
        checkOffsetThenSendNextPacket();
        return;
    }
    offsetRecheckCount_ = 0;
    const auto length = static_cast<std::uint16_t>(request_.data.size());
    const std::uint32_t expected = request_.offset + length;
    const std::uint32_t device = answer.offset;

    if (device == 0 && length == 0) {
        complete();
        return;
    }
    if (device > expected) {
        qDebug().noquote() << QStringLiteral("File offset mismatch %1 instead of %2").arg(device).arg(expected);
        fail();
        return;
    }
    if (device == expected) {
        // Only an offset the device has not confirmed before is progress. A
        // device that takes a chunk and then moves its offset back takes the
        // resent chunks again without ever getting further; its resends must
        // add up, or the transfer would go on for ever.
        if (device > highestConfirmedOffset_) {
            highestConfirmedOffset_ = device;
            retransmissionCount_ = 0;
        }
        // 64 bits: a 32-bit offset times 100 does not fit in 32 bits. A file
        // emptied under the putter has nothing left to send.
        const quint64 size = static_cast<quint64>(std::max<qint64>(file_.size(), 0));
        const quint64 percent = size == 0 ? 100 : std::min<quint64>(quint64{device} * 100 / size, 100);
        // decided before the callback runs, which may act on the putter
        const bool finished = device == size && length == 0;
        onProgress_(Percent(static_cast<unsigned char>(percent)));
        if (finished) {
            complete();
            return;
        }
        startSendingNextPacket(device);
        return;
    }
    if (!countRetransmission(device)) return;
    qDebug().noquote() << QStringLiteral("Resending chunk at %1 instead of %2").arg(device).arg(expected);
    startSendingNextPacket(device);
}

bool FilePutter::countRetransmission(std::uint32_t deviceOffset) {
    ++retransmissionCount_;
    if (retransmissionCount_ <= MAXIMUM_RETRANSMISSIONS) return true;
    qDebug() << "Exceeded retransmissions of packet at" << deviceOffset;
    fail();
    return false;
}

void FilePutter::checkOffsetThenSendNextPacket() {
    const std::uint32_t before = offsetRecheckCount_++;
    if (before >= MAXIMUM_OFFSET_RECHECKS) {
        fail();
        return;
    }
    exchange_.start({[this] {
                         auto query = std::make_unique<Command>(vesk::zephon::control::Mode::GET);
                         query->fileId = fileId_;
                         return query;
                     },
                     [this](const Command& answer) { resumeAtDeviceOffset(answer); },
                     [this](ZephonCommandExchangeBase::FailureReason) {
                         qDebug("Failed to recheck file offset in device");
                         fail();
                     }});
}

void FilePutter::resumeAtDeviceOffset(const Command& answer) {
    if (answer.fileId != fileId_) {
        qDebug() << "Ignoring file put offset of file" << unsigned(answer.fileId) << "while putting file"
                 << unsigned(fileId_);
        checkOffsetThenSendNextPacket();
        return;
    }
    // An offset query that finds the device behind what it confirmed is a
    // step back like an answer behind, and counts the same.
    if (answer.offset < highestConfirmedOffset_ && !countRetransmission(answer.offset)) return;
    startSendingNextPacket(answer.offset);
}

void FilePutter::complete() { finish(true); }

void FilePutter::fail() { finish(false); }

void FilePutter::finish(bool completed) {
    busy_ = false;
    file_.close();
    // the callback may start the next file on this putter
    const std::function<void()> report = completed ? std::move(onComplete_) : std::move(onFailure_);
    onComplete_ = nullptr;
    onProgress_ = nullptr;
    onFailure_ = nullptr;
    report();
}

}  // namespace kelo
