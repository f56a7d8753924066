/*
 * Holds at most one connection with the control centre attached. open() releases the old
 * connection before making a new one, and process() pumps through a local copy of the pointer.
 */
#include "kelo/device/AttachedConnection.h"

#include <QDebug>

#include "kelo/device/ZephonConnection.h"

namespace kelo {

AttachedConnection::AttachedConnection(std::shared_ptr<vesk::zephon::ControlCentre> controlCentre,
                                       FailureLog failureLog)
    : controlCentre_(std::move(controlCentre)), failureLog_(failureLog) {}

AttachedConnection::~AttachedConnection() { release(); }

bool AttachedConnection::open(const QString& location) {
    // Releasing first detaches the control centre from the old connection, so it is not attached
    // to two connections at once.
    release();
    connection_ = ZephonConnection::create(location);
    if (connection_) {
        connection_->addControlCentre(controlCentre_);
        return true;
    }
    switch (failureLog_) {
    case FailureLog::SILENT:
        break;
    case FailureLog::PLAIN:
        qDebug().noquote() << "Failed to establish connection to" << location;
        break;
    case FailureLog::QUOTED:
        qDebug().quote() << "Failed to establish connection to" << location;
        break;
    }
    return false;
}

void AttachedConnection::release() {
    if (!connection_) return;
    connection_->removeControlCentre(controlCentre_);
    connection_.reset();
}

void AttachedConnection::process() {
    if (!connection_) return;
    // The local copy keeps the connection alive if a callback during the pump resets connection_
    // or destroys this object.
    const std::shared_ptr<ZephonConnection> connection = connection_;
    connection->process();
}

}  // namespace kelo
