// FACTOR_ANALYSIS run as the statement loop runs it in batch, on three
// fixtures:
//   C  a dictionary of five ability tests, V1 WORDS, V2 READING, V3 MIXED,
//      V4 BLOCKS, V5 MAZES, with twelve cases (DICTIN, DATAIN);
//   A  a matrix file of two tests, 50 cases (kTwoTests);
//   B  the six ability tests of 112 cases as correlations (kSixTests).
#pragma once

#include "core/correlation/correlation_engine.h"
#include "core/files/file_assignment.h"
#include "core/listing/run_status.h"
#include "core/options/option_parser.h"
#include "descriptive/command_test_fixture.h"
#include "factor/factor_analysis/factor_analysis.h"

#include <algorithm>
#include <string>
#include <vector>

namespace kalv::factor {

inline const std::vector<std::string> kFiveTestCases = {
    " 8 7 9 6 6", " 6 9 6 6 6", " 7 6 5 5 6", " 8 7 7 5 7", " 5 6 5 4 6", " 6 5 6 6 7",
    " 3 5 6 9 8", " 3 6 8 8 8", " 4 3 3 5 6", " 5 4 2 4 4", " 4 3 3 3 3", " 3 3 3 4 5",
};

inline const std::vector<std::string> kTwoTests = {
    "MATRIX,5",
    "TITLE,Two tests",
    "CASES,50",
    "NAMES,V1 TEST A,V2 TEST B",
    "V1 TEST A, 1.0000000",
    "V2 TEST B, 0.60000000, 1.0000000",
    "MEANS,10.000000,20.000000",
    "STD,2.0000000,5.0000000",
};

inline const std::vector<std::string> kSixTests = {
    "MATRIX,6",
    "TITLE,Six ability tests",
    "CASES,112",
    "NAMES,V1 GENERAL,V2 PICTURE,V3 BLOCKS,V4 MAZE,V5 READING,V6 VOCAB",
    "V1 GENERAL,1",
    "V2 PICTURE,0.46626493,1",
    "V3 BLOCKS,0.55166319,0.57243636,1",
    "V4 MAZE,0.34032499,0.19309918,0.44509014,1",
    "V5 READING,0.57647993,0.26292287,0.35402518,0.18396445,1",
    "V6 VOCAB,0.51440579,0.23927661,0.35647151,0.21883698,0.79137786,1",
    "MEANS,0,0,0,0,0,0",
    "STD,4.9639702,2.5884358,12.240547,3.5652489,7.2528615,11.631509",
};

class FactorCommandTest : public descriptive::BatchCommandTest {
protected:
    FactorCommandTest() : BatchCommandTest("FACTOR_ANALYSIS") {}

    void SetUp() override {
        BatchCommandTest::SetUp();
        core::option_parser_state() = core::OptionParserState{};
        factor_module_data() = FactorModuleData{};
        core::correlation_module_data() = core::CorrelationModuleData{};
        write_five_tests(kFiveTestCases);
    }

    // A fresh command, for the next case of a table.
    void restart() {
        TearDown();
        SetUp();
    }

    void write_five_tests(const std::vector<std::string>& cases) {
        write_dictionary({core::TestVariable(1, 'C', 1, 2, 0, 1500000000, 1600000000, "WORDS"),
                          core::TestVariable(2, 'C', 3, 2, 0, 1500000000, 1600000000, "READING"),
                          core::TestVariable(3, 'C', 5, 2, 0, 1500000000, 1600000000, "MIXED"),
                          core::TestVariable(4, 'C', 7, 2, 0, 1500000000, 1600000000, "BLOCKS"),
                          core::TestVariable(5, 'C', 9, 2, 0, 1500000000, 1600000000, "MAZES"),
                          core::TestVariable(6, 'C', 11, 2, 0, 1500000000, 1600000000, "SUM12")});
        write_text_data(cases);
    }

    // Fixture C with V6 = V1 + V2: a singular correlation matrix.
    void write_five_tests_with_their_sum() {
        std::vector<std::string> cases;
        for (const std::string& line : kFiveTestCases) {
            const int sum = std::stoi(line.substr(0, 2)) + std::stoi(line.substr(2, 2));
            cases.push_back(line + (sum < 10 ? " " : "") + std::to_string(sum));
        }
        write_five_tests(cases);
    }

    // The matrix file as MATIN, its lines ended by CR LF.
    void assign_matrix(const std::vector<std::string>& lines, const std::string& name = "in.mat") {
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        write_file(name, text);
        ASSERT_EQ(core::assign_file("MATIN", path(name)), core::AssignStatus::Done);
    }

    void run(const std::vector<std::string>& lines) {
        open_run_file(lines);
        run_factor_analysis_command();
    }

    // The `count` lines printed after the first line equal to `heading`.
    std::vector<std::string> lines_after(const std::string& heading, std::size_t count,
                                         std::size_t from = 0) const {
        const std::vector<std::string> lines = printed();
        for (std::size_t k = from; k < lines.size(); ++k) {
            if (lines[k] != heading) continue;
            const std::size_t end = std::min(lines.size(), k + 1 + count);
            return {lines.begin() + static_cast<std::ptrdiff_t>(k + 1),
                    lines.begin() + static_cast<std::ptrdiff_t>(end)};
        }
        return {};
    }

    bool printed_containing(const std::string& text) const {
        for (const std::string& line : printed())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    // Where the first line equal to `line` stands; the line count when none.
    std::size_t index_of(const std::string& line) const {
        const std::vector<std::string> lines = printed();
        return static_cast<std::size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
    }
};

}  // namespace kalv::factor
