// Start-up of the program against a minimal Qt Widgets program that shows an
// empty 960x600 window: the time from exec until the program's window is
// mapped and painted, and the peak memory by then.
//
// The benchmark starts an X server of its own (Xvfb) and watches it from
// outside, as a second client: it asks for the root window's
// SubstructureNotify events, puts a DAMAGE object on every new top-level
// window as it is created, and takes the first damage after the window's
// MapNotify as its first paint. Nothing in either program knows it is
// watched.
//
// Each start is a fresh process, and the two programs start alternately (one
// round: the first start of each, then the second start of each, the order
// of the two programs swapped every round), so that a change in the
// machine's load strikes both alike. Runs with 0 and with 2 family packages
// of about 2.8 MB in the program's "firmware" folder, on a first start (a
// new user: no settings but the test keys, no catalogue) and a second start
// (the first start's catalogue and settings kept). Each program has its own
// home, data, configuration and cache folders in a temporary folder.
//
// Prints the medians of each series and the ratios, each ratio the median of
// the ratios of the two starts of one round (a pair started back to back
// feels the machine's load alike, even when it changes between rounds);
// goal: the program within 1.25 times the empty window with two packages on
// a second start, in time and in peak memory.
//
// Not a Google Benchmark: its unit is a whole process, timed from outside.
//
//   bench_startup [--rounds N]    (default 15 rounds, after one untimed one)

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fixtures/FamilyPackage.h"
#include "fixtures/TestKeySettings.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int startTimeoutMs = 30000;
constexpr int stopTimeoutMs = 30000;
constexpr int defaultRounds = 15;
constexpr std::size_t KIB = 1024;

[[noreturn]] void giveUp(const std::string& reason) {
    std::fprintf(stderr, "bench_startup: %s\n", reason.c_str());
    std::exit(1);
}

int millisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return int(std::max<long long>(left, 0));
}

// A child process started with posix_spawn, its standard output and error
// thrown away; descriptors without FD_CLOEXEC are inherited as they are.
pid_t spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& variable : environment) envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int result = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) giveUp("cannot start " + arguments[0] + ": " + std::strerror(result));
    return pid;
}

