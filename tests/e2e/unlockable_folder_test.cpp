// The lock on the log itself: a run holds it whether or not the log
// existed at its start, so one run per folder holds where the folder
// cannot be locked (here: no read permission, as for the run's user on a
// network file system whose flock locks only files opened for writing),
// and for a log reached through a link from another folder. Only a
// regular file is locked: logs linked to /dev/null are shared freely.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "common/program_stop.h"
#include "tests/e2e/child_process.h"

namespace kestor::test {
namespace {

const std::string kFirstLog = kHeldRunHead + kHeldRunRest;

constexpr fs::perms kWriteAndSearch = fs::perms::owner_write | fs::perms::owner_exec | fs::perms::group_write |
                                      fs::perms::group_exec | fs::perms::others_write | fs::perms::others_exec;

// A run as an unprivileged user (when the tests run as root, who can lock
// any folder), in a folder of mode 0333: it can make files there, but
// cannot open the folder to lock it.
ChildSetup unprivileged(std::vector<std::string> args) {
    return ChildSetup(std::move(args)).as_user(kNobody).time_limit(120);
}

void take_read_permission(const TempDir& dir) { fs::permissions(dir.path(), kWriteAndSearch, fs::perm_options::replace); }

// The folder's regular files, read with the folder opened for a moment.
std::map<std::string, std::string> files_of_unreadable(const TempDir& dir) {
    fs::permissions(dir.path(), fs::perms::owner_read, fs::perm_options::add);
    auto files = folder_files(dir);
    take_read_permission(dir);
    return files;
}

// The data file of the first run, with its elastic process of Xn.
std::string gas(const TempDir& dir) {
    dir.copy_fixture("names/gas.txt", "gas.txt");
    return dir.read("gas.txt");
}

// Waits until `first` waits on its FIFO; skips the test where the run's
// user cannot be taken, fails it where the run ended.
void held_on_its_fifo(WaitingRun& first) {
    if (first.waiting()) return;
    const RunOutcome r = first.child().wait();
    if (r.exit_status == kCannotRunAsUser) GTEST_SKIP() << "cannot run the program as an unprivileged user here";
    FAIL() << "the first run ended with " << r.exit_status << ": " << r.err;
}

class UnlockableFolder : public ::testing::TestWithParam<bool> {};

// A first run held on a FIFO, a second one started beside it: refused,
// nothing changed, with or without a log in the folder before the first.
TEST_P(UnlockableFolder, RefusesASecondRun) {
    const bool earlier_log = GetParam();
    TempDir dir;
    const std::string data = gas(dir);
    dir.write("b.kes", kSecondRunScript);
    if (earlier_log) {
        dir.write("kestorlog.txt", kEarlierRunLog);
        fs::permissions(dir / "kestorlog.txt", fs::perms::all, fs::perm_options::add);
    }
    take_read_permission(dir);

    WaitingRun first(dir, "a.kes", kHeldRunScript, "pipe.txt", unprivileged({}));
    held_on_its_fifo(first);
    if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure()) return;
    const auto before = files_of_unreadable(dir);
    ASSERT_EQ(before.at("kestorlog.txt"), kHeldRunHead);

    const RunOutcome second = run_child(dir, unprivileged({"b.kes"}));
    EXPECT_EQ(second.exit_status, kLogFileExitStatus);
    EXPECT_EQ(second.err, kLogInUse);
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(files_of_unreadable(dir), before);

    EXPECT_EQ(first.finish(data).exit_status, kExitSuccess);
    EXPECT_EQ(dir.read("kestorlog.txt"), kFirstLog);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnlockableFolder, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "with_an_earlier_log" : "without_a_log");
                         });

// Many runs started at once in such a folder: exactly one runs (it waits
// on the FIFO until the others are gone), the others are refused.
TEST(UnlockableFolderBurst, ExactlyOneRuns) {
    constexpr int kRuns = 20;
    TempDir dir;
    const std::string data = gas(dir);
    dir.write("a.kes", kHeldRunScript);
    ASSERT_EQ(mkfifo(dir.file("pipe.txt").c_str(), 0666), 0);
    fs::permissions(dir / "pipe.txt", fs::perms::all, fs::perm_options::add);
    take_read_permission(dir);

    std::vector<Child> runs;
    for (int i = 0; i < kRuns; ++i) runs.emplace_back(dir, unprivileged({"a.kes"}));
    auto running = [&runs] {
        std::vector<std::size_t> left;
        for (std::size_t i = 0; i < runs.size(); ++i)
            if (!runs[i].exited()) left.push_back(i);
        return left;
    };
    // A refused run ends at once; the bound is for a loaded machine or an
    // emulator starting twenty processes.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(100);
    std::vector<std::size_t> left = running();
    while (left.size() > 1 && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        left = running();
    }
    ASSERT_LE(left.size(), 1u) << left.size() << " runs run at once";
    std::vector<RunOutcome> refused;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (left.empty() || i != left.front()) refused.push_back(runs[i].wait());
    }
    for (const RunOutcome& r : refused) {
        if (r.exit_status == kCannotRunAsUser) GTEST_SKIP() << "cannot run the program as an unprivileged user here";
    }
    ASSERT_EQ(left.size(), 1u) << "no run waits on the FIFO; the first refused run said: " << refused.front().err;
    for (const RunOutcome& r : refused) {
        EXPECT_EQ(r.exit_status, kLogFileExitStatus);
        EXPECT_EQ(r.err, kLogInUse);
    }
    Child& winner = runs[left.front()];
    ASSERT_TRUE(feed_fifo(dir.file("pipe.txt"), winner, data));
    EXPECT_EQ(winner.wait().exit_status, kExitSuccess);
    EXPECT_EQ(dir.read("kestorlog.txt"), kFirstLog);
}

