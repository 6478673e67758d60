#include "core/listing/matrix_printer.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "platform/dialogs/dialog.h"
#include "support/capture_window.h"
#include "support/scratch_directory.h"

#include "support/session_reset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace kalv::core {
namespace {

constexpr std::string_view kCorrelationWord = "00000100000011000000000";

std::string spaces(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

class MatrixPrinterTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::reset_session();
        column_group_labels().clear();
        reopen_listing_copy();
    }
    void TearDown() override { close_listing_copy(); }

    std::vector<std::string> copy() {
        close_listing_copy();
        return test_support::read_records(listing_copy_path());
    }
    const std::vector<std::string>& shown() { return window_->lines; }

    test_support::ScopedCaptureWindow window_;
};

TEST_F(MatrixPrinterTest, CorrelationMatrixPrintsItsLowerTriangle) {
    // Stored by columns; symmetric.
    const std::vector<double> r = {1.0, 0.5, -0.25, 0.5, 1.0, 0.125, -0.25, 0.125, 1.0};
    const std::vector<int> numbers = {1, 5, 12};
    const std::vector<std::string> labels = {"AGE     ", "INCOME  ", "EDUC    "};

    print_matrix(r, 3, 3, 3, numbers, numbers, 0, 3, kCorrelationWord, "CORRELATION MATRIX", labels,
                 labels);

    // Label column 6 (the longest label), identifiers 5 (V12), columns 7 (3 decimals).
    const std::vector<std::string> expected = {
        "",
        " CORRELATION MATRIX",
        "",
        spaces(18) + "V1      V5     V12",
        spaces(17) + "AGE  INCOME    EDUC",
        " AGE      V1   1.000",
        " INCOME   V5   0.500   1.000",
        " EDUC    V12  -0.250   0.125   1.000",
    };
    EXPECT_EQ(shown(), expected);
    EXPECT_FALSE(run_status().AbortFlag);

    // The copy keeps the field marks for the CSV copy.
    const std::vector<std::string> copied = copy();
    ASSERT_EQ(copied.size(), expected.size());
    EXPECT_EQ(copied[3], "  ?  ?" + spaces(12) + "V1`     V5`    V12`");
    EXPECT_EQ(copied[5], " \"AGE   \"   V1`  1.000");
    EXPECT_EQ(copied[7], " \"EDUC  \"  V12` -0.250`  0.125`  1.000`");
}

