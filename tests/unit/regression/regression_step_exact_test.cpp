// Step-wise regression near a perfect fit, where the swept sums lose the
// digits a step decides and prints: every F-level, the path and the last
// marginal R-squares are those of exact rational arithmetic on the data as
// written (step_fixture/SOURCE.md), from a file and from a pipe; the
// equation each step prints is REGRESSION's of the same predictors.
#include "near_perfect_fixture.h"

#include "core/listing/run_status.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace kalv::regression {
namespace {

enum class StepLayout { Wampler1, Wampler2, Linear, LinearSum };

struct StepRow {
    const char* what;
    StepLayout layout;
    int cases;
    int places;  // y's decimals
    int error;   // units of y's last decimal
    // Each change line, "V6 ENTERED", and its exact F-level.
    std::vector<std::pair<std::string, long double>> changes;
    const char* end;  // the line that ends the procedure
    // The marginal R-squares of the last table, V2 on.
    std::vector<long double> marginal;
};

constexpr const char* kStepCompleted = " Step-wise regression completed";
constexpr const char* kStepNegative = " ***** Negative diagonal element";

const StepRow kStepRows[] = {
    // NIST's Wampler1 itself: x5 .. x2 enter, and x1 would make the fit perfect.
    {"Wampler1", StepLayout::Wampler1, 21, 0, 0,
     {{"V6 ENTERED", 6.26407427463246995214E+5L},
      {"V5 ENTERED", 7.22742684805223706445E+4L},
      {"V4 ENTERED", 1.25176094311282968606E+4L},
      {"V3 ENTERED", 3.07617160339762341244E+3L}},
     kStepNegative,
     {5.299790E-14L, 1.018942E-11L, 1.343051E-10L, 3.148497E-8L, 6.247001E-5L}},
    {"Wampler1 +-1E-4", StepLayout::Wampler1, 21, 4, 1,
     {{"V6 ENTERED", 6.26407429706443009758E+5L},
      {"V5 ENTERED", 7.22742628333490613380E+4L},
      {"V4 ENTERED", 1.25176993415888399706E+4L},
      {"V3 ENTERED", 3.07640210667029837166E+3L},
      {"V2 ENTERED", 7.37671113096520397268E+7L}},
     kStepCompleted,
     {5.299357E-14L, 4.874594E-13L, 2.875186E-11L, 9.288781E-9L, 2.346590E-5L}},
    {"Wampler2 +-1E-8", StepLayout::Wampler2, 21, 8, 1,
     {{"V5 ENTERED", 4.21398997347079973248E+4L},
      {"V2 ENTERED", 7.68310502025333868884E+0L},
      {"V6 ENTERED", 3.81836242611404340779E+2L},
      {"V3 ENTERED", 2.61332748533446996165E+3L},
      {"V4 ENTERED", 4.00226670599488041687E+12L}},
     kStepCompleted,
     {1.510119E-6L, 1.388941E-7L, 8.192547E-8L, 2.646740E-7L, 6.686359E-6L}},
    {"y = 1000 + 3 x1 + 5 x2 + 2 x3 + 4 x4 +- 1E-6, 1,000 cases", StepLayout::Linear, 1000, 6, 1,
     {{"V5 ENTERED", 1.74850190017751153094E+5L},
      {"V2 ENTERED", 3.53121448713846128601E+4L},
      {"V3 ENTERED", 6.35624161696020233624E+5L},
      {"V4 ENTERED", 3.29880826423237469653E+14L}},
     kStepCompleted,
     {5.499182E-3L, 1.554663E-4L, 2.438096E-7L, 9.809411E-1L}},
    {"y = 1000 + 3 x1 + 5 x2 + 2 x3 + 4 x4 +- 1E-8, 1,000 cases", StepLayout::Linear, 1000, 8, 1,
     {{"V5 ENTERED", 1.74850190011078264329E+5L},
      {"V2 ENTERED", 3.53121448922967926782E+4L},
      {"V3 ENTERED", 6.35624133852234480046E+5L},
      {"V4 ENTERED", 3.29880840671999614067E+18L}},
     kStepCompleted,
     {5.499182E-3L, 1.554663E-4L, 2.438096E-7L, 9.809411E-1L}},
    // With V6 = x1 + x2 in, x1 and x2 add exactly the same: x1 enters, the
    // first in local order, and x2, which then depends on the equation, never does.
    {"the same +-1E-6 with V6 = x1 + x2", StepLayout::LinearSum, 1000, 6, 1,
     {{"V5 ENTERED", 1.74850190017751153094E+5L},
      {"V6 ENTERED", 2.26597704987166937525E+5L},
      {"V2 ENTERED", 1.00566704107586582715E+5L},
      {"V4 ENTERED", 3.29880826423237469653E+14L}},
     kStepCompleted,
     {2.457355E-5L, 0.0L, 2.438096E-7L, 9.809411E-1L, 1.554663E-4L}},
};

class StepwiseExactTest : public NearPerfectTest {
protected:
    // The row's dictionary; its records and their length.
    std::pair<std::string, int> write_layout(const StepRow& row) {
        if (row.layout == StepLayout::Wampler1 || row.layout == StepLayout::Wampler2)
            return {wampler_records(row.cases, row.places, row.error, row.layout == StepLayout::Wampler2),
                    write_wampler_dictionary(row.places)};
        const bool sum = row.layout == StepLayout::LinearSum;
        return {linear_records(row.cases, row.places, false, sum), write_linear_dictionary(row.places, false, sum)};
    }

