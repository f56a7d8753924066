#pragma once

#include <array>
#include <cstdint>

#include "vesk/zephon/ControlMessage.h"
#include "vesk/zephon/control/Mode.h"

namespace vesk::zephon::control {

// The fields every control command carries ahead of its body. The command
// classes add their body fields and know how to write and read the body for a
// kind; the error header is written and read by the control centre.
class Command {
public:
    Mode kind;
    std::uint8_t service = static_cast<std::uint8_t>(ServiceId::CONTROL);
    std::uint16_t commandId;
    // ERROR answers only; zero otherwise.
    std::uint8_t errorCode = 0;
    // ERROR answers only: the kind of the request the error answers.
    Mode innerKind = Mode::ERROR;
    std::array<std::uint8_t, 4> errorDetail{};

    // The kind whose layout the body follows: the command's own kind, or for
    // an ERROR the inner kind. An ERROR whose inner kind is ERROR, or not a
    // kind at all, comes only from a device and has no body; no body writer or
    // reader has a case for it.
    Mode bodyKind() const { return kind == Mode::ERROR ? innerKind : kind; }

protected:
    Command(Mode kind, std::uint16_t commandId) : kind(kind), commandId(commandId) {}
};

}  // namespace vesk::zephon::control
