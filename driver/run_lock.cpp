#include "driver/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "driver/standard_streams.h"

namespace kestor {

namespace {

enum class Locked { kYes, kBusy, kNotHere };

constexpr mode_t kNewLogMode = 0666;  // as fopen creates it, less the umask

// An exclusive lock on `fd` without waiting. kNotHere: the file system
// cannot lock this descriptor, which guards nothing then.
Locked try_lock(int fd) {
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) return Locked::kYes;
    return errno == EWOULDBLOCK ? Locked::kBusy : Locked::kNotHere;
}

// Closes `fd` (when open) and marks it closed.
void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Keeps the descriptor `opened` in `fd` while it holds the lock; an
// unopened one (-1) locks nothing.
Locked hold(int& fd, int opened) {
    fd = opened;
    if (fd < 0) return Locked::kNotHere;
    const Locked locked = try_lock(fd);
    if (locked != Locked::kYes) close_fd(fd);
    return locked;
}

bool is_regular(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// The log opened for its lock: created when missing, so that a first run
// holds it from before its first line, but never truncated, so that a run
// refused for it changes nothing; not waiting on a FIFO of that name
// (which then fails to open). -1 when it cannot be opened, or is no
// regular file.
int open_log_for_lock(const std::string& log_name) {
    const int fd = ::open(log_name.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, kNewLogMode);
    if (fd >= 0 && !is_regular(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The folder of the log file: "." for a plain name.
std::string folder_of(const std::string& log_name) {
    const std::filesystem::path folder = std::filesystem::path(log_name).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

}  // namespace

// The folder first: where another run holds it, the log is not even
// opened (it may have been deleted, and must not be created again). Then
// the log, which a run started at the same moment in a folder that cannot
// be locked opens as the same file: whichever locks it first runs.
bool RunLock::take(const std::string& log_name) {
    const Locked folder = hold(folder_fd_, ::open(folder_of(log_name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const Locked log = folder == Locked::kBusy ? Locked::kNotHere : hold(log_fd_, open_log_for_lock(log_name));
    if (folder != Locked::kBusy && log != Locked::kBusy) return true;
    close_fd(folder_fd_);
    report_error("log file \"" + log_name + "\" is in use by another process");
    return false;
}

void RunLock::empty_log(const std::string& log_name) const {
    if (log_fd_ >= 0 && ::ftruncate(log_fd_, 0) == 0) return;
    if (folder_fd_ >= 0) ::truncate(log_name.c_str(), 0);
}

// Closing the descriptors releases the locks.
RunLock::~RunLock() {
    close_fd(log_fd_);
    close_fd(folder_fd_);
}

}  // namespace kestor
