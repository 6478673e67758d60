// REGRESSION run as the statement loop runs it in batch, on the twelve-case
// fixture: V1 the dependent, V2-V4 predictors, V5 a group code 1-3, V6 a
// weight, V7 a term (1 for cases 1-6, 2 for 7-12), V8 = V4 + 1e9.
#pragma once

#include "descriptive/command_test_fixture.h"
#include "regression/regression/regression.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace kalv::regression {

struct FixtureCase {
    double v1, v2, v3, v4, v5, v6, v7;
};

inline const std::vector<FixtureCase> kTwelveCases = {
    {10.2, 1, 3.1, 20, 1, 1, 1}, {12.5, 2, 2.8, 25, 2, 2, 1}, {9.8, 1, 4.0, 18, 3, 1, 1},
    {15.1, 4, 2.2, 30, 1, 1, 1}, {14.0, 3, 3.5, 27, 2, 2, 1}, {11.3, 2, 3.9, 22, 3, 1, 1},
    {16.8, 5, 1.8, 35, 1, 3, 2}, {13.4, 3, 2.9, 26, 2, 1, 2}, {12.0, 2, 3.3, 24, 3, 1, 2},
    {17.5, 5, 2.5, 33, 1, 2, 2}, {10.9, 1, 3.8, 19, 2, 1, 2}, {14.6, 4, 2.0, 31, 3, 1, 2},
};

class RegressionCommandTest : public descriptive::BatchCommandTest {
protected:
    explicit RegressionCommandTest(int page_width = 256)
        : BatchCommandTest("REGRESSION", page_width) {}

    // Columns: V1 1-6, V2 7-12, V3 13-18, V4 19-30, V5 31-36, V6 37-42, V7 43-48,
    // V8 49-60. A field of blanks reads 0; MD1 of V3 is 99, MD2 of V4 is -1.
    void write_cases(const std::vector<FixtureCase>& cases) {
        write_dictionary({core::TestVariable(1, 'C', 1, 6, 0, 1500000000, 1600000000, "Score"),
                          core::TestVariable(2, 'C', 7, 6, 0, 1500000000, 1600000000, "Lessons"),
                          core::TestVariable(3, 'C', 13, 6, 0, 99, 1600000000, "Errors"),
                          core::TestVariable(4, 'C', 19, 12, 0, 1500000000, -1, "Hours"),
                          core::TestVariable(5, 'C', 31, 6, 0, 1500000000, 1600000000, "Group"),
                          core::TestVariable(6, 'C', 37, 6, 0, 1500000000, 1600000000, "Weight"),
                          core::TestVariable(7, 'C', 43, 6, 0, 1500000000, 1600000000, "Term"),
                          core::TestVariable(8, 'C', 49, 12, 0, 1500000000, 1600000000, "Shifted")});
        std::vector<std::string> lines;
        for (const FixtureCase& c : cases) {
            char line[160];
            std::snprintf(line, sizeof line, "%6g%6g%6g%12.10g%6g%6g%6g%12.10g", c.v1, c.v2, c.v3, c.v4,
                          c.v5, c.v6, c.v7, c.v4 + 1e9);
            lines.emplace_back(line);
        }
        write_text_data(lines);
    }

    void run(const std::vector<std::string>& lines) {
        open_run_file(lines);
        run_regression_command();
    }

    int count_lines(const std::string& line) const {
        const std::vector<std::string> lines = printed();
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }

};

}  // namespace kalv::regression
