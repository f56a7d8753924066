#pragma once

#include <QObject>

namespace kelo {

// The part of every command exchange that is the same for all commands: the
// reasons an exchange can fail, registered with the meta-object system so
// that they can be printed by name.
class ZephonCommandExchangeBase : public QObject {
    Q_OBJECT

public:
    enum FailureReason {
        ABORTED = 0,       // abort() was called while the exchange ran
        BUSY = 1,          // start() was called while another exchange ran
        ZEPHON_ERROR = 2,  // the device answered with an error other than UNAUTHORISED,
                           // or the request cannot be written
        TIMEOUT = 3,       // no answer after the last permitted send
        UNAUTHORISED = 4,  // the device answered with the error UNAUTHORISED
    };
    Q_ENUM(FailureReason)

    ~ZephonCommandExchangeBase() override;

protected:
    ZephonCommandExchangeBase();
};

}  // namespace kelo
