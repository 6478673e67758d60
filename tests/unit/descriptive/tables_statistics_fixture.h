// Dense tables for the statistics of TABLES, printed to a scratch print file
// of 256 columns and endless pages.
#pragma once

#include "descriptive/tables/table_statistics.h"

#include "core/file_test_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kalv::descriptive {

class TableStatisticsTest : public core::FileLayerTest {
protected:
    void SetUp() override {
        FileLayerTest::SetUp();
        core::session_settings().PageWidth = 256;
        core::session_settings().PageLength = 32000;
        tables_state() = TablesState{};
    }

    // A cross-tabulation with its totals; codes 1, 2, ... unless given.
    static DenseTable two_way(const std::vector<std::vector<double>>& rows, std::vector<int> row_codes = {},
                              std::vector<int> column_codes = {}) {
        DenseTable table;
        table.reshape(static_cast<int>(rows.size()), static_cast<int>(rows.front().size()));
        for (int i = 1; i <= table.RowCount; ++i) {
            for (int j = 1; j <= table.ColumnCount; ++j)
                table.at(i, j) = rows[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)];
            if (row_codes.size() < static_cast<std::size_t>(i)) row_codes.push_back(i);
            table.RowLabels.push_back(std::string(kTableLabelLength, ' '));
        }
        for (int j = 1; j <= table.ColumnCount; ++j)
            if (column_codes.size() < static_cast<std::size_t>(j)) column_codes.push_back(j);
        table.RowCodes = std::move(row_codes);
        table.ColumnCodes = std::move(column_codes);
        table.fill_totals();
        return table;
    }

    // A frequency table: one row and N after it; codes 1, 2, ... unless given.
    static DenseTable one_way(const std::vector<double>& counts, std::vector<int> codes = {}) {
        DenseTable table;
        table.reshape(1, static_cast<int>(counts.size()));
        double n = 0.0;
        for (int j = 1; j <= table.ColumnCount; ++j) {
            table.at(1, j) = counts[static_cast<std::size_t>(j - 1)];
            if (codes.size() < static_cast<std::size_t>(j)) codes.push_back(j);
            n += table.at(1, j);
        }
        table.ColumnCodes = std::move(codes);
        table.at(1, table.ColumnCount + 1) = n;
        return table;
    }

    // The lines printed since the last call.
    std::vector<std::string> new_lines() {
        std::vector<std::string> lines = printed();
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(seen_));
        seen_ += lines.size();
        return lines;
    }

    // The lines printed since the last call, without the empty ones.
    std::vector<std::string> new_text() {
        std::vector<std::string> text;
        for (std::string& line : new_lines())
            if (!line.empty()) text.push_back(std::move(line));
        return text;
    }

    std::size_t seen_ = 0;
};

}  // namespace kalv::descriptive