    static std::string predictors(const StepRow& row) {
        return row.layout == StepLayout::Linear ? "VARS=2-5" : "VARS=2-6";
    }

    void run_statement(const StepRow& row, const std::string& statement, bool pipe = false) {
        const auto [records, length] = write_layout(row);
        run_on_records(records, length, pipe, [&] { run({"Near-perfect", "", statement}); });
        core::close_statement_unit(core::kMainRunfileUnit);
    }

    // The lines from each starting with `first` to the next starting with
    // `last` (to the next blank one when `last` is empty), or the end,
    // without blank ones.
    static std::vector<std::vector<std::string>> blocks(const std::vector<std::string>& lines,
                                                        const std::string& first, const std::string& last) {
        std::vector<std::vector<std::string>> found;
        bool inside = false;
        for (const std::string& line : lines) {
            const bool blank = line.find_first_not_of(' ') == std::string::npos;
            if (line.starts_with(first)) {
                found.emplace_back();
                inside = true;
            } else if (last.empty() ? blank : line.starts_with(last)) {
                inside = false;
            }
            if (inside && !blank) found.back().push_back(line);
        }
        return found;
    }
};

TEST_F(StepwiseExactTest, FLevelsPathAndMarginalRSquaresAreExactFromAFileAndFromAPipe) {
    // Each row on its own: a row that fails goes no further, the next is tried.
    const auto check = [&](const StepRow& row, bool pipe) {
        const std::size_t from = mark();
        run_statement(row, "DEPV=1 " + predictors(row) + " STEP", pipe);
        ASSERT_FALSE(core::aborted()) << listing_since(from);
        const std::vector<std::string> lines = printed_since(from);
        std::vector<std::vector<std::string>> changes;
        for (const std::string& line : lines)
            if (line.starts_with("   VARIABLE ")) changes.push_back(fields(line));
        ASSERT_EQ(changes.size(), row.changes.size()) << listing_since(from);
        for (std::size_t k = 0; k < changes.size(); ++k) {
            ASSERT_GE(changes[k].size(), 4u);
            EXPECT_EQ(changes[k][1] + " " + changes[k][2], row.changes[k].first) << "step " << k + 1;
            EXPECT_TRUE(holds_digits(changes[k][3], row.changes[k].second)) << row.changes[k].first;
        }
        EXPECT_TRUE(printed_since_has(from, row.end));
        const auto tables = blocks(lines, "    VARIABLE             RSQD", "");
        ASSERT_FALSE(tables.empty());
        const std::vector<std::string>& last = tables.back();
        ASSERT_EQ(last.size(), row.marginal.size() + 1);
        for (std::size_t k = 0; k < row.marginal.size(); ++k)
            EXPECT_TRUE(holds_digits(fields(last[k + 1]).at(1), row.marginal[k])) << last[k + 1];
    };
    for (const StepRow& row : kStepRows) {
        for (const bool pipe : {false, true}) {
            SCOPED_TRACE(std::string(row.what) + (pipe ? " from a pipe" : " from a file"));
            check(row, pipe);
        }
    }
}

TEST_F(StepwiseExactTest, EachStepPrintsTheEquationRegressionPrintsOfItsPredictors) {
    // Wampler1 +-1E-4: x5, x4, x3, x2 and x1 enter in turn.
    const StepRow& row = kStepRows[1];
    const std::size_t from = mark();
    run_statement(row, "DEPV=1 VARS=2-6 STEP");
    ASSERT_FALSE(core::aborted());
    const auto steps = blocks(printed_since(from), "      STANDARD ERROR OF ESTIMATE", " MARGINAL R-SQUARES");
    const char* const equations[] = {"6", "5,6", "4-6", "3-6", "2-6"};
    ASSERT_EQ(steps.size(), std::size(equations));
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const std::size_t start = mark();
        run_statement(row, std::string("DEPV=1 VARS=") + equations[k]);
        ASSERT_FALSE(core::aborted());
        const auto standard = blocks(printed_since(start), "      STANDARD ERROR OF ESTIMATE", " MARGINAL");
        ASSERT_EQ(standard.size(), 1u);
        EXPECT_EQ(steps[k], standard.front()) << "step " << k + 1;
    }
}

}  // namespace
}  // namespace kalv::regression
