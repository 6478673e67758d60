// Bounds in whole runs: the program is checked with the control file, a
// bound from a variable still to impute binds nothing, and a division by
// zero ends the run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "impute/procedure/engine_fixture.h"

namespace impute::procedure {
namespace {

using test_support::DataValue;
using test_support::EngineFixture;
using test_support::error_line;
using test_support::missing;

TEST(BoundsProgram, IsCheckedWithTheControlFile) {
    const std::string prefix = "Error: Invalid control file: bounds of Y: ";
    struct Case {
        std::vector<std::int16_t> program;
        std::string error;
    };
    const Case cases[] = {
        {{0, 2, 3, 1, 0, 0, -1}, ""},
        {{0, 2, 3, 1, 0, -1, -1}, ""},                       // at most R
        {{0, 9}, prefix + "start outside the section"},
        {{0, 2, 3, 1, 0, 0}, prefix + "clause outside the section"},
        {{0, 2, 3, 2, 0, 0, -1}, prefix + "clause outside the section"},
        {{0, 2, 3, 1, 0, 1, -1}, prefix + "constant index"},
        {{0, 2, 3, 1, 0, -3, -1}, prefix + "variable"},        // model variable 2: none
        {{0, 2, 3, 1, 0, -2, -1}, ""},                       // at most Y itself: numeric
    };
    for (const Case& c : cases) {
        EngineFixture fixture;
        fixture.control.variables = {{"R", 1}, {"Y", 1}};
        fixture.control.constants = {1};
        fixture.control.bounds = c.program;
        fixture.records = {{1, missing()}, {2, 1}};
        const auto outcome = fixture.read_and([] {});
        EXPECT_EQ(error_line(outcome.log), c.error) << ::testing::PrintToString(c.program);
    }
}

// Y at most X, X imputed after Y: in the first iteration X is still to be
// imputed where both are missing, and that clause binds nothing (the marker
// itself would become the bound and overflow the next model). Where X is
// observed, Y stays at or below it.
TEST(BoundsProgram, AVariableStillToImputeBindsNothing) {
    EngineFixture fixture;
    fixture.control.iterations = 2;
    fixture.control.seed = 7;
    fixture.control.variables = {{"W", 1}, {"Y", 1}, {"X", 1}};
    fixture.control.bounds = {0, 3, 0, 3, 1, 0, -3, -1};  // Y at most X
    const double noise[] = {0.3, -0.2, 0.5, -0.4, 0.1, 0.0, -0.3, 0.2, 0.4, -0.1, 0.25, -0.35};
    for (int k = 1; k <= 12; ++k) {
        const bool y_missing = k == 1 || k == 3;
        const bool x_missing = k == 1 || k == 2 || k == 4 || k == 5 || k == 6;
        const double x = k == 3 ? 1.0 : 5.0 + 2.0 * k + noise[k - 1];
        fixture.records.push_back({k * 1.0, y_missing ? missing() : DataValue(2.0 + k + noise[12 - k]),
                                   x_missing ? missing() : DataValue(x)});
    }
    const auto outcome = fixture.run();
    ASSERT_EQ(outcome.code, 0) << error_line(outcome.log);
    std::size_t at = 0;
    int checked = 0;
    while (true) {
        long long length, case_number;
        std::memcpy(&length, outcome.cor.data() + at, 8);
        if (length == 0) break;
        std::memcpy(&case_number, outcome.cor.data() + at + 8, 8);
        for (std::size_t e = at + 18; e < at + static_cast<std::size_t>(length); e += 10) {
            std::int16_t variable;
            double value;
            std::memcpy(&variable, outcome.cor.data() + e, 2);
            std::memcpy(&value, outcome.cor.data() + e + 2, 8);
            EXPECT_TRUE(std::isfinite(value)) << case_number;
            if (case_number == 3 && variable == 1) {
                EXPECT_LE(value, 1.0);
                ++checked;
            }
        }
        at += static_cast<std::size_t>(length);
    }
    EXPECT_EQ(checked, 1);
}

TEST(BoundsProgram, DivisionByZeroEndsTheRun) {
    EngineFixture fixture;
    fixture.control.variables = {{"W", 1}, {"Y", 1}};
    fixture.control.bounds = {0, 2, 3, 2, 0, 0, 5, -1, -1};  // at most 3 / W
    fixture.control.constants = {3.0};
    fixture.records = {{0.0, missing()}, {1.0, 2.0}, {2.0, 3.5}, {3.0, 4.0}};
    const auto outcome = fixture.run();
    EXPECT_EQ(outcome.code, 3);
    EXPECT_EQ(error_line(outcome.log), "Error:  Bounds divide by zero");
}

}  // namespace
}  // namespace impute::procedure
