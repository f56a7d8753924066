#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "kelo/device/ZephonCommandExchange.h"
#include "kelo/services/IZephonDeviceInfoGetter.h"
#include "vesk/quorvel/FileId.h"
#include "vesk/zephon/ControlCentre.h"
#include "vesk/zephon/control/FilePutLpdCommand.h"
#include "vesk/zephon/control/LpdVector.h"

namespace kelo {

// Asks a device how many bytes of a file it holds (a GET of File Put, command
// 78, with the file id alone) and reports the offset of the answer.
//
// The device keeps one offset per file and names the file in its answer. An
// answer about another file says nothing about the one asked for: it is not
// taken, and the question is asked again, as often as the attempt limit
// allows, before the getter fails. Exactly one callback follows each start,
// once; empty callbacks throw std::invalid_argument.
class FilePutOffsetGetter final : public IZephonDeviceInfoGetter {
public:
    using Command = vesk::zephon::control::FilePutLpdCommand<vesk::zephon::control::LpdVector<unsigned short>>;

    FilePutOffsetGetter(std::shared_ptr<vesk::zephon::ControlCentre> controlCentre, int maxAttempts,
                        std::int64_t firstTimeoutMs, std::int64_t resendTimeoutMs);

    void start(const std::function<void(const unsigned int&)>& onSuccess, const std::function<void()>& onFailure,
               vesk::quorvel::FileId fileId);
    void abort() override;

private:
    void ask(const std::function<void(const unsigned int&)>& onSuccess, const std::function<void()>& onFailure,
             vesk::quorvel::FileId fileId, int questionsLeft);

    ZephonCommandExchange<Command> exchange_;
    int maxAttempts_;
};

}  // namespace kelo
