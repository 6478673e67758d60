/*
 * Runs LIFETABLE on small data sets and checks the printed tables, the messages and the abort
 * status. A test writes the dictionary and cases, hands the title and option line to run(), then
 * reads numbers back from the print file through row(), so column layout is tested along with the
 * arithmetic. The print file grows with each run inside a test, which is why row() takes an
 * occurrence number. The dialog tests reuse the same helpers but take the options from a scripted
 * dialog, and replay the logged statement to show that both routes give equal tables.
 */
#include "descriptive/lifetable/lifetable.h"

#include "core/cases/unit_sets.h"
#include "core/options/statement_input.h"
#include "core/options/statement_log.h"
#include "core/options/statement_reader.h"
#include "command_test_fixture.h"
#include "core/unit_set_test_fixture.h"
#include "platform/os/system_info.h"
#include "support/session_reset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace kalv::descriptive {
namespace {

using core::TestVariable;

// LIFETABLE run as the statement loop runs it in batch.
class LifetableCommandTest : public BatchCommandTest {
protected:
    LifetableCommandTest() : BatchCommandTest("LIFETABLE") {}

    // Duration, termination, weight (9 missing) and a run code.
    void write_cases(const std::vector<std::string>& lines) {
        // Every variable is one digit wide in its own column, so the case "7112" is duration 7,
        // termination 1, weight 1, clinic 2. Shorter strings leave the later columns blank, which
        // is harmless while a test does not name those variables in its options.
        write_dictionary({TestVariable(1, 'C', 1, 1, 0, 1500000000, 1600000000, "Months"),
                          TestVariable(2, 'C', 2, 1, 0, 1500000000, 1600000000, "Outcome"),
                          TestVariable(3, 'C', 3, 1, 0, 9, 1600000000, "Weight"),
                          TestVariable(4, 'C', 4, 1, 0, 1500000000, 1600000000, "Clinic")});
        write_text_data(lines);
    }

    // The first line is the title and the second holds the options. The run file stays open
    // afterwards, so a test that calls this in a loop has to close the unit before the next round.
    void run(const std::vector<std::string>& lines) {
        open_run_file(lines);
        run_lifetable_command();
    }

    // The fields of the `occurrence`-th printed row that starts with `code`
    // after the line `title`.
    std::vector<std::string> row(const std::string& title, int code, int occurrence = 1) const {
        const std::vector<std::string> lines = printed();
        bool after = false;
        for (const std::string& line : lines) {
            if (line == title) {
                // Counts down to the wanted printing of the title. A further printing takes the
                // count below zero and switches matching off again, so a row missing from one run
                // is not taken from the next run of the same table. A different title does not
                // stop the search.
                after = --occurrence == 0;
                continue;
            }
            if (!after) continue;
            std::istringstream in(line);
            std::vector<std::string> fields;
            for (std::string field; in >> field;) {
                // A rule may be glued to a number or stand alone; a lone one becomes empty here
                // and is dropped below, so it does not shift the field positions.
                if (field.ends_with('|')) field.pop_back();  // grid rules
                if (!field.empty()) fields.push_back(field);
            }
            // The code is compared as text with the whole first field, so code 1 does not match
            // "10" or "1.0". It is left out of the result, and index 0 is the first column after
            // it.
            if (!fields.empty() && fields.front() == std::to_string(code))
                return {fields.begin() + 1, fields.end()};
        }
        // An absent row gives an empty vector. Callers therefore compare whole vectors, check the
        // size first or use at(), which throws instead of reading past the end.
        return {};
    }

    bool contains(const std::string& text) const {
        const std::vector<std::string> lines = printed();
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    }

