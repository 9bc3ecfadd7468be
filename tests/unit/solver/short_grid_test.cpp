// Runs on grids of three cells or fewer after a run on a long grid. The work
// area is shared by every run of a process, and beyond a short grid it still
// holds the long run's values: a read past the last cell sees them, where a
// fresh work area would give 0.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <ostream>
#include <string>

#include "solver_case.h"
#include "solver/solvebol.h"
#include "tests/support/full_precision.h"

namespace kestor {
namespace {

using test::SolverCase;

constexpr int kLongRun = 1;
constexpr int kShortRun = 2;

// The constant-frequency gas (Maxwellian at 1.47 eV at 5 Td) in both runs.
void constant_frequency_gas(SolverCase& m) {
    const int s = test::add_species(m.t, 1.0, kLongRun);
    m.t.run.run_gas_fractions[kShortRun][s] = 1.0;
    test::add_collision(m.t, s, {.kind = kElastic, .mass_ratio = 1e-4}, test::constant_frequency(1e-13));
}

// 5 Td on a linear grid of n cells to 10 eV. A precision of 0.1 lets the
// tail of F end within two or three cells, so such a grid converges.
void short_grid_run(SolverCase& m, int run, int n) {
    test::set_conditions(m, 5.0, n, run);
    m.cond(kCondGridType, run) = kGridLinear;
    m.cond(kCondMaxEnergy, run) = 10.0;
    m.cond(kCondPrecision, run) = 0.1;
}

struct ShortGridCase {
    std::string what;
    int n;
    double status;
    double last_anisotropy;  // of the last cell, as a fresh process gives it
};

void PrintTo(const ShortGridCase& c, std::ostream* os) { *os << c.what; }

// Bit for bit, so that a result that is not a number (the Townsend
// coefficient of one cell divides 0 by 0) compares too.
std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

class ShortGridAfterLongGrid : public ::testing::TestWithParam<ShortGridCase> {};

TEST_P(ShortGridAfterLongGrid, StoresWhatAFreshWorkAreaGives) {
    const ShortGridCase& c = GetParam();
    SolverCase fresh;
    constant_frequency_gas(fresh);
    short_grid_run(fresh, kShortRun, c.n);
    solvebol(fresh.t, fresh.w, kShortRun);

    SolverCase reused;
    constant_frequency_gas(reused);
    test::set_conditions(reused, 5.0, 200, kLongRun);
    short_grid_run(reused, kShortRun, c.n);
    solvebol(reused.t, reused.w, kLongRun);
    ASSERT_EQ(reused.result(kResStatus, kLongRun), kStatusSuccess);
    solvebol(reused.t, reused.w, kShortRun);
    // The edge above the short grid holds the long run's anisotropy.
    ASSERT_NE(reused.w.dist.F1[c.n + 1], 0.0) << c.what;

    EXPECT_EQ(fresh.result(kResStatus, kShortRun), c.status) << c.what;
    const double* an_fresh = fresh.t.run.run_anisotropy[kShortRun];
    const double* an = reused.t.run.run_anisotropy[kShortRun];
    test::expect_full_precision(an_fresh[c.n], c.last_anisotropy, c.what + ", fresh work area");
    test::expect_full_precision(an[c.n], c.last_anisotropy, c.what + ", after the long run");
    for (int j = 1; j <= c.n; ++j) {
        EXPECT_EQ(bits(an[j]), bits(an_fresh[j])) << c.what << ", anisotropy of cell " << j;
        EXPECT_EQ(bits(reused.t.run.run_eedf[kShortRun][j]), bits(fresh.t.run.run_eedf[kShortRun][j])) << c.what << ", cell " << j;
    }
    for (int r = 1; r <= kNumResults; ++r) {
        EXPECT_EQ(bits(reused.result(r, kShortRun)), bits(fresh.result(r, kShortRun))) << c.what << ", result " << r;
    }
}

// One cell has no slope: its anisotropy is 0 and its grid keeps growing
// until the run fails. Two and three cells converge; their end cells take
// the mean of their edges, the top edge counting as 0.
INSTANTIATE_TEST_SUITE_P(Cells, ShortGridAfterLongGrid,
                         ::testing::Values(ShortGridCase{"OneCell", 1, kStatusFailed, 0.0},
                                           ShortGridCase{"TwoCells", 2, kStatusSuccess, 0.19433863598896434},
                                           ShortGridCase{"ThreeCells", 3, kStatusSuccess, 0.10016433976159766}),
                         [](const ::testing::TestParamInfo<ShortGridCase>& i) { return i.param.what; });

}  // namespace
}  // namespace kestor
