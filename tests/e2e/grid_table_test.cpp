// The table file of RUN2D when it cannot be written. One that was opened
// but could not be written completely (a full disk, a file-size limit) is
// a result file that could not be written: logged, reported with its
// reason, and the script goes on, so that a SAVERESULTS after it still
// saves the grid's runs, possibly hours of them; the status at the end is
// 27. One that cannot be opened at all ends the script through the ABORT
// exit, its reason on standard error.
#include <sys/mount.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "common/program_stop.h"
#include "tests/e2e/child_process.h"

namespace kestor::test {
namespace {

const std::string kWritten = "grid.txt";  // the table file of the run that writes it
const std::string kCannotWrite = "ERROR: Cannot write to file";

// A 4 x 5 grid over E/N and the gas temperature (some 7.7 kB of table),
// then the runs saved in layout 3 (some 6 kB).
std::string grid_script(const std::string& table_name) {
    return "READCOLLISIONS\nmodelgas.dat\nMx\n0\n" +
           conditions_with({{kCondEN, "VAR"}, {kCondGasTemp, "VAR"}, {kCondGridPoints, "100"}}) +
           "RUN2D\n1\n10 100 300 600\n4 5\n3 1\n" + table_name +
           "\nSAVERESULTS\nres.txt\n3\n0\n1\n0\n0\n0\n0\n0\nEND\n";
}

struct Played {
    RunOutcome run;
    std::string log;
    std::string results;
};

Played play(const TempDir& dir, const std::string& table_name, const Limits& limits = {}) {
    dir.copy_in(kShippedModelGas, "modelgas.dat");
    dir.write("s.kes", grid_script(table_name));
    Played p;
    p.run = run_child(dir, ChildSetup({"s.kes"}, {}, limits));
    p.log = dir.read("kestorlog.txt");
    p.results = dir.read("res.txt");
    return p;
}

// `text` with the line `line` replaced by `with` (the lines it holds).
std::string replace_line(const std::string& text, const std::string& line, const std::string& with) {
    const std::string whole = "\n" + line + "\n";
    const std::size_t at = text.find(whole);
    if (at == std::string::npos) return "(no line " + line + ")";
    return text.substr(0, at + 1) + with + text.substr(at + whole.size() - 1);
}

// A tmpfs of one page mounted on a folder, unmounted at the end; not
// mounted where the tests may not mount (not root, no such file system).
class SmallDisk {
public:
    explicit SmallDisk(const fs::path& at) : at_(at) {
        fs::create_directory(at_);
        mounted_ = ::mount("tmpfs", at_.c_str(), "tmpfs", 0, "size=4k") == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount(at_.c_str());
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }

private:
    fs::path at_;
    bool mounted_ = false;
};

struct Failure {
    const char* label;
    std::string table_name;  // as on the RUN2D line
    std::string logged;      // as the log gives it
    std::string reason;
    Limits limits;
    bool small_disk;  // the table file's folder `small` is a one-page tmpfs
};

void PrintTo(const Failure& f, std::ostream* os) { *os << f.label; }

const Failure kFailures[] = {
    {"full_device", "'/dev/full'", "/dev/full", "No space left on device", {}, false},
    // The log (2 kB) and the result file (6 kB) fit, the table does not.
    {"file_size_limit", kWritten, kWritten, "File too large", {{RLIMIT_FSIZE, 7000}}, false},
    {"full_disk", "'small/grid.txt'", "small/grid.txt", "No space left on device", {}, true},
};

class CutTable : public ::testing::TestWithParam<Failure> {};

TEST_P(CutTable, IsReportedAndTheRunsAreStillSaved) {
    const Failure& f = GetParam();
    TempDir written;
    const Played ref = play(written, kWritten);
    ASSERT_EQ(ref.run.exit_status, kExitSuccess) << ref.run.err;
    ASSERT_GT(written.read(kWritten).size(), 7000u);

    TempDir dir;
    const SmallDisk disk(dir / "small");
    if (f.small_disk && !disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    const Played cut = play(dir, f.table_name, f.limits);

    EXPECT_EQ(cut.run.exit_status, kResultFileExitStatus);
    EXPECT_EQ(cut.run.err, "write error on table file \"" + f.logged + "\": " + f.reason + "\n");
    const std::string reported = f.logged + "\n" + kCannotWrite;
    EXPECT_EQ(cut.log, replace_line(ref.log, kWritten, reported));
    EXPECT_EQ(cut.run.out, replace_line(ref.run.out, kWritten, reported));
    // The grid's runs were held for the save after it.
    EXPECT_EQ(cut.results, ref.results);
}

INSTANTIATE_TEST_SUITE_P(Cases, CutTable, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<Failure>& info) { return std::string(info.param.label); });

// A table file that cannot be opened ends the script through the ABORT
// exit after the grid, as before, and now says why.
TEST(UnopenableTable, EndsTheScriptAndSaysWhy) {
    TempDir written;
    const Played ref = play(written, kWritten);
    TempDir dir;
    fs::create_directory(dir / "adir");
    const Played p = play(dir, "adir");

    EXPECT_EQ(p.run.exit_status, kAbortExitStatus);
    EXPECT_EQ(p.run.err, "open error on table file \"adir\": Is a directory\n");
    // Reads: 4 of READCOLLISIONS, the CONDITIONS line and its 20 entries,
    // the RUN2D line and its 5 lines.
    const std::string aborted = abort_line(4 + 1 + kNumConditions + 1 + 5);
    const std::size_t grid_end = ref.log.find("\n" + kWritten + "\n");
    ASSERT_NE(grid_end, std::string::npos);
    EXPECT_EQ(p.log, ref.log.substr(0, grid_end + 1) + aborted + "\n");
    EXPECT_FALSE(dir.exists("res.txt"));
}

}  // namespace
}  // namespace kestor::test
