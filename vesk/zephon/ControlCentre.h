#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "vesk/EndianExtractor.h"
#include "vesk/EndianInserter.h"
#include "vesk/zephon/Buffer.h"
#include "vesk/zephon/ControlMessage.h"
#include "vesk/zephon/Notifier.h"
#include "vesk/zephon/control/Command.h"
#include "vesk/zephon/control/Mode.h"

namespace vesk::zephon {

// Owns the control-message traffic of one device connection (the message
// layout is in ControlMessage.h). On the way out it serialises commands into
// three priority queues that the connection's pump drains; on the way in it
// checks the header of each received message and hands the body to the
// decoder registered for the message's service and command id, which rebuilds
// the command and calls the user's handler.
//
// A handler may register, replace or remove handlers, and even release the
// last reference to the control centre, while it runs: dispatch holds the
// running decoder by shared pointer and touches nothing of the control centre
// after calling it.
class ControlCentre {
public:
    // Reports about received traffic, for users that want to see it. Not
    // owned; never deleted through this interface.
    class Observer {
    public:
        virtual void handlerReplaced(std::uint8_t service, std::uint16_t commandId) = 0;
        virtual void unsupportedService(std::uint8_t service) = 0;
        virtual void unhandledMessage(std::uint8_t service, std::uint16_t commandId) = 0;
        virtual void malformedMessage() = 0;

    protected:
        ~Observer() = default;
    };

    // Sees every received message of a supported service first; true stops
    // the message there.
    using Interceptor = std::function<bool(control::Mode kind, std::uint8_t service, std::uint16_t commandId,
                                           const std::uint8_t* body, std::uint32_t length)>;
    // Receives the messages no handler is registered for.
    using FallbackHandler = std::function<void(control::Mode kind, std::uint8_t service, std::uint16_t commandId,
                                               const std::uint8_t* body, std::uint32_t length)>;

    // Identifies one registration made by setHandler, so that its owner can
    // remove it without removing a newer registration of someone else.
    using HandlerToken = std::uint64_t;
    static constexpr HandlerToken NO_HANDLER = 0;

    static constexpr int QUEUE_COUNT = 3;

    ControlCentre();
    ControlCentre(const ControlCentre&) = delete;
    ControlCentre& operator=(const ControlCentre&) = delete;

    // Handles one received control message.
    void dispatch(const std::uint8_t* message, std::uint32_t length);

    // Moves the oldest message of the highest-numbered non-empty queue into
    // payload and sets the frame type. False when nothing is queued, or when
    // the payload buffer refuses the message (which is then dropped).
    bool nextOutgoingFrame(Notifier& notifier, std::uint8_t* frameType, Buffer& payload);

    // Serialises the command and appends it to queue 0, 2, or 1 for any other
    // index. Nothing is queued for an empty pointer or for a command that
    // cannot be written as the wire format requires (a vector longer than its
    // length field can state); false then. The caller keeps the command.
    template <class C>
    bool send(const std::unique_ptr<C>& command, int queue) {
        if (!command) return false;
        std::vector<std::uint8_t> message;
        EndianInserter out(message, MESSAGE_LIMIT);
        writeHeader(*command, out);
        if (!command->writeBody(command->bodyKind(), out) || out.failed()) return false;
        queues_[queueFor(queue)].push_back(std::move(message));
        return true;
    }

    // Registers the handler of command class C under service 2 and C's id,
    // replacing (and reporting) any handler that id had: the newest
    // registration wins. The handler receives every message with that id that
    // decodes as C, and every ERROR answer with that id however short. An
    // empty handler throws std::invalid_argument.
    template <class C>
    HandlerToken setHandler(std::function<void(std::unique_ptr<C>&&)> handler) {
        if (!handler) throw std::invalid_argument("Handler functor can not be null");
        auto decoder = std::make_shared<const Decoder>(
            [this, handler = std::move(handler)](PayloadExtractor& in, control::Mode kind) {
                auto command = std::make_unique<C>(kind);
                if (kind == control::Mode::ERROR) {
                    // An error answer reaches its handler with whatever could be read.
                    readErrorHeader(*command, in);
                    if (!in.failed()) command->readBody(command->bodyKind(), in);
                    handler(std::move(command));
                    return;
                }
                command->readBody(kind, in);
                if (in.failed()) {
                    if (observer_ != nullptr) observer_->malformedMessage();
                    return;
                }
                handler(std::move(command));
            });
        return install(static_cast<std::uint8_t>(ServiceId::CONTROL), C::ID, std::move(decoder));
    }

    // Removes the handler of C's id, whoever registered it.
    template <class C>
    void removeHandler() {
        handlers_[static_cast<std::uint8_t>(ServiceId::CONTROL)].erase(C::ID);
    }

    // Removes the handler of C's id only if it is still the registration
    // that token names.
    template <class C>
    void removeHandler(HandlerToken token) {
        remove(static_cast<std::uint8_t>(ServiceId::CONTROL), C::ID, token);
    }

    void setInterceptor(Interceptor interceptor) { interceptor_ = std::move(interceptor); }
    void setFallbackHandler(FallbackHandler fallback) { fallback_ = std::move(fallback); }
    void setObserver(Observer* observer) { observer_ = observer; }

    // Messages waiting in one queue.
    std::size_t queued(int queue) const { return queues_[queueFor(queue)].size(); }

private:
    using Decoder = std::function<void(PayloadExtractor& in, control::Mode kind)>;
    struct Registration {
        std::shared_ptr<const Decoder> decoder;
        HandlerToken token;
    };

    static constexpr std::uint32_t MESSAGE_LIMIT = 2147483647;

    static std::size_t queueFor(int queue);
    static void writeHeader(const control::Command& command, EndianInserter& out);
    static void readErrorHeader(control::Command& command, PayloadExtractor& in);
    HandlerToken install(std::uint8_t service, std::uint16_t commandId, std::shared_ptr<const Decoder> decoder);
    void remove(std::uint8_t service, std::uint16_t commandId, HandlerToken token);

    std::array<std::deque<std::vector<std::uint8_t>>, QUEUE_COUNT> queues_;
    Interceptor interceptor_;
    FallbackHandler fallback_;
    std::array<std::map<std::uint16_t, Registration>, ControlMessage::LAST_SERVICE + 1> handlers_;
    Observer* observer_ = nullptr;
    HandlerToken lastToken_ = NO_HANDLER;
};

}  // namespace vesk::zephon