// Asks the child to stop, then ends it when it does not within the time-out.
void stop(pid_t pid) {
    ::kill(pid, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::milliseconds(stopTimeoutMs);
    while (Clock::now() < deadline) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return;
        ::usleep(2000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    giveUp("a program did not stop on SIGTERM");
}

bool hasEnded(pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) == pid;
}

// The process's peak resident memory so far, in MB (its VmHWM).
double peakMemoryMb(pid_t pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith("VmHWM:")) continue;
        return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// An Xvfb of the benchmark's own, on the first free display number.
class XServer {
public:
    XServer() {
        int pipe[2];
        if (::pipe(pipe) != 0) giveUp("no pipe for the display number");
        pid_ = spawn({"Xvfb", "-displayfd", std::to_string(pipe[1]), "-screen", "0", "1280x1024x24", "-nolisten",
                      "tcp", "-noreset"},
                     std::vector<std::string>(environ, environ + countOf(environ)));
        ::close(pipe[1]);
        std::string number;
        const auto deadline = Clock::now() + std::chrono::milliseconds(startTimeoutMs);
        for (;;) {
            pollfd descriptor{pipe[0], POLLIN, 0};
            if (::poll(&descriptor, 1, millisecondsUntil(deadline)) <= 0) giveUp("Xvfb gave no display number");
            char byte = 0;
            if (::read(pipe[0], &byte, 1) != 1) giveUp("Xvfb ended before it gave a display number");
            if (byte == '\n') break;
            number += byte;
        }
        ::close(pipe[0]);
        display_ = ":" + number;
    }
    ~XServer() { stop(pid_); }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& display() const { return display_; }

private:
    static std::size_t countOf(char** variables) {
        std::size_t count = 0;
        while (variables[count] != nullptr) ++count;
        return count;
    }

    pid_t pid_ = -1;
    std::string display_;
};

// The second client of the X server: sees top-level windows appear, get
// mapped and get drawn.
class WindowWatcher {
public:
    explicit WindowWatcher(const std::string& display) {
        connection_ = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(connection_) != 0) giveUp("cannot connect to " + display);
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(connection_, &xcb_damage_id);
        if (damage == nullptr || damage->present == 0) giveUp("the X server has no DAMAGE extension");
        damageEventBase_ = damage->first_event;
        xcb_damage_query_version_reply_t* version = xcb_damage_query_version_reply(
            connection_, xcb_damage_query_version(connection_, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
            nullptr);
        if (version == nullptr) giveUp("the DAMAGE extension did not answer");
        std::free(version);
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
    }
    ~WindowWatcher() { xcb_disconnect(connection_); }
    WindowWatcher(const WindowWatcher&) = delete;
    WindowWatcher& operator=(const WindowWatcher&) = delete;

    // Waits until a top-level window of the running child is mapped and then
    // drawn into; the time of that first paint, or nothing when the child
    // ends or the time-out passes first.
    std::optional<Clock::time_point> waitForPaint(pid_t child) {
        std::set<xcb_window_t> mapped;
        const auto deadline = Clock::now() + std::chrono::milliseconds(startTimeoutMs);
        while (Clock::now() < deadline) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                const std::optional<Clock::time_point> painted = handle(*event, mapped);
                std::free(event);
                if (painted) return painted;
            }
            if (xcb_connection_has_error(connection_) != 0) giveUp("the X server closed the connection");
            if (hasEnded(child)) return std::nullopt;
            pollfd descriptor{xcb_get_file_descriptor(connection_), POLLIN, 0};
            ::poll(&descriptor, 1, std::min(millisecondsUntil(deadline), 20));
        }
        return std::nullopt;
    }

private:
    std::optional<Clock::time_point> handle(const xcb_generic_event_t& event, std::set<xcb_window_t>& mapped) {
        const std::uint8_t type = event.response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            const auto& created = reinterpret_cast<const xcb_create_notify_event_t&>(event);
            if (created.parent != root_) return std::nullopt;
            // Watched from its creation on: the client draws only after the
            // server has mapped and exposed the window, long after this.
            const xcb_damage_damage_t damage = xcb_generate_id(connection_);
            xcb_damage_create(connection_, damage, created.window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
            xcb_flush(connection_);
            return std::nullopt;
        }
        if (type == XCB_MAP_NOTIFY) {
            const auto& map = reinterpret_cast<const xcb_map_notify_event_t&>(event);
            if (map.event == root_) mapped.insert(map.window);
            return std::nullopt;
        }
        if (type == damageEventBase_ + XCB_DAMAGE_NOTIFY) {
            const auto& notify = reinterpret_cast<const xcb_damage_notify_event_t&>(event);
            const Clock::time_point now = Clock::now();
            // a report level of NonEmpty tells once until the damage is cleared
            xcb_damage_subtract(connection_, notify.damage, XCB_NONE, XCB_NONE);
            xcb_flush(connection_);
            if (mapped.count(notify.drawable) != 0) return now;
        }
        return std::nullopt;
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    std::uint8_t damageEventBase_ = 0;
};

// One program's files: a copy of its executable beside a "firmware" folder,
// and a user with home, data, configuration and cache folders; a first start
// begins with a new user whose settings hold only the test keys.
class Installation {
public:
    Installation(const QString& root, const QString& executable, int packageCount) : root_(root) {
        QDir().mkpath(root_ + QStringLiteral("/bin/firmware"));
        program_ = root_ + QStringLiteral("/bin/") + QFileInfo(executable).fileName();
        if (!QFile::copy(executable, program_)) giveUp("cannot copy " + executable.toStdString());
        for (int index = 0; index < packageCount; ++index) {
            kelo::test::FamilyPackage package;
            package.controlPodVersion = kelo::Version{1, std::uint8_t(79 + index), 4};
            package.talvikVersion = kelo::Version{3, std::uint8_t(2 + index), 1};
            package.controlPodLength = 700 * KIB;
            package.cpuAppLength = 930 * KIB;
            package.cpuNetLength = 470 * KIB;
            package.seed = std::uint8_t(1 + 16 * index);
            const QString path = root_ + QStringLiteral("/bin/firmware/package-%1.zpk").arg(index + 1);
            package.write(path);
            if (QFileInfo(path).size() < qint64(2500 * KIB)) giveUp("the package writer made no 2.8 MB package");
        }
    }

