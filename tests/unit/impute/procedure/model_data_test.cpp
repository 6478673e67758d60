// The data pass of one target, routine by routine, on prepared runs: merge
// records laid over the work records, restrictions, interactions, the fit
// cases of a mixed target and the offset of a count target.
#include "impute/procedure/model_data.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "impute/models/model_design.h"
#include "impute/procedure/engine_fixture.h"
#include "impute/procedure/merge_file.h"
#include "impute/procedure/model_dispatch.h"
#include "impute/procedure/run_state.h"
#include "impute/runtime/block_file.h"
#include "impute/runtime/tracked_memory.h"

namespace impute::procedure {
namespace {

using test_support::DataValue;
using test_support::EngineFixture;
using test_support::error_line;
using test_support::install_merge_file;
using test_support::merge_code;
using test_support::merge_number;
using test_support::MergeRecordDescription;
using test_support::missing;

// Test data leaves such values missing, and the work records hold this marker in their place until
// something is laid over it. Dividing by 4 is exact in binary floating point, so the tests compare
// with == and need no tolerance. It differs from the restricted marker, which is -DBL_MAX / 2.
constexpr double kMarker = -DBL_MAX / 4;

// Does for one target what a cycle would do before its data pass, but with predictors chosen by
// the test. It works on the state behind impute_run(), so it must be called inside prepare_and.
// Target and predictors are 0-based variable indices.
void make_target(int target, const std::vector<int>& predictors) {
    ImputeRun& run = impute_run();
    set_current_target(target);
    // Counting from 0 again drops the predictors of an earlier target. The list is complete before
    // prepare_target_model() runs.
    run.predictor_count = 0;
    for (int p : predictors) run.predictor_list[run.predictor_count++] = static_cast<std::int16_t>(p);
    prepare_target_model();
}

// Reads the slot as a number whatever the variable's type, so the caller must know that it holds
// one.
double number_in(const unsigned char* record, int variable) {
    return slot_number(record, impute_run().slot_offsets[variable]);
}

// The result is the 0-based index of the code among the variable's codes, not the value in the
// data: a B with codes 1 and 2 gives 0 for a 1.
int code_in(const unsigned char* record, int variable) { return slot_code(record, impute_run().slot_offsets[variable]); }

// Every work record after apply_merged_values (synthesis_flag): the numeric
// values of the model variables per case.
std::vector<std::vector<double>> overlaid_values(int synthesis_flag) {
    ImputeRun& run = impute_run();
    // Opening also loads the first merge record into run.merge, so apply_merged_values() starts
    // with a record at hand. Work file and merge file are then walked side by side in case order.
    open_merge_file_for_reading(run.merge);
    // The buffer must be in the run state, since apply_merged_values() takes only the flag and no
    // record.
    run.record = runtime::getmem_array<unsigned char>(run.record_length);
    std::vector<std::vector<double>> cases;
    while (runtime::read_block_record(run.work_file, run.record, 0) != nullptr) {
        // Set anew for each record, so no status carries over from the case before.
        run.case_status = kTargetKnown;
        apply_merged_values(synthesis_flag);
        std::vector<double> values;
        // Values are read as numbers, so this helper suits only runs whose model variables are all
        // numeric.
        for (int v = 0; v < run.parameters.model_variable_count; ++v) values.push_back(number_in(run.record, v));
        cases.push_back(values);
    }
    runtime::close_block_file(run.work_file, runtime::BlockRewind);
    runtime::close_block_file(run.merge_file, runtime::BlockKeep);
    return cases;
}

// The records of a closed work file.
std::vector<std::vector<unsigned char>> records_of(runtime::biofile* file) {
    const ImputeRun& run = impute_run();
    // Reopens a file that the data pass has written and closed; the returned handle is the one to
    // read from and to close.
    file = runtime::bopen("", file, runtime::BlockRead, 0, 0);
    std::vector<std::vector<unsigned char>> records;
    while (const char* record = runtime::read_block_record(file, nullptr, 0)) {
        // The reader hands out a pointer to its own storage, so record_length bytes are copied and
        // the result stays usable after the file is closed.
        records.emplace_back(record, record + run.record_length);
    }
    runtime::close_block_file(file, runtime::BlockKeep);
    return records;
}

TEST(ModelData, MergedValuesLaidOverTheWorkRecords) {
    EngineFixture fixture;
    // 9 asks for imputation and synthesis together, so merge records carry both a multiple and an
    // implicate.
    fixture.control.procedure_flags = 9;
    fixture.control.multiples = 2;
    fixture.control.implicates = 2;
    fixture.control.variables = {{"A", 1}, {"B", 1}, {"C", 1}};
    fixture.records = {{1, missing(), 1}, {missing(), missing(), 2}, {3, 3, missing()}};
    // Each row is case, multiple, implicate and entries. Multiples and implicates count from 0,
    // and implicate -1 marks the imputations themselves. The keys ascend in that order, as they do
    // in a merge file that a run writes.
    const std::vector<MergeRecordDescription> merge = {
        {1, 1, -1, {merge_number(0, 101)}},
        {2, 0, -1, {merge_number(0, 200), merge_number(1, 201)}},
        {2, 0, 0, {merge_number(0, 300), merge_number(1, 301), merge_number(2, 302)}},
        {3, 0, 1, {merge_number(2, 399)}},
    };
    struct Case {
        const char* what;
        int multiple, implicate, flag;
        std::vector<std::vector<double>> values;
    };
    // Case 2 shows the choice best. Imputing multiple 1 lays only A's 200, because B is the target
    // and C no predictor. Multiple 2 has no record for the case, so both markers stay. With flag 1
    // the imputations 200 and 201 are covered by implicate 0's 300, 301 and 302; with flag 0 they
    // remain and C keeps its 2. Case 3's only record belongs to implicate 1, which no row asks
    // for, so its values never change.
    const Case cases[] = {
        // B the target, A its predictor: only A's imputations of the multiple.
        {"imputing multiple 1", 0, -1, 0, {{1, kMarker, 1}, {200, kMarker, 2}, {3, 3, kMarker}}},
        {"imputing multiple 2", 1, -1, 0, {{101, kMarker, 1}, {kMarker, kMarker, 2}, {3, 3, kMarker}}},
        // Every variable: the imputations, then the implicate's own values.
        {"synthesizing with flag 1", 0, 0, 1, {{1, kMarker, 1}, {300, 301, 302}, {3, 3, kMarker}}},
        {"synthesizing with flag 0", 0, 0, 0, {{1, kMarker, 1}, {200, 201, 2}, {3, 3, kMarker}}},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<double>> values;
        const auto outcome = fixture.prepare_and([&] {
            install_merge_file(merge);
            impute_run().parameters.multiple = c.multiple;
            impute_run().parameters.implicate = c.implicate;
            make_target(1, {0});
            values = overlaid_values(c.flag);
        });
        ASSERT_EQ(outcome.code, 0) << error_line(outcome.log);
        EXPECT_EQ(values, c.values) << c.what;
    }
}

// Y is missing in cases 1-6 and applies where its restriction holds: the
// cases of <base>.wk1 hold the impute marker there, the restricted one elsewhere.
TEST(ModelData, RestrictionClausesAndConditions) {
    // Constants are stored as doubles, so a character constant travels as its 8 bytes in one. It
    // is not meant to be used as a number.
    double blank_y;
    std::memcpy(&blank_y, "Y       ", 8);
    struct Case {
        const char* what;
        std::vector<std::int16_t> clauses;
        std::vector<bool> applies;
    };
    // A clause is the restricting variable, the length of its condition list, then conditions of
    // an operator and its constant indices; -1 ends the program. In the first row 0, 3, 1, 0, 1
    // means R, three entries, operator 1 (a range) and constants 0 and 1, which are 1 and 3.
    // Conditions within a clause are alternatives, while separate clauses must all hold. A missing
    // R satisfies none of these, as case 3 shows.
    const Case cases[] = {
        {"R in [1, 3]", {0, 3, 1, 0, 1, -1}, {true, false, false, true, true, true}},
        {"R in [1, 3] and S = 1", {0, 3, 1, 0, 1, 1, 2, 0, 0, -1}, {true, false, false, false, true, false}},
        {"R = 2 or R = 4", {0, 4, 0, 2, 0, 3, -1}, {true, true, false, false, false, true}},
        {"C = Y and 7 blanks", {2, 2, 0, 4, -1}, {true, false, false, true, false, false}},
    };
    for (const Case& c : cases) {
        EngineFixture fixture;
        fixture.control.variables = {{"R", 1}, {"S", 1}, {"C", 0x102}, {"Y", 1}};
        fixture.control.constants = {1, 3, 2, 4, blank_y};
        // One start per variable comes first, with 0 for no restriction. Y's start 4 is the index
        // just behind these four numbers, where the clauses are appended.
        fixture.control.restrictions = {0, 0, 0, 4};
        fixture.control.restrictions.insert(fixture.control.restrictions.end(), c.clauses.begin(), c.clauses.end());
        const auto text = [](const char* characters) { return DataValue::text(characters); };
        // Case 7 has an observed Y and meets every restriction in the table, so each run has a fit
        // case. The C values vary in letter case, leading blank and eighth character, because a
        // character constant must match in all 8 bytes.
        fixture.records = {{2, 1, text("Y"), missing()},   {4, 1, text("YES"), missing()},
                           {missing(), 1, text("y"), missing()}, {1, 0, text("Y"), missing()},
                           {3, 1, text("Y      X"), missing()}, {2, 0, text(" Y"), missing()},
                           {2, 1, text("Y"), 1.0}};
        std::vector<bool> applies;
        const auto outcome = fixture.prepare_and([&] {
            make_target(3, {});
            update_model_data();
            // The draw file holds the cases without an observed Y. The test on the case number
            // keeps the result to cases 1 to 6.
            for (const auto& record : records_of(impute_run().draw_file)) {
                if (record_case(record.data()) <= 6) applies.push_back(number_in(record.data(), 3) == kMarker);
            }
        });
        ASSERT_EQ(outcome.code, 0) << c.what << error_line(outcome.log);
        EXPECT_EQ(applies, c.applies) << c.what;
    }
}

// A predictor that does not apply enters as 0.0 or as its restricted code.
TEST(ModelData, PredictorsThatDoNotApply) {
    EngineFixture fixture;
    fixture.control.variables = {{"R", 1}, {"X", 1}, {"B", 2}, {"Y", 1}};
    fixture.control.constants = {1};
    fixture.control.restrictions = {0, 4, 4, 0, 0, 2, 0, 0, -1};  // X and B apply when R = 1
    // Case 2 has observed values 6 and 2, but R is 2 there, so neither X nor B applies and both
    // must be replaced. Case 3 has an observed Y and is the fit case, which leaves two draw
    // records.
    fixture.records = {{1, 5, 1, missing()}, {2, 6, 2, missing()}, {1, 7, 2, 1.0}};
    std::vector<std::pair<double, int>> values;
    const auto outcome = fixture.prepare_and([&] {
        make_target(3, {1, 2});
        update_model_data();
        for (const auto& record : records_of(impute_run().draw_file)) {
            values.emplace_back(number_in(record.data(), 1), code_in(record.data(), 2));
        }
    });
    ASSERT_EQ(outcome.code, 0) << error_line(outcome.log);
    // B's codes 1, 2 and the restricted 3 (index 2).
    EXPECT_EQ(values, (std::vector<std::pair<double, int>>{{5, 0}, {0.0, 2}}));
}

TEST(ModelData, InteractionCodesCombine) {
    EngineFixture fixture;
    // AB is the fourth variable but is not counted here, and the data records have no column for
    // it. Its code is worked out from A and B, which the interaction list names after their
    // number: 2, then 0 and 1.
    fixture.control.model_variable_count = 3;
    fixture.control.variables = {{"A", 2}, {"B", 2}, {"Y", 1}, {"AB", 2}};
    fixture.control.interactions = {2, 0, 1};
    fixture.records = {{10, 1, 1.0}, {20, 2, 2.0}, {30, 3, 4.0}, {30, 4, 3.0}, {30, 2, missing()}};
    int combined = -1;
    const auto outcome = fixture.prepare_and([&] {
        make_target(2, {3});
        update_model_data();
        const auto records = records_of(impute_run().draw_file);
        // A failed assertion leaves only the lambda; combined then stays -1 and the check at the
        // end fails too.
        ASSERT_EQ(records.size(), 1u);
        combined = code_in(records[0].data(), 3);
    });
    ASSERT_EQ(outcome.code, 0) << error_line(outcome.log);
    // The first parent's index is multiplied by the second's number of codes. With 3 codes of A
    // and 4 of B the results run from 0 to 11 without clashes.
    EXPECT_EQ(combined, 2 * 4 + 1);  // A's code 30 is its third, B's 2 its second
}

// Zero amounts are fit cases of the zero-or-not part only.
TEST(ModelData, MixedTargetZeroesStayOutOfTheCrossProducts) {
    EngineFixture fixture;
    fixture.control.variables = {{"X", 1}, {"M", 3}};
    fixture.records = {{1, 0.0}, {2, missing()}, {3, 0.0}, {4, 5.2}};
    std::vector<int> indicators;
    // Starting at -1 keeps a value that was never set from passing for a result.
    double cases = -1;
    double sum = -1;
    bool zero_seen = false;
    const auto outcome = fixture.prepare_and([&] {
        make_target(1, {0});
        update_model_data();
        // In the fit file M is no longer an amount but a code, 0 for a zero and 1 for any other
        // amount, so all three observed cases appear.
        for (const auto& record : records_of(impute_run().fit_file)) indicators.push_back(code_in(record.data(), 1));
        // The first element of the matrix counts the cases that entered the cross products. Of the
        // amounts 0, 0 and 5.2 only the last does, hence 1 case and a sum of 5.2.
        cases = impute_run().matrix[0];
        sum = models::target_sums().sum;
        zero_seen = impute_run().zero_seen;
    });
    ASSERT_EQ(outcome.code, 0) << error_line(outcome.log);
    EXPECT_EQ(indicators, (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(cases, 1.0);
    EXPECT_EQ(sum, 5.2);
    EXPECT_TRUE(zero_seen);
}

// The offset variable of a count target keeps its observed values: a merged
// value is not laid over it, and a fit case whose offset is 0 ends the run.
TEST(ModelData, OffsetOfACountTarget) {
    EngineFixture fixture;
    fixture.control.variables = {{"X", 1}, {"N", 5}, {"E", 1}};
    // One entry per variable: the index of its offset variable, or -1 for none. Here N has E,
    // variable 2.
    fixture.control.offsets = {-1, 2, -1};
    fixture.records = {{missing(), 3, missing()}, {2, missing(), 1}, {3, 2, 2}};
    std::vector<std::vector<double>> values;
    const auto overlaid = fixture.prepare_and([&] {
        // Both values belong to the same record, so the expected row shows the difference: X takes
        // its 10, while E keeps the marker instead of 20.
        install_merge_file({{1, 0, -1, {merge_number(0, 10), merge_number(2, 20)}}});
        impute_run().parameters.multiple = 0;
        make_target(1, {0});
        values = overlaid_values(0);
    });
    ASSERT_EQ(overlaid.code, 0) << error_line(overlaid.log);
    EXPECT_EQ(values[0], (std::vector<double>{10, 3, kMarker}));

    // Case 1 now has an observed exposure, which leaves case 3 as the only one with a bad offset.
    // Its count 2 is observed, so it is a fit case and its 0 is refused.
    fixture.records[0] = {1, 3, 1};
    fixture.records[2][2] = 0.0;
    const auto refused = fixture.prepare_and([&] {
        impute_run().parameters.multiple = 0;
        make_target(1, {0});
        update_model_data();
    });
    EXPECT_EQ(error_line(refused.log), "Error: Invalid offset value");
}

// A case whose count is drawn takes the exposure imputed for it; a fit case
// keeps its observed one.
TEST(ModelData, CountDrawnWithTheImputedExposure) {
    EngineFixture fixture;
    fixture.control.variables = {{"X", 1}, {"N", 5}, {"E", 1}};
    fixture.control.offsets = {-1, 2, -1};
    fixture.records = {{1, missing(), missing()}, {2, missing(), 1}, {3, 2, 2}, {4, 5, 3}};
    std::vector<std::vector<double>> drawn, fitted;
    const auto outcome = fixture.prepare_and([&] {
        // Case 1 has neither count nor exposure and takes the 2.5. Case 3 has both observed, so
        // the 9 must not replace its 2. Cases 2 and 4 have no merge record and keep their own
        // exposures.
        install_merge_file({{1, 0, -1, {merge_number(2, 2.5)}}, {3, 0, -1, {merge_number(2, 9)}}});
        impute_run().parameters.multiple = 0;
        make_target(1, {0});
        update_model_data();
        for (const auto& record : records_of(impute_run().draw_file)) {
            drawn.push_back({number_in(record.data(), 1), number_in(record.data(), 2)});
        }
        for (const auto& record : records_of(impute_run().fit_file)) {
            fitted.push_back({number_in(record.data(), 1), number_in(record.data(), 2)});
        }
    });
    ASSERT_EQ(outcome.code, 0) << error_line(outcome.log);
    EXPECT_EQ(drawn, (std::vector<std::vector<double>>{{kMarker, 2.5}, {kMarker, 1}}));
    EXPECT_EQ(fitted, (std::vector<std::vector<double>>{{2, 2}, {5, 3}}));
}

TEST(ModelData, RestrictionProgramIsChecked) {
    struct Case {
        std::vector<std::int16_t> program;
        std::string error;
    };
    const std::string prefix = "Error: Invalid control file: restriction of Y: ";
    // Y's program starts at index 2, after the two starts. The first row is valid, and the others
    // each break one rule: an unknown operator, no end mark, a second clause cut off after its
    // variable, constant 1 where only constant 0 exists, a list of 3 that leaves an operator
    // without its constant, a range with one constant instead of two, variable 2 of only two
    // variables, and a start beyond the end.
    const Case cases[] = {
        {{0, 2, 0, 2, 0, 0, -1}, ""},
        {{0, 2, 0, 2, 6, 0, -1}, prefix + "operator"},
        {{0, 2, 0, 2, 0, 0}, prefix + "clause outside the section"},
        {{0, 2, 0, 2, 0, 0, 1}, prefix + "clause outside the section"},
        {{0, 2, 0, 2, 0, 1, -1}, prefix + "constant index"},
        {{0, 2, 0, 3, 0, 0, 0, -1}, prefix + "condition list length"},
        {{0, 2, 0, 2, 1, 0, -1}, prefix + "condition list length"},
        {{0, 2, 2, 2, 0, 0, -1}, prefix + "restricting variable"},
        {{0, 9}, prefix + "start outside the section"},
    };
    for (const Case& c : cases) {
        EngineFixture fixture;
        fixture.control.variables = {{"R", 1}, {"Y", 1}};
        fixture.control.constants = {1};
        fixture.control.restrictions = c.program;
        fixture.records = {{1, missing()}, {2, 1}};
        // The body is empty because the program is checked while the control file is read, before
        // any model is prepared.
        const auto outcome = fixture.read_and([] {});
        EXPECT_EQ(error_line(outcome.log), c.error) << ::testing::PrintToString(c.program);
    }
}

}  // namespace
}  // namespace impute::procedure
