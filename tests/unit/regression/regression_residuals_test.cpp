// The residual file: one set of recode statements per regression with
// RESIDUALS, behind the provenance header, replacing an earlier file only
// when the command succeeds.
#include "regression_test_fixture.h"

#include "core/files/file_assignment.h"
#include "core/listing/run_status.h"
#include "core/recode/recode_set.h"
#include "core/session_settings.h"
#include "support/recode_set_writer.h"
#include "support/scratch_directory.h"
#include "support/session_reset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace kalv::regression {
namespace {

// Checks the recode statements that turn a fitted regression equation into predicted and residual
// variables, and the file that carries them. Some tests build an equation by hand and compare the
// generated lines directly; others run a whole command on the twelve cases and read the file back.
// HandMade fills the shared regression state that the statement writer works with, so it has to be
// built before the writer is called. The fixture assigns the output name first, then the command
// or writer runs, and records() and sets() read the result once the file is closed.
class ResidualFileTest : public RegressionCommandTest {
protected:
    // Stays void because ASSERT_EQ returns from the function it stands in, which here is this
    // helper and not the calling test.
    void assign_residual(const std::string& name) {
        ASSERT_EQ(core::assign_file("RESIDUAL", path(name)), core::AssignStatus::Done);
    }
    std::vector<std::string> records(const std::string& name) const {
        return test_support::read_records(path(name));
    }
    // The records from the first "RECODE" on: the sets without the header.
    std::vector<std::string> sets(const std::string& name) const {
        const std::vector<std::string> all = records(name);
        // Matches the whole record, so the indented " RECODE=1" is not taken for the start of a
        // set. With no set in the file, the result is empty.
        const auto first = std::find(all.begin(), all.end(), "RECODE");
        return {first, all.end()};
    }
};

// An equation built by hand: local entries 1..n of VariableList, the
// dependent last, every predictor in.
struct HandMade {
    RegressionDefinitionRecord definition;
    RegressionEquation equation;