    // Counts lines equal to the whole text, leading blank included, whereas contains() accepts a
    // part of a line.
    int count_lines(const std::string& line) const {
        const std::vector<std::string> lines = printed();
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }
};

// 10, 15, 8, 12, 5 died (code 1) in intervals 1-5 and 50 continued (9) at 5.
std::vector<std::string> fixture_cases(const std::string& tail = "") {
    // The 50 deaths and 50 continued cases make 100, so the first interval's totals can be read as
    // percentages. The tail fills the columns from the third on; "2" gives every case weight 2.
    std::vector<std::string> lines;
    const int died[] = {10, 15, 8, 12, 5};
    for (int d = 1; d <= 5; ++d)
        for (int k = 0; k < died[d - 1]; ++k) lines.push_back(std::to_string(d) + "1" + tail);
    for (int k = 0; k < 50; ++k) lines.push_back("59" + tail);
    return lines;
}

TEST_F(LifetableCommandTest, PrintsTheFixture) {
    write_cases(fixture_cases());
    run({"Survival", "DVAR=V1 TVAR=V2 DCODES=(1-5) TCODES=(1,8,9) PRINT=(MAT,CATE)"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(was_printed(" Duration Variable is: Months"));
    EXPECT_TRUE(was_printed(" Termination variable is: Outcome"));
    EXPECT_TRUE(was_printed(" 100 cases accepted"));
    EXPECT_EQ(row(" DATA MATRIX", 5), (std::vector<std::string>{"5.00", "0.00", "50.00"}));
    struct Case {
        int code;
        std::vector<std::string> totals;
        std::vector<std::string> rates;
    };
    // Interval 5 shows the whole calculation. Of 55 entering, 50 continue and count half, so 55 -
    // 25 = 30 are exposed, and 5 deaths give 5 / 30 = 0.166667. Survival so far is 0.55 * 0.833333
    // = 0.458333, and the hazard is 5 / (30 - 2.5) = 0.181818. None are left, since 55 - 50 - 5 =
    // 0.
    const Case cases[] = {
        {1, {"100.0", "0.0", "100.0", "10.0", "90.0"},
         {"0.100000", "0.900000", "0.030000", "0.100000", "0.900000", "0.030000", "0.105263",
          "0.033241"}},
        {2, {"90.0", "0.0", "90.0", "15.0", "75.0"},
         {"0.166667", "0.833333", "0.039284", "0.250000", "0.750000", "0.043301", "0.181818",
          "0.046751"}},
        {3, {"75.0", "0.0", "75.0", "8.0", "67.0"},
         {"0.106667", "0.893333", "0.035644", "0.330000", "0.670000", "0.047021", "0.112676",
          "0.039774"}},
        {4, {"67.0", "0.0", "67.0", "12.0", "55.0"},
         {"0.179104", "0.820896", "0.046845", "0.450000", "0.550000", "0.049749", "0.196721",
          "0.056513"}},
        {5, {"55.0", "50.0", "30.0", "5.0", "0.0"},
         {"0.166667", "0.833333", "0.068041", "0.541667", "0.458333", "0.055850", "0.181818",
          "0.080975"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(row(" OVERALL TOTALS", c.code), c.totals);
        EXPECT_EQ(row(" OVERALL RATES", c.code), c.rates);
        // One category: the net rate is 1 - P with Greenwood's error.
        const std::vector<std::string> net = row(" RATES FOR TERMINATION CATEGORY 1:", c.code);
        ASSERT_EQ(net.size(), 11u);
        // The overall rates are read back rounded to six decimals, so they can be off by half a
        // unit in the last place, which is the tolerance.
        EXPECT_NEAR(std::stod(net[2]), std::stod(c.rates[3]), 5e-7);
        EXPECT_NEAR(std::stod(net[3]), std::stod(c.rates[5]), 5e-7);
    }
    EXPECT_FALSE(contains("Interval width 0"));
    // The command has to give its input unit set back, after an error as well as after a normal
    // end.
    EXPECT_TRUE(core::unit_set_is_free(core::unit_set(1)));
}

TEST_F(LifetableCommandTest, WeightsSkipAndScale) {
    // Weight 2 everywhere, and two cases skipped: weight 0 and the MD1 code 9.
    std::vector<std::string> lines = fixture_cases("2");
    lines.push_back("110");
    lines.push_back("119");
    write_cases(lines);
    run({"Weighted", "DVAR=V1 TVAR=V2 WT=V3 DCODES=(1-5) TCODES=(1,8,9)"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(was_printed(" Weighting the data by variable V3"));
    EXPECT_TRUE(was_printed(" ***** Tables scaled by N/(Sum of weights)"));
    EXPECT_TRUE(contains("2 cases deleted"));
    // Scaled back to the number of cases, the fixture's table again.
    EXPECT_EQ(row(" OVERALL TOTALS", 1),
              (std::vector<std::string>{"100.0", "0.0", "100.0", "10.0", "90.0"}));
    EXPECT_EQ(row(" OVERALL RATES", 5).at(5), "0.055850");
}

TEST_F(LifetableCommandTest, CountsOfMillionsReadBackFromTheirColumns) {
    // Fixed records written at test time: 1,000,000 died in interval 3,
    // 100,376 died and 200,000 continued in interval 4.
    write_dictionary({TestVariable(1, 'C', 1, 1, 0, 1500000000, 1600000000, "Months"),
                      TestVariable(2, 'C', 2, 1, 0, 1500000000, 1600000000, "Outcome")},
                     2);
    write_record_runs({{"31", 1000000}, {"41", 100376}, {"49", 200000}});
    run({"Many", "DVAR=V1 TVAR=V2 DCODES=(3,4) TCODES=(1,8,9) PRINT=MAT"});
    ASSERT_FALSE(core::aborted());
    // Fields are split at blanks, so columns too narrow for these figures would run together and
    // change the number of fields, not just their text.
    EXPECT_EQ(row(" DATA MATRIX", 3), (std::vector<std::string>{"1,000,000.00", "0.00", "0.00"}));
    EXPECT_EQ(row(" DATA MATRIX", 4), (std::vector<std::string>{"100,376.00", "0.00", "200,000.00"}));
    // Half the continued cases are exposed.
    EXPECT_EQ(row(" OVERALL TOTALS", 3),
              (std::vector<std::string>{"1,300,376.0", "0.0", "1,300,376.0", "1,000,000.0", "300,376.0"}));
    EXPECT_EQ(row(" OVERALL TOTALS", 4),
              (std::vector<std::string>{"300,376.0", "200,000.0", "200,376.0", "100,376.0", "0.0"}));
}

TEST_F(LifetableCommandTest, CodesAreMatchedExactlyAndSorted) {
    // Durations 3, 1, 5 typed out of order; durations 2 and 4 and termination 7 are ignored.
    write_cases({"11", "11", "19", "21", "31", "39", "41", "59", "57"});
    run({"Order", "DVAR=V1 TVAR=V2 DCODES=(3,1,5) TCODES=(1,8,9)"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(was_printed(" 6 cases accepted"));
    // The three deaths and three continued cases at codes 1, 3 and 5 are the six accepted. One of
    // them continues in interval 1, leaving 6 - 0.5 = 5.5 exposed, and two die there, so 3 enter
    // the next interval.
    EXPECT_EQ(row(" OVERALL TOTALS", 1),
              (std::vector<std::string>{"6.0", "1.0", "5.5", "2.0", "3.0"}));
    EXPECT_EQ(row(" OVERALL TOTALS", 3),
              (std::vector<std::string>{"3.0", "1.0", "2.5", "1.0", "1.0"}));
    // Interval 3 is 2 wide: r = 1 / 2, h = r / 2.
    EXPECT_EQ(row(" OVERALL RATES", 3).at(6), "0.250000");
}

TEST_F(LifetableCommandTest, RepetitionRunsEachGetTheirTables) {
    // Clinic 1: four cases; clinic 2: one case.
    write_cases({"11 1", "21 1", "29 1", "19 1", "21 2"});
    run({"Clinics", "DVAR=V1 TVAR=V2 REPVAR=V4 DCODES=(1,2) TCODES=(1,8,9)"});
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(count_lines(" Duration Variable is: Months"), 2);
    // Clinic 1 has one case continuing at 1 and one dying there, so 3.5 of its 4 are exposed.
    // Clinic 2 starts again from its single case; nothing carries over between runs.
    EXPECT_EQ(row(" OVERALL TOTALS", 1, 1),
              (std::vector<std::string>{"4.0", "1.0", "3.5", "1.0", "2.0"}));
    EXPECT_EQ(row(" OVERALL TOTALS", 1, 2),
              (std::vector<std::string>{"1.0", "0.0", "1.0", "0.0", "1.0"}));
    EXPECT_EQ(row(" OVERALL TOTALS", 2, 2),
              (std::vector<std::string>{"1.0", "0.0", "1.0", "1.0", "0.0"}));
}

TEST_F(LifetableCommandTest, AnEmptyRunPrintsZerosAndTheCommandGoesOn) {
    // Clinic 2 holds only a duration outside the codes; clinic 3 follows it.
    write_cases({"111", "191", "7112", "2113"});
    run({"Clinics", "DVAR=V1 TVAR=V2 WT=V3 REPVAR=V4 DCODES=(1,2) TCODES=(1,8,9)"});
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(count_lines(" ***** No valid cases."), 1);
    EXPECT_EQ(count_lines(" Duration Variable is: Months"), 3);
    // The run without valid cases still prints its tables, all zeros, so clinic 3 is the third
    // occurrence below. Its only case dies in interval 2, which makes the rate 1.
    EXPECT_EQ(row(" OVERALL TOTALS", 1, 2),
              (std::vector<std::string>{"0.0", "0.0", "0.0", "0.0", "0.0"}));
    EXPECT_EQ(row(" OVERALL RATES", 2, 3).at(0), "1.000000");
}

TEST_F(LifetableCommandTest, OneDurationCodeIsEnough) {
    write_cases({"11", "19"});
    run({"One", "DVAR=V1 TVAR=V2 DCODES=1 TCODES=(1,8,9)"});
    ASSERT_FALSE(core::aborted());
    // With a single interval, the continued case counts half: 2 - 0.5 = 1.5 exposed.
    EXPECT_EQ(row(" OVERALL TOTALS", 1),
              (std::vector<std::string>{"2.0", "1.0", "1.5", "1.0", "0.0"}));
}

TEST_F(LifetableCommandTest, WidthZeroSaysSoOnce) {
    write_cases({"01", "01", "09", "11", "19"});
    run({"Zero", "DVAR=V1 TVAR=V2 DCODES=(0,1) TCODES=(1,8,9) PRINT=CATE"});
    ASSERT_FALSE(core::aborted());
    // The hazard is divided by the width, which is 0 for a first code of 0. The overall and the
    // category table both meet it, yet the message appears once.
    EXPECT_EQ(count_lines(" Interval width 0: hazard not computed"), 1);
    const std::vector<std::string> first = row(" OVERALL RATES", 0);
    ASSERT_EQ(first.size(), 8u);
    EXPECT_EQ(first[0], "0.444444");  // 2 of 4.5 exposed
    EXPECT_EQ(first[6], "0.000000");
    EXPECT_EQ(first[7], "0.000000");
    const std::vector<std::string> category = row(" RATES FOR TERMINATION CATEGORY 1:", 0);
    ASSERT_EQ(category.size(), 11u);
    EXPECT_EQ(category[9], "0.0000000");
    EXPECT_EQ(category[10], "0.0000000");
}

TEST_F(LifetableCommandTest, OptionErrorsEndTheCommand) {
    struct Case {
        const char* options;
        const char* message;
    };
    // The repeated 3 stands apart from its twin, so the duplicate has to be found even when the
    // equal codes are not typed side by side.
    const Case cases[] = {
        {"TVAR=V2 DCODES=(1,2) TCODES=(1,8,9)", "Must have both DVAR and TVAR"},
        {"DVAR=V1 DCODES=(1,2) TCODES=(1,8,9)", "Must have both DVAR and TVAR"},
        {"DVAR=V1 TVAR=V2 TCODES=(1,8,9)", "Must specify DCODEs"},
        {"DVAR=V1 TVAR=V2 DCODES=(1,2) TCODES=(1,9)", "Need at least 3 TCODEs"},
        {"DVAR=V1 TVAR=V2 DCODES=(3,1,2,3) TCODES=(1,8,9)", "Duplicate duration code 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        // The abort status outlasts a run. Without this reset, every round after the first would
        // start out aborted and the check below would prove nothing.
        core::run_status() = core::RunStatus{};
        write_cases({"11"});
        run({"Failure", c.options});
        EXPECT_TRUE(core::aborted());
        EXPECT_TRUE(contains(c.message));
        EXPECT_FALSE(contains("OVERALL TOTALS"));
        EXPECT_TRUE(core::unit_set_is_free(core::unit_set(1)));
        // Frees the main run file unit so that the next round can open its own job.
        core::close_statement_unit(core::kMainRunfileUnit);
    }
}

TEST_F(LifetableCommandTest, NoValidCasesEndsTheCommand) {
    // The first case fails on its duration and the second on its termination code. With no
    // repetition variable there is no later run to go on to, so here the same message ends the
    // command.
    write_cases({"71", "17"});
    run({"Nothing", "DVAR=V1 TVAR=V2 DCODES=(1,2) TCODES=(1,8,9)"});
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(was_printed(" ***** No valid cases."));
    EXPECT_FALSE(contains("OVERALL TOTALS"));
    EXPECT_TRUE(core::unit_set_is_free(core::unit_set(1)));
}

// ---- dialog 172 ----

class LifetableDialogTest : public LifetableCommandTest {
protected:
    void SetUp() override {
        LifetableCommandTest::SetUp();
        // Set after the base set-up so that it has the last word. It makes the command take its
        // options from the dialog, which is why these tests call it without opening a run file.
        core::session_state().StatementSourceUnit = core::kCommandScreenSource;
    }
    std::string logged() const {
        const auto lines = core::statement_log_lines();
        return lines.empty() ? std::string() : lines.back();
    }
};

TEST_F(LifetableDialogTest, AnswersAreLoggedAndTheStatementReplays) {
    write_cases(fixture_cases());
    // A rejected OK brings the dialog back with the other answers kept: V1 and V2 are entered once
    // and still reach the statement. Pressing 1271 is what adds PRINT=(CATE).
    script({"expect 172", "set 1188 V1", "set 1272 1,2,2", "set 1189 V2", "set 1132 1,8,9",
            "press OK",
            // the duplicated code replaced the field by "?"
            "expect 172", "set 1272 1-5", "set 1132 1,9", "press 1271", "press OK",
            // too few termination codes
            "expect 172", "set 1132 1,8,9", "press OK"});
    run_lifetable_command();
    ASSERT_FALSE(core::aborted());
    const std::string statement = logged();
    EXPECT_EQ(statement, "DVAR=V1 DCODES=(1-5) PRINT=(CATE) TVAR=V2 TCODES=(1,8,9)");
    const std::vector<std::string> from_dialog = printed();

    // The logged statement, read from a run file, prints the same tables.
    core::session_state().StatementSourceUnit = core::kMainRunfileSource;
    write_cases(fixture_cases());
    run({"Replay", statement});
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> all = printed();
    // The print file already holds the dialog run, so the replay's output begins where that one
    // ended.
    const std::vector<std::string> replayed(all.begin() + static_cast<std::ptrdiff_t>(from_dialog.size()),
                                            all.end());
    // Cuts off everything before the first table, as the title and other heading lines may differ
    // between the two runs.
    const auto tables = [](const std::vector<std::string>& lines) {
        const auto first = std::find(lines.begin(), lines.end(), " OVERALL TOTALS");
        return std::vector<std::string>(first, lines.end());
    };
    EXPECT_EQ(tables(replayed), tables(from_dialog));
    // Two empty lists would also compare equal, so this looks up a known value in the second
    // printing to prove that the replay did print its tables.
    EXPECT_EQ(row(" OVERALL RATES", 2, 2).at(5), "0.043301");
}

TEST_F(LifetableDialogTest, CancelEndsAsCancelled) {
    script({"expect 172", "press Cancel"});
    run_lifetable_command();
    // Option errors raise the abort status too, so that alone would not show that the user
    // cancelled.
    EXPECT_TRUE(core::run_status().CancelFlag);
    EXPECT_TRUE(core::aborted());
}

}  // namespace
}  // namespace kalv::descriptive
