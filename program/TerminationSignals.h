#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

class QSocketNotifier;

namespace kelo {

class FirmwareUpdateStateMachine;

// A session that ends (log-out, shut-down, Ctrl+C in a terminal) asks the
// program to stop with SIGTERM, SIGINT or SIGHUP; it then leaves its event
// loop and shuts down in order, as if the window had been closed. The signal
// handler only writes one byte to a socket the event loop watches, and never
// waits: when the socket's buffer is full the write fails at once and the
// request is dropped, since one pending request is enough. So no flood of
// signals can block the handler, nor the thread it interrupts.
//
// As the window does not close while firmware is being installed, a request
// that comes during an installation waits for it to end: leaving the event
// loop then would tear the installation down half-way and could leave the
// detector half-updated.
//
// Once the program has begun to stop, at the first request (the handler sees
// to it) or when its event loop returns (the window closed, QUIT), the three
// signals are ignored to the end of the process: a later request changes
// nothing, and a later signal of a flood neither takes the stopping program's
// time nor, after this object has gone, ends it with the signal's status.
class TerminationSignals {
public:
    TerminationSignals();
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // From here on a request waits while this state machine installs.
    void waitForInstallationsOf(FirmwareUpdateStateMachine& stateMachine);

private:
    static void handle(int signal);
    static void ignoreRequests();

    void readRequests();
    bool installing() const;
    void onRequest();
    void stop();

    std::unique_ptr<QSocketNotifier> notifier_;
    QObject context_;
    QPointer<FirmwareUpdateStateMachine> stateMachine_;
    bool stopRequested_ = false;
    bool stopped_ = false;
};

}  // namespace kelo
