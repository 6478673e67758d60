// A fixture for CORRELATIONS and its engine: a batch session printing into
// the fixture's print file, on a page of 256 columns, with the six-case items
// file below assigned to DICTIN and DATAIN.
//
//   V1  1 2 3 4 5 6      V4 (weight)  1 2 1 3 1 2
//   V2  2 1 . 5 4 6      V5 (group)   1 1 1 2 2 2
//   V3  9 7 8 3 2 1      V6 = V1,  V7 = 4 everywhere,  V8 = 2 V1
//
// V2 of case 3 is 99, its MD1 code. Matrix session copies live for the whole
// test program, so each test stores under numbers of its own.
#pragma once

#include "core/correlation/correlation_engine.h"
#include "core/matrix/matrix_files.h"
#include "core/options/option_parser.h"
#include "core/options/statement_input.h"
#include "core/options/statement_reader.h"
#include "core/unit_set_test_fixture.h"
#include "descriptive/correlations/correlations.h"

#include <string>
#include <vector>

namespace kalv::descriptive {

using core::aborted;
using core::correlation_module_data;
using core::correlation_variable_list;
using core::CorrelationModuleData;
using core::CorrelationRequest;
using core::run_status;

class CorrelationsTest : public core::UnitSetTest {
protected:
    void SetUp() override {
        UnitSetTest::SetUp();
        core::session_settings().PageWidth = 256;
        core::session_settings().PageLength = 32000;
        core::session_settings().OverwriteFiles = true;  // repetition groups rewrite MATOUT
        core::session_state().CurrentCommandName = "CORRELATIONS";
        core::option_parser_state() = core::OptionParserState{};
        core::reset_statement_reader();
        correlation_module_data() = CorrelationModuleData{};
        correlation_variable_list().clear();
        write_dictionary({
            {1, 'C', 1, 2, 0, 1500000000, 1600000000, "Item one"},
            {2, 'C', 3, 2, 0, 99, 1600000000, "Item two"},
            {3, 'C', 5, 2, 0, 1500000000, 1600000000, "Item three"},
            {4, 'C', 7, 2, 0, 1500000000, 1600000000, "Case weight"},
            {5, 'C', 9, 2, 0, 1500000000, 1600000000, "Group"},
            {6, 'C', 11, 2, 0, 1500000000, 1600000000, "Copy of one"},
            {7, 'C', 13, 2, 0, 1500000000, 1600000000, "Constant"},
            {8, 'C', 15, 2, 0, 1500000000, 1600000000, "Double of one"},
        });
        write_text_data(kItems);
    }
    void TearDown() override {
        core::close_statement_unit(core::kMainRunfileUnit);
        core::reset_statement_reader();
        UnitSetTest::TearDown();
    }

    inline static const std::vector<std::string> kItems = {
        " 1 2 9 1 1 1 4 2", " 2 1 7 2 1 2 4 4", " 399 8 1 1 3 4 6",
        " 4 5 3 3 2 4 4 8", " 5 4 2 1 2 5 410", " 6 6 1 2 2 6 412",
    };

    // Runs CORRELATIONS on the lines that follow its command line (the
    // title, then the option statements).
    void run_command(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        write_file("job.run", text);
        ASSERT_TRUE(core::open_statement_unit(core::kMainRunfileUnit, path("job.run")));
        run_correlations_command();
    }

    // Matrix n from its session copy, in full storage, with means.
    static core::MatrixContents stored_matrix(int number) {
        core::MatrixContents matrix;
        core::read_matrix_file("MATIN", number, "N2", matrix, true);
        return matrix;
    }
    static double element(const core::MatrixContents& matrix, int i, int j) {
        return matrix.values[static_cast<std::size_t>((j - 1) * matrix.row_count + i - 1)];
    }

    // Whether a line printed after the first `from` lines holds the text.
    bool printed_containing(const std::string& text, std::size_t from = 0) const {
        const std::vector<std::string> lines = printed();
        for (std::size_t k = from; k < lines.size(); ++k)
            if (lines[k].find(text) != std::string::npos) return true;
        return false;
    }
    // The `count` lines printed after the first line that is `heading`, or
    // that holds it when `anywhere`.
    std::vector<std::string> printed_after(const std::string& heading, std::size_t count,
                                           bool anywhere = false) const {
        const std::vector<std::string> lines = printed();
        for (std::size_t k = 0; k < lines.size(); ++k) {
            if (anywhere ? lines[k].find(heading) == std::string::npos : lines[k] != heading) continue;
            const std::size_t end = std::min(lines.size(), k + 1 + count);
            return {lines.begin() + static_cast<std::ptrdiff_t>(k + 1),
                    lines.begin() + static_cast<std::ptrdiff_t>(end)};
        }
        return {};
    }
};

}  // namespace kalv::descriptive
