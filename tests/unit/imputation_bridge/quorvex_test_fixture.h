// QUORVEX run as the statement loop runs it in batch, on a survey of V1-V12:
// character fields of 3 columns, MD1 999 (V3: 9), V3 "Sex" with the labels
// 1 Male and 2 Female.
#pragma once

#include "descriptive/command_test_fixture.h"
#include "imputation_bridge/quorvex.h"

#include "core/dictionary/dictionary_records.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace kalv::imputation_bridge {

// Gives each test a batch session with a small survey and fresh QUORVEX options. SetUp() writes
// the default survey; a test may replace it through write_variables(), then calls read_options()
// and looks at the result through the shared quorvex_options() object or the printed lines.
// Because that object outlives a single test, it is reset in SetUp(), and restart() relies on the
// same path.
class QuorvexCommandTest : public descriptive::BatchCommandTest {
protected:
    QuorvexCommandTest() : BatchCommandTest("QUORVEX") {}

    void SetUp() override {
        BatchCommandTest::SetUp();
        // Options left by an earlier test would otherwise mix with those read next.
        quorvex_options() = QuorvexOptions{};
        // The second case holds 999 in V1, which is that variable's MD1 code; the other values are
        // ordinary.
        write_survey({{5, 10, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1},
                      {999, 20, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2},
                      {7, 30, 1, 3, 3, 3, 3, 3, 3, 3, 3, 3}});
    }

    struct SurveyVariable {
        // The defaults let a test write {"B"} or {"C", labels} and still get MD1 999.
        SurveyVariable(std::string name_, std::vector<core::DictionaryLabel> labels_ = {}, int md1_ = 999)
            : name(std::move(name_)), labels(std::move(labels_)), md1(md1_) {}
        std::string name;
        std::vector<core::DictionaryLabel> labels;
        int md1;
    };

    // V1, V2, ... in character fields of 3 columns.
    void write_variables(const std::vector<SurveyVariable>& variables, const std::vector<std::vector<int>>& cases) {
        std::vector<std::string> records;
        for (std::size_t i = 0; i < variables.size(); ++i) {
            const int v = static_cast<int>(i) + 1;
            // Field v starts at column 3 * v - 2: V1 at 1, V2 at 4, V12 at 34.
            records.push_back(variable_record(
                core::TestVariable(v, 'C', 3 * v - 2, 3, 0, variables[i].md1, 1600000000, variables[i].name)));
            // A label record directly follows the record of its variable, and is left out when
            // there are no labels.
            if (!variables[i].labels.empty())
                records.push_back(core::format_dictionary_label_record(v, 0, variables[i].labels, 0));
        }
        write_dictionary_records(records);
        // The width must equal the field width of 3 in the records above, or values land in the
        // wrong columns.
        write_integer_cases(cases, 3);
    }

    void write_survey(const std::vector<std::vector<int>>& cases) {
        std::vector<SurveyVariable> variables;
        for (const char* name : {"Age", "Income", "Sex", "Region", "Score", "Weight", "Strat", "Cluster", "Wave",
                                 "Group", "Item", "Outcome"})
            variables.push_back({name, {}, 999});
        variables[2].labels = {{1, "Male"}, {2, "Female"}};
        variables[2].md1 = 9;
        write_variables(variables, cases);
    }

    // A fresh session for the next case of a table.
    void restart() {
        // Ending the session before starting another keeps the calls paired, since the framework
        // runs TearDown() once more after the test.
        TearDown();
        SetUp();
    }

    // The option lines follow the command line; then read_quorvex_options.
    void read_options(const std::vector<std::string>& lines) {
        open_run_file(lines);
        read_quorvex_options();
    }

    // Positions count from 1, as analysis_variables() shows; a count of 0 gives an empty list.
    static std::vector<int> entries(int first, int count) {
        const QuorvexOptions& options = quorvex_options();
        std::vector<int> list;
        for (int i = first; i < first + count; ++i) list.push_back(options.entry(i));
        return list;
    }
    static std::vector<int> analysis_variables() { return entries(1, quorvex_options().variable_count); }

    // Matches part of a line, for messages whose full text does not matter to the test.
    bool printed_containing(const std::string& text) const {
        const std::vector<std::string> lines = printed();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }
};

}  // namespace kalv::imputation_bridge
