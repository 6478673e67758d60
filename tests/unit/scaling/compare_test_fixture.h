// COMPARE run as the statement loop runs it in batch, with the generic fixture
// of its tests: matrix 1 (problem) and matrix 2 (target), 8 rows "V1 P1" ...
// "V8 P8" by 3 columns "V1 DIMENSION 1" ... "V3 DIMENSION 3" (values in
// tests/e2e/compare/SOURCE.md, where R's results for them stand).
#pragma once

#include "core/files/file_assignment.h"
#include "core/listing/run_status.h"
#include "core/matrix/matrix_files.h"
#include "core/options/option_parser.h"
#include "descriptive/command_test_fixture.h"
#include "scaling/compare/compare.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace kalv::scaling {

using core::aborted;

inline constexpr std::array<std::array<double, 3>, 8> kGenericProblem = {{
    {-0.84, -0.29, -0.60}, {1.38, 0.14, -2.18}, {-1.26, 1.23, 0.24}, {0.07, -0.80, -0.26},
    {1.71, -1.08, 0.90}, {-0.60, -0.16, 0.94}, {-0.47, -1.07, 1.47}, {-0.64, -0.14, 0.71},
}};
inline constexpr std::array<std::array<double, 3>, 8> kGenericTarget = {{
    {-0.70, 0.37, 0.26}, {2.30, -1.07, -2.35}, {0.12, 2.54, 1.35}, {0.06, -1.15, 0.80},
    {1.64, -3.09, 2.30}, {-0.46, -0.09, 2.47}, {-0.96, -1.30, 3.12}, {-0.30, 0.15, 2.02},
}};

// A configuration file: MATRIX, TITLE, CASES, the dimension names and rows "V<i> P<i>".
inline std::vector<std::string> configuration_file(int number, const std::string& title,
                                                   const std::vector<std::vector<double>>& rows) {
    std::vector<std::string> lines = {"MATRIX," + std::to_string(number), "TITLE," + title, "CASES,40"};
    std::string names = "NAMES";
    const std::size_t columns = rows.empty() ? 0 : rows.front().size();
    for (std::size_t j = 1; j <= columns; ++j) names += ",V" + std::to_string(j) + " DIMENSION " + std::to_string(j);
    lines.push_back(names);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::string line = "V" + std::to_string(i + 1) + " P" + std::to_string(i + 1);
        for (double x : rows[i]) line += "," + std::to_string(x);
        lines.push_back(line);
    }
    return lines;
}

inline std::vector<std::vector<double>> rows_of(const std::array<std::array<double, 3>, 8>& fixture) {
    std::vector<std::vector<double>> rows;
    for (const auto& row : fixture) rows.emplace_back(row.begin(), row.end());
    return rows;
}

class CompareTest : public descriptive::BatchCommandTest {
protected:
    CompareTest() : BatchCommandTest("COMPARE", 80, 40) {}

    void SetUp() override {
        BatchCommandTest::SetUp();
        core::option_parser_state() = core::OptionParserState{};
        compare_options() = CompareOptions{};
    }

    // A matrix file of these lines assigned to the unit.
    void assign_matrix(const std::string& unit, const std::vector<std::string>& lines, const std::string& name) {
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        write_file(name, text);
        ASSERT_EQ(core::assign_file(unit, path(name)), core::AssignStatus::Done);
    }

    // The generic problem under MATIN and target under TMATIN.
    void assign_generic() {
        assign_matrix("MATIN", configuration_file(1, "Problem", rows_of(kGenericProblem)), "prob.mat");
        assign_matrix("TMATIN", configuration_file(2, "Target", rows_of(kGenericTarget)), "targ.mat");
    }

    // The options from these lines (title, option statement) only.
    void read_options(const std::vector<std::string>& lines) {
        core::run_status() = core::RunStatus{};
        core::close_statement_unit(core::kMainRunfileUnit);
        open_run_file(lines);
        ::testing::internal::CaptureStderr();
        read_compare_options();
        ::testing::internal::GetCapturedStderr();
    }

    // Runs COMPARE on these lines (title, option statement) in batch; returns standard error.
    std::string run(const std::vector<std::string>& lines) {
        core::run_status() = core::RunStatus{};
        core::close_statement_unit(core::kMainRunfileUnit);
        open_run_file(lines);
        ::testing::internal::CaptureStderr();
        run_compare_command();
        return ::testing::internal::GetCapturedStderr();
    }

    // The generic statement with `extra` options and these scope settings.
    static std::string statement(const std::string& extra, const std::string& problem = "ROWV=V1-V8,COLV=1-3",
                                 const std::string& target = "ROWV=V1-V8,COLV=1-3") {
        return extra + " PROB=(MATRIX=1," + problem + ") TARGET=(MATRIX=2," + target + ")";
    }
};

}  // namespace kalv::scaling
