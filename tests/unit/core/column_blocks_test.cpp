#include "core/listing/column_blocks.h"
#include "core/listing/listing.h"
#include "core/session_settings.h"
#include "support/capture_window.h"
#include "support/session_reset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kalv::core {
namespace {

class ColumnBlocksTest : public ::testing::Test {
protected:
    void SetUp() override { test_support::reset_session(); }

    std::string shown() {
        std::string all;
        for (const std::string& line : window_->lines) all += line + "\n";
        return all;
    }

    test_support::ScopedCaptureWindow window_;
};

// Names of 8, then columns of 10; the second caption reaches two columns
// past its numbers, as a fixed heading may.
const std::vector<std::string> kWideTable = {
    "0 X  Y        Mean   Std. Dev.       t     p(t)",
    "  V1 V2      1.250     123.456    -2.500     0.12",
    "  V2 V3  -1234.500       0.001    10.000     0.99",
};
constexpr int kWideTableWidths[] = {10, 10, 10, 9};

TEST_F(ColumnBlocksTest, ATableThatFitsPrintsAsItStands) {
    session_settings().PageWidth = 80;
    print_in_column_blocks(kWideTable, 7, column_ends(7, kWideTableWidths));
    EXPECT_EQ(window_->lines.size(), 4u) << shown();  // the heading's blank line first
    EXPECT_NE(shown().find("-1234.500       0.001    10.000     0.99"), std::string::npos) << shown();
}

// On a narrow page every number and caption is whole in some block, each
// block led by the row names, and no line is wider than the page.
TEST_F(ColumnBlocksTest, ANarrowPageTakesBlocksOfWholeColumns) {
    for (const int width : {30, 36, 40}) {
        SCOPED_TRACE(width);
        session_settings().PageWidth = width;
        window_->lines.clear();
        print_in_column_blocks(kWideTable, 7, column_ends(7, kWideTableWidths));
        const std::string all = shown();
        for (const std::string& line : window_->lines) EXPECT_LE(line.size(), static_cast<std::size_t>(width)) << line;
        for (const char* word : {"Mean", "Std. Dev.", "t", "p(t)", "1.250", "123.456", "-2.500", "0.12", "-1234.500",
                                 "0.001", "10.000", "0.99"})
            EXPECT_NE(all.find(std::string(" ") + word), std::string::npos) << word << "\n" << all;
        std::size_t blocks = 0;
        for (const std::string& line : window_->lines) blocks += line.find(" X  Y") != std::string::npos;
        EXPECT_GE(blocks, 2u) << all;
        for (const std::string& line : window_->lines) {
            if (!line.empty() && line.find("V2 V3") == std::string::npos && line.find("V1 V2") == std::string::npos) {
                EXPECT_NE(line.find(" X  Y"), std::string::npos) << line;
            }
        }
    }
}

// A quoted label takes no column in print, as print_line shows it, and a
// line break in a heading starts a line of its own in every block.
TEST_F(ColumnBlocksTest, QuotesTakeNoColumnAndLineBreaksStartLines) {
    const std::vector<std::string> table = {
        "0 Name      Mean       Sum\\  Code       (a)       (b)",
        "  \"Low\"      1.500   100.000",
        "  \"High\"    -2.250    -5.125",
    };
    constexpr int widths[] = {10, 10};
    session_settings().PageWidth = 17;
    print_in_column_blocks(table, 6, column_ends(6, widths));
    const std::string all = shown();
    for (const std::string& line : window_->lines) EXPECT_LE(line.size(), 17u) << line;
    for (const char* row : {"  Low      1.500", "  Low    100.000", "  High    -2.250", "  High    -5.125",
                            "  Code       (a)", "  Code       (b)"})
        EXPECT_NE(all.find(std::string(row) + "\n"), std::string::npos) << row << "\n" << all;
}

}  // namespace
}  // namespace kalv::core
