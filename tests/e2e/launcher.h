// The one way the end-to-end tests start a program (kestor unless told
// otherwise): a child process in a scratch folder, without a shell, with
// its standard streams, user, limits and time set up by the test, and its
// outcome read back: output, error, exit status or signal, resource usage.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace kestor::test {

struct RunOutcome {
    int exit_status = -1;  // -1 when the process ended by a signal or could not be started
    std::string out;       // standard output, when it went into a pipe
    std::string err;       // standard error, when it went into a pipe
    int term_signal = 0;     // the signal that ended the process, else 0
    bool timed_out = false;  // killed at the end of its time limit
    rusage usage{};          // of the ended process (ru_maxrss: peak resident memory in KiB)
};

using Limits = std::vector<std::pair<int, rlim_t>>;

constexpr uid_t kNobody = 65534;
// Exit status of a child that could not run the program as its user:
// setgroups, setgid or setuid failed, or the user may not reach the
// program (a checkout inside a folder closed to others, as mktemp -d
// makes). A test may skip on it.
constexpr int kCannotRunAsUser = 126;
// Exit status of a child whose set-up or exec failed.
constexpr int kCannotStart = 127;

// How a child is started. Standard input comes from the first of: closed,
// `stdin_path`, `stdin_writer`, `stdin_text`. Standard output and error go
// into pipes that the test reads unless closed or sent to a file.
struct ChildSetup {
    explicit ChildSetup(std::vector<std::string> a, std::array<bool, 3> c = {}, Limits l = {}, std::string in = "")
        : args(std::move(a)), closed(c), limits(std::move(l)), stdin_text(std::move(in)) {}

    std::vector<std::string> args;
    std::array<bool, 3> closed;  // standard input, output and error the child starts without
    Limits limits;               // setrlimit(resource, value) in the child, soft and hard
    std::string stdin_text;      // standard input, from a file in memory (no file of the folder)
    // Standard input opened from this file (e.g. /dev/null, a FIFO: the
    // child then waits for a writer before it starts the program).
    std::string stdin_path;
    // Writes standard input into a pipe, in a forked copy of the test
    // process that ignores SIGPIPE: an input of any size without a file of
    // that size. Runs after fork: keep to plain writes.
    std::function<void(int fd)> stdin_writer;
    std::string stdout_path;     // standard output into this file (e.g. /dev/full, /dev/null) instead of a pipe
    std::string stderr_path;     // standard error likewise
    // The user the child runs as when the tests run as root (groups dropped,
    // gid and uid set); a test not run as root already runs unprivileged
    // and the child stays its user. The child enters the folder before it
    // drops privileges: the folders above need not be open to the user,
    // the folder's own permissions apply to what the program opens there.
    std::optional<uid_t> user;
    int time_limit_seconds = 0;  // killed (SIGKILL) this long after the start; 0: no limit
    std::string program = KESTOR_BINARY;

    // The paths open relative to the folder, as the child's user.
    ChildSetup& stdin_from(std::string path) { stdin_path = std::move(path); return *this; }
    ChildSetup& stdin_from_writer(std::function<void(int)> w) { stdin_writer = std::move(w); return *this; }
    ChildSetup& stdout_to(std::string path) { stdout_path = std::move(path); return *this; }
    ChildSetup& stderr_to(std::string path) { stderr_path = std::move(path); return *this; }
    ChildSetup& as_user(uid_t uid) { user = uid; return *this; }
    ChildSetup& time_limit(int seconds) { time_limit_seconds = seconds; return *this; }
    ChildSetup& limit(int resource, rlim_t value) { limits.emplace_back(resource, value); return *this; }
};

