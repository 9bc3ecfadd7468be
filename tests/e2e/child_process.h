// Runs of kestor that go on in the background while the test acts on
// their folder: one held inside READCOLLISIONS on a FIFO, and the files of
// the folder to compare before and after. The launcher itself, Child, is
// in launcher.h.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <utility>

#include "tests/e2e/e2e_util.h"
#include "tests/e2e/launcher.h"

namespace kestor::test {

// What a run refused for another run's lock says on standard error.
inline const std::string kLogInUse = "log file \"kestorlog.txt\" is in use by another process\n";

// A second run's script: it clears the runs and saves none into res.txt,
// which shows whether it ran.
inline const std::string kSecondRunScript = "CLEARRUNS\nSAVERESULTS\nres.txt\n0\n0\n0\n0\n0\n0\n0\n0\n";

// A first run, a.kes, held inside READCOLLISIONS on the FIFO pipe.txt
// until it is handed the data of Xn (names/gas.txt): its script, its log
// while it waits, and the lines its log gets after.
inline const std::string kHeldRunScript = "CLEARRUNS\nREADCOLLISIONS\npipe.txt\nXn\n0\nEND\n";
inline const std::string kHeldRunHead = "KESTOR+ script file: a.kes\n" + CR + "CLEARRUNS\n" + CR + "READCOLLISIONS\n";
inline const std::string kHeldRunRest = "Xn\npipe.txt\n" + padded("C1    Xn    Elastic") + "\n" + CR + "FINISHED\n";

// Opens the FIFO `path` for writing once its reader has opened it; -1 when
// `reader` ended first.
inline int open_fifo_for_writing(const std::string& path, Child& reader) {
    for (;;) {
        const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        if (reader.exited()) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Writes `data` into the FIFO `path` that `reader` waits on; false when
// the reader ended first.
inline bool feed_fifo(const std::string& path, Child& reader, const std::string& data) {
    const int fd = open_fifo_for_writing(path, reader);
    if (fd < 0) return false;
    const bool whole = write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
    close(fd);
    return whole;
}

// A run that waits inside READCOLLISIONS for its data file, the FIFO
// `fifo` of the folder, until the test hands it the data: alive, and
// holding the folder, for as long as the test needs. `script` (saved as
// `name`) names the FIFO on its READCOLLISIONS line; `setup` starts it
// (its arguments are replaced by `name`). The FIFO is open to every user.
class WaitingRun {
public:
    WaitingRun(const TempDir& dir, const std::string& name, const std::string& script, const std::string& fifo,
               ChildSetup setup)
        : dir_(dir), fifo_(dir.file(fifo)), ready_(prepare(dir, name, script, fifo_)),
          child_(dir, with_args(std::move(setup), name)) {}
    WaitingRun(const TempDir& dir, const std::string& name, const std::string& script, const std::string& fifo,
               std::array<bool, 3> closed = {})
        : WaitingRun(dir, name, script, fifo, ChildSetup({}, closed)) {}

    pid_t pid() const { return child_.pid(); }
    Child& child() { return child_; }

    // Waits until the run waits for its data file (its READCOLLISIONS line
    // is logged); false when it ended first.
    bool waiting() {
        if (!ready_) return false;
        while (dir_.read("kestorlog.txt").find(CR + "READCOLLISIONS\n") == std::string::npos) {
            if (child_.exited()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // Hands the run `data` as its data file and waits for its end; an exit
    // status of -1 when it had ended before.
    RunOutcome finish(const std::string& data) {
        const bool fed = feed_fifo(fifo_, child_, data);
        RunOutcome r = child_.wait();
        if (!fed) r.exit_status = -1;
        return r;
    }

private:
    static bool prepare(const TempDir& dir, const std::string& name, const std::string& script,
                        const std::string& fifo) {
        dir.write(name, script);
        return mkfifo(fifo.c_str(), 0600) == 0 && chmod(fifo.c_str(), 0666) == 0;
    }
    static ChildSetup with_args(ChildSetup setup, const std::string& name) {
        setup.args = {name};
        return setup;
    }

    const TempDir& dir_;
    std::string fifo_;
    bool ready_;
    Child child_;
};

// Every regular file of the folder with its content.
inline std::map<std::string, std::string> folder_files(const TempDir& dir) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& e : fs::directory_iterator(dir.path())) {
        if (e.is_regular_file()) files[e.path().filename().string()] = read_text(e.path());
    }
    return files;
}

}  // namespace kestor::test
