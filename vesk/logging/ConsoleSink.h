#pragma once

#include <mutex>

#include "vesk/logging/Sink.h"

namespace vesk::logging {

// Writes each line and a newline to standard output and flushes. The mutex
// keeps whole lines from several threads apart; a mutex error is thrown as
// std::system_error.
class ConsoleSink : public Sink {
public:
    const char* name() const override { return "console"; }
    void write(const std::string& line) override;

private:
    std::mutex mutex_;
};

}  // namespace vesk::logging
