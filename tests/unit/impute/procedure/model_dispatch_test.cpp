// The outcomes of the dispatch that need no model, in whole runs: the
// constant value or code and its warning.
#include "impute/procedure/model_dispatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "impute/procedure/engine_fixture.h"

namespace impute::procedure {
namespace {

using test_support::DataRecord;
using test_support::DataValue;
using test_support::EngineFixture;
using test_support::error_line;
using test_support::missing;
using Lines = std::vector<std::string>;

// The sequence must appear as one unbroken run of lines: a, b is not found in a, x, b. An expected
// block therefore also shows that no further line, such as a warning, was logged between its
// lines.
bool contains_in_order(const Lines& lines, const Lines& sequence) {
    return std::search(lines.begin(), lines.end(), sequence.begin(), sequence.end()) != lines.end();
}

// R = 1 ... 6 and W complete; the target T missing in case 1. T's restriction:
// it applies when R equals 9 (never) or when R is at least 4.
enum Restriction { kNone, kNever, kFromFour };

// The target vector supplies cases 2 to 6, so it needs five values. Type bit 0x100 marks a
// character variable.
EngineFixture dispatch_setup(std::uint16_t type, const std::vector<DataValue>& target, Restriction restriction) {
    EngineFixture fixture;
    fixture.control.variables = {{"R", 1}, {"W", 1}, {"T", type}};
    const double w[] = {2, 4, 1, 5, 3, 6};
    // A character value is missing when blank.
    const DataValue absent = (type & 0x100) != 0 ? DataValue::text("") : missing();
    // W's values are no linear function of R, so the two predictors do not duplicate each other.
    for (int k = 0; k < 6; ++k) fixture.records.push_back({k + 1.0, w[k], k == 0 ? absent : target[k - 1]});
    fixture.control.constants = {9.0, 4.0};
    // T's program begins at index 3, after the three starts. It reads variable 0, a list of 2,
    // operator 0 (equal) and constant 0, thus R = 9, which no case meets.
    if (restriction == kNever) fixture.control.restrictions = {0, 0, 3, 0, 2, 0, 0, -1};
    // The same layout with operator 5 (at least) and constant 1, thus R >= 4, which leaves cases
    // 4, 5 and 6.
    if (restriction == kFromFour) fixture.control.restrictions = {0, 0, 3, 0, 2, 5, 1, -1};
    return fixture;
}

TEST(ModelDispatch, TargetsWithoutAModel) {
    using V = std::vector<DataValue>;
    const DataValue yes = DataValue::text("YES");
    struct Case {
        const char* what;
        std::uint16_t type;
        V target;
        Restriction restriction;
        Lines lines;  // after "  Update data"
        std::string error;
    };
    // Only fit cases where T applies count. In the restricted binary row the values 1, 1, 2, 2, 2
    // belong to cases 2 to 6, and R >= 4 keeps the last three, so code 2 is the only one left.
    // Without any fit case the restricted code is imputed, one past the last code: 3 for a binary
    // with codes 1 and 2. A mixed target is judged by its nonzero amounts, and one without zeros
    // drops just its logistic part. Codes are padded to 8 characters in the log.
    const Case cases[] = {
        {"continuous, every fit case restricted away", 1, V{2, 3, 4, 5, 6}, kNever,
         {"  Linear regression", "  Warning: No valid cases, imputing restricted value 0"}, ""},
        {"binary with one code", 2, V{1, 1, 1, 1, 1}, kNone,
         {"  Logistic regression", "  Warning: No variance, imputing code 1       "}, ""},
        {"character binary with one code", 0x102, V{yes, yes, yes, yes, yes}, kNone,
         {"  Logistic regression", "  Warning: No variance, imputing code YES     "}, ""},
        {"restricted binary, every fit case 2", 2, V{1, 1, 2, 2, 2}, kFromFour,
         {"  Logistic regression", "  Warning: No variance, imputing code 2       "}, ""},
        {"restricted binary, no fit case", 2, V{1, 1, 2, 2, 2}, kNever,
         {"  Logistic regression", "  Warning: No valid cases, imputing restricted code 3       "}, ""},
        {"restricted polytomous, every fit case 3", 4, V{1, 2, 3, 3, 3}, kFromFour,
         {"  Polytomous regression", "  Warning: No variance, imputing code 3       "}, ""},
        {"count, every fit case restricted away", 5, V{1, 2, 3, 4, 5}, kNever,
         {"  Warning: No valid cases, imputing restricted value 0"}, ""},
        {"mixed, one amount", 3, V{0, 5, 0, 5, 5}, kNone,
         {"  Mixed regression", "  Warning: No variance, imputing constant 5"}, ""},
        {"mixed without zeros", 3, V{2, 3, 4, 5, 6}, kNone,
         {"  Mixed regression", "  Warning: No 0 values, skipping logistic regression"}, ""},
        {"continuous to fit", 1, V{2, 3, 5, 4, 6}, kNone, {"  Linear regression"}, ""},
    };
    for (const Case& c : cases) {
        EngineFixture fixture = dispatch_setup(c.type, c.target, c.restriction);
        const auto outcome = fixture.run();
        EXPECT_EQ(error_line(outcome.log), c.error) << c.what;
        EXPECT_EQ(outcome.code, c.error.empty() ? 0 : 3) << c.what;
        // Since the lines must be adjacent, closing the block with "  Correct data" also shows
        // that nothing else was logged after the warning, or after the heading in the row that has
        // none.
        Lines expected = {"  Impute T", "  Update data"};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        if (c.error.empty()) expected.push_back("  Correct data");
        EXPECT_TRUE(contains_in_order(outcome.steps(), expected)) << c.what << "\n" << outcome.log;
    }
}

// A complete target restricted by a variable with missing values is imputed
// after it; with no fit case it says "All valid cases".
TEST(ModelDispatch, CompleteTargetWithoutFitCases) {
    EngineFixture fixture = dispatch_setup(1, {2, 3, 4, 5, 6}, kNever);
    // Fills T's only gap, so no case of T is missing any more.
    fixture.records[0][2] = 1.0;
    fixture.control.variables.push_back({"M", 1});
    // Each record needs its fourth value before the next line can blank M in case 2. The remaining
    // values of M are all 3, which is why the log reports constant 3 for it.
    for (DataRecord& record : fixture.records) record.push_back(3.0);
    fixture.records[1][3] = missing();
    // The extra start moves T's program from index 3 to 4, so T's own start has to be raised as
    // well. The section becomes 0, 0, 4, 0 followed by the unchanged clause R = 9.
    fixture.control.restrictions.insert(fixture.control.restrictions.begin() + 3, 0);  // M's start
    fixture.control.restrictions[2] = 4;
    fixture.control.restriction_matrix = std::vector<std::int8_t>(16, 0);
    // The matrix has a row per waiting variable and a column per variable waited for, 4 by 4 here.
    // Row 2, column 3 is element 11.
    fixture.control.restriction_matrix[2 * 4 + 3] = 1;  // T waits for M
    const auto outcome = fixture.run();
    EXPECT_EQ(outcome.code, 0) << error_line(outcome.log);
    EXPECT_TRUE(contains_in_order(outcome.steps(), {"  Impute M", "  Update data", "  Linear regression",
                                                    "  Warning: No variance, imputing constant 3"}));
    // T is observed in all six cases but applies in none, so the message differs from the "No
    // valid cases" that a target with a missing value gets.
    EXPECT_TRUE(contains_in_order(outcome.steps(), {"  Impute T", "  Update data", "  Linear regression",
                                                    "  Warning: All valid cases, imputing restricted value 0"}));
}

}  // namespace
}  // namespace impute::procedure
