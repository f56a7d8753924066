#pragma once

#include <functional>
#include <map>
#include <memory>

#include "vesk/zpkv3/AuthResponseGenerator.h"
#include "vesk/zpkv3/BlockId.h"

namespace vesk::zpkv3 {

// Makes a new generator on every call.
using AuthResponseGeneratorFactory = std::function<std::shared_ptr<AuthResponseGenerator>()>;

// One factory per block kind. BlockId orders as its bytes read in file
// order, so the rows are in bytewise order of the block kinds.
using AuthResponseGeneratorRegistry = std::map<BlockId, AuthResponseGeneratorFactory>;

// The process-wide registry, filled by static initialisers before main runs
// and only read afterwards. Writers use emplace, so the first row for a
// block kind wins.
AuthResponseGeneratorRegistry& authResponseGeneratorRegistry();

// A new generator from the factory registered for the block kind; an empty
// pointer when there is none, which callers treat as a configuration error.
std::shared_ptr<AuthResponseGenerator> makeAuthResponseGenerator(const BlockId& blockId);

}  // namespace vesk::zpkv3
