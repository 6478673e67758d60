// MONANOVA run as the statement loop runs it in batch, on a conjoint survey:
// V1 RATING (columns 1-3), V3 PRICE (4-16, 99 missing), V5 BRAND (17-18),
// V7 RESP (19-20).
//   Fixture A: ratings 1-6 for PRICE x BRAND cells (1,1) (1,2) (2,1) (2,2)
//   (3,1) (3,2), exactly additive.
//   Fixture B: 3 x 3 cells in order, ratings 1 3 2 4 6 7 5 9 8.
// Reference values (R 4.2.2, tests/e2e/monanova/SOURCE.md): level means
// centred per factor and scaled so that their squares add up to the levels.
#pragma once

#include "core/listing/run_status.h"
#include "core/options/option_parser.h"
#include "descriptive/command_test_fixture.h"
#include "scaling/monanova/monanova.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace kalv::scaling {

using core::aborted;

// One record: rating, price, brand and respondent, as the dictionary lays them out.
inline std::string conjoint_record(const std::string& rating, const std::string& price, int brand, int respondent = 1) {
    char text[32];
    std::snprintf(text, sizeof text, "%3s%13s%2d%2d", rating.c_str(), price.c_str(), brand, respondent);
    return text;
}

inline std::string conjoint_record(int rating, int price, int brand, int respondent = 1) {
    return conjoint_record(std::to_string(rating), std::to_string(price), brand, respondent);
}

// Fixture A for one respondent, in cell order, with these ratings.
inline std::vector<std::string> fixture_a(int respondent = 1, std::vector<int> ratings = {1, 2, 3, 4, 5, 6}) {
    std::vector<std::string> records;
    for (int i = 0; i < 6; ++i) records.push_back(conjoint_record(ratings[static_cast<std::size_t>(i)], i / 2 + 1, i % 2 + 1, respondent));
    return records;
}

inline std::vector<std::string> fixture_b() {
    const int ratings[] = {1, 3, 2, 4, 6, 7, 5, 9, 8};
    std::vector<std::string> records;
    for (int i = 0; i < 9; ++i) records.push_back(conjoint_record(ratings[i], i / 3 + 1, i % 3 + 1));
    return records;
}

class MonanovaTest : public descriptive::BatchCommandTest {
protected:
    explicit MonanovaTest(std::string command = "MONANOVA") : BatchCommandTest(std::move(command), 132) {}

    void SetUp() override {
        BatchCommandTest::SetUp();
        core::option_parser_state() = core::OptionParserState{};
        monanova_options() = MonanovaOptions{};
    }

    void write_survey(const std::vector<std::string>& records) {
        write_dictionary({core::TestVariable(1, 'C', 1, 3, 0, 1500000000, 1600000000, "RATING"),
                          core::TestVariable(3, 'C', 4, 13, 0, 99, 1600000000, "PRICE"),
                          core::TestVariable(5, 'C', 17, 2, 0, 1500000000, 1600000000, "BRAND"),
                          core::TestVariable(7, 'C', 19, 2, 0, 1500000000, 1600000000, "RESP")});
        write_text_data(records);
    }

    // MONANOVA on a title and this option statement; standard error is dropped.
    void run(const std::string& options) {
        core::run_status() = core::RunStatus{};
        core::close_statement_unit(core::kMainRunfileUnit);
        open_run_file({"Conjoint", options});
        ::testing::internal::CaptureStderr();
        run_monanova_command();
        ::testing::internal::GetCapturedStderr();
    }

    // The coefficient line of a factor as printed.
    static std::string factor_line(const std::string& variable, const std::string& name, int levels,
                                   const std::vector<std::string>& coefficients) {
        char head[64];
        std::snprintf(head, sizeof head, " %-6s%-24s%5d   ", variable.c_str(), name.c_str(), levels);
        std::string line = head;
        for (const std::string& c : coefficients) line += std::string(7 - c.size(), ' ') + c;
        return line;
    }

    // The lines from the first one equal to `first`, `count` of them.
    std::vector<std::string> block_from(const std::string& first, std::size_t count, std::size_t from = 0) const {
        const std::vector<std::string> lines = printed_since(from);
        const auto at = std::find(lines.begin(), lines.end(), first);
        if (at == lines.end()) return {};
        return {at, at + static_cast<std::ptrdiff_t>(std::min<std::size_t>(count, static_cast<std::size_t>(lines.end() - at)))};
    }
};

}  // namespace kalv::scaling
