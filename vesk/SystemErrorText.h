#pragma once

#include <QString>

#include <cstring>

namespace vesk {

// The system's text for an errno value ("Permission denied", "File too
// large"), the reason the program's messages give for a failed file call.
inline QString systemErrorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace vesk
