#pragma once

#include <QFile>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

#include "kelo/device/ZephonCommandExchange.h"
#include "vesk/RangedInteger.h"
#include "vesk/quorvel/FileId.h"
#include "vesk/zephon/ControlCentre.h"
#include "vesk/zephon/control/FilePutLpdCommand.h"
#include "vesk/zephon/control/LpdVector.h"

namespace kelo {

// Writes one file into the device with File Put (command 78, service 2).
// Bodies, big-endian:
//
//   SET       file id (16) | offset (32) | data length (16) | data bytes
//   GET       file id (16)
//   RESPONSE  file id (16) | offset (32) | data length (16) | data bytes
//
// The device keeps one write offset per file id and answers every SET and
// GET with it. The putter sends the file in chunks of at most chunkSize
// bytes at 0, chunkSize, 2 x chunkSize, ..., then one SET without data at the
// file size, which ends the file. It always follows the device: an answer
// behind what was sent, or an offset query that finds the device behind what
// it confirmed, makes it send again from there (at most three times before
// the device gets past the furthest offset it has confirmed), an exchange
// without an answer is followed by an offset query and sending resumes where
// the device says (at most four times in a row), and an answer ahead of what
// was sent, or beyond the end of the file, ends the transfer as a failure.
//
// Exactly one of onComplete and onFailure follows every start that passed
// the guards, with any number of onProgress calls before it; the callbacks
// run from inside the exchange's answer and time-out handling and may start
// the putter again. The file is open only while a transfer runs. Destruction
// calls no callback.
class FilePutter {
public:
    using Command = vesk::zephon::control::FilePutLpdCommand<vesk::zephon::control::LpdVector<unsigned short>>;
    using Percent = vesk::v2::RangedInteger<unsigned char, 0, 100>;

    static constexpr std::uint16_t CHUNK_SIZE = 1024;

    FilePutter(std::shared_ptr<vesk::zephon::ControlCentre> controlCentre, std::uint16_t chunkSize, int maxAttempts,
               std::int64_t firstTimeoutMs, std::int64_t retryTimeoutMs);
    FilePutter(const FilePutter&) = delete;
    FilePutter& operator=(const FilePutter&) = delete;

    // Empty callbacks throw std::invalid_argument. A start while a transfer
    // runs, or for a file that cannot be opened, calls the onFailure given
    // here and leaves any running transfer alone.
    void start(const std::function<void()>& onComplete, const std::function<void(Percent)>& onProgress,
               const std::function<void()>& onFailure, const QString& filePath, vesk::quorvel::FileId fileId);

    bool isBusy() const { return busy_; }

private:
    void startSendingNextPacket(std::uint32_t offset);
    bool loadChunk(std::uint32_t offset);
    void onPacketAcknowledged(const Command& answer);
    void checkOffsetThenSendNextPacket();
    void resumeAtDeviceOffset(const Command& answer);
    // Counts one step back of the device; false when that was one too many
    // and the transfer has failed.
    bool countRetransmission(std::uint32_t deviceOffset);
    void complete();
    void fail();
    void finish(bool completed);

    std::uint16_t chunkSize_;
    bool busy_ = false;
    ZephonCommandExchange<Command> exchange_;
    QFile file_;
    Command request_{vesk::zephon::control::Mode::SET};
    std::function<void()> onComplete_;
    std::function<void(Percent)> onProgress_;
    std::function<void()> onFailure_;
    vesk::quorvel::FileId fileId_ = vesk::quorvel::FileId{0};
    std::uint32_t retransmissionCount_ = 0;
    std::uint32_t offsetRecheckCount_ = 0;
    // The furthest the device has confirmed in this transfer; only an answer
    // beyond it starts the resend count again.
    std::uint32_t highestConfirmedOffset_ = 0;
};

}  // namespace kelo