    HandMade(const std::vector<int>& variables, const std::vector<int>& codes,
             const std::vector<double>& b, double constant) {
        RegressionState& state = regression_state();
        // The state outlives each test, so it is reset before the fields needed here are filled;
        // building a second HandMade likewise replaces what the first one put there.
        state = RegressionState{};
        state.VariableList = variables;
        state.DummyCodes = codes;
        // The codes belong to the leading entries of VariableList: {5, 5, 2, 9} with codes {1, 2}
        // makes entries 1 and 2 dummies of V5, and leaves V2 and V9 as ordinary variables.
        state.DummyEntryCount = static_cast<int>(codes.size());
        const int n = static_cast<int>(variables.size());
        for (int l = 1; l <= n; ++l) {
            definition.LocalList.push_back(l);
            definition.Flags.push_back(l == n ? kDependentFlag : kCandidateFlag);
        }
        definition.DependentPosition = n;
        definition.Residuals = true;
        // Points into this same object, so the HandMade must stay alive while its equation is
        // used, and a copy would still refer to the original's definition.
        equation.Definition = &definition;
        equation.n = n;
        equation.y = n;
        // -1 marks an entry that is in the equation; the dependent, last, gets 0.
        for (int l = 1; l <= n; ++l) equation.Status.push_back(l == n ? 0 : -1);
        equation.B = b;
        // Callers give coefficients for the predictors alone; the dependent's zero brings the
        // vector to one value per local entry.
        equation.B.push_back(0.0);
        equation.Constant = constant;
    }
};

TEST_F(ResidualFileTest, ExampleSetBehindTheHeader) {
    // V2 0.5, the dummies of V5 for codes 1 and 2 with 1.25 and -0.75,
    // dependent V9, constant 3.
    HandMade hand({5, 5, 2, 9}, {1, 2}, {1.25, -0.75, 0.5}, 3.0);
    assign_residual("example.rec");
    write_regression_residual_recodes(hand.equation);
    ASSERT_FALSE(core::aborted());
    // Without run() the test has to close the file itself before reading it back.
    close_regression_residual_file();
    const std::vector<std::string> lines = records("example.rec");
    ASSERT_GE(lines.size(), 5u);
    EXPECT_TRUE(lines[0].starts_with("&") && lines[0].size() > 1) << lines[0];
    EXPECT_EQ(lines[1], "&RESIDUALS FROM:");
    EXPECT_EQ(lines[2], "&*REGRESSION DICTIN=A.DIC DATAIN=A.DAT");
    EXPECT_EQ(sets("example.rec"),
              (std::vector<std::string>{
                  "RECODE", " RECODE=1", " IF MDATA(V5,V5,V2,V9) THEN REJECT", " R10000=3",
                  " IF TRUNC(V5) EQ 1 THEN R10000=R10000+1.25", " IF TRUNC(V5) EQ 2 THEN R10000=R10000-0.75",
                  " R10000=R10000+0.5*V2", " R10001=V9-R10000",
                  " NAME R10000'REGR PREDICTED', R10001'REGR RESIDUAL'", "END"}));
    // The set is 10 records long, so the eleventh from the end is the bare "&" that closes the
    // header.
    EXPECT_EQ(lines[lines.size() - 11], "&");
}

TEST(ResidualStatements, RecodeVariablesZeroInterceptAndPartialEquations) {
    {
        // Negative numbers stand for recode variables, -3 giving R3. A negative coefficient
        // supplies its own operator: -2 becomes "R10000-2*V2", not "+-2".
        HandMade hand({-3, 2, -4}, {}, {0.5, -2.0}, -1.5);
        const std::vector<std::string> lines = regression_residual_statements(hand.equation, 7);
        EXPECT_EQ(lines, (std::vector<std::string>{
                             "RECODE", " RECODE=7", " IF MDATA(R3,V2,R4) THEN REJECT", " R10000=-1.5",
                             " R10000=R10000+0.5*R3", " R10000=R10000-2*V2", " R10001=R4-R10000",
                             " NAME R10000'REGR PREDICTED', R10001'REGR RESIDUAL'", "END"}));
    }
    {
        // Through the origin; V3 left out of the equation by a step-wise
        // selection still rejects its missing cases.
        HandMade hand({2, 3, 1}, {}, {2.5931296, 0.0}, 0.0);
        // Index 1 is local entry 2, V3. It loses its term but stays in the MDATA list.
        hand.equation.Status[1] = kCandidateFlag;
        const std::vector<std::string> lines = regression_residual_statements(hand.equation, 1);
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.begin() + 6),
                  (std::vector<std::string>{" IF MDATA(V2,V3,V1) THEN REJECT", " R10000=0",
                                            " R10000=R10000+2.5931296*V2", " R10001=V1-R10000"}));
    }
    {
        // 30 predictors: a statement each, the MDATA test split.
        std::vector<int> variables;
        std::vector<double> b;
        // The four-digit names force the split: in one statement the test would take 10 + 30 * 6 +
        // 2 + 13 = 205 characters, over the 120 allowed.
        for (int v = 1001; v <= 1030; ++v) {
            variables.push_back(v);
            b.push_back(-1.0 / 3.0 * (v - 1000));
        }
        variables.push_back(1);
        HandMade hand(variables, {}, b, 123456.789);
        const std::vector<std::string> lines = regression_residual_statements(hand.equation, 1);
        int mdata = 0;
        for (const std::string& line : lines) {
            EXPECT_LE(line.size(), 120u) << line;
            mdata += line.starts_with(" IF MDATA(") ? 1 : 0;
        }
        EXPECT_EQ(mdata, 2);
        // RECODE and its number, two MDATA tests, the constant, 30 terms, then the residual, NAME
        // and END: 38 lines.
        EXPECT_EQ(lines.size(), 2u + 2 + 1 + 30 + 3);
    }
}

TEST(ResidualStatements, NumberForms) {
    struct Case {
        double value;
        std::string text;
    };
    // Nine significant digits without trailing zeros, as "%.9G" gives, except that -0.0 loses its
    // sign. The cases sit on both sides of the switch to an exponent: 123456789 and 0.0001 stay
    // plain, 1e9 and 0.00001234 do not.
    const Case cases[] = {{3, "3"},           {-0.75, "-0.75"},          {0.0, "0"},
                          {-0.0, "0"},        {0.0123, "0.0123"},        {0.00001234, "1.234E-05"},
                          {1.5e10, "1.5E+10"}, {123456789, "123456789"}, {2.0 / 3.0, "0.666666667"},
                          {1e9, "1E+09"},     {1.5e100, "1.5E+100"},     {0.0001, "0.0001"}};
    for (const Case& c : cases) EXPECT_EQ(format_recode_number(c.value), c.text) << c.value;
}

