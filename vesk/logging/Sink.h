#pragma once

#include <map>
#include <memory>
#include <string>

namespace vesk::logging {

// Where a channel's lines go.
class Sink {
public:
    virtual ~Sink() = default;
    virtual const char* name() const = 0;
    virtual void write(const std::string& line) = 0;
};

namespace detail {

// A named sink factory that registers itself for its lifetime. A later
// factory of the same name takes the name over; destroying a factory removes
// the registry entry only while it still points to that factory.
class ManagedSinkFactory {
public:
    explicit ManagedSinkFactory(const char* name);
    virtual ~ManagedSinkFactory();
    ManagedSinkFactory(const ManagedSinkFactory&) = delete;
    ManagedSinkFactory& operator=(const ManagedSinkFactory&) = delete;

    virtual std::unique_ptr<Sink> create() = 0;
    const std::string& name() const { return name_; }

private:
    std::string name_;
};

// The registry of sink factories by name (not owning).
std::map<std::string, ManagedSinkFactory*>& sinkFactories();

}  // namespace detail

// A new sink from the factory of that name, or null when there is none.
std::unique_ptr<Sink> createSink(const std::string& factoryName);

}  // namespace vesk::logging
