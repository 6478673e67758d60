// MINISSA run as the statement loop runs it in batch, with the fixture of its
// tests:
//   P5  matrix 1 over five points "V1 A" ... "V5 E", a lower triangle of
//       dissimilarities whose pairs (1,2) (1,3) (1,4) (1,5) (2,3) (2,4) (2,5)
//       (3,4) (3,5) (4,5) hold 2.1, 4.0, 5.3, 3.0, 3.2, 4.4, 5.0, 1.9, 4.7, 3.9.
#pragma once

#include "core/listing/run_status.h"
#include "core/matrix/matrix_files.h"
#include "core/options/option_parser.h"
#include "descriptive/command_test_fixture.h"
#include "scaling/minissa/minissa.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kalv::scaling {

using core::aborted;

class MinissaTest : public descriptive::BatchCommandTest {
protected:
    MinissaTest() : BatchCommandTest("MINISSA", 80) {}

    void SetUp() override {
        BatchCommandTest::SetUp();
        core::option_parser_state() = core::OptionParserState{};
        minissa_options() = MinissaOptions{};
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
