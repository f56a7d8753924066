#include "vesk/LogBridge.h"

#include <QMessageLogger>

#include "vesk/LogLineFormatter.h"

namespace vesk::zpkv3 {

namespace {
constexpr std::size_t lineBufferSize = 200;
}

void logMessage(std::uint32_t level, std::uint32_t /*sourceId*/, const char* file,
                std::uint32_t line, const char* text, const LogArgument* arguments,
                std::uint32_t argumentCount) {
    char buffer[lineBufferSize];
    LogLineFormatter(0).format(sizeof buffer, buffer, level, file, line, text, arguments,
                               argumentCount);
    if (level > LogLineFormatter::highestLevel) return;

    const QMessageLogger logger(file, static_cast<int>(line), "", "default");
    switch (level) {
    case 0:
        logger.debug("%s", buffer);
        break;
    case 3:
    case 4:
        logger.warning("%s", buffer);
        break;
    case 5:
        logger.critical("%s", buffer);
        break;
    default:  // 1, 2 and 6
        logger.info("%s", buffer);
        break;
    }
}

}  // namespace vesk::zpkv3