TEST_F(MatrixPrinterTest, LargeValuesSwitchTheBlockToExponentForm) {
    // 10^10 needs 15 columns for its integer part: with 5 decimals 21 (exponent
    // form, 5 + 7 = 12 wide), with 2 decimals 18 (fixed form).
    const std::vector<int> row = {1};
    const std::vector<int> columns = {1, 2};
    const std::vector<std::string> row_labels = {"X"};
    const std::vector<std::string> column_labels = {"", ""};
    const std::string word = "00000000000010000000000";
    struct Case {
        double value;
        int decimals;
        std::string row_line;
    };
    // Beyond 10^10 the integer part grows a column a digit: 10^11 with 3
    // decimals needs 20 and so takes the exponent form, never asterisks.
    const Case cases[] = {
        {1e10, 5, " \"X\"   1` 1.00000E+10` 1.50000E+00`"},
        {1e10, 2, " \"X\"   1` 10,000,000,000.00`" + spaces(14) + "1.50`"},
        {5e10, 3, " \"X\"   1` 50,000,000,000.000`" + spaces(14) + "1.500`"},
        {1e11, 3, " \"X\"   1` 1.000E+11` 1.500E+00`"},
        {1.25e12, 3, " \"X\"   1` 1.250E+12` 1.500E+00`"},
        // A three-digit exponent keeps its E and gives up a decimal.
        {1.25e300, 3, " \"X\"   1` 1.25E+300` 1.500E+00`"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const std::vector<double> values = {c.value, 1.5};
        reopen_listing_copy();
        print_matrix(values, 1, 2, 1, row, columns, 0, c.decimals, word, "T", row_labels,
                     column_labels);
        const std::vector<std::string> copied = copy();
        ASSERT_FALSE(copied.empty());
        EXPECT_EQ(copied.back(), c.row_line);
    }
}

TEST_F(MatrixPrinterTest, NonFiniteCellPrintsAsAsterisksWithoutWideningTheColumns) {
    // A 2 x 2 with one non-finite cell prints its other cells exactly as with a
    // finite value there; the cell itself is asterisks in the column's width.
    const std::vector<int> numbers = {1, 2};
    const std::vector<std::string> labels = {"A", "B"};
    const std::string word = "00000000000010000000000";
    const auto print = [&](double cell, int decimals) {
        reopen_listing_copy();
        const std::vector<double> values = {1.5, -2.25, cell, 0.5};  // by columns
        print_matrix(values, 2, 2, 2, numbers, numbers, 0, decimals, word, "T", labels, labels);
        return copy();
    };
    const double infinity = std::numeric_limits<double>::infinity();
    for (const double cell : {infinity, -infinity, std::numeric_limits<double>::quiet_NaN()}) {
        for (const int decimals : {3, 0}) {
            SCOPED_TRACE(std::to_string(cell) + " with " + std::to_string(decimals) + " decimals");
            std::vector<std::string> expected = print(7.0, decimals);
            const std::string seven = decimals == 0 ? "7" : "7.000";
            const std::size_t at = expected.at(expected.size() - 2).rfind(seven);
            ASSERT_NE(at, std::string::npos);
            // The field runs from after the preceding mark to the digits' end.
            const std::size_t field = expected[expected.size() - 2].rfind('`', at) + 1;
            expected[expected.size() - 2].replace(field, at + seven.size() - field,
                                                  std::string(at + seven.size() - field, '*'));
            EXPECT_EQ(print(cell, decimals), expected);
        }
    }
}

TEST_F(MatrixPrinterTest, ZeroIdentifierIsAnEmptyFieldAndSearchSkipsZeroRows) {
    const std::vector<double> values = {0, 1, 0, 2};  // rows (0 0) and (1 2)
    const std::vector<int> rows = {0, 5};
    const std::vector<int> columns = {1, 2};
    const std::vector<std::string> row_labels = {"none", "five"};
    const std::vector<std::string> column_labels = {"", ""};
    const std::string word = "00000001000010000000000";  // digit 8: identifier 0 as "?"

    print_matrix(values, 2, 2, 2, rows, columns, 0, 0, word, "T", row_labels, column_labels);
    std::vector<std::string> copied = copy();
    ASSERT_GE(copied.size(), 2u);
    EXPECT_EQ(copied[copied.size() - 2], " \"none\"   ?` 0` 0`");
    EXPECT_EQ(copied.back(), " \"five\"   5` 1` 2`");

    session_state().CurrentCommandName = "SEARCH";
    reopen_listing_copy();
    print_matrix(values, 2, 2, 2, rows, columns, 0, 0, word, "T", row_labels, column_labels);
    copied = copy();
    EXPECT_EQ(std::count(copied.begin(), copied.end(), " \"none\"   ?` 0` 0`"), 0);
    EXPECT_EQ(copied.back(), " \"five\"   5` 1` 2`");
}

// Totals in the last row and column (digit 5), row percentages (digit 1) and
// revised totals (digit 12).
class RevisedTotalsTest : public MatrixPrinterTest {
protected:
    static constexpr std::string_view kWord = "10001000000110000000000";

    void print(const std::vector<std::vector<double>>& rows,
               const std::vector<std::string>& row_labels,
               const std::vector<std::string>& column_labels) {
        std::vector<double> by_columns;
        for (std::size_t j = 0; j < rows[0].size(); ++j)
            for (const auto& row : rows) by_columns.push_back(row[j]);
        std::vector<int> row_numbers;
        for (std::size_t i = 0; i + 1 < rows.size(); ++i)
            row_numbers.push_back(static_cast<int>(i) + 1);
        row_numbers.push_back(0);
        std::vector<int> column_numbers;
        for (std::size_t j = 0; j + 1 < rows[0].size(); ++j)
            column_numbers.push_back(static_cast<int>(j) + 1);
        column_numbers.push_back(0);
        print_matrix(by_columns, static_cast<int>(rows.size()), static_cast<int>(rows[0].size()),
                     static_cast<int>(rows.size()), row_numbers, column_numbers, 0, 0, kWord,
                     "COUNTS", row_labels, column_labels);
    }
};

TEST_F(RevisedTotalsTest, DeletedRowGivesRevisedRowAndColumn) {
    print({{10, 30, 40}, {5, 5, 10}, {20, 30, 50}, {35, 65, 100}}, {"A", "DELETED", "B", ""},
          {"X", "Y", ""});

    // The deleted row's revised total is 0, so is its whole percentage line;
    // the "Revised" row leaves it out of the column totals: 35 - 5, 65 - 5,
    // 100 - 10, and the revised grand total 40 + 50.
    const std::vector<std::string> expected = {
        "",
        " COUNTS",  // shorter than the label column: no blank line after it
        spaces(19) + "1       2   Total Revised",
        spaces(19) + "X       Y",
        " A         1      10      30      40      40",
        "       ROW %   25.00   75.00  100.00",
        " DELETED   2       5       5      10       0",
        "       ROW %    0.00    0.00    0.00",
        " B         3      20      30      50      50",
        "       ROW %   40.00   60.00  100.00",
        "",
        "       Total      35      65     100     100",
        "       ROW %   35.00   65.00  100.00",
        "     Revised      30      60      90      90",
    };
    EXPECT_EQ(shown(), expected);
}

TEST_F(RevisedTotalsTest, RowPercentagesUseTheRevisedRowTotals) {
    print({{30, 10, 40}, {20, 40, 60}, {50, 50, 100}}, {"A", "B", ""}, {"X", "DELETED", ""});

    // Revised row totals leave the deleted column out: 40 - 10 and 60 - 40.
    const std::vector<std::string>& lines = shown();
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[4], " A         1      30      10      40      30");
    EXPECT_EQ(lines[5], "       ROW %  100.00   33.33  133.33");
    EXPECT_EQ(lines[6], " B         2      20      40      60      20");
    EXPECT_EQ(lines[7], "       ROW %  100.00  200.00  300.00");
    // The total row's own total loses the deleted column too: 100 - 50.
    EXPECT_EQ(lines[9], "       Total      50      50     100      50");
    EXPECT_EQ(lines[10], "       ROW %  100.00  100.00  200.00");
    EXPECT_EQ(lines[11], "     Revised      50       0     100      50");
}

