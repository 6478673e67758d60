// LOGIT_LINEAR run as the statement loop runs it in batch, on the voting
// fixture: V1 VOTED (1 Yes, 2 No, 3 Unsure), V2 AGE, V3 REGION (1 North,
// 2 South, 3 West), V4 WEIGHT, V5 INTEREST; 24 cases, 12 with V1 = 1.
#pragma once

#include "core/cases/case_reader.h"
#include "core/dictionary/dictionary_records.h"
#include "descriptive/command_test_fixture.h"
#include "regression/logit_linear/logit_linear.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace kalv::regression {

// Supplies the data and the entry points for testing LOGIT_LINEAR on a small voting survey. SetUp
// clears the command's two global objects, and a test then writes the dictionary and data before
// it opens a run file. From there it can parse the options, add the first data pass, or run the
// whole command, and look at the result through state(), work() and the searches over the printed
// lines.
struct VotingCase {
    int voted, age, region, weight, interest;
};

// Tests rely on totals of this table: 24 cases, 12 of them with voted 1, and weights that add up
// to 46. Changing a row changes those expected values.
inline const std::vector<VotingCase> kVotingCases = {
    {1, 45, 1, 2, 3}, {1, 38, 1, 1, 5}, {2, 30, 1, 3, 2}, {1, 52, 1, 1, 7}, {3, 41, 1, 2, 4},
    {1, 29, 1, 3, 6}, {2, 35, 1, 1, 1}, {1, 48, 1, 2, 8}, {1, 50, 2, 3, 6}, {2, 44, 2, 1, 2},
    {3, 27, 2, 2, 3}, {1, 36, 2, 1, 5}, {2, 58, 2, 3, 4}, {1, 42, 2, 2, 9}, {3, 33, 2, 1, 2},
    {2, 25, 2, 3, 1}, {1, 55, 3, 1, 7}, {1, 31, 3, 2, 4}, {2, 47, 3, 3, 3}, {3, 39, 3, 1, 2},
    {1, 60, 3, 2, 8}, {2, 28, 3, 3, 5}, {1, 40, 3, 1, 6}, {3, 53, 3, 2, 3},
};

class LogitLinearTest : public descriptive::BatchCommandTest {
protected:
    LogitLinearTest() : BatchCommandTest("LOGIT_LINEAR") {}

    // State and work are shared by the whole test program. Without fresh objects, options or sums
    // of an earlier test would leak into the next one.
    void SetUp() override {
        BatchCommandTest::SetUp();
        logit_linear_state() = LogitLinearState{};
        logit_work() = LogitWork{};
    }

    // Columns: V1 1, V2 3-4, V3 6, V4 8, V5 10; MD codes blank.
    void write_voting(const std::vector<VotingCase>& cases = kVotingCases) {
        // The labels of one variable are spread over two records, so V1 and V3 also show that a
        // later label record adds to the earlier one. Each label record follows the record of its
        // variable.
        const std::array<core::DictionaryLabel, 2> voted = {{{1, "Yes"}, {2, "No"}}};
        const std::array<core::DictionaryLabel, 1> unsure = {{{3, "Unsure"}}};
        const std::array<core::DictionaryLabel, 2> regions = {{{1, "North"}, {2, "South"}}};
        const std::array<core::DictionaryLabel, 1> west = {{{3, "West"}}};
        // The positions given to TestVariable must agree with the line format in
        // write_voting_data. The MD codes 1500000000 and 1600000000 are far beyond what a field of
        // one or two columns can hold, so no case of this data is deleted as missing.
        write_dictionary_records({
            variable_record(core::TestVariable(1, 'C', 1, 1, 0, 1500000000, 1600000000, "VOTED")),
            core::format_dictionary_label_record(1, 0, voted, 0),
            core::format_dictionary_label_record(1, 0, unsure, 0),
            variable_record(core::TestVariable(2, 'C', 3, 2, 0, 1500000000, 1600000000, "AGE")),
            variable_record(core::TestVariable(3, 'C', 6, 1, 0, 1500000000, 1600000000, "REGION")),
            core::format_dictionary_label_record(3, 0, regions, 0),
            core::format_dictionary_label_record(3, 0, west, 0),
            variable_record(core::TestVariable(4, 'C', 8, 1, 0, 1500000000, 1600000000, "WEIGHT")),
            variable_record(core::TestVariable(5, 'C', 10, 1, 0, 1500000000, 1600000000, "INTEREST")),
        });
        write_voting_data(cases);
    }

    void write_voting_data(const std::vector<VotingCase>& cases = kVotingCases) {
        std::vector<std::string> lines;
        for (const VotingCase& c : cases) {
            char line[32];
            // Single spaces separate the fields and %2d keeps the age two columns wide, so {1, 45,
            // 1, 2, 3} becomes "1 45 1 2 3" with the region in column 6. A two-digit value in
            // another field would push the later ones out of their columns.
            std::snprintf(line, sizeof line, "%d %2d %d %d %d", c.voted, c.age, c.region, c.weight, c.interest);
            lines.emplace_back(line);
        }
        write_text_data(lines);
    }

    void run(const std::vector<std::string>& lines) {
        open_run_file(lines);
        run_logit_linear_command();
    }

    // The options and the first analysis' data pass, without the estimation.
    void pass(const std::vector<std::string>& lines) {
        open_run_file(lines);
        read_logit_linear_options();
        // A refused statement leaves no usable options, so the data pass is skipped and the test
        // sees the abort itself.
        if (!core::aborted()) run_logit_data_pass();
    }

    static LogitLinearState& state() { return logit_linear_state(); }
    static LogitWork& work() { return logit_work(); }

    // Counts whole lines that are equal, blanks included, unlike printed_containing, which accepts
    // the text anywhere in a line.
    int count_lines(const std::string& line) const {
        const std::vector<std::string> lines = printed();
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }
    bool printed_containing(const std::string& text) const {
        for (const std::string& line : printed())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    // The printed lines that start with `prefix`.
    std::vector<std::string> lines_starting(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& line : printed())
            if (line.starts_with(prefix)) found.push_back(line);
        return found;
    }
};

}  // namespace kalv::regression