// A process started in a folder. It runs in the background from the
// constructor on; wait() collects it. A child not waited for is killed
// when the object goes.
class Child {
public:
    Child(const ScratchDir& dir, const ChildSetup& setup) { start(dir.path().string(), setup); }
    ~Child() { reset(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    Child(Child&& o) noexcept { take(o); }
    Child& operator=(Child&& o) noexcept {
        if (this != &o) {
            reset();
            take(o);
        }
        return *this;
    }

    pid_t pid() const { return pid_; }
    bool started() const { return pid_ > 0; }

    // The test's read end of standard output or error; -1 when that stream
    // does not go into a pipe, or once closed.
    int stdout_fd() const { return out_; }
    int stderr_fd() const { return err_; }
    // Closes the test's read end early: the child's later writes there meet
    // a pipe without a reader (SIGPIPE, or EPIPE where it is ignored).
    void close_stdout() { close_fd(out_); }
    void close_stderr() { close_fd(err_); }

    // Sends `sig` to the process while it has not been collected.
    void kill(int sig = SIGKILL) {
        if (started() && !waited_) ::kill(pid_, sig);
    }

    // True once the process has ended (without waiting for it); kills it
    // when its time limit is over.
    bool exited() {
        if (waited_ || !started()) return true;
        if (past_deadline()) time_out();
        return reap(WNOHANG);
    }

    // Standard output and error to their ends, then the exit status; under a
    // time limit the process is killed at its end and reported so.
    RunOutcome wait() {
        int* ends[2] = {&out_, &err_};
        std::string* into[2] = {&outcome_.out, &outcome_.err};
        while (out_ >= 0 || err_ >= 0) {
            pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
            const int ready = poll(fds, 2, poll_timeout_ms());
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) break;
            if (ready == 0) {
                time_out();
                continue;
            }
            for (int i = 0; i < 2; ++i) {
                if (fds[i].fd >= 0 && fds[i].revents != 0 && !read_some(fds[i].fd, *into[i])) close_fd(*ends[i]);
            }
        }
        if (started()) {
            while (!waited_ && deadline_ && !reap(WNOHANG)) {
                if (past_deadline()) time_out();
                else std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            if (!waited_) reap(0);
        }
        reap_writer();
        return outcome_;
    }

private:
    void start(const std::string& workdir, const ChildSetup& setup) {
        int out[2] = {-1, -1}, err[2] = {-1, -1}, feed[2] = {-1, -1};
        int in = -1;
        const bool pipe_out = setup.stdout_path.empty() && !setup.closed[1];
        const bool pipe_err = setup.stderr_path.empty() && !setup.closed[2];
        const bool stdin_open = !setup.closed[0];
        const bool by_writer = stdin_open && setup.stdin_path.empty() && setup.stdin_writer;
        const bool from_text = stdin_open && setup.stdin_path.empty() && !setup.stdin_writer;
        bool ready = (!pipe_out || pipe2(out, O_CLOEXEC) == 0) && (!pipe_err || pipe2(err, O_CLOEXEC) == 0) &&
                     (!by_writer || pipe2(feed, O_CLOEXEC) == 0);
        if (ready && from_text) {
            // A file in memory, so that no file of the folder holds it.
            in = memfd_create("stdin", MFD_CLOEXEC);
            ready = in >= 0 && write_all(in, setup.stdin_text.data(), setup.stdin_text.size()) &&
                    lseek(in, 0, SEEK_SET) == 0;
        }
        if (by_writer) in = feed[0];
        std::vector<char*> argv = {const_cast<char*>(setup.program.c_str())};
        for (const std::string& a : setup.args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const bool drop = setup.user.has_value() && geteuid() == 0;
        const uid_t uid = setup.user.value_or(0);

        if (ready) pid_ = fork();
        if (ready && pid_ == 0) {
            // Only what is safe between fork and exec from here on.
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            signal(SIGPIPE, SIG_DFL);  // as a shell leaves them
            signal(SIGXFSZ, SIG_DFL);
            if (chdir(workdir.c_str()) != 0) _exit(kCannotStart);
            if (drop && (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0)) {
                _exit(kCannotRunAsUser);
            }
            int to[3] = {in, out[1], err[1]};
            const std::string* path[3] = {&setup.stdin_path, &setup.stdout_path, &setup.stderr_path};
            for (int fd = 0; fd < 3; ++fd) {
                if (setup.closed[fd] || path[fd]->empty()) continue;
                to[fd] = fd == 0 ? open(path[fd]->c_str(), O_RDONLY | O_CLOEXEC)
                                 : open(path[fd]->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
                if (to[fd] < 0) _exit(kCannotStart);
            }
            // Above the standard numbers first, so that no source is one of
            // the numbers it is moved to.
            for (int& fd : to) {
                if (fd >= 0 && (fd = fcntl(fd, F_DUPFD_CLOEXEC, 3)) < 0) _exit(kCannotStart);
            }
            for (int fd = 0; fd < 3; ++fd) {
                if (to[fd] >= 0 && dup2(to[fd], fd) != fd) _exit(kCannotStart);
            }
            // Nothing the test process holds (ctest's descriptors, other
            // children's pipes) is handed on: the limits count descriptors.
            closefrom(3);
            for (int fd = 0; fd < 3; ++fd) {
                if (setup.closed[fd]) close(fd);
            }
            for (const auto& [resource, value] : setup.limits) {
                const rlimit rl{value, value};
                if (setrlimit(resource, &rl) != 0) _exit(kCannotStart);
            }
            execv(setup.program.c_str(), argv.data());
            _exit(drop && errno == EACCES ? kCannotRunAsUser : kCannotStart);
        }
        if (started()) {
            if (setup.time_limit_seconds > 0) {
                deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(setup.time_limit_seconds);
            }
            if (by_writer) start_writer(feed[1], setup.stdin_writer);
        }
        for (int fd : {in, out[1], err[1], feed[1]}) {
            if (fd >= 0) close(fd);
        }
        if (started()) {
            out_ = out[0];
            err_ = err[0];
        } else {
            for (int fd : {out[0], err[0]}) {
                if (fd >= 0) close(fd);
            }
        }
    }

    void start_writer(int fd, const std::function<void(int)>& write_input) {
        writer_ = fork();
        if (writer_ == 0) {
            // A child that stops reading early ends the input, not the writer.
            signal(SIGPIPE, SIG_IGN);
            // Only the pipe's write end is held, so that the child's end of
            // it alone decides when the writer stops.
            if (fd != 3 && dup2(fd, 3) != 3) _exit(1);
            closefrom(4);
            write_input(3);
            _exit(0);
        }
    }

    static bool write_all(int fd, const char* p, std::size_t n) {
        while (n > 0) {
            const ssize_t w = write(fd, p, n);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            p += w;
            n -= static_cast<std::size_t>(w);
        }
        return true;
    }
    static bool read_some(int fd, std::string& into) {
        char buf[65536];
        ssize_t n;
        do {
            n = read(fd, buf, sizeof buf);
        } while (n < 0 && errno == EINTR);
        if (n <= 0) return false;
        into.append(buf, static_cast<std::size_t>(n));
        return true;
    }
    static void close_fd(int& fd) {
        if (fd >= 0) close(fd);
        fd = -1;
    }

    bool past_deadline() const { return deadline_ && std::chrono::steady_clock::now() >= *deadline_; }
    int poll_timeout_ms() const {
        if (!deadline_) return -1;
        using std::chrono::milliseconds;
        const auto left = std::chrono::duration_cast<milliseconds>(*deadline_ - std::chrono::steady_clock::now());
        return left.count() > 0 ? static_cast<int>(left.count()) + 1 : 0;
    }
    void time_out() {
        kill(SIGKILL);
        outcome_.timed_out = true;
        deadline_.reset();
    }

    // Collects the process; false when `options` holds WNOHANG and it runs on.
    bool reap(int options) {
        int status = 0;
        pid_t r;
        do {
            r = wait4(pid_, &status, options, &outcome_.usage);
        } while (r < 0 && errno == EINTR);
        if (r != pid_) {
            if (r < 0) waited_ = true;  // nothing left to collect
            return r < 0;
        }
        waited_ = true;
        outcome_.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        outcome_.term_signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        return true;
    }
    // The writer ends once the child's end of its pipe is gone.
    void reap_writer() {
        if (writer_ > 0) waitpid(writer_, nullptr, 0);
        writer_ = -1;
    }

    void reset() {
        close_fd(out_);
        close_fd(err_);
        if (started() && !waited_) {
            ::kill(pid_, SIGKILL);
            reap(0);
        }
        if (writer_ > 0) ::kill(writer_, SIGKILL);
        reap_writer();
        pid_ = -1;
    }
    void take(Child& o) {
        pid_ = std::exchange(o.pid_, -1);
        writer_ = std::exchange(o.writer_, -1);
        out_ = std::exchange(o.out_, -1);
        err_ = std::exchange(o.err_, -1);
        waited_ = o.waited_;
        deadline_ = o.deadline_;
        outcome_ = std::move(o.outcome_);
    }

    pid_t pid_ = -1;
    pid_t writer_ = -1;
    int out_ = -1;
    int err_ = -1;
    bool waited_ = false;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    RunOutcome outcome_;
};

inline RunOutcome run_child(const ScratchDir& dir, const ChildSetup& setup) { return Child(dir, setup).wait(); }

}  // namespace kestor::test