TEST_F(MatrixPrinterTest, OneRowLayoutPrintsOnlyItsFrequencyRow) {
    // A frequency table as TABLES passes it: the frequencies, then a totals
    // row it leaves unfilled; code 9 deleted.
    const std::vector<double> by_columns = {2, 0, 1, 0, 3, 0, 6, 0};
    const std::vector<int> rows = {0, 0};
    const std::vector<int> columns = {1, 2, 9, 0};
    const std::vector<std::string> row_labels = {"", ""};
    const std::vector<std::string> column_labels = {"North", "South", "DELETED", ""};
    print_matrix(by_columns, 2, 4, 2, rows, columns, 6, 0, "00101000001100100000000", "", row_labels,
                 column_labels);
    const std::vector<std::string> expected = {
        "",
        " Code             1       2       9   Total Revised",
        "              North   South DELETED",
        " Frequency        2       1       3       6       3",
        // Percentages of the revised total, as for any row.
        " Percent      66.67   33.33  100.00  200.00",
        "",
    };
    EXPECT_EQ(shown(), expected);
}

TEST_F(MatrixPrinterTest, RowLabelsKeepTheirLeadingBlanks) {
    // The label column is as wide as the longest label with its leading
    // blanks (14), so that no printed character is cut.
    const std::vector<double> values = {0.5, 0.25, 0.125, 0.0625};  // 2 x 2 by columns
    const std::vector<int> numbers = {0, 0};
    const std::vector<std::string> row_labels = {"   ETA Squared", "  BETA Squared"};
    print_matrix(values, 2, 2, 2, numbers, numbers, 8, 4, "00000000110010000000000", " ", row_labels, {});
    const std::vector<std::string> expected = {
        "",
        "    ETA Squared   0.5000   0.1250",
        "   BETA Squared   0.2500   0.0625",
    };
    EXPECT_EQ(shown(), expected);
}

