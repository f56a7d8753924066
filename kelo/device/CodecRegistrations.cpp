// The three frame-codec factories. They are defined here, in the same
// translation unit as the initialiser that sets them, so the objects exist
// before they are assigned whatever order the linker gives the units.

#include "kelo/device/CodecFactories.h"
#include "vesk/zephon/Dle16EscapedCodec.h"
#include "vesk/zephon/Mcobs1Codec.h"
#include "vesk/zephon/SevenEDemarcatedCodec.h"

namespace kelo {

CodecFactory mcobs1CodecFactory;
CodecFactory dle16EscapedCodecFactory;
CodecFactory sevenEDemarcatedCodecFactory;

namespace {

constexpr std::uint16_t SEVEN_E_MAXIMUM_PAYLOAD = 4096;

const bool codecFactoriesSet = [] {
    mcobs1CodecFactory = [] { return std::make_unique<vesk::zephon::Mcobs1Codec>(); };
    dle16EscapedCodecFactory = [] { return std::make_unique<vesk::zephon::Dle16EscapedCodec>(); };
    sevenEDemarcatedCodecFactory = [] {
        return std::make_unique<vesk::zephon::SevenEDemarcatedCodec>(SEVEN_E_MAXIMUM_PAYLOAD);
    };
    return true;
}();

}  // namespace
}  // namespace kelo
