// MINISSA run as the statement loop runs it in batch, with the fixture of its
// tests:
//   P5  matrix 1 over five points "V1 A" ... "V5 E", a lower triangle of
//       dissimilarities whose pairs (1,2) (1,3) (1,4) (1,5) (2,3) (2,4) (2,5)
//       (3,4) (3,5) (4,5) hold 2.1, 4.0, 5.3, 3.0, 3.2, 4.4, 5.0, 1.9, 4.7, 3.9.
//   K4  matrix 3, a configuration of four points "V1 P" ... "V4 S" in three
//       dimensions numbered 1-3.
//   K6  matrix 1, a configuration of six points "V1 A" ... "V6 F" in three
//       dimensions numbered 1-3.
#pragma once

#include "core/listing/run_status.h"
#include "core/matrix/matrix_files.h"
#include "core/options/option_parser.h"
#include "descriptive/command_test_fixture.h"
#include "scaling/minissa/minissa.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace kalv::scaling {

using core::aborted;

inline const std::vector<std::string> kP5File = {
    "MATRIX,1",         "TITLE,P5",           "NAMES,V1 A,V2 B,V3 C,V4 D,V5 E",
    "V1 A,0",           "V2 B,2.1,0",         "V3 C,4.0,3.2,0",
    "V4 D,5.3,4.4,1.9,0", "V5 E,3.0,5.0,4.7,3.9,0",
};

// Five points A-E with these values for the pairs (1,2) (1,3) ... (4,5), as
// a lower triangle file of matrix `number`.
inline std::vector<std::string> five_points_file(int number, const std::vector<std::string>& v) {
    return {"MATRIX," + std::to_string(number),
            "NAMES,V1 A,V2 B,V3 C,V4 D,V5 E",
            "V1 A,0",
            "V2 B," + v[0] + ",0",
            "V3 C," + v[1] + "," + v[4] + ",0",
            "V4 D," + v[2] + "," + v[5] + "," + v[7] + ",0",
            "V5 E," + v[3] + "," + v[6] + "," + v[8] + "," + v[9] + ",0"};
}

// K6 (its file and coordinates).
inline const std::vector<std::array<double, 3>> kK6 = {{0.0, 0.0, 0.10},  {3.1, 1.2, -0.20},  {1.4, 4.3, 0.05},
                                                {-2.2, 2.9, 0.30}, {-3.3, -1.1, -0.10}, {2.2, -3.4, -0.15}};

inline std::vector<std::string> k6_file() {
    std::vector<std::string> lines = {"MATRIX,1", "TITLE,K6", "NAMES,V1 DIMENSION 1,V2 DIMENSION 2,V3 DIMENSION 3"};
    const std::string names = "ABCDEF";
    for (std::size_t i = 0; i < kK6.size(); ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "V%zu %c,%.2f,%.2f,%.2f", i + 1, names[i], kK6[i][0], kK6[i][1], kK6[i][2]);
        lines.emplace_back(line);
    }
    return lines;
}

inline const std::vector<std::string> kK4File = {
    "MATRIX,3",          "TITLE,K4",          "NAMES,V1 DIMENSION 1,V2 DIMENSION 2,V3 DIMENSION 3",
    "V1 P,0.0,0.0,0.1",  "V2 Q,3.1,1.2,-0.2", "V3 R,1.4,4.3,0.05",
    "V4 S,-2.2,2.9,0.3",
};

class MinissaTest : public descriptive::BatchCommandTest {
protected:
    MinissaTest() : BatchCommandTest("MINISSA", 80) {}

    void SetUp() override {
        BatchCommandTest::SetUp();
        core::option_parser_state() = core::OptionParserState{};
        minissa_options() = MinissaOptions{};
    }

    // A matrix file assigned to MATIN.
    void matrix_file(const std::vector<std::string>& lines, const std::string& name = "input.mat") {
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        write_file(name, text);
        ASSERT_EQ(core::assign_file("MATIN", path(name)), core::AssignStatus::Done);
    }

    // The options from these lines (title, option statement) only.
    void read_options(const std::vector<std::string>& lines) {
        core::run_status() = core::RunStatus{};
        core::close_statement_unit(core::kMainRunfileUnit);
        open_run_file(lines);
        ::testing::internal::CaptureStderr();
        read_minissa_options();
        ::testing::internal::GetCapturedStderr();
    }

    // P5 as the session copy of matrix 1.
    void store_p5() {
        matrix_file(kP5File);
        run({"Job", "M=1"});
    }

    // The options from these lines, then the matrices into `work`.
    void read_input(const std::vector<std::string>& lines, MinissaWork& work) {
        core::run_status() = core::RunStatus{};
        core::close_statement_unit(core::kMainRunfileUnit);
        open_run_file(lines);
        read_minissa_options();
        if (aborted()) return;
        minissa_state() = MinissaState{};
        read_minissa_input(work);
    }

    // The options, the matrices and the preparation, as the command runs them.
    void prepare(const std::vector<std::string>& lines, MinissaWork& work) {
        read_input(lines, work);
        if (aborted()) return;
        work.data = work.input_buffer;
        prepare_minissa_data(work);
    }

    // Runs MINISSA on these lines (title, option statement) in batch.
    void run(const std::vector<std::string>& lines) {
        core::run_status() = core::RunStatus{};
        core::close_statement_unit(core::kMainRunfileUnit);
        open_run_file(lines);
        ::testing::internal::CaptureStderr();
        run_minissa_command();
        ::testing::internal::GetCapturedStderr();
    }
};

}  // namespace kalv::scaling