TEST_F(MatrixPrinterTest, LabelsWiderThanThePageStillPrint) {
    const std::vector<double> values = {1, 2, 3, 4, 5, 6};  // 2 x 3 by columns
    const std::vector<int> rows = {1, 2};
    const std::vector<int> columns = {1, 2, 3};
    const std::vector<std::string> row_labels = {std::string(100, 'A'), std::string(100, 'B')};
    const std::vector<std::string> column_labels = {"C1", "C2", "C3"};
    const std::string word = "00000000000010000000000";

    for (const std::string title : {"WIDE", "WIDE."}) {
        SCOPED_TRACE(title);
        reopen_listing_copy();
        print_matrix(values, 2, 3, 2, rows, columns, 0, 0, word, title, row_labels, column_labels);
        EXPECT_FALSE(run_status().AbortFlag);

        // One column per block; a title ending in a point is not continued.
        const std::vector<std::string> copied = copy();
        if (title == "WIDE") {
            EXPECT_EQ(std::count(copied.begin(), copied.end(), " WIDE"), 1);
            EXPECT_EQ(std::count(copied.begin(), copied.end(), " WIDE - continued"), 2);
        } else {
            EXPECT_EQ(std::count(copied.begin(), copied.end(), " WIDE."), 3);
        }
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 2; ++i) {
                const std::string line = " \"" + row_labels[static_cast<std::size_t>(i)] + "\"   " +
                                         std::to_string(i + 1) + "` " +
                                         std::to_string(2 * j + i + 1) + (j == 2 ? "`" : "");
                EXPECT_EQ(std::count(copied.begin(), copied.end(), line), 1) << line;
            }
        }
    }
}

// A block holds the carriage control, the label and identifier columns and
// each column with its separators within the page: no line is wider, so no
// number is cut at its edge. (Four columns of 12 after 18 needed 72 at 70.)
TEST_F(MatrixPrinterTest, BlocksFitThePageWidth) {
    const std::vector<double> values = {42.5, 2809.091, 16.594, 918.645, 0.435, 1.103, -0.749, 0.788, 0.659, 2.516};
    const std::vector<int> rows = {1, 2};
    const std::vector<int> columns = {1, 2, 3, 4, 5};
    const std::vector<std::string> row_labels = {"Age in years  ", "Monthly income"};
    const std::vector<std::string> column_labels = {"Mean", "Deviation", "Skewness", "Kurtosis", "Jarque-Bera Test"};
    for (const int width : {60, 70, 71, 72, 80, 100}) {
        SCOPED_TRACE(width);
        session_settings().PageWidth = width;
        window_->lines.clear();
        print_matrix(values, 2, 5, 2, rows, columns, 12, 3, "00000000000000000000001", "", row_labels,
                     column_labels);
        const std::string shown = [&] {
            std::string all;
            for (const std::string& line : window_->lines) {
                EXPECT_LE(line.size(), static_cast<std::size_t>(width)) << line;
                all += line + "\n";
            }
            return all;
        }();
        for (const char* number : {"42.500", "2,809.091", "16.594", "918.645", "0.435", "1.103", "-0.749", "0.788",
                                   "0.659", "2.516"})
            EXPECT_NE(shown.find(number), std::string::npos) << number << "\n" << shown;
    }
}

}  // namespace
}  // namespace kalv::core
