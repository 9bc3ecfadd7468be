// A reader of standard output or error that leaves before the run ends
// (`| head -1`, quitting `less`), or a stream whose writes fail (a full
// device): the writing to that stream stops, nothing else. The run goes on
// to the end of its script, writes every file byte for byte as with the
// stream read to its end, and ends with the same status. Before, the
// process was killed by SIGPIPE with its log cut and no result file.
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <ostream>
#include <string>

#include "common/program_stop.h"
#include "tests/e2e/child_process.h"

namespace kestor::test {
namespace {


// Four lines go to standard output before the run waits for its data
// file, a FIFO: the reader leaves while it waits, so that what comes after
// is written to a stream without a reader.
const std::string kHead = "CLEARRUNS\nCLEARRUNS\nCLEARRUNS\nREADCOLLISIONS\npipe.dat\nMx\n0\n";

// A clean run, saved: status 0, nothing on standard error.
std::string clean_script() {
    return kHead + conditions_with({}) + "RUN\n20\n\nSAVERESULTS\nres.txt\n2\n1\n1\n1\n0\n0\n0\n0\nEND\n";
}

// A grid whose table file is cut by a full device: a message on standard
// error after the wait, then a save of its runs; status 27.
std::string error_script() {
    return kHead + conditions_with({{kCondEN, "VAR"}, {kCondGasTemp, "VAR"}}) +
           "RUN2D\n1\n10 100 300 600\n2 2\n1 1\n'/dev/full'\nSAVERESULTS\nres.txt\n3\n0\n1\n0\n0\n0\n0\n0\nEND\n";
}

constexpr int kReadAll = -1;
constexpr int kFullDevice = -2;

// How a stream is read: to its end, `lines` lines and then no more, or
// not at all, because it is /dev/full.
struct Reader {
    int lines = kReadAll;
};

struct Case {
    const char* label;
    std::string (*script)();
    Reader out, err;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

const Case kCases[] = {
    {"stdout_reader_of_one_line", clean_script, {1}, {}},
    {"stdout_reader_that_reads_nothing", clean_script, {0}, {}},
    {"stdout_head_n_3", clean_script, {3}, {}},
    {"stdout_on_dev_full", clean_script, {kFullDevice}, {}},
    {"stderr_reader_that_reads_nothing", error_script, {}, {0}},
    {"stderr_on_dev_full", error_script, {}, {kFullDevice}},
    {"both_readers_gone", error_script, {1}, {0}},
};

// Reads `lines` lines from `fd` (a reader such as head may take more in
// one read); false when the stream ended first.
bool read_lines(int fd, int lines) {
    int seen = 0;
    char buf[4096];
    while (seen < lines) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return false;
        for (ssize_t i = 0; i < n; ++i) seen += buf[i] == '\n' ? 1 : 0;
    }
    return true;
}

struct Played {
    RunOutcome run;
    std::map<std::string, std::string> files;
};

Played play(const std::string& script, const Reader& out, const Reader& err) {
    TempDir dir;
    dir.copy_in(kShippedModelGas, "modelgas.dat");
    dir.write("s.kes", script);
    EXPECT_EQ(mkfifo(dir.file("pipe.dat").c_str(), 0600), 0);
    ChildSetup setup({"s.kes"});
    if (out.lines == kFullDevice) setup.stdout_to("/dev/full");
    if (err.lines == kFullDevice) setup.stderr_to("/dev/full");
    Child run(dir, setup.time_limit(120));
    if (out.lines >= 0) {
        EXPECT_TRUE(read_lines(run.stdout_fd(), out.lines));
        run.close_stdout();
    }
    if (err.lines >= 0) {
        EXPECT_TRUE(read_lines(run.stderr_fd(), err.lines));
        run.close_stderr();
    }
    EXPECT_TRUE(feed_fifo(dir.file("pipe.dat"), run, dir.read("modelgas.dat")));
    Played p;
    p.run = run.wait();
    p.files = folder_files(dir);
    return p;
}

class LostReader : public ::testing::TestWithParam<Case> {};

TEST_P(LostReader, EndsOnlyTheWritingToItsStream) {
    const Case& c = GetParam();
    const Played read = play(c.script(), {}, {});
    const Played lost = play(c.script(), c.out, c.err);

    EXPECT_EQ(lost.run.term_signal, 0);
    EXPECT_EQ(lost.run.exit_status, read.run.exit_status);
    EXPECT_EQ(lost.files, read.files);
    ASSERT_TRUE(read.files.count("res.txt"));
    // A stream read to its end holds all it would have held.
    if (c.out.lines == kReadAll) {
        EXPECT_EQ(lost.run.out, read.run.out);
    }
    if (c.err.lines == kReadAll) {
        EXPECT_EQ(lost.run.err, read.run.err);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LostReader, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.label); });

// The statuses the cases compare with: a clean run and a cut table.
TEST(LostReaderScripts, EndAsTheCasesExpect) {
    EXPECT_EQ(play(clean_script(), {}, {}).run.exit_status, kExitSuccess);
    const Played cut = play(error_script(), {}, {});
    EXPECT_EQ(cut.run.exit_status, kResultFileExitStatus);
    EXPECT_EQ(cut.run.err, "write error on table file \"/dev/full\": No space left on device\n");
}

}  // namespace
}  // namespace kestor::test
