#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "kelo/core/DetectorType.h"
#include "kelo/device/AttachedConnection.h"
#include "vesk/zephon/ControlCentre.h"
#include "vesk/zephon/ProductTypeId.h"

namespace kelo {

// What both component identifiers share: a control centre of their own, the
// frame one identification runs in (connect to the location and attach the
// control centre, start the inquiry, wait for its end while the Qt event loop
// runs, detach) and the record the identified part leaves in the detector
// record file. What is asked, and what the answers mean, is the identifier's.
//
// An identifier's identify() returns only when the identification has ended,
// but keeps the event loop running meanwhile; entered again from there, it
// returns nothing at once (the state is RUNNING).
class ComponentIdentifierBase {
public:
    enum State : std::int32_t { NEVER_USED = 0, RUNNING = 1, IDENTIFIED = 2, FAILED = 3 };

    ComponentIdentifierBase(const ComponentIdentifierBase&) = delete;
    ComponentIdentifierBase& operator=(const ComponentIdentifierBase&) = delete;

    State state() const { return state_; }

protected:
    // Whether the wait looks at the state before its first pass, or makes at
    // least one pass whatever start() did.
    enum class FirstPass : std::uint8_t { AFTER_CHECK, ALWAYS };

    ComponentIdentifierBase(const std::optional<QString>& recordFilePath, FirstPass firstPass);
    ~ComponentIdentifierBase();

    // One identification at location: connects and attaches the control
    // centre, sets the state to RUNNING and calls start, which starts the
    // inquiry; then, until a step ends it, lets Qt process the pending events
    // once and pumps the connection once per pass, yielding the core for a
    // millisecond between passes (the getters' own attempt limits and
    // time-outs end every identification); detaches and lets the connection
    // go. True when a step identified the part. A location without a
    // connection is logged as "Failed to establish a connection" and fails.
    bool runIdentification(const QString& location, const std::function<void()>& start);

    // The endings of the steps, each with its debug line.
    void identifiedAs(const QString& serialNumber, DetectorType type);
    void unsupportedProductType(vesk::zephon::ProductTypeId productType);
    void unknownProduct(vesk::zephon::ProductTypeId productType, std::uint8_t model);
    // A getter or inquirer failed.
    void inquiryFailed();
    // Endings whose step logged its own line.
    void identified() { state_ = IDENTIFIED; }
    void failed() { state_ = FAILED; }

    // Writes the identified part's record (serial number, code text, name)
    // when a record file is given. Without a name nothing is written and the
    // result is false, with the debug line "Failed to map detector type to
    // name" and the type.
    bool recordPart(DetectorType type, const std::optional<QString>& name, const QString& serialNumber,
                    const QString& code) const;

    const std::shared_ptr<vesk::zephon::ControlCentre>& controlCentre() const { return controlCentre_; }
    const std::optional<QString>& recordFilePath() const { return recordFilePath_; }

private:
    std::optional<QString> recordFilePath_;
    FirstPass firstPass_;
    State state_ = NEVER_USED;
    std::shared_ptr<vesk::zephon::ControlCentre> controlCentre_;
    AttachedConnection connection_;
};

}  // namespace kelo
