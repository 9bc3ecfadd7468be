// RUN2D: the grid of runs, its reduced rows and the bytes of the table file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/commands.h"
#include "driver/run2d.h"
#include "driver_fixture.h"

namespace kestor {
namespace {

using test::DriverTest;
using test::fraction_entry;

// Rows are cut so that rows × columns stays within 1003 runs: 40 × 30 gives 1003 / 30 = 33 rows
// (990 runs), and 2147483647 × 2 gives 1003 / 2 = 501 rather than a wrapped product. Zero columns
// or a row count of zero or below return the row count unchanged, and 1 × 1004 leaves no row at
// all.
TEST(GridRows, ReducedToFitTheRunTables) {
    // Each case is the asked rows, the asked columns and the rows expected to fit.
    struct { int nr, nc, fit; } cases[] = {
        {40, 30, 33}, {10, 10, 10}, {1003, 1, 1003}, {1004, 1, 1003}, {1, 1004, 0},
        {0, 5, 0},    {5, 0, 5},    {-4, 3, -4},     {2147483647, 2, 501},
    };
    for (const auto& c : cases) EXPECT_EQ(grid_rows_that_fit(c.nr, c.nc), c.fit) << c.nr << " x " << c.nc;
}

// Fixture with a single species "A" whose `grid` helper feeds cmd_run2d its parameter lines in
// order: the row-variable code, "row-first row-last column-first column-last", "rows columns", the
// two spacing codes and the table file name.
class Run2D : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        set_species({"A"});
        in.C[kCondConvergence] = 1e-3;
    }
    CommandResult grid(std::vector<std::string> lines) {
        script(std::move(lines));
        // The command reads the line that selected it from in.S, so it is set after the script is
        // queued.
        in.S.assign("RUN2D");
        return cmd_run2d(p);
    }
    std::vector<std::string> table_lines(const std::string& name) const {
        return test::split_lines(read_file(name));
    }
    // resize pads with blanks, or truncates when s is longer than n.
    static std::string pad(std::string s, std::size_t n) {
        s.resize(n, ' ');
        return s;
    }
    // Fixed labels are written in a 64-character field after one blank; fraction and mean-energy
    // labels in the tests below are written unpadded.
    std::string label_record(const std::string& head, const std::string& label) const {
        return " " + head + pad(label, 64);
    }
    // The result blocks 1..20 (10 has no label); `rows(q)` gives the
    // number records of result q.
    template <class Rows>
    void expect_result_blocks(const std::vector<std::string>& got, std::size_t& at, Rows rows) const {
        for (int q = 1; q <= 20; ++q) {
            if (q == 10) continue;
            // Both the blank record and the label record must exist before they are read; an
            // ASSERT here leaves only this helper, not the calling test.
            ASSERT_LT(at + 1, got.size()) << q;
            EXPECT_EQ(got[at++], "") << q;
            EXPECT_EQ(got[at++], " " + t.labels.result_labels[q].full()) << q;
            for (const std::string& r : rows(q)) {
                ASSERT_LT(at, got.size()) << q;
                EXPECT_EQ(got[at++], r) << q;
            }
        }
    }
};

// Table values take 12 characters each, so a row with two columns is two of these joined.
const std::string kZero = "   0.000    ";

// None of these VAR lists gives a column variable, so the command aborts before it reads any
// script line and leaves the run count as it was.
TEST_F(Run2D, SecondVariableUndefinedAbortsBeforeReading) {
    const std::vector<std::vector<int>> lists = {{}, {kCondGasTemp, kCondEN}, {kCondIonMassRatio}};
    for (const auto& list : lists) {
        set_var_list(list);
        // Reset for each list, so that any line read is seen against that list alone.
        in.script_line_count = 0;
        t.num.run_count = 4;
        EXPECT_EQ(grid({"1", "1 2 3 4", "1 1", "1 1", "x.txt"}), CommandResult::kAbort);
        EXPECT_EQ(in.script_line_count, 0);
        EXPECT_EQ(t.num.run_count, 4);
    }
    const std::vector<std::string> log = log_lines();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "Second variable undefined");
    EXPECT_TRUE(model().runs.empty());
}

