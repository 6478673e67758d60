/*
 * Checks in which order incomplete variables are filled and which predictors each target gets, in
 * the first iteration, in later ones and while synthesizing. A fixture holds the settings and
 * records; prepare_and sets up the engine and calls back while the global run state can be read,
 * and run goes through a whole run whose log and listing are compared as text. The helpers turn
 * the state into short strings such as "Y <- W Z", so an expectation covers the order of the
 * predictors too. They write to the shared run state as they go, so what a callback needs from it
 * has to be copied or read in the right sequence.
 */
#include "impute/procedure/imputation_order.h"

#include <gtest/gtest.h>

#include "impute/procedure/engine_fixture.h"
#include "impute/procedure/model_dispatch.h"
#include "impute/procedure/run_state.h"

#include <cstdint>

namespace impute::procedure {
namespace {

using test_support::EngineFixture;
using test_support::EngineOutcome;
using test_support::error_line;
using test_support::kFixedTime;
using test_support::missing;
using Lines = std::vector<std::string>;


// Copies variable_count entries, interactions included, so that the order can be compared after
// the callback has returned. Entry p is the index of the variable at position p.
std::vector<int> order_of(const ImputeRun& run) {
    return std::vector<int>(run.order, run.order + run.parameters.variable_count);
}

// Reads the list left by the latest collect call and keeps its order, so a test also fails when
// the right predictors come in another sequence.
std::string names(const ImputeRun& run) {
    std::string text;
    for (int p = 0; p < run.predictor_count; ++p) {
        text += (p > 0 ? " " : "") + std::string(run.control.name_of(run.predictor_list[p]));
    }
    return text;
}

// "Target <- predictors" for each ordered target of iteration (0-based).
Lines cycle_predictors(int iteration) {
    // Changes the shared run: the iteration, the current target and the predictor list keep their
    // last values after the return.
    ImputeRun& run = impute_run();
    run.parameters.iteration = iteration;
    Lines lists;
    // The first observed_count positions hold variables without missing values, which need no
    // imputation.
    for (int position = run.observed_count; position < run.parameters.variable_count; ++position) {
        const int target = run.order[position];
        // A negative entry ends the ordered variables; those that could not be ordered have no
        // position.
        if (target < 0) break;
        // Indexes from model_variable_count up are interactions. They take a place in the order,
        // after their components, but are computed and not imputed.
        if (target >= run.parameters.model_variable_count) continue;
        // collect_cycle_predictors is given a position and no target, so the target is set first;
        // names then reads the list it leaves.
        set_current_target(target);
        collect_cycle_predictors(position);
        lists.push_back(std::string(run.control.name_of(target)) + " <- " + names(run));
    }
    return lists;
}

Lines lines_starting(const EngineOutcome& outcome, const std::string& start) {
    Lines found;
    for (const std::string& line : outcome.steps()) {
        // rfind with position 0 can match at the start of the line alone, which makes it a prefix
        // test. Repeated lines are kept, in log order, so the number of steps is compared too.
        if (line.rfind(start, 0) == 0) found.push_back(line);
    }
    return found;
}

TEST(ImputationOrder, FewestMissingValuesFirst) {
    EngineFixture fixture = test_support::order_fixture();
    std::vector<int> order;
    int observed = -1;
    Lines first, second;
    const auto prepared = fixture.prepare_and([&] {
        order = order_of(impute_run());
        observed = impute_run().observed_count;
        first = cycle_predictors(0);
        second = cycle_predictors(1);
    });
    ASSERT_EQ(prepared.code, 0) << error_line(prepared.log);
    EXPECT_EQ(order, (std::vector<int>{3, 1, 2, 0}));  // W, Y, Z, X
    EXPECT_EQ(observed, 1);
    // In iteration 0 a target sees just the variables before it in the order, since the later ones
    // have no imputed values yet; from iteration 1 on it sees the others as well, so Y gains Z and
    // X.
    EXPECT_EQ(first, (Lines{"Y <- W", "Z <- W Y", "X <- W Y Z"}));
    EXPECT_EQ(second, (Lines{"Y <- W Z X", "Z <- W Y X", "X <- W Y Z"}));

    const auto run = fixture.run();
    EXPECT_EQ(run.code, 0) << error_line(run.log);
    // Three headings for three imputed variables: the Imp number moves on with each target within
    // the iteration.
    EXPECT_EQ(lines_starting(run, "  Mult"), (Lines{"  Mult 1, Iter 1, Imp 1", "  Mult 1, Iter 1, Imp 2",
                                                    "  Mult 1, Iter 1, Imp 3"}));
    EXPECT_EQ(lines_starting(run, "  Impute"), (Lines{"  Impute Y", "  Impute Z", "  Impute X"}));
}

TEST(ImputationOrder, ARestrictedVariableWaitsForItsRestrictor) {
    EngineFixture fixture = test_support::order_fixture();
    fixture.control.restriction_matrix = std::vector<std::int8_t>(16, 0);
    // The matrix is stored by rows, one row per restricted variable and one column per restrictor:
    // row 1 is Y, column 0 is X.
    fixture.control.restriction_matrix[1 * 4 + 0] = 1;  // Y is restricted by X
    std::vector<int> order;
    Lines first, second;
    const auto prepared = fixture.prepare_and([&] {
        order = order_of(impute_run());
        first = cycle_predictors(0);
        second = cycle_predictors(1);
    });
    ASSERT_EQ(prepared.code, 0) << error_line(prepared.log);
    EXPECT_EQ(order, (std::vector<int>{3, 2, 0, 1}));  // W, Z, X, Y
    EXPECT_EQ(first, (Lines{"Z <- W", "X <- W Z", "Y <- W Z X"}));
    // Z now gains X and Y, but X does not gain Y: a restricted variable is no predictor of its own
    // restrictor, even when it has been filled.
    EXPECT_EQ(second, (Lines{"Z <- W X Y", "X <- W Z", "Y <- W Z X"}));
}

// A count waits for its offset variable, so that a case missing both draws
// its count with the exposure imputed for it; the offset is no predictor.
TEST(ImputationOrder, ACountWaitsForItsOffsetVariable) {
    EngineFixture fixture = test_support::order_fixture();
    fixture.control.variables[1].type_word = 5;  // Y counts with the exposure Z
    // One entry per variable: the index of its offset, or -1 for none. The 2 makes Z the offset of
    // Y and moves Y behind Z, while the order without it is W, Y, Z, X.
    fixture.control.offsets = {-1, 2, -1, -1};
    std::vector<int> order;
    Lines first;
    const auto prepared = fixture.prepare_and([&] {
        order = order_of(impute_run());
        first = cycle_predictors(0);
    });
    ASSERT_EQ(prepared.code, 0) << error_line(prepared.log);
    EXPECT_EQ(order, (std::vector<int>{3, 2, 1, 0}));  // W, Z, Y, X
    // Z stands before Y in the order and is still missing from Y's list, because it enters as the
    // offset. X has no such tie and takes both.
    EXPECT_EQ(first, (Lines{"Z <- W", "Y <- W", "X <- W Z Y"}));
}

TEST(ImputationOrder, VariablesRestrictedByEachOtherAreReportedAndNeverImputed) {
    EngineFixture fixture = test_support::order_fixture();
    fixture.control.restriction_matrix = std::vector<std::int8_t>(16, 0);
    fixture.control.restriction_matrix[1 * 4 + 2] = 1;  // Y by Z
    fixture.control.restriction_matrix[2 * 4 + 1] = 1;  // Z by Y
    std::vector<bool> unfilled;
    const auto prepared = fixture.prepare_and([&] {
        const ImputeRun& run = impute_run();
        unfilled.assign(run.never_filled, run.never_filled + 4);
    });
    // Y and Z each wait for the other, so neither can be placed; X and W are not touched by the
    // cycle.
    EXPECT_EQ(unfilled, (std::vector<bool>{false, true, true, false}));  // no predictors while synthesizing
    const auto outcome = fixture.run();
    EXPECT_EQ(outcome.code, 0) << error_line(outcome.log);
    const Lines steps = outcome.steps();
    // Each warning takes two log entries, and the four come before the first imputation step. The
    // run still ends with code 0.
    EXPECT_EQ(Lines(steps.begin(), steps.begin() + 4),
              (Lines{"  Warning: Restrictions cannot be ordered for Y", "           Not imputed",
                     "  Warning: Restrictions cannot be ordered for Z", "           Not imputed"}));
    EXPECT_EQ(lines_starting(outcome, "  Impute"), (Lines{"  Impute X"}));
}

TEST(ImputationOrder, InteractionOfAPermanentlyMissingVariableIsDropped) {
    EngineFixture fixture;
    fixture.control.model_variable_count = 3;
    fixture.control.variables = {{"X", 1}, {"T", 0x21}, {"W", 1}, {"TW", 1}};
    // The interaction is given as the number of components followed by their indexes: 2
    // components, T (1) and W (2).
    fixture.control.interactions = {2, 1, 2};
    fixture.records = {{missing(), missing(), 1}, {1, 2, 2}, {1, 3, 3}};
    std::int16_t status = 0;
    Lines predictors;
    const auto prepared = fixture.prepare_and([&] {
        status = impute_run().order_status[3];
        predictors = cycle_predictors(1);
    });
    ASSERT_EQ(prepared.code, 0) << error_line(prepared.log);
    // T has no value in case 1 and nothing fills it, so TW could not be computed there. Without
    // the exclusion X would have TW as a predictor beside W.
    EXPECT_EQ(status, kExcluded);
    EXPECT_EQ(predictors, (Lines{"X <- W"}));
    const Lines steps = fixture.run().steps();
    EXPECT_EQ(Lines(steps.begin(), steps.begin() + 2),
              (Lines{"  Warning: Permanently missing data for TW", "           Dropped from model"}));
}

// A transfer variable never predicts while imputing; while synthesizing a
// complete one does, one with missing values does not (nothing fills them).
TEST(ImputationOrder, TransferVariablesAsPredictors) {
    EngineFixture fixture;
    fixture.control.procedure_flags = 9;
    fixture.control.implicates = 1;
    fixture.control.model_variable_count = 5;
    fixture.control.variables = {{"Y", 1}, {"Z", 0x81}, {"T", 0x21}, {"U", 0x21}, {"W", 1}, {"TW", 1}, {"UW", 1}};
    // Two groups, each a count and its indexes: TW is made of variables 2 and 4, UW of 3 and 4.
    fixture.control.interactions = {2, 2, 4, 2, 3, 4};
    fixture.records = {{missing(), 7, 1, missing(), 1}, {4.5, 7, 2, 2, 2}, {4.5, 7, 3, 3, 3}};
    Lines imputing;
    std::string synthesizing;
    const auto outcome = fixture.prepare_and([&] {
        imputing = cycle_predictors(1);
        ImputeRun& run = impute_run();
        // The synthesis part needs its own implicate and target, and collecting overwrites the
        // predictor list; the imputing lists are therefore taken first.
        run.parameters.implicate = 0;
        set_current_target(1);
        collect_synthesis_predictors();
        synthesizing = names(run);
    });
    ASSERT_EQ(outcome.code, 0) << error_line(outcome.log);
    // T itself is left out but its interaction TW is not, since T is complete. U has a missing
    // value, which rules out UW here and both U and UW below.
    EXPECT_EQ(imputing, (Lines{"Y <- Z W TW"}));
    EXPECT_EQ(synthesizing, "Y T W TW");
}

// An interaction computed from the target, or from a variable with missing
// values that is no predictor, would read a marker: it is left out.
TEST(ImputationOrder, InteractionsOfTheTargetAreNoPredictors) {
    EngineFixture fixture = test_support::order_fixture();
    fixture.control.model_variable_count = 4;
    fixture.control.variables.push_back({"XW", 1});
    fixture.control.variables.push_back({"ZW", 1});
    fixture.control.interactions = {2, 0, 3, 2, 2, 3};
    // The matrix covers the interactions too: six variables give 6 x 6 = 36 entries, and a row
    // starts at a multiple of 6.
    fixture.control.restriction_matrix = std::vector<std::int8_t>(36, 0);
    fixture.control.restriction_matrix[2 * 6 + 1] = 1;  // Z is restricted by Y: no predictor of Y
    Lines second;
    const auto outcome = fixture.prepare_and([&] { second = cycle_predictors(1); });
    ASSERT_EQ(outcome.code, 0) << error_line(outcome.log);
    // Order: W, Y, Z, ZW, X, XW.
    EXPECT_EQ(second, (Lines{"Y <- W X XW", "Z <- W Y X XW", "X <- W Y Z ZW"}));
}

TEST(ImputationOrder, SynthesisHeadingsNameTheMultiple) {
    EngineFixture fixture;
    fixture.control.procedure_flags = 9;
    fixture.control.multiples = 3;
    fixture.control.implicates = 1;
    fixture.control.variables = {{"Y", 1}, {"Z", 0x81}, {"W", 1}};
    // Row 0, column 1: Y is restricted by Z, which takes Y out of the model for Z.
    fixture.control.restriction_matrix = {0, 1, 0, 0, 0, 0, 0, 0, 0};  // Y is no predictor of Z
    fixture.records = {{missing(), 7, 1}, {4.5, 7, 2}, {4.5, 7, 3}};
    const auto outcome = fixture.run();
    EXPECT_EQ(outcome.code, 0) << error_line(outcome.log);
    EXPECT_EQ(lines_starting(outcome, "  Multiple"),
              (Lines{"  Multiple 1, Implicate 1, Synthesis 1", "  Multiple 2, Implicate 1, Synthesis 1",
                     "  Multiple 3, Implicate 1, Synthesis 1"}));
    // Z is synthesized once under each of the three headings; Lines(3, text) is a list of three
    // equal lines.
    EXPECT_EQ(lines_starting(outcome, "  Synthesize"), (Lines(3, "  Synthesize Z")));
}

TEST(ImputationOrder, HeadingsAndWarningsInTheListingAtPrintLevel3) {
    EngineFixture fixture = test_support::order_fixture();
    fixture.control.print_level = 3;
    const auto outcome = fixture.run();
    EXPECT_EQ(outcome.code, 0) << error_line(outcome.log);
    // Compares the whole page, so the spacing counts: in the listing the step headings are not
    // indented, unlike in the log, and the blocks follow the imputation order Y, Z, X. The known
    // values of each target do not vary, so a constant is imputed.
    EXPECT_EQ(outcome.first_page(), std::string("Quorvex Iterative Imputation Procedure, ") + kFixedTime +
                                   "                 1\n"
                                   "\n"
                                   "Impute Y\n"
                                   "\n"
                                   "  Warning: No variance, imputing constant 4.5\n"
                                   "\n"
                                   "Impute Z\n"
                                   "\n"
                                   "  Warning: No variance, imputing constant 7\n"
                                   "\n"
                                   "Impute X\n"
                                   "\n"
                                   "  Warning: No variance, imputing constant 1\n");
}

}  // namespace
}  // namespace impute::procedure
