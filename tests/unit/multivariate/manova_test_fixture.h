// MANOVA run as the statement loop runs it in batch, on fixture M17: 17 cases
// of Y1 (V3), Y2 (V4), Z (V7), factor A (V10, 2 levels), factor B (V11, 3
// levels) and a run code R (V12). Values from R: tests/e2e/manova_tests/SOURCE.md.
#pragma once

#include "descriptive/command_test_fixture.h"
#include "multivariate/manova/manova.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace kalv::multivariate {

// One case; texts so that a test can give 2.9 or 1000000000000.
struct ManovaCase {
    std::string y1, y2, z, a, b, run = "1";
};

inline std::vector<ManovaCase> m17_cases() {
    const int a[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2};
    const int b[] = {1, 1, 1, 2, 2, 3, 3, 3, 3, 1, 1, 2, 2, 2, 3, 3, 3};
    const int y1[] = {5, 7, 6, 9, 8, 4, 5, 6, 5, 8, 9, 12, 11, 13, 7, 6, 8};
    const int y2[] = {3, 4, 4, 6, 5, 2, 3, 2, 4, 5, 5, 7, 8, 8, 3, 4, 3};
    const int z[] = {2, 4, 3, 5, 4, 1, 3, 2, 2, 3, 5, 6, 5, 7, 2, 2, 4};
    std::vector<ManovaCase> cases;
    for (int i = 0; i < 17; ++i)
        cases.push_back({std::to_string(y1[i]), std::to_string(y2[i]), std::to_string(z[i]), std::to_string(a[i]),
                         std::to_string(b[i])});
    return cases;
}

// The statements of the fixture's design after the general statement.
inline const std::vector<std::string> kM17Design = {"FACTOR=(V10,2)", "FACTOR=(V11,3)", "NAME='GRAND MEAN'",
                                                    "NAME='B'", "NAME='A'", "NAME='AB'"};

class ManovaCommandTest : public descriptive::BatchCommandTest {
protected:
    ManovaCommandTest() : BatchCommandTest("MANOVA") {}

    void write_cases(const std::vector<ManovaCase>& cases) {
        // 99 is missing data of Y2 and A.
        write_dictionary({core::TestVariable(3, 'C', 1, 4, 0, 1500000000, 1600000000, "Y1"),
                          core::TestVariable(4, 'C', 5, 4, 0, 99, 1600000000, "Y2"),
                          core::TestVariable(7, 'C', 9, 4, 0, 1500000000, 1600000000, "Z"),
                          core::TestVariable(10, 'C', 13, 14, 0, 99, 1600000000, "A"),
                          core::TestVariable(11, 'C', 27, 4, 0, 1500000000, 1600000000, "B"),
                          core::TestVariable(12, 'C', 31, 4, 0, 1500000000, 1600000000, "R")});
        std::vector<std::string> lines;
        for (const ManovaCase& c : cases) {
            char line[64];
            std::snprintf(line, sizeof line, "%4s%4s%4s%14s%4s%4s", c.y1.c_str(), c.y2.c_str(), c.z.c_str(),
                          c.a.c_str(), c.b.c_str(), c.run.c_str());
            lines.push_back(line);
        }
        write_text_data(lines);
    }

    void run(const std::vector<std::string>& lines) {
        open_run_file(lines);
        run_manova_command();
        core::close_statement_unit(core::kMainRunfileUnit);
    }

    // The title, the general statement, then the design of M17.
    void run_m17(const std::string& general, const std::vector<std::string>& design = kM17Design) {
        std::vector<std::string> lines = {"M17", general};
        lines.insert(lines.end(), design.begin(), design.end());
        lines.push_back("END");
        run(lines);
    }

    // The matrix text file, assigned to the unit.
    void matrix_file(const std::string& unit, const std::string& name, const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        write_file(name, text);
        ASSERT_EQ(core::assign_file(unit, path(name)), core::AssignStatus::Done);
    }
};

}  // namespace kalv::multivariate