TEST_F(Run2D, TableFileOfAnEnGridAgainstGasTemperature) {
    set_var_list({kCondGasTemp});
    t.num.collision_count = 1;
    t.col.collision_name[1].assign("C1    A    Elastic");
    // The run step clears each row before its solve: the coefficients come
    // from the solve.
    p.solve = [](Tables& tt, SolverWork& w, int r) {
        test::SolverModel::solve(tt, w, r);
        // Each coefficient names its run: run r = row + (column − 1) × 2, so row 1 holds runs 1
        // and 3 (0.1E-13, 0.3E-13) and row 2 holds runs 2 and 4.
        tt.run.run_rate_coef[r][1] = r * 1e-14;
    };
    t.num.run_count = 9;  // dropped by the grid
    const std::string file = path("grid.txt");
    ASSERT_EQ(grid({"1", "10 20 300 400", "2 2", "1 1", "'" + file + "'"}), CommandResult::kNext);

    // Column by column, rows fastest.
    EXPECT_EQ(model().fields, (std::vector<double>{10, 20, 10, 20}));
    // Run 2 is row 2 of column 1 (300 K) and run 3 is row 1 of column 2 (400 K).
    EXPECT_EQ(t.run.run_conditions[2][kCondGasTemp], 300.0);
    EXPECT_EQ(t.run.run_conditions[3][kCondGasTemp], 400.0);
    EXPECT_EQ(t.num.run_count, 4);
    // After the grid, the conditions hold the last run's values.
    EXPECT_EQ(in.C[kCondEN], 20.0);
    EXPECT_EQ(in.C[kCondGasTemp], 400.0);

    const std::vector<std::string> got = table_lines("grid.txt");
    std::size_t at = 0;
    // Row values take one record each, while all column values share one record.
    const std::vector<std::string> head = {
        label_record("Rows: ", "Electric field / N (Td)"),
        "   10.00    ",
        "   20.00    ",
        "",
        label_record("Columns: ", "Gas temperature (K)"),
        "   300.0       400.0    ",
    };
    for (const std::string& l : head) {
        ASSERT_LT(at, got.size());
        EXPECT_EQ(got[at++], l);
    }
    // Mean energy is 0.1 × E/N in the model, so 10 and 20 Td give 1 and 2 eV in every column; gas
    // temperature does not change it.
    expect_result_blocks(got, at, [](int q) {
        if (q == 1) return std::vector<std::string>{"   1.000       1.000    ", "   2.000       2.000    "};
        return std::vector<std::string>{kZero + kZero, kZero + kZero};
    });
    // The collision block lists the rate coefficients in E format, one record per row.
    const std::vector<std::string> tail = {
        "", " " + pad("C1    A    Elastic", 64), "  0.1000E-13  0.3000E-13", "  0.2000E-13  0.4000E-13"};
    for (const std::string& l : tail) {
        ASSERT_LT(at, got.size());
        EXPECT_EQ(got[at++], l);
    }
    EXPECT_EQ(at, got.size());
    const std::vector<std::string> log = log_lines();
    ASSERT_FALSE(log.empty());
    // The file name is logged without its quotes.
    EXPECT_EQ(log.back(), file);
}

