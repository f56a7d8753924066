#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "program/QMain.h"

namespace {

// A launcher or a script may start the program with a standard stream
// closed ("2>&-"). The next file opened would then take its number: the X
// connection, a log file or a lock, which lines meant for standard output
// or standard error would go into (lines in the X connection hang the
// program in its first round trip). Each closed one of the three is opened
// on /dev/null before anything else opens a file; an open one stays as it is.
bool openClosedStandardStreams() {
    for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
        if (::fcntl(stream, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number, so the stream's own, as the lower ones are
        // open by now.
        if (::open("/dev/null", stream == STDIN_FILENO ? O_RDONLY : O_WRONLY) >= 0) continue;
        std::fprintf(stderr, "A closed standard stream cannot be opened on /dev/null - %s\n", std::strerror(errno));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (!openClosedStandardStreams()) return EXIT_FAILURE;
    return kelo::qMain(argc, argv);
}
