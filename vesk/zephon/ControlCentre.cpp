/*
 * Implements the receive path, the send queues and the handler table of ControlCentre. dispatch
 * checks the header, then offers the message in turn to the interceptor, the registered decoder,
 * the fallback and the observer, and stops at the first that takes it. send fills queues_ through
 * queueFor and writeHeader. nextOutgoingFrame drains the queues, highest index first. install and
 * remove keep at most one registration per service and command id, each tagged with its own token.
 */
#include "vesk/zephon/ControlCentre.h"

#include <cstring>

#include "vesk/zephon/FrameType.h"

namespace vesk::zephon {

ControlCentre::ControlCentre() = default;

void ControlCentre::dispatch(const std::uint8_t* message, std::uint32_t length) {
    // A message shorter than the three header bytes is reported as malformed before any byte is
    // read, so a zero length never reaches message[0].
    if (length < ControlMessage::HEADER_SIZE) {
        if (observer_ != nullptr) observer_->malformedMessage();
        return;
    }
    const std::uint8_t service = message[0] & ControlMessage::SERVICE_MASK;
    // The service check runs before the interceptor, so a service above LAST_SERVICE reaches
    // neither it nor the fallback, and handlers_, with LAST_SERVICE + 1 maps, is never indexed out
    // of range.
    if (service > ControlMessage::LAST_SERVICE) {
        if (observer_ != nullptr) observer_->unsupportedService(service);
        return;
    }
    const auto kind = static_cast<control::Mode>(message[0] >> ControlMessage::KIND_SHIFT);
    // The id is high byte first: bytes 0x01 0x2C give 300.
    const auto commandId = static_cast<std::uint16_t>((message[1] << 8) | message[2]);
    const std::uint8_t* body = message + ControlMessage::HEADER_SIZE;
    const std::uint32_t bodyLength = length - ControlMessage::HEADER_SIZE;

    if (interceptor_ && interceptor_(kind, service, commandId, body, bodyLength)) return;

    const auto& handlers = handlers_[service];
    const auto found = handlers.find(commandId);
    if (found != handlers.end()) {
        // The copy keeps the decoder, and the handler and callbacks it holds,
        // alive even if the handler replaces or removes its own registration.
        const std::shared_ptr<const Decoder> decoder = found->second.decoder;
        PayloadExtractor in(body, bodyLength);
        (*decoder)(in, kind);
        return;
    }
    if (fallback_) {
        fallback_(kind, service, commandId, body, bodyLength);
        return;
    }
    if (observer_ != nullptr) observer_->unhandledMessage(service, commandId);
}

bool ControlCentre::nextOutgoingFrame(Notifier& notifier, std::uint8_t* frameType, Buffer& payload) {
    // The scan runs from index 2 down to 0, so queue 2 is served before queues 1 and 0, and each
    // queue in arrival order.
    for (auto queue = queues_.rbegin(); queue != queues_.rend(); ++queue) {
        if (queue->empty()) continue;
        const std::vector<std::uint8_t> message = std::move(queue->front());
        // The message leaves the queue before space is reserved, so a refusal drops it instead of
        // retrying it.
        queue->pop_front();
        const auto size = static_cast<std::uint32_t>(message.size());
        std::uint8_t* space = payload.reserve(notifier, size);
        if (space == nullptr) return false;
        std::memcpy(space, message.data(), size);
        payload.commit(notifier, size);
        *frameType = static_cast<std::uint8_t>(FrameType::CONTROL);
        return true;
    }
    return false;
}

std::size_t ControlCentre::queueFor(int queue) {
    // Any other index, including a negative one, goes to the middle queue.
    if (queue == 0) return 0;
    if (queue == 2) return 2;
    return 1;
}

void ControlCentre::writeHeader(const control::Command& command, EndianInserter& out) {
    out << static_cast<std::uint8_t>((static_cast<unsigned>(command.kind) << ControlMessage::KIND_SHIFT) |
                                     command.service);
    out << command.commandId;
    if (command.kind != control::Mode::ERROR) return;
    out << command.errorCode << static_cast<std::uint8_t>(command.innerKind) << command.errorDetail;
}

void ControlCentre::readErrorHeader(control::Command& command, PayloadExtractor& in) {
    // A header cut short leaves the fields it lacks at their initial values.
    auto innerKind = static_cast<std::uint8_t>(command.innerKind);
    in >> command.errorCode >> innerKind >> command.errorDetail;
    command.innerKind = static_cast<control::Mode>(innerKind);
}

ControlCentre::HandlerToken ControlCentre::install(std::uint8_t service, std::uint16_t commandId,
                                                   std::shared_ptr<const Decoder> decoder) {
    auto& handlers = handlers_[service];
    const auto found = handlers.find(commandId);
    if (found != handlers.end()) {
        if (observer_ != nullptr) observer_->handlerReplaced(service, commandId);
        handlers.erase(found);
    }
    // Tokens start at 1 and grow with every install, so a token held from an earlier registration
    // of the same id does not match the new one in remove.
    const HandlerToken token = ++lastToken_;
    handlers.emplace(commandId, Registration{std::move(decoder), token});
    return token;
}

void ControlCentre::remove(std::uint8_t service, std::uint16_t commandId, HandlerToken token) {
    auto& handlers = handlers_[service];
    const auto found = handlers.find(commandId);
    if (found == handlers.end() || found->second.token != token) return;
    handlers.erase(found);
}

}  // namespace vesk::zephon
