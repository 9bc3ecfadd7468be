// One run per folder: a run holds advisory locks (flock) from start-up
// until it ends, so that a second run started in the same folder, or one
// whose log leads to the same file, is refused before it touches any file.
#pragma once

#include <string>

namespace kestor {

// Two locks, either of which refuses a second run when another process
// holds it:
// - the folder that holds the log, which stays where it is when a user
//   renames or deletes the running program's log to keep it (a lock on
//   the log alone would move with the renamed file);
// - the log file itself, created when missing but never truncated here:
//   it guards the folder where the folder cannot be locked (no read
//   permission on it; a network file system whose flock emulation locks
//   only files opened for writing), and a log that another folder's run
//   reaches through a hard or symbolic link. Only a regular file is
//   locked: a log linked to /dev/null (to discard it) is shared by runs
//   in many folders, which must not refuse each other for it.
// flock rather than fcntl: a record lock would be dropped by the close
// after every log line. A file system without locks runs unlocked.
// Neither descriptor ever writes.
class RunLock {
public:
    RunLock() = default;
    ~RunLock();
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    // Takes the locks for the log named `log_name`; false when another
    // process holds one (reported on standard error), which leaves every
    // file as it was.
    bool take(const std::string& log_name);

    // Empties the log of a start that could not restart it (for want of a
    // descriptor), so that an earlier run's log is not left in place as if
    // it were this run's: through the locked log, else by name under the
    // folder's lock. Without either lock nothing is touched, since another
    // run may then be writing the file.
    void empty_log(const std::string& log_name) const;

private:
    int folder_fd_ = -1;
    int log_fd_ = -1;
};

}  // namespace kestor