TEST_F(Run2D, TargetEnergyGridListsTheEnFound) {
    // One VAR entry: the code makes the rows target mean energies.
    set_var_list({kCondGasTemp});
    const std::string file = path("target.txt");
    // Code 2 makes the rows target mean energies of 1 and 2 eV, with one column at 300 K. An extra
    // block then lists the E/N that each search found.
    ASSERT_EQ(grid({"2", "1 2 300 300", "2 1", "1 1", "'" + file + "'"}), CommandResult::kNext);
    const std::vector<std::string> got = table_lines("target.txt");
    const std::vector<std::string> head = {
        " Rows: Mean energy(eV)",
        "   1.000    ",
        "   2.000    ",
        "",
        label_record("Columns: ", "Gas temperature (K)"),
        "   300.0    ",
        "",
        " " + pad("Electric field / N (Td)", 64),
        "   10.00    ",
        "   20.00    ",
    };
    ASSERT_GE(got.size(), head.size());
    for (std::size_t k = 0; k < head.size(); ++k) EXPECT_EQ(got[k], head[k]) << k;
    std::size_t at = head.size();
    expect_result_blocks(got, at, [](int q) {
        if (q == 1) return std::vector<std::string>{"   1.000    ", "   2.000    "};
        return std::vector<std::string>{kZero, kZero};
    });
    EXPECT_EQ(at, got.size());
    // Run 1: probes and one secant step; run 2: the proportional start
    // from run 1, then one step that meets the target.
    ASSERT_EQ(model().fields.size(), 5u);
    EXPECT_EQ(model().fields[0], 1.0);
    EXPECT_EQ(model().fields[1], 1000.0);
    // The proportional start scales run 1's field by the ratio of targets: 10 Td × 2 eV / 1 eV =
    // 20 Td.
    EXPECT_NEAR(model().fields[3], 20.0, 1e-9);
}

TEST_F(Run2D, NormalisedFractionColumnsListEverySpecies) {
    set_species({"Ar", "N2"});
    t.prefs.normalize_fractions = 1;
    in.C[fraction_entry(1)] = 0.5;
    set_var_list({fraction_entry(2)});
    const std::string file = path("mix.txt");
    // With normalisation on, varying N2 over 0.2 and 0.4 rescales Ar to 1 − N2, giving 0.8 and 0.6
    // instead of its set 0.5. Each species then gets its own column block.
    ASSERT_EQ(grid({"1", "10 10 0.2 0.4", "1 2", "1 1", "'" + file + "'"}), CommandResult::kNext);
    const std::vector<std::string> got = table_lines("mix.txt");
    const std::vector<std::string> head = {
        label_record("Rows: ", "Electric field / N (Td)"),
        "   10.00    ",
        "",
        " Columns: Mole fraction Ar",
        "  0.8000      0.6000    ",
        "",
        " Columns: Mole fraction N2",
        "  0.2000      0.4000    ",
        "",
        " " + t.labels.result_labels[kResMeanEnergy].full(),
    };
    ASSERT_GE(got.size(), head.size());
    for (std::size_t k = 0; k < head.size(); ++k) EXPECT_EQ(got[k], head[k]) << k;
}

TEST_F(Run2D, FractionColumnWithoutNormalisation) {
    set_species({"Ar", "N2"});
    t.prefs.normalize_fractions = 0;
    // With two VAR entries the first gives the rows and the last the columns, whatever the code.
    set_var_list({kCondGasTemp, fraction_entry(2)});  // rows: gas temperature, whatever the code
    const std::string file = path("frac.txt");
    ASSERT_EQ(grid({"5", "300 400 0.2 0.4", "2 2", "1 1", "'" + file + "'"}), CommandResult::kNext);
    const std::vector<std::string> got = table_lines("frac.txt");
    ASSERT_GE(got.size(), 7u);
    EXPECT_EQ(got[0], label_record("Rows: ", "Gas temperature (K)"));
    EXPECT_EQ(got[1], "   300.0    ");
    EXPECT_EQ(got[2], "   400.0    ");
    EXPECT_EQ(got[4], " Columns: Mole fraction N2");
    EXPECT_EQ(got[5], "  0.2000      0.4000    ");
    // Without normalisation only the varied species is listed, so its values are followed at once
    // by the blank before the result blocks.
    EXPECT_EQ(got[6], "");
    EXPECT_EQ(t.run.run_conditions[2][kCondGasTemp], 400.0);  // run 2: second row, first column
    EXPECT_EQ(t.run.run_gas_fractions[2][2], 0.2);
}

