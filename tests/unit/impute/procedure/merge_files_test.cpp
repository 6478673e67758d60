// The merge files: which file each model writes, its records' fields, and
// how an entry is updated, added or dropped across targets, iterations and
// multiples.
#include "impute/procedure/correct_data.h"

#include <gtest/gtest.h>

#include "impute/procedure/engine_fixture.h"
#include "impute/procedure/imputation_order.h"
#include "impute/procedure/merge_file.h"
#include "impute/procedure/model_dispatch.h"
#include "impute/procedure/run_state.h"
#include "impute/runtime/block_file.h"

namespace impute::procedure {
namespace {

using test_support::EngineFixture;
using test_support::error_line;
using test_support::missing;

struct Key {
    int case_number, multiple, implicate;
    bool operator<(const Key& other) const {
        return std::tie(case_number, multiple, implicate) < std::tie(other.case_number, other.multiple, other.implicate);
    }
};

struct Record {
    Key key;
    int length;
    std::vector<std::pair<int, double>> entries;  // numeric values
};

// The run's current merge file, record by record.
std::vector<Record> merge_records() {
    MergeRecord record;
    std::vector<Record> records;
    for (open_merge_file_for_reading(record); !record.at_end(); read_merge_record(record)) {
        Record r{{record.case_number, record.multiple, record.implicate}, record.length, {}};
        for (int e = 0; e < record.entry_count; ++e) {
            double value;
            std::memcpy(&value, record.entry_value(e), sizeof value);
            r.entries.emplace_back(record.entry_variable(e), value);
        }
        records.push_back(r);
    }
    // Nothing follows the end mark.
    EXPECT_EQ(runtime::read_block_record(impute_run().merge_file, nullptr, 1), nullptr);
    runtime::close_block_file(impute_run().merge_file, runtime::BlockKeep);
    return records;
}

std::string file_name(const runtime::biofile* file) {
    return file == nullptr ? "" : file->name.substr(file->name.rfind('/') + 1);
}


// The targets of a cycle, one at a time.
void impute_position(int position) {
    ImputeRun& run = impute_run();
    set_current_target(run.order[position]);
    collect_cycle_predictors(position);
    impute_variable();
}

TEST(MergeFiles, TheTwoFilesTakeTurns) {
    EngineFixture fixture = test_support::order_fixture();
    std::vector<std::string> written;
    std::vector<std::vector<Record>> contents;
    const auto outcome = fixture.prepare_and([&] {
        ImputeRun& run = impute_run();
        run.parameters.multiple = 0;
        run.parameters.iteration = 0;
        for (int position = 1; position <= 3; ++position) {
            impute_position(position);
            written.push_back(file_name(run.merge_file) + " spare " + file_name(run.spare_merge_file));
            contents.push_back(merge_records());
        }
    });
    ASSERT_EQ(outcome.code, 0) << error_line(outcome.log);
    EXPECT_EQ(written, (std::vector<std::string>{"job.wk3 spare ", "job.wk4 spare job.wk3", "job.wk3 spare job.wk4"}));
    // Y's two cases, one entry each; Z's values join them; X adds cases 3-5.
    ASSERT_EQ(contents[0].size(), 2u);
    EXPECT_EQ(contents[0][0].entries, (std::vector<std::pair<int, double>>{{1, 4.5}}));
    EXPECT_EQ(contents[1][1].entries, (std::vector<std::pair<int, double>>{{1, 4.5}, {2, 7.0}}));
    ASSERT_EQ(contents[2].size(), 5u);
    EXPECT_EQ(contents[2][0].entries, (std::vector<std::pair<int, double>>{{1, 4.5}, {2, 7.0}, {0, 1.0}}));
    EXPECT_EQ(contents[2][4].entries, (std::vector<std::pair<int, double>>{{0, 1.0}}));
}

// Records of 18 bytes, 2 more with multiples, 2 more with synthesis.
TEST(MergeFiles, RecordFieldsOfEachKindOfRun) {
    struct Case {
        const char* what;
        int flags;
        int implicates;
        bool complete;  // no missing value: synthesis only
        int length, multiple, implicate;
    };
    const Case cases[] = {
        {"impute", 1, 0, false, 20, 0, -1},
        {"synthesis only", 8, 2, true, 20, -1, 0},
        {"impute and synthesize", 9, 1, false, 22, 0, -1},
    };
    for (const Case& c : cases) {
        EngineFixture fixture;
        fixture.control.procedure_flags = c.flags;
        fixture.control.implicates = c.implicates;
        fixture.control.variables = {{"Y", 0x81}, {"W", 1}};
        fixture.records = {{c.complete ? 4.5 : missing(), 1}, {4.5, 2}, {4.5, 3}};
        std::vector<Record> records;
        const auto outcome = fixture.prepare_and([&] {
            ImputeRun& run = impute_run();
            if (c.complete) {
                run.parameters.multiple = -1;
                run.parameters.implicate = 0;
                run_synthesis_pass();
            } else {
                run.parameters.multiple = 0;
                run.parameters.iteration = 0;
                run_imputation_cycle();
            }
            records = merge_records();
        });
        ASSERT_EQ(outcome.code, 0) << c.what << error_line(outcome.log);
        ASSERT_FALSE(records.empty()) << c.what;
        EXPECT_EQ(records[0].length, c.length) << c.what;
        EXPECT_EQ(records[0].key.multiple, c.multiple) << c.what;
        EXPECT_EQ(records[0].key.implicate, c.implicate) << c.what;
    }
}

// New values of two variables of case 1 in the second multiple: one record
// (1, 1, -1) with two entries; the keys ascend.
TEST(MergeFiles, OneRecordPerCaseAndMultiple) {
    EngineFixture fixture;
    fixture.control.multiples = 2;
    fixture.control.variables = {{"Y", 1}, {"Z", 1}, {"W", 1}};
    fixture.records = {{missing(), missing(), 1}, {missing(), 7, 2}, {4.5, missing(), 3}, {4.5, 7, 4}, {4.5, 7, 5}};
    std::vector<Record> records;
    const auto outcome = fixture.prepare_and([&] {
        ImputeRun& run = impute_run();
        run.parameters.iteration = 0;
        for (run.parameters.multiple = 0; run.parameters.multiple < 2; ++run.parameters.multiple) {
            run_imputation_cycle();
        }
        records = merge_records();
    });
    ASSERT_EQ(outcome.code, 0) << error_line(outcome.log);
    std::vector<Key> keys;
    for (const Record& r : records) keys.push_back(r.key);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(records[1].key.case_number, 1);
    EXPECT_EQ(records[1].key.multiple, 1);
    EXPECT_EQ(records[1].key.implicate, -1);
    EXPECT_EQ(records[1].entries, (std::vector<std::pair<int, double>>{{0, 4.5}, {1, 7.0}}));
}

// Y applies when R is at least 5. In cases 1 and 2 R is missing in the first
// iteration (Y comes first), so Y does not apply there; R is imputed as 7,
// and in the second iteration Y applies again: its observed value shows
// through and the merge record loses Y's entry.
TEST(MergeFiles, AnEntryGoesWhenTheTargetAppliesAgain) {
    EngineFixture fixture;
    fixture.control.iterations = 2;
    fixture.control.variables = {{"W", 1}, {"Y", 1}, {"R", 1}};
    fixture.control.restrictions = {0, 3, 0, 2, 2, 5, 0, -1};
    fixture.control.constants = {5.0};
    for (int k = 1; k <= 8; ++k) {
        fixture.records.push_back({k * 1.0, k == 3 ? missing() : 3.0, k <= 2 ? missing() : 7.0});
    }
    std::vector<std::vector<Record>> iterations;
    const auto outcome = fixture.prepare_and([&] {
        ImputeRun& run = impute_run();
        run.parameters.multiple = 0;
        for (run.parameters.iteration = 0; run.parameters.iteration < 2; ++run.parameters.iteration) {
            run_imputation_cycle();
            iterations.push_back(merge_records());
        }
    });
    ASSERT_EQ(outcome.code, 0) << error_line(outcome.log);
    const double restricted = -DBL_MAX / 2;
    ASSERT_EQ(iterations[0].size(), 3u);
    EXPECT_EQ(iterations[0][0].entries, (std::vector<std::pair<int, double>>{{1, restricted}, {2, 7.0}}));
    EXPECT_EQ(iterations[0][2].entries, (std::vector<std::pair<int, double>>{{1, 3.0}}));
    ASSERT_EQ(iterations[1].size(), 3u);
    EXPECT_EQ(iterations[1][0].entries, (std::vector<std::pair<int, double>>{{2, 7.0}}));
    EXPECT_EQ(iterations[1][1].entries, (std::vector<std::pair<int, double>>{{2, 7.0}}));
    EXPECT_EQ(iterations[1][2].entries, (std::vector<std::pair<int, double>>{{1, 3.0}}));
}

}  // namespace
}  // namespace impute::procedure
