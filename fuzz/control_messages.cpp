// Feeds arbitrary control messages to a control centre that has a handler for
// every command of the control set. The input is a sequence of messages, each
// one length byte followed by that many bytes (the last one takes whatever is
// left). Every decoded command is sent back, so the body writers see whatever
// fields and kinds a device could produce, and every handler registers itself
// again while it runs, as a restarted command exchange does.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "vesk/zephon/BasicStdVectorBuffer.h"
#include "vesk/zephon/ControlCentre.h"
#include "vesk/zephon/Notifier.h"
#include "vesk/zephon/control/FilePutLpdCommand.h"
#include "vesk/zephon/control/HardwareVersionCommand.h"
#include "vesk/zephon/control/IndicateFirmwareUpgradeCommand.h"
#include "vesk/zephon/control/LpdVector.h"
#include "vesk/zephon/control/ProductModelCommand.h"
#include "vesk/zephon/control/ProductTypeCommand.h"
#include "vesk/zephon/control/SerialNumberCommand.h"
#include "vesk/zephon/control/SoftwareResetCommand.h"
#include "vesk/zephon/control/SoftwareResetToBootloaderCommand.h"
#include "vesk/zephon/control/SoftwareVersionCommand.h"
#include "vesk/zephon/control/StoreUserSettingsRecordCommand.h"
#include "vesk/zephon/control/UpgradeableComponentValidityCommand.h"
#include "vesk/zephon/control/UserLoginCommand.h"
#include "vesk/zephon/control/UserLoginSessionCommand.h"
#include "vesk/zephon/control/UserLoginStatusCommand.h"
#include "vesk/zephon/control/UserLogoutCommand.h"
#include "vesk/zephon/control/UserVerificationCodeCommand.h"

namespace {

using namespace vesk::zephon;
using namespace vesk::zephon::control;

class CountingObserver : public ControlCentre::Observer {
public:
    void handlerReplaced(std::uint8_t, std::uint16_t) override { ++reports; }
    void unsupportedService(std::uint8_t) override { ++reports; }
    void unhandledMessage(std::uint8_t, std::uint16_t) override { ++reports; }
    void malformedMessage() override { ++reports; }
    unsigned reports = 0;
};

template <class C>
void registerEcho(ControlCentre& centre) {
    centre.setHandler<C>([&centre](std::unique_ptr<C>&& command) {
        centre.send(command, static_cast<int>(command->errorCode % 4));
        registerEcho<C>(centre);
    });
}

template <class... Commands>
void registerAll(ControlCentre& centre) {
    (registerEcho<Commands>(centre), ...);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ControlCentre centre;
    CountingObserver observer;
    centre.setObserver(&observer);
    registerAll<SoftwareVersionCommand, SoftwareResetCommand, SerialNumberCommand, SoftwareResetToBootloaderCommand,
                ProductTypeCommand, HardwareVersionCommand, UserVerificationCodeCommand,
                FilePutLpdCommand<LpdVector<unsigned short>>, UserLoginCommand<LpdVector<unsigned char>>,
                UserLoginSessionCommand<LpdVector<unsigned char>>, UserLoginStatusCommand, UserLogoutCommand,
                StoreUserSettingsRecordCommand, ProductModelCommand, UpgradeableComponentValidityCommand,
                IndicateFirmwareUpgradeCommand>(centre);

    SilentNotifier notifier;
    std::size_t position = 0;
    while (position < size) {
        std::size_t length = data[position++];
        if (length > size - position) length = size - position;
        centre.dispatch(data + position, static_cast<std::uint32_t>(length));
        position += length;

        // What went out is received once more, as a control message again;
        // the echoes of that pass are dropped, so the work stays bounded.
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<std::vector<std::uint8_t>> sent;
            StdVectorBuffer payload;
            std::uint8_t frameType = 0;
            while (centre.nextOutgoingFrame(notifier, &frameType, payload)) {
                sent.emplace_back(payload.data(), payload.data() + payload.size());
                payload.clear();
            }
            if (pass == 1) break;
            for (const auto& message : sent) {
                centre.dispatch(message.data(), static_cast<std::uint32_t>(message.size()));
            }
        }
    }
    return 0;
}
