#include "program/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

#include "kelo/app/FirmwareUpdateStateMachine.h"

namespace kelo {

namespace {

const int requestSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The handler writes to the first, the event loop reads the second.
int* sockets() {
    static int pair[2] = {-1, -1};
    return pair;
}

}  // namespace

TerminationSignals::TerminationSignals() {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets()) != 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(sockets()[1], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readRequests(); });
    for (const int signal : requestSignals) {
        struct sigaction action = {};
        action.sa_handler = &TerminationSignals::handle;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(signal, &action, nullptr);
    }
}

TerminationSignals::~TerminationSignals() {
    for (const int signal : requestSignals) ::signal(signal, SIG_DFL);
}

void TerminationSignals::waitForInstallationsOf(FirmwareUpdateStateMachine& stateMachine) {
    stateMachine_ = &stateMachine;
    QObject::connect(&stateMachine, &FirmwareUpdateStateMachine::stateChanged, &context_, [this] {
        if (stopRequested_ && !installing()) stop();
    });
}

void TerminationSignals::handle(int) {
    const char byte = 1;
    (void)!::write(sockets()[0], &byte, 1);
}

void TerminationSignals::readRequests() {
    char byte = 0;
    (void)!::read(sockets()[1], &byte, 1);
    onRequest();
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