// How another folder's log leads to the running run's log.
struct Link {
    const char* label;
    void (*make)(const fs::path& target, const fs::path& link);
};

void PrintTo(const Link& l, std::ostream* os) { *os << l.label; }

const Link kLinks[] = {
    {"hard_link", [](const fs::path& target, const fs::path& link) { fs::create_hard_link(target, link); }},
    {"symbolic_link", [](const fs::path& target, const fs::path& link) { fs::create_symlink(target, link); }},
};

class LinkedLog : public ::testing::TestWithParam<Link> {};

// A run in a second folder whose log is a link to the first run's log is
// refused: before, it truncated and wrote into the running run's log.
TEST_P(LinkedLog, IsTheFirstRunsOwn) {
    TempDir dir;
    const std::string data = gas(dir);
    take_read_permission(dir);
    WaitingRun first(dir, "a.kes", kHeldRunScript, "pipe.txt", unprivileged({}));
    held_on_its_fifo(first);
    if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure()) return;

    TempDir other;
    other.write("b.kes", kSecondRunScript);
    GetParam().make(dir / "kestorlog.txt", other / "kestorlog.txt");
    fs::permissions(other.path(), fs::perms::all, fs::perm_options::replace);
    const RunOutcome second = run_child(other, unprivileged({"b.kes"}));
    EXPECT_EQ(second.exit_status, kLogFileExitStatus);
    EXPECT_EQ(second.err, kLogInUse);
    EXPECT_FALSE(other.exists("res.txt"));
    EXPECT_EQ(dir.read("kestorlog.txt"), kHeldRunHead);

    EXPECT_EQ(first.finish(data).exit_status, kExitSuccess);
    EXPECT_EQ(dir.read("kestorlog.txt"), kFirstLog);
}

INSTANTIATE_TEST_SUITE_P(Cases, LinkedLog, ::testing::ValuesIn(kLinks),
                         [](const ::testing::TestParamInfo<Link>& info) { return std::string(info.param.label); });

// Two folders whose logs are links to /dev/null, to discard them: a run
// in each at the same time, neither refused.
TEST(DiscardedLogs, DoNotRefuseEachOther) {
    TempDir dir, other;
    const std::string data = gas(dir);
    for (const TempDir* d : {&dir, &other}) fs::create_symlink("/dev/null", d->path() / "kestorlog.txt");
    dir.write("a.kes", kHeldRunScript);
    other.write("b.kes", kSecondRunScript);
    ASSERT_EQ(mkfifo(dir.file("pipe.txt").c_str(), 0600), 0);

    Child first(dir, ChildSetup({"a.kes"}).time_limit(120));
    // Open for writing once the first run has opened it to read: the run
    // then holds its locks.
    const int fifo = open_fifo_for_writing(dir.file("pipe.txt"), first);
    ASSERT_GE(fifo, 0);
    const RunOutcome second = run_kestor(other, {"b.kes"});
    EXPECT_EQ(second.exit_status, kExitSuccess) << second.err;
    EXPECT_TRUE(other.exists("res.txt"));

    EXPECT_EQ(write(fifo, data.data(), data.size()), static_cast<ssize_t>(data.size()));
    close(fifo);
    EXPECT_EQ(first.wait().exit_status, kExitSuccess);
}

// The program wrapped in `flock .` finds its folder locked by flock and
// refuses itself; a lock on a file of the folder lets it run.
TEST(FlockWrapper, OnTheFolderRefusesOnAFileRuns) {
    const char* const flock_program = "/usr/bin/flock";
    if (!fs::exists(flock_program)) GTEST_SKIP() << "no " << flock_program;
    TempDir dir;
    dir.write("b.kes", kSecondRunScript);
    const auto wrapped = [&](const std::string& lock) {
        ChildSetup setup({lock, KESTOR_BINARY, "b.kes"});
        setup.program = flock_program;
        return run_child(dir, setup);
    };
    const RunOutcome on_folder = wrapped(".");
    EXPECT_EQ(on_folder.exit_status, kLogFileExitStatus);
    EXPECT_EQ(on_folder.err, kLogInUse);
    EXPECT_FALSE(dir.exists("res.txt"));
    EXPECT_EQ(wrapped(".lock").exit_status, kExitSuccess);
    EXPECT_TRUE(dir.exists("res.txt"));
}

}  // namespace
}  // namespace kestor::test
