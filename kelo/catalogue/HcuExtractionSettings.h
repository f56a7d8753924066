#pragma once

#include "vesk/zpkv3/BlockId.h"
#include "vesk/zpkv3/BlockKey.h"

namespace kelo {

// What it takes to open one kind of package block for extraction: the kind
// the block must have (also the key of its auth-response generator) and the
// key material its deciphering needs. The key is never shown, logged or stored.
struct HcuExtractionSettings {
    vesk::zpkv3::BlockId blockTag;
    vesk::zpkv3::BlockKey blockKey;
};

}  // namespace kelo
