// StartUp after a start that failed: run() trusts no caller to have
// checked status(), and runs nothing.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "common/program_stop.h"
#include "driver/program.h"
#include "tests/unit/driver/driver_fixture.h"

namespace kestor::test {
namespace {

// The process works in `folder` while the object lives.
class InFolder {
public:
    explicit InFolder(const std::filesystem::path& folder) : before_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~InFolder() { std::filesystem::current_path(before_); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    std::filesystem::path before_;
};

class StartUpTest : public DriverTest {};

TEST_F(StartUpTest, RunAfterARefusedStartRunsNothing) {
    ScratchDir folder("kestor-startup");
    std::filesystem::create_directory(folder.path() / "run");
    folder.write("run/s.kes", "CLEARRUNS\nEND\n");
    // Another process's lock on the folder, as a run working there holds.
    const int held = open(folder.file("run").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    {
        const InFolder in_run(folder.path() / "run");
        const StartUp start(in, "s.kes");
        EXPECT_EQ(start.status(), kLogFileExitStatus);
        EXPECT_EQ(start.run(p), kLogFileExitStatus);
    }
    close(held);
    // The script never ran: no log was written.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "run" / "kestorlog.txt"));
}

}  // namespace
}  // namespace kestor::test
