// SEARCH run as the statement loop runs it in batch, on small fixtures
// written by the tests: a dictionary of character fields and their rows.
#pragma once

#include "descriptive/command_test_fixture.h"
#include "regression/search/search.h"

#include "core/listing/run_status.h"
#include "core/options/statement_input.h"

#include <algorithm>
#include <string>
#include <vector>

namespace kalv::regression {

// A variable of a fixture: its number, field width and missing-data codes
// (the sentinels leave the dictionary's columns blank).
struct SearchVariable {
    int number;
    int width = 4;
    int md1 = 1500000000;
    int md2 = 1600000000;
    std::string name = "";
};

class SearchCommandTest : public descriptive::BatchCommandTest {
protected:
    explicit SearchCommandTest(int page_width = 256, int page_length = 32000)
        : BatchCommandTest("SEARCH", page_width, page_length) {}

    void TearDown() override {
        release_search_run();
        BatchCommandTest::TearDown();
    }

    // Writes the dictionary and one data line per row: each cell
    // right-justified in its variable's field.
    void write_fixture(const std::vector<SearchVariable>& variables,
                       const std::vector<std::vector<std::string>>& rows) {
        std::vector<core::TestVariable> records;
        int loc = 1;
        for (const SearchVariable& v : variables) {
            records.emplace_back(v.number, 'C', loc, v.width, 0, v.md1, v.md2,
                                 v.name.empty() ? "VAR" + std::to_string(v.number) : v.name);
            loc += v.width;
        }
        write_dictionary(records);
        std::vector<std::string> lines;
        for (const std::vector<std::string>& row : rows) {
            std::string line;
            for (std::size_t i = 0; i < row.size(); ++i) {
                const auto width = static_cast<std::size_t>(variables[i].width);
                line += std::string(width - std::min(width, row[i].size()), ' ') + row[i];
            }
            lines.push_back(line);
        }
        write_text_data(lines);
    }

    // Numbers as cells.
    static std::vector<std::vector<std::string>> cells(const std::vector<std::vector<double>>& rows) {
        std::vector<std::vector<std::string>> table;
        for (const std::vector<double>& row : rows) {
            std::vector<std::string> line;
            for (double value : row) {
                std::string text = std::to_string(value);
                text.erase(text.find_last_not_of('0') + 1);
                if (text.back() == '.') text.pop_back();
                line.push_back(text);
            }
            table.push_back(line);
        }
        return table;
    }

    // The command's phases; its arrays stay for the test to inspect until
    // the next case or the end of the test.
    void run(const std::vector<std::string>& lines) {
        open_run_file(lines);
        run_search_phases();
    }

    // The options alone, from a fresh module block.
    void read(const std::vector<std::string>& lines) {
        search_state() = SearchState{};
        open_run_file(lines);
        read_search_options();
    }

    // The options and the data pass; the command's phases stop there.
    void prepare(const std::vector<std::string>& lines) {
        read(lines);
        ASSERT_FALSE(core::aborted());
        allocate_search_arrays();
        read_search_data();
        ASSERT_FALSE(core::aborted());
    }

    // Ends the options of one case of a table test.
    void next_case() {
        release_search_run();
        core::close_statement_unit(core::kMainRunfileUnit);
        free_both_sets();
        core::run_status() = core::RunStatus{};
    }


    // The printed lines from the first that starts with `prefix`, empty lines dropped.
    std::vector<std::string> lines_from(const std::string& prefix, std::size_t count) const {
        std::vector<std::string> lines;
        bool on = false;
        for (const std::string& line : printed()) {
            on = on || line.starts_with(prefix);
            if (on && !line.empty() && lines.size() < count) lines.push_back(line);
        }
        return lines;
    }

    // A division of group 1 by the predictor entry p: its present codes in
    // code-list order, the first `cut` of them to the first child.
    static void set_division(int p, int cut) {
        SearchState& state = search_state();
        SearchSplitRecord& record = state.CurrentSplit;
        const SearchPredictorEntry& entry = state.predictor(p);
        record = SearchSplitRecord{};
        record.Group = 1;
        record.FirstChild = 2;
        record.SecondChild = 3;
        record.Predictor = p;
        record.Codes[0] = entry.CodeCount;
        for (int i = 1; i <= entry.CodeCount; ++i) record.Codes[static_cast<std::size_t>(i)] = entry.FirstCodeOffset + i;
        record.FirstCount = cut;
    }

    // The parent of the next evaluation: group 1.
    static void examine_group_1() {
        SearchState& state = search_state();
        std::copy(state.group_row(1), state.group_row(1) + state.Wg, state.ParentRow.begin());
    }
};

// The 12 usable cases of fixture S12: score and grade.
inline const std::vector<std::vector<double>> kTwelveScores = {
    {1, 1}, {2, 1}, {3, 1}, {2, 1}, {5, 2}, {6, 2}, {7, 2}, {6, 2}, {6, 3}, {7, 3}, {8, 3}, {7, 3},
};

}  // namespace kalv::regression
