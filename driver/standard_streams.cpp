#include "driver/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

namespace kestor {

namespace {

bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

// Puts a descriptor that reads and writes nothing in place of `fd`,
// opened with `flags`; false when none can be had.
bool put_null_in_place(int fd, int flags) {
    int opened = ::open("/dev/null", flags);
    if (opened < 0) opened = ::open("/", O_RDONLY | O_DIRECTORY);
    if (opened < 0) return false;
    // A closed fd is the lowest free number, taken here.
    if (opened == fd) return true;
    const bool moved = ::dup2(opened, fd) == fd;
    ::close(opened);
    return moved;
}

// `stream` after a write: once a write failed, its descriptor writes
// nowhere and its error is cleared.
void drop_if_failed(std::FILE* stream) {
    if (!std::ferror(stream)) return;
    put_null_in_place(::fileno(stream), O_WRONLY);
    std::clearerr(stream);
}

}  // namespace

bool open_closed_standard_streams() {
    constexpr int kFlags[] = {O_RDONLY, O_WRONLY, O_WRONLY};
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (!is_open(fd) && !put_null_in_place(fd, kFlags[fd])) return false;
    }
    return true;
}

void ignore_lost_readers() { std::signal(SIGPIPE, SIG_IGN); }

void echo_line(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    drop_if_failed(stdout);
}

void report_error(std::string_view message) {
    std::fflush(stdout);
    drop_if_failed(stdout);
    // One write, as standard error is unbuffered.
    std::string line(message);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    drop_if_failed(stderr);
}

}  // namespace kestor
