#pragma once

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "vesk/logging/LogEntry.h"
#include "vesk/logging/Sink.h"

namespace vesk::logging {

// Turns each completed entry into one line and writes it to its sinks, in
// the order they were added.
class Channel {
public:
    using Formatter = std::function<std::string(const LogEntry&)>;

    // "<timestamp> <LEVEL> <module name> <file>:<line> <message>"
    static std::string defaultFormat(const LogEntry& entry);

    explicit Channel(Formatter formatter = &Channel::defaultFormat);

    void addSink(std::unique_ptr<Sink> sink);
    void write(const LogEntry& entry) const;

private:
    Formatter formatter_;
    std::vector<std::unique_ptr<Sink>> sinks_;
};

// The channels that completed entries go to, in order. Empty unless a
// program adds one.
std::list<std::shared_ptr<Channel>>& channels();

}  // namespace vesk::logging
