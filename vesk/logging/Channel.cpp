/*
 * Formats each entry once, with the formatter given or the default line, and passes that one
 * string to every sink. The process-wide channel list is a function-local static, built on first
 * use.
 */
#include "vesk/logging/Channel.h"

namespace vesk::logging {

std::string Channel::defaultFormat(const LogEntry& entry) {
    const auto& names = module_names();
    // A module index outside the registered names, such as -1, prints as its number instead of a
    // name.
    const bool named = entry.module >= 0 && static_cast<std::size_t>(entry.module) < names.size();
    std::string line = std::to_string(entry.timestamp);
    line += ' ';
    line += levelName(entry.level);
    line += ' ';
    line += named ? names[static_cast<std::size_t>(entry.module)] : std::to_string(entry.module);
    line += ' ';
    line += entry.file == nullptr ? "" : entry.file;
    line += ':';
    line += std::to_string(entry.line);
    line += ' ';
    line += entry.message;
    return line;
}

Channel::Channel(Formatter formatter) : formatter_(std::move(formatter)) {
    // An empty formatter passed in explicitly falls back to the default, so write() never calls an
    // empty std::function.
    if (!formatter_) formatter_ = &Channel::defaultFormat;
}

void Channel::addSink(std::unique_ptr<Sink> sink) {
    // A null sink is dropped here, so write() needs no null check.
    if (sink) sinks_.push_back(std::move(sink));
}

void Channel::write(const LogEntry& entry) const {
    const std::string line = formatter_(entry);
    for (const auto& sink : sinks_) sink->write(line);
}

std::list<std::shared_ptr<Channel>>& channels() {
    static std::list<std::shared_ptr<Channel>> list;
    return list;
}

}  // namespace vesk::logging
