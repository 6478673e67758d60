// CANCORR run as the statement loop runs it in batch, on matrices assigned
// to MATIN or on the raw data of fixture D (eight cases of V1-V4).
#pragma once

#include "core/correlation/correlation_engine.h"
#include "core/listing/run_status.h"
#include "core/matrix/matrix_files.h"
#include "core/options/option_parser.h"
#include "descriptive/command_test_fixture.h"
#include "multivariate/cancorr/cancorr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace kalv::multivariate {

using core::aborted;

// A correlation matrix file: matrix `number` of the variables V1..Vn, the
// rows of `lower` giving its lower triangle (or full rows); `cases` 0 leaves
// out the CASES line.
inline std::vector<std::string> correlation_file(int number, int cases, const std::vector<std::string>& rows) {
    std::vector<std::string> lines = {"MATRIX," + std::to_string(number), "TITLE,TEST"};
    if (cases > 0) lines.push_back("CASES," + std::to_string(cases));
    std::string names = "NAMES";
    for (std::size_t i = 1; i <= rows.size(); ++i) names += ",V" + std::to_string(i) + " X" + std::to_string(i);
    lines.push_back(names);
    for (std::size_t i = 1; i <= rows.size(); ++i)
        lines.push_back("V" + std::to_string(i) + " X" + std::to_string(i) + "," + rows[i - 1]);
    return lines;
}

// Fixture D: eight cases of V1-V4, two columns each.
inline const std::vector<std::string> kEightCases = {
    " 3 4 2 5", " 5 5 6 2", " 2 3 2 6", " 6 7 6 3", " 4 4 5 5", " 7 6 7 1", " 1 2 2 7", " 5 6 4 4",
};

class CancorrTest : public descriptive::BatchCommandTest {
protected:
    CancorrTest() : BatchCommandTest("CANCORR", 132) {}

    void SetUp() override {
        BatchCommandTest::SetUp();
        core::option_parser_state() = core::OptionParserState{};
        cancorr_options() = CancorrOptions{};
        core::correlation_variable_list().clear();
    }

    void write_fixture_d() {
        std::vector<core::TestVariable> variables;
        for (int v = 1; v <= 4; ++v)
            variables.emplace_back(v, 'C', 2 * v - 1, 2, 0, 1500000000, 1600000000, "Item " + std::to_string(v));
        write_dictionary(variables);
        write_text_data(kEightCases);
    }

    // Runs CANCORR on these lines (title, option statement) in batch, afresh.
    void run(const std::vector<std::string>& lines) {
        core::run_status() = core::RunStatus{};
        core::close_statement_unit(core::kMainRunfileUnit);
        open_run_file(lines);
        ::testing::internal::CaptureStderr();
        run_cancorr_command();
        ::testing::internal::GetCapturedStderr();
    }
};

}  // namespace kalv::multivariate
