#include "program/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

#include "kelo/app/FirmwareUpdateStateMachine.h"

namespace kelo {

namespace {

const int requestSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The handler writes to the first, the event loop reads the second. Both ends
// are non-blocking and closed on exec.
int* sockets() {
    static int pair[2] = {-1, -1};
    return pair;
}

}  // namespace

void TerminationSignals::ignoreRequests() {
    struct sigaction action = {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    for (const int signal : requestSignals) ::sigaction(signal, &action, nullptr);
}

TerminationSignals::TerminationSignals() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, sockets()) != 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(sockets()[1], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readRequests(); });
    // the event loop has returned: the program stops, however it was asked to
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &context_, &ignoreRequests);
    for (const int signal : requestSignals) {
        struct sigaction action = {};
        action.sa_handler = &TerminationSignals::handle;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(signal, &action, nullptr);
    }
}

// Nothing puts the default action back: a signal of a flood that came after
// this object had gone would end the program with the signal's status,
// though it had stopped cleanly.
TerminationSignals::~TerminationSignals() { ignoreRequests(); }

void TerminationSignals::waitForInstallationsOf(FirmwareUpdateStateMachine& stateMachine) {
    stateMachine_ = &stateMachine;
    QObject::connect(&stateMachine, &FirmwareUpdateStateMachine::stateChanged, &context_, [this] {
        if (stopRequested_ && !installing()) stop();
    });
}

// A write that finds the socket's buffer full fails with EAGAIN at once and
// the request is dropped: the bytes already pending stand for it. The first
// request begins the stop, so the handler then has the signals ignored
// (sigaction may be called in a handler): the kernel drops the rest of a
// flood before it interrupts anything. The handler may interrupt any code
// between a failed call and its look at errno, so it leaves errno as it
// found it.
void TerminationSignals::handle(int) {
    const int savedErrno = errno;
    const char byte = 1;
    (void)!::write(sockets()[0], &byte, 1);
    ignoreRequests();
    errno = savedErrno;
}

// Every pending byte is read, so that the notifier does not fire again for
// requests that have been taken already.
void TerminationSignals::readRequests() {
    bool requested = false;
    char bytes[256];
    for (;;) {
        const ssize_t count = ::read(sockets()[1], bytes, sizeof bytes);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        requested = true;
    }
    if (requested) onRequest();
}

bool TerminationSignals::installing() const {
    if (!stateMachine_) return false;
    const FirmwareUpdateStateMachine::State state = stateMachine_->state();
    return state == FirmwareUpdateStateMachine::INSTALLING_FIRMWARE ||
           state == FirmwareUpdateStateMachine::CONTINUING_INCOMPLETE_UPDATE;
}

void TerminationSignals::onRequest() {
    if (stopRequested_) return;
    stopRequested_ = true;
    if (installing()) {
        qInfo("Stopping once the installation has ended");
        return;
    }
    stop();
}

void TerminationSignals::stop() {
    if (stopped_) return;
    stopped_ = true;
    qInfo("Stopping on a termination request");
    QCoreApplication::quit();
}

}  // namespace kelo
