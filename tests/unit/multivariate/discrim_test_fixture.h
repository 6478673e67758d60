// DISCRIM run as the statement loop runs it in batch, on fixture I30: rows
// 1-10, 51-60 and 101-110 of R's iris, V1-V4 the measurements, V5 the species.
#pragma once

#include "core/listing/run_status.h"
#include "core/options/option_parser.h"
#include "descriptive/command_test_fixture.h"
#include "multivariate/discrim/discrim.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kalv::multivariate {

using core::aborted;

// Each record is 13 characters with no separators: four 3-character measurements, then the species
// digit. So 5.13.51.40.21 holds 5.1, 3.5, 1.4, 0.2 and species 1. The ten cases of a species stand
// together, in the order 1, 2, 3.
inline const std::vector<std::string> kIrisThirty = {
    "5.13.51.40.21", "4.93.01.40.21", "4.73.21.30.21", "4.63.11.50.21", "5.03.61.40.21", "5.43.91.70.41",
    "4.63.41.40.31", "5.03.41.50.21", "4.42.91.40.21", "4.93.11.50.11", "7.03.24.71.42", "6.43.24.51.52",
    "6.93.14.91.52", "5.52.34.01.32", "6.52.84.61.52", "5.72.84.51.32", "6.33.34.71.62", "4.92.43.31.02",
    "6.62.94.61.32", "5.22.73.91.42", "6.33.36.02.53", "5.82.75.11.93", "7.13.05.92.13", "6.32.95.61.83",
    "6.53.05.82.23", "7.63.06.62.13", "4.92.54.51.73", "7.32.96.31.83", "6.72.55.81.83", "7.23.66.12.53",
};

// The codes 1, 2 and 3 are the digits in column 13 of the records above.
inline constexpr const char* kIrisGroups = "GROUP=(V5=1$Setosa/2$Versicolor/3$Virginica)";

class DiscrimTest : public descriptive::BatchCommandTest {
protected:
    DiscrimTest() : BatchCommandTest("DISCRIM", 132) {}

    // The option parser, the module data and the dialog memory outlive a single test, so they are
    // put back to their defaults after the base set-up; otherwise a final model or a criterion
    // from one test would reach the next.
    void SetUp() override {
        BatchCommandTest::SetUp();
        core::option_parser_state() = core::OptionParserState{};
        discrim_module_data() = DiscrimModuleData{};
        discrim_dialog_memory() = DiscrimDialogMemory{};
    }

    void write_iris() {
        // The start columns 1, 4, 7, 10 and 13 follow from the 3-character measurements and must
        // change together with kIrisThirty.
        const std::vector<core::TestVariable> variables = {
            {1, 'C', 1, 3, 1, 1500000000, 1600000000, "SEPLEN"},  {2, 'C', 4, 3, 1, 1500000000, 1600000000, "SEPWID"},
            {3, 'C', 7, 3, 1, 1500000000, 1600000000, "PETLEN"},  {4, 'C', 10, 3, 1, 1500000000, 1600000000, "PETWID"},
            {5, 'C', 13, 1, 0, 1500000000, 1600000000, "SPECIES"},
        };
        write_dictionary(variables);
        write_text_data(kIrisThirty);
    }

    // Runs DISCRIM on these lines (filter/title, option statement) in batch, afresh.
    void run(const std::vector<std::string>& lines) {
        // An earlier abort would still be seen by aborted(), and the statement unit would still
        // hold the earlier lines, so both are cleared before the new run file is opened.
        core::run_status() = core::RunStatus{};
        core::close_statement_unit(core::kMainRunfileUnit);
        open_run_file(lines);
        ::testing::internal::CaptureStderr();
        run_discrim_command();
        ::testing::internal::GetCapturedStderr();
    }
};

}  // namespace kalv::multivariate