    void newUser() const {
        QDir(userFolder()).removeRecursively();
        for (const char* folder : {"home", "data", "config", "cache", "runtime", "tmp"}) {
            QDir().mkpath(userFolder() + QLatin1Char('/') + QLatin1String(folder));
        }
        QFile::setPermissions(userFolder() + QStringLiteral("/runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // where the program looks for its settings: beside its organisation
        // folder in the data location
        QDir().mkpath(userFolder() + QStringLiteral("/data/Quorvel"));
        QFile settings(userFolder() + QStringLiteral("/data/Quorvel/\"quorvel-update-utility\".ini"));
        if (!settings.open(QIODevice::WriteOnly) || settings.write(kelo::test::testKeySettings()) <= 0) {
            giveUp("cannot write the settings file");
        }
    }

    pid_t start(const std::string& display) const {
        std::vector<std::string> environment;
        static const char* const replaced[] = {"LANGUAGE",        "LC_ALL",          "LC_MESSAGES",    "LANG",
                                               "DISPLAY",         "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "HOME",
                                               "XDG_DATA_HOME",   "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR",
                                               "TMPDIR",          "XAUTHORITY"};
        for (char** variable = environ; *variable != nullptr; ++variable) {
            const std::string text = *variable;
            const std::string name = text.substr(0, text.find('='));
            if (std::none_of(std::begin(replaced), std::end(replaced), [&](const char* r) { return name == r; })) {
                environment.push_back(text);
            }
        }
        const auto folder = [this](const char* name) { return (userFolder() + QLatin1Char('/') + name).toStdString(); };
        environment.insert(environment.end(),
                           {"LANG=C.UTF-8", "QT_QPA_PLATFORM=xcb", "DISPLAY=" + display, "HOME=" + folder("home"),
                            "XDG_DATA_HOME=" + folder("data"), "XDG_CONFIG_HOME=" + folder("config"),
                            "XDG_CACHE_HOME=" + folder("cache"), "XDG_RUNTIME_DIR=" + folder("runtime"),
                            "TMPDIR=" + folder("tmp")});
        return spawn({program_.toStdString()}, environment);
    }

private:
    QString userFolder() const { return root_ + QStringLiteral("/user"); }

    QString root_;
    QString program_;
};

struct Sample {
    double milliseconds = 0;
    double peakMb = 0;
};

enum class Start { FIRST, SECOND };

// One start, timed from exec to the first paint of its window; the program
// is then stopped the way a session stops it, so that it saves its files.
Sample timeStart(const Installation& installation, Start start, const XServer& server, WindowWatcher& watcher) {
    if (start == Start::FIRST) installation.newUser();
    const Clock::time_point began = Clock::now();
    const pid_t pid = installation.start(server.display());
    const std::optional<Clock::time_point> painted = watcher.waitForPaint(pid);
    if (!painted) {
        stop(pid);
        giveUp("a program ended or timed out before its window was painted");
    }
    const Sample sample{std::chrono::duration<double, std::milli>(*painted - began).count(), peakMemoryMb(pid)};
    stop(pid);
    return sample;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The ratio of each round's two starts.
std::vector<double> pairedRatios(const std::vector<double>& program, const std::vector<double>& empty) {
    std::vector<double> ratios;
    for (std::size_t round = 0; round < std::min(program.size(), empty.size()); ++round) {
        if (empty[round] > 0) ratios.push_back(program[round] / empty[round]);
    }
    return ratios;
}

struct Series {
    std::vector<double> milliseconds;
    std::vector<double> peakMb;
    void add(const Sample& sample) {
        milliseconds.push_back(sample.milliseconds);
        peakMb.push_back(sample.peakMb);
    }
};

}  // namespace

int main(int argc, char** argv) {
    int rounds = defaultRounds;
    for (int index = 1; index < argc; ++index) {
        if (std::strcmp(argv[index], "--rounds") == 0 && index + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++index]));
            continue;
        }
        std::fprintf(stderr, "usage: %s [--rounds N]\n", argv[0]);
        return 2;
    }

    QTemporaryDir root;
    if (!root.isValid()) giveUp("no temporary folder");
    const XServer server;
    WindowWatcher watcher(server.display());

    struct Scenario {
        int packages;
        Installation program;
        Installation emptyWindow;
        std::map<Start, Series> programSeries;
        std::map<Start, Series> emptySeries;
    };
    std::vector<Scenario> scenarios;
    for (const int packages : {0, 2}) {
        const QString folder = root.filePath(QStringLiteral("packages-%1").arg(packages));
        scenarios.push_back({packages, Installation(folder + QStringLiteral("/program"), QStringLiteral(QUORVEL_PROGRAM),
                                                    packages),
                             Installation(folder + QStringLiteral("/empty"), QStringLiteral(QUORVEL_EMPTY_WINDOW), 0),
                             {},
                             {}});
    }

    // round 0 is not counted: it brings both executables and the packages
    // into the page cache
    for (int round = 0; round <= rounds; ++round) {
        for (Scenario& scenario : scenarios) {
            for (const Start start : {Start::FIRST, Start::SECOND}) {
                const bool programFirst = round % 2 == 0;
                const Installation* order[] = {programFirst ? &scenario.program : &scenario.emptyWindow,
                                               programFirst ? &scenario.emptyWindow : &scenario.program};
                for (const Installation* installation : order) {
                    const Sample sample = timeStart(*installation, start, server, watcher);
                    if (round == 0) continue;
                    (installation == &scenario.program ? scenario.programSeries : scenario.emptySeries)[start].add(
                        sample);
                }
            }
        }
        if (round > 0) std::fprintf(stderr, "round %d of %d\n", round, rounds);
    }

    std::printf("From exec to the window mapped and painted, median of %d fresh processes each, alternately\n",
                rounds);
    std::printf("%-9s %-7s %12s %12s %7s %12s %12s %7s\n", "packages", "start", "program ms", "empty ms", "ratio",
                "program MB", "empty MB", "ratio");
    double goalTime = 0;
    double goalMemory = 0;
    for (Scenario& scenario : scenarios) {
        for (const Start start : {Start::FIRST, Start::SECOND}) {
            const Series& program = scenario.programSeries[start];
            const Series& empty = scenario.emptySeries[start];
            const double programMs = median(program.milliseconds);
            const double emptyMs = median(empty.milliseconds);
            const double programMb = median(program.peakMb);
            const double emptyMb = median(empty.peakMb);
            const double timeRatio = median(pairedRatios(program.milliseconds, empty.milliseconds));
            const double memoryRatio = median(pairedRatios(program.peakMb, empty.peakMb));
            std::printf("%-9d %-7s %12.1f %12.1f %7.2f %12.1f %12.1f %7.2f\n", scenario.packages,
                        start == Start::FIRST ? "first" : "second", programMs, emptyMs, timeRatio, programMb, emptyMb,
                        memoryRatio);
            if (scenario.packages == 2 && start == Start::SECOND) {
                goalTime = timeRatio;
                goalMemory = memoryRatio;
            }
        }
    }
    std::printf("two packages, second start: time %.2f times the empty window (goal <= 1.25), "
                "peak memory %.2f times (goal <= 1.25)\n",
                goalTime, goalMemory);
    return 0;
}
