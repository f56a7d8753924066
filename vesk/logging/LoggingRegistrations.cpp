// Sets up the logging module before main: registers the module "logging"
// (index 1, after "global") and creates the console sink factory, which
// registers itself as "console". Both live until the process exits.

#include "vesk/logging/ConsoleSink.h"
#include "vesk/logging/logging.h"

namespace vesk::logging {

namespace {

class ConsoleSinkFactory : public detail::ManagedSinkFactory {
public:
    ConsoleSinkFactory() : ManagedSinkFactory("console") {}
    std::unique_ptr<Sink> create() override { return std::make_unique<ConsoleSink>(); }
};

[[maybe_unused]] const int loggingModuleIndex = loggingModule();
ConsoleSinkFactory consoleSinkFactory;

}  // namespace

}  // namespace vesk::logging