TEST_F(Run2D, MiddleVarEntryIsNotVaried) {
    set_species({"Ar", "N2"});
    set_var_list({kCondGasTemp, kCondExcTemp, fraction_entry(2)});
    in.C[kCondExcTemp] = 777.0;
    ASSERT_EQ(grid({"1", "300 400 0.2 0.4", "2 2", "1 1", "'" + path("m.txt") + "'"}), CommandResult::kNext);
    // With three entries only the first and the last are stepped; the middle one keeps its set
    // value of 777 in all four runs.
    for (int r = 1; r <= 4; ++r) EXPECT_EQ(t.run.run_conditions[r][kCondExcTemp], 777.0) << r;
}

TEST_F(Run2D, IonMassRatioRowsWithOneVarEntry) {
    set_var_list({kCondGasTemp});
    in.C[kCondEN] = 15.0;
    // Code 3 with a single VAR entry makes the rows ion/neutral mass ratios 1, 2 and 3, while E/N
    // stays at its set 15.
    ASSERT_EQ(grid({"3", "1 3 300 300", "3 1", "1 1", "'" + path("m.txt") + "'"}), CommandResult::kNext);
    EXPECT_EQ(t.run.run_conditions[2][kCondIonMassRatio], 2.0);
    EXPECT_EQ(t.run.run_conditions[2][kCondEN], 15.0);
    const std::vector<std::string> got = table_lines("m.txt");
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0], label_record("Rows: ", "Ion/neutral mass ratio"));
}

TEST_F(Run2D, FortyByThirtyIsReducedToThirtyThreeRows) {
    set_var_list({kCondGasTemp});
    ASSERT_EQ(grid({"1", "10 100 300 600", "40 30", "1 1", "'" + path("big.txt") + "'"}), CommandResult::kNext);
    EXPECT_EQ(t.num.run_count, 990);
    EXPECT_EQ(model().runs.size(), 990u);
    EXPECT_EQ(t.run.run_conditions[1][kCondEN], 10.0);
    // The row spacing is taken over the 33 kept rows, so row 33 still lands on the last value.
    EXPECT_EQ(t.run.run_conditions[33][kCondEN], 100.0);  // rows still reach x2
    EXPECT_EQ(t.run.run_conditions[34][kCondEN], 10.0);   // first row of column 2
    const std::vector<std::string> log = log_lines();
    ASSERT_GE(log.size(), 2u);
    // The refusal is the second log record.
    EXPECT_EQ(log[1], "Too many runs");
    const std::vector<std::string> got = table_lines("big.txt");
    ASSERT_GT(got.size(), 1u + 33u);
    // The record after the row label holds the first of the 33 rows; index 34 is the blank that
    // opens the column block.
    EXPECT_EQ(got[1 + 33], "");  // 33 row records, then the column block
}

TEST_F(Run2D, GridWithoutRunsWritesTheHeadersOnly) {
    set_var_list({kCondGasTemp});
    t.num.run_count = 7;
    t.num.collision_count = 1;
    t.col.collision_name[1].assign("C1    A    Elastic");
    // Zero columns leave no runs and no row or column values, while every label is still written;
    // the earlier 7 runs are dropped.
    ASSERT_EQ(grid({"1", "10 20 300 400", "3 0", "1 1", "'" + path("none.txt") + "'"}), CommandResult::kNext);
    EXPECT_EQ(t.num.run_count, 0);
    EXPECT_TRUE(model().runs.empty());
    const std::vector<std::string> got = table_lines("none.txt");
    std::vector<std::string> expected = {label_record("Rows: ", "Electric field / N (Td)"), "",
                                         label_record("Columns: ", "Gas temperature (K)")};
    for (int q = 1; q <= 20; ++q) {
        if (q == 10) continue;
        expected.push_back("");
        expected.push_back(" " + t.labels.result_labels[q].full());
    }
    expected.push_back("");
    expected.push_back(" " + pad("C1    A    Elastic", 64));
    EXPECT_EQ(got, expected);
}

