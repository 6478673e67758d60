// TABLES run as the statement loop runs it in batch, on a small survey: V1
// region (1 North, 2 South, 3 East; MD1 9), V2 income group (1 Low, 4 High),
// V3 weight, V4 wave, V5 a second stratum, V6 a one-decimal weight. Cases are
// written as whole codes in 3 columns each, V6 in tenths.
#pragma once

#include "command_test_fixture.h"
#include "core/dictionary/dictionary_records.h"
#include "core/options/statement_reader.h"
#include "descriptive/tables/tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace kalv::descriptive {

class TablesTest : public BatchCommandTest {
protected:
    TablesTest() : BatchCommandTest("TABLES") {}

    void SetUp() override {
        BatchCommandTest::SetUp();
        tables_state() = TablesState{};
    }

    // The variables, with V1's and V3's missing-data codes as given.
    void write_survey_dictionary(int v1_md1 = 9, int v1_md2 = 1600000000, int v3_md1 = 1500000000,
                                 int v3_md2 = 1600000000) {
        const std::array<core::DictionaryLabel, 2> first = {{{1, "North"}, {2, "South"}}};
        const std::array<core::DictionaryLabel, 1> second = {{{3, "East"}}};
        const std::array<core::DictionaryLabel, 2> income = {{{1, "Low"}, {4, "High"}}};
        write_dictionary_records({
            variable_record(core::TestVariable(1, 'C', 1, 3, 0, v1_md1, v1_md2, "Region")),
            core::format_dictionary_label_record(1, 0, first, 0),
            core::format_dictionary_label_record(1, 0, second, 0),
            variable_record(core::TestVariable(2, 'C', 4, 3, 0, 1500000000, 1600000000, "Income group")),
            core::format_dictionary_label_record(2, 0, income, 0),
            variable_record(core::TestVariable(3, 'C', 7, 3, 0, v3_md1, v3_md2, "Weight")),
            variable_record(core::TestVariable(4, 'C', 10, 3, 0, 1500000000, 1600000000, "Wave")),
            variable_record(core::TestVariable(5, 'C', 13, 3, 0, 1500000000, 1600000000, "Sex")),
            variable_record(core::TestVariable(6, 'C', 16, 3, 1, 99, 1600000000, "Tenths")),
        });
    }

    // One case per entry: V1, V2, V3, V4, V5, V6 (missing ones: 0).
    void write_cases(const std::vector<std::vector<int>>& cases) { write_integer_cases(cases, 3); }

    void run(const std::vector<std::string>& lines) {
        open_run_file(lines);
        run_tables_command();
    }

    int count_lines(const std::string& line) const {
        const std::vector<std::string> lines = printed();
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }

    // The printed lines from the first one equal to `first` on, `count` of them.
    std::vector<std::string> lines_from(const std::string& first, std::size_t count) const {
        const std::vector<std::string> lines = printed();
        const auto at = std::find(lines.begin(), lines.end(), first);
        if (at == lines.end()) return {};
        const auto end = at + static_cast<std::ptrdiff_t>(
                                  std::min(count, static_cast<std::size_t>(lines.end() - at)));
        return std::vector<std::string>(at, end);
    }
};

}  // namespace kalv::descriptive
