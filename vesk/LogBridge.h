#pragma once

#include <cstdint>

#include "vesk/LogArgument.h"

namespace vesk::zpkv3 {

// The package reader's one way to log: formats a line of at most 199
// characters, "<letter>|<path>:<line>|<message>", and hands it to Qt's
// message logger with category "default" and the path exactly as given.
//
// Levels and where they go: 0 D debug, 1 I info, 2 S info, 3 W warning,
// 4 E warning, 5 F critical, 6 V info. A level above 6 is not logged.
// sourceId names the caller and is not used. arguments may be null when
// argumentCount is 0; a placeholder beyond argumentCount writes nothing.
//
// Uses one stack buffer and no heap of its own; callable from any thread.
void logMessage(std::uint32_t level, std::uint32_t sourceId, const char* file, std::uint32_t line,
                const char* text, const LogArgument* arguments, std::uint32_t argumentCount);

}  // namespace vesk::zpkv3