TEST_F(Run2D, MoreThan1003ColumnsMakesNoRun) {
    set_var_list({kCondGasTemp});
    // One row does not fit beside 1004 columns, so no run is made, yet the columns are still
    // stepped through to the last one.
    ASSERT_EQ(grid({"1", "10 20 300 400", "1 1004", "1 1", "'" + path("wide.txt") + "'"}), CommandResult::kNext);
    EXPECT_TRUE(model().runs.empty());
    EXPECT_EQ(t.num.run_count, 0);
    EXPECT_EQ(in.C[kCondGasTemp], 400.0);  // the last column's value
    const std::vector<std::string> log = log_lines();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[1], "Too many runs");
}

TEST_F(Run2D, HugeGridMakesNoRunAndEndsAtTheLastColumn) {
    set_var_list({kCondGasTemp});
    // Both counts at the int maximum still end with no run and with the last column's value set.
    ASSERT_EQ(grid({"1", "10 20 300 400", "2147483647 2147483647", "1 1", "'" + path("huge.txt") + "'"}),
              CommandResult::kNext);
    EXPECT_TRUE(model().runs.empty());
    EXPECT_EQ(t.num.run_count, 0);
    EXPECT_EQ(in.C[kCondGasTemp], 400.0);
    const std::vector<std::string> log = log_lines();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[1], "Too many runs");
}

TEST_F(Run2D, ExponentialSpacingOverZeroStartsAtTheFloor) {
    set_var_list({kCondGasTemp});
    // Exponential spacing from 0 starts at 1e-6. The three rows up to 1 step by a factor of 1000
    // (1e-6, 1e-3, 1), and the two columns give 1e-6 and 100. Run 4 is row 1 of column 2.
    ASSERT_EQ(grid({"1", "0 1 0 100", "3 2", "3 3", "'" + path("e.txt") + "'"}), CommandResult::kNext);
    EXPECT_NEAR(t.run.run_conditions[1][kCondEN], 1e-6, 1e-18);
    EXPECT_NEAR(t.run.run_conditions[2][kCondEN], 1e-3, 1e-15);
    EXPECT_NEAR(t.run.run_conditions[1][kCondGasTemp], 1e-6, 1e-18);
    EXPECT_NEAR(t.run.run_conditions[4][kCondGasTemp], 100.0, 1e-10);
}

TEST_F(Run2D, LongSpeciesNameKeepsItsRecordWhole) {
    const std::string name(64, 'M');
    set_species({"A", name});
    set_var_list({fraction_entry(2), kCondGasTemp});
    ASSERT_EQ(grid({"1", "0.1 0.2 300 400", "1 1", "1 1", "'" + path("long.txt") + "'"}), CommandResult::kNext);
    const std::vector<std::string> got = table_lines("long.txt");
    ASSERT_FALSE(got.empty());
    // A 64-character species name goes past the usual label field and is kept whole.
    EXPECT_EQ(got[0], " Rows: Mole fraction " + name);
}

TEST_F(Run2D, UnopenableTableFileAbortsAfterTheRuns) {
    set_var_list({kCondGasTemp});
    t.num.run_count = 8;
    EXPECT_EQ(grid({"1", "10 20 300 400", "2 2", "1 1", "'" + path("no/such/dir.txt") + "'"}),
              CommandResult::kAbort);
    // The four runs were made before the file failed to open, and they replace the eight held
    // before.
    EXPECT_EQ(t.num.run_count, 4);
    EXPECT_EQ(model().runs.size(), 4u);
}

TEST_F(Run2D, UnreadableParameterLineAborts) {
    set_var_list({kCondGasTemp});
    t.num.run_count = 8;
    // Each of these aborts: a value that is not a number, a count that is not a whole number, or a
    // missing file line. None makes a run, and the run count stays at 8.
    EXPECT_EQ(grid({"1", "10 20 300 abc", "2 2", "1 1", "x.txt"}), CommandResult::kAbort);
    EXPECT_EQ(grid({"1", "10 20 300 400", "2 2.5", "1 1", "x.txt"}), CommandResult::kAbort);
    EXPECT_EQ(grid({"1", "10 20 300 400", "2 2", "1 1"}), CommandResult::kAbort);
    EXPECT_TRUE(model().runs.empty());
    EXPECT_EQ(t.num.run_count, 8);
}

}  // namespace
}  // namespace kestor
