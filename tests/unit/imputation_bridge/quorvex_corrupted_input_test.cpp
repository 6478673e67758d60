// The package's step files are outside input: listings, logs, metadata and
// REGRESS descriptions that are cut, overlong or full of odd bytes are read
// without harm (this test is meant for the sanitizer build too).
#include "quorvex_test_fixture.h"

#include "imputation_bridge/quorvex_steps.h"

#include "core/listing/run_status.h"

#include <gtest/gtest.h>

namespace kalv::imputation_bridge {
namespace {

// Most checks here are that the calls return at all. Results are compared only where a rule holds
// for any input, such as the line width.
class QuorvexCorruptedInputTest : public QuorvexCommandTest {
protected:
    void SetUp() override {
        QuorvexCommandTest::SetUp();
        read_options({"", "VARS=V1-V12 MULTIPLES=2 DEPV=V1 PRED=V2"});
        ASSERT_FALSE(core::aborted());
        // The names are derived from the options, so they can be made only after the statement has
        // been read.
        names_ = make_setup_names(quorvex_options());
    }

    // Lines that put the markers and names where the rules reach their limits.
    static std::vector<std::string> hostile_lines() {
        // All 256 byte values in one line, the zero byte included. The counter is an int because a
        // char could never reach 256 and the loop would not end.
        std::string binary;
        for (int c = 0; c < 256; ++c) binary += static_cast<char>(c);
        // Many lines are padded to end at or next to column 128, the listing's width: 125 blanks
        // and V12 end exactly there, while 127 blanks and V1 run one column over.
        std::vector<std::string> lines = {
            std::string(70000, 'x'),
            binary,
            std::string(120, ' ') + "rocedure",
            std::string(125, ' ') + "V12",
            std::string(127, ' ') + "V1",
            "\f",
            "",
            "Intercept" + std::string(119, '9'),
            std::string(100, ' ') + "XACT" + std::string(24, 'V'),
            "Variable" + std::string(110, ' ') + "Observed",
            "Analysis Estimate Lower " + std::string(104, 'L'),
            "V12.",
            "V1.",
            "V1 V1 V1 V1 V1 V1 V1 V1 V1 V1 V1 V1 V1 V1 V1 V1 V1 V1 V1 V1 V1 V1 V1 V1",
            "V12         V12         V12         V12         V12         V12",
            "Setup listing",
        };
        // A line of a listing can't contain a line feed, so the one in the binary line is taken
        // out.
        for (std::string& line : lines)
            if (line.size() > 1) line.erase(std::remove(line.begin(), line.end(), '\n'), line.end());
        return lines;
    }

    SetupNames names_;
};

TEST_F(QuorvexCorruptedInputTest, ListingsOfAnyShapeAreRewritten) {
    for (std::string_view step : {"DATA", "IMPUTE", "DESCRIBE", "REGRESS"}) {
        const std::vector<std::string> rewritten =
            rewrite_step_listing(quorvex_options(), step, names_, hostile_lines());
        // However long the input line was, 70000 characters included, no line may leave wider than
        // 128.
        for (const std::string& line : rewritten) EXPECT_LE(line.size(), 128u) << step;
        // Once more on its own output, which the annotations have widened.
        rewrite_step_listing(quorvex_options(), step, names_, rewritten);
    }
    std::vector<std::string> banners(50, "Quorvex procedure");
    // A Coefficients line stands among fifty equal banners. The result must have fewer lines than
    // went in, so repeated banners are dropped.
    banners.insert(banners.begin() + 10, "Coefficients");
    EXPECT_LT(rewrite_step_listing(quorvex_options(), "DESCRIBE", names_, banners).size(), banners.size());
}

TEST_F(QuorvexCorruptedInputTest, LogsMetadataAndDescriptionsOfAnyShapeAreRead) {
    std::string text;
    for (const std::string& line : hostile_lines()) text += line + "\n";
    text += "no line end at all: ERROR BOUNDS WIDTH=";
    write_file("MYDATA_IMPUTE.log", text);
    // Its only ERROR line concerns the bounds.
    EXPECT_FALSE(scan_step_log(quorvex_options(), "IMPUTE"));

    // Widths that are cut off, not numeric, or too big for a 32-bit int. In the last text each
    // width of 2000000000 still fits, but the sum of the two does not.
    const std::string metadata[] = {"_MULT_ WIDTH=", "_MULT_ WIDTH=99999999999\n_OBS_ WIDTH=x", text,
                                    "_OBS_ WIDTH=1\n_MULT_ WIDTH=1", "_MULT_ WIDTH=2000000000\n_OBS_ WIDTH=2000000000"};
    for (const std::string& met : metadata) {
        restart();
        write_file("MYDATA_impute.met", met);
        write_file("MYDATA_impute.dat", std::string(97, 'z'));
        write_imputed_dictionary(quorvex_options());
        // A refusal is as acceptable as a result here, so the flag is cleared without being
        // checked.
        core::run_status().AbortFlag = false;
    }

    // Descriptions that stop after a keyword, lack names or widths, put WIDTH before NAME, enclose
    // the hostile lines, or hide the keywords in an overlong line.
    const std::string descriptions[] = {
        "DATA PRE,\nVARIABLES\nNAME=",
        "DATA PRE,\nVARIABLES\nNAME=A TYPE=\nNAME= TYPE=C WIDTH=\nWIDTH=99999999999 NAME=B\nEND",
        "DATA REP,\nVARIABLES\n" + text + "\nEND\nDATA",
        "DATA EST,",
        std::string(200, 'D') + "DATA EST," + std::string(200, 'V') + "VARIABLES\nEND\n",
    };
    for (const std::string& description : descriptions) {
        restart();
        write_file("MYDATA_REGRESS.PRE", std::string(16, ' '));
        write_file("MYDATA_regress.out", description);
        convert_regress_outputs(quorvex_options(), names_);
        core::run_status().AbortFlag = false;
    }
}

}  // namespace
}  // namespace kalv::imputation_bridge