TEST_F(ResidualFileTest, DummyRegressionWritesItsSet) {
    write_cases(kTwelveCases);
    assign_residual("dummy.rec");
    // Three codes are listed but only 1 and 2 get a statement; a case with code 3 is predicted
    // from the constant and V2 alone.
    run({"Dummies", "CAT", "V5(1,2,3)", "DEPV=1 VARS=5,2 RESIDUALS"});
    ASSERT_FALSE(core::aborted());
    // R: 8.24178082191781, 0.519520547945207, 0.775, 1.63698630136986.
    EXPECT_EQ(sets("dummy.rec"),
              (std::vector<std::string>{
                  "RECODE", " RECODE=1", " IF MDATA(V5,V5,V2,V1) THEN REJECT", " R10000=8.24178082",
                  " IF TRUNC(V5) EQ 1 THEN R10000=R10000+0.519520548",
                  " IF TRUNC(V5) EQ 2 THEN R10000=R10000+0.775", " R10000=R10000+1.6369863*V2",
                  " R10001=V1-R10000", " NAME R10000'REGR PREDICTED', R10001'REGR RESIDUAL'", "END"}));
}

TEST_F(ResidualFileTest, SetsAreNumberedOverTheCommand) {
    write_cases(kTwelveCases);
    assign_residual("groups.rec");
    run({"Groups", "REPV=7", "DEPV=1 VARS=2 RESIDUALS", "DEPV=1 VARS=3", "DEPV=1 VARS=4 RESIDUALS"});
    ASSERT_FALSE(core::aborted());
    std::vector<std::string> numbers;
    int ends = 0;
    for (const std::string& line : sets("groups.rec")) {
        // Dropping the 8 characters of " RECODE=" leaves the number. The regression without
        // RESIDUALS uses up none, so the sequence has no gap.
        if (line.starts_with(" RECODE=")) numbers.push_back(line.substr(8));
        ends += line == "END" ? 1 : 0;
    }
    // Two regressions with RESIDUALS in each of the two terms.
    EXPECT_EQ(numbers, (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(ends, 4);

    // No regression asks for residuals: no file.
    assign_residual("none.rec");
    core::close_statement_unit(core::kMainRunfileUnit);
    run({"None", "", "DEPV=1 VARS=2"});
    ASSERT_FALSE(core::aborted());
    EXPECT_FALSE(std::filesystem::exists(path("none.rec")));
}

TEST_F(ResidualFileTest, EarlierFileSurvivesAFailedRun) {
    write_cases(kTwelveCases);
    const std::string earlier = "&An earlier file\r\nRECODE\r\n RECODE=9\r\nEND\r\n";
    write_file("kept.rec", earlier);
    assign_residual("kept.rec");
    // Replacing is permitted here, so the earlier file's survival comes from the failed run and
    // not from a refusal to overwrite.
    core::session_settings().OverwriteFiles = true;
    // Recode set 1: R1 = 1 / (V1 - 13.4), which fails on case 8, the
    // second case of the second term, after the first term's set is written.
    using namespace test_support;
    core::LoadedRecodeSet set;
    set.variables = {1, -1};
    set.header.temporary_count = 2;
    const int c = add_constant(set, 13.4);
    const int one = add_constant(set, 1.0);
    // The second operand is the left-hand one: V1 - 13.4 goes to temporary 1, 1 / temporary 1 to
    // temporary 2, and that to the second entry of variables, -1, which is R1.
    set.instructions = {instruction(core::kRecodeSub, constant(c), var(1), temp(1), 2),
                        instruction(core::kRecodeDiv, temp(1), constant(one), temp(2), 3),
                        instruction(core::kRecodeAssi, none(), temp(2), rvar(2), 4), end_instruction()};
    core::store_recode_set(1, serialise_recode_set(set));
    run({"Fails", "R=1 REPV=7", "DEPV=1 VARS=2 RESIDUALS"});
    EXPECT_TRUE(core::aborted());
    // The first term's report shows that the run got past that term before failing.
    EXPECT_TRUE(was_printed(" DEPENDENT VARIABLE IS V1: Score"));
    EXPECT_TRUE(was_printed(" ***** Recoding error:  Division by 0 at record 8"));
    EXPECT_EQ(contents("kept.rec"), earlier);
    // No temporary is left beside it.
    int files = 0;
    for (const auto& file : std::filesystem::directory_iterator(path("")))
        files += file.path().filename().string().starts_with("kept.rec") ? 1 : 0;
    EXPECT_EQ(files, 1);
}

}  // namespace
}  // namespace kalv::regression
