#pragma once

#include <functional>
#include <memory>

#include "vesk/zephon/Codec.h"

namespace kelo {

using CodecFactory = std::function<std::unique_ptr<vesk::zephon::Codec>()>;

// Each call makes a new codec in its initial state. Set before main() runs
// (CodecRegistrations.cpp); only the first is used by the configuration.
extern CodecFactory mcobs1CodecFactory;
extern CodecFactory dle16EscapedCodecFactory;
extern CodecFactory sevenEDemarcatedCodecFactory;

}  // namespace kelo
