#pragma once

#include <cstdint>

#include "vesk/EndianExtractor.h"
#include "vesk/EndianInserter.h"
#include "vesk/quorvel/FileId.h"
#include "vesk/zephon/control/Command.h"
#include "vesk/zephon/control/LpdVector.h"

namespace vesk::zephon::control {

// Puts one chunk of a file onto the device, or asks how far the device has
// got with a file. The device keeps one write offset per file id and answers
// either request with it.
// Command 78 (0x4E); body, big-endian:
//   GET:           file id (16 bits)
//   SET, RESPONSE: file id, offset (32 bits), data (length in a Data length
//                  field, then the bytes)
template <typename Data>
class FilePutLpdCommand : public Command {
public:
    static constexpr std::uint16_t ID = 78;

    explicit FilePutLpdCommand(Mode kind) : Command(kind, ID) {}

    quorvel::FileId fileId = quorvel::FileId{0};
    std::uint32_t offset = 0;
    Data data;

    bool writeBody(Mode kind, EndianInserter& out) const {
        switch (kind) {
        case Mode::GET:
            out << static_cast<std::uint16_t>(fileId);
            return true;
        case Mode::SET:
        case Mode::RESPONSE:
            out << static_cast<std::uint16_t>(fileId) << offset;
            return data.write(out);
        default:
            return true;
        }
    }

    void readBody(Mode kind, PayloadExtractor& in) {
        switch (kind) {
        case Mode::GET:
            readFileId(in);
            break;
        case Mode::SET:
        case Mode::RESPONSE:
            readFileId(in);
            in >> offset;
            data.read(in);
            break;
        default:
            break;
        }
    }

private:
    void readFileId(PayloadExtractor& in) {
        std::uint16_t raw = 0;
        in >> raw;
        fileId = quorvel::FileId{raw};
    }
};

}  // namespace vesk::zephon::control
