// Process entry of KESTOR+.
#include <csignal>
#include <exception>
#include <memory>
#include <string>

#include "common/program_stop.h"
#include "common/tables.h"
#include "common/zeroed.h"
#include "driver/interpreter.h"
#include "driver/program.h"
#include "driver/standard_streams.h"
#include "solver/work.h"

namespace {

// The tables and the solver's work space on the heap, zeroed as at a
// process start; pages cost memory only once written.
class HeapSpace {
public:
    kestor::Tables& tables() { return *tables_; }
    kestor::SolverWork& work() { return *work_; }

private:
    kestor::ZeroedPtr<kestor::Tables> tables_ = kestor::make_tables();
    kestor::ZeroedPtr<kestor::SolverWork> work_ = kestor::make_solver_work();
};

}  // namespace

int main(int argc, char** argv) {
    if (!kestor::open_closed_standard_streams()) {
        kestor::report_error("KESTOR+: a closed standard stream cannot be replaced");
        return kestor::kUnexpectedExitStatus;
    }
    kestor::ignore_lost_readers();
    // A file-size limit (ulimit -f) then fails the write that passes it,
    // which the log and the writers report, instead of killing the process
    // with a log cut mid-line.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        auto interpreter = std::make_unique<kestor::Interpreter>();
        return kestor::vadovararav<HeapSpace>(*interpreter, argc > 1 ? argv[1] : nullptr);
    } catch (const kestor::ProgramStop& stop) {
        kestor::report_error(stop.message);
        return stop.exit_status;
    } catch (const std::exception& e) {
        kestor::report_error(std::string("KESTOR+: ") + e.what());
        return kestor::kUnexpectedExitStatus;
    }
}
