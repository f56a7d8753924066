#pragma once

#include <cstdint>

namespace vesk::quorvel {

// The identifier under which a file is sent with File Put. The device keeps
// one write offset per identifier. A device may answer with any 16-bit value,
// so a FileId read from one is not limited to the named files.
enum class FileId : std::uint16_t {
    CONTROL_POD_FIRMWARE = 11000,
    TALVIK_CPUAPP_FIRMWARE = 11081,
    TALVIK_CPUNET_FIRMWARE = 11082,
};

}  // namespace vesk::quorvel
