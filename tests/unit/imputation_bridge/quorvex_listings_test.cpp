// The steps' logs and listings: what the log scan shows and when it fails a
// step, the rewrite of a listing with the variables' names, and its printing.
#include "quorvex_test_fixture.h"

#include "imputation_bridge/quorvex_steps.h"

#include "core/listing/run_status.h"

#include <gtest/gtest.h>

namespace kalv::imputation_bridge {
namespace {

class QuorvexListingsTest : public QuorvexCommandTest {
protected:
    void SetUp() override {
        QuorvexCommandTest::SetUp();
        std::vector<SurveyVariable> variables;
        for (int v = 1; v <= 11; ++v) variables.emplace_back("Var " + std::to_string(v));
        variables.emplace_back("Age of head");
        write_variables(variables, {std::vector<int>(12, 1)});
        read_options({"", "VARS=V1-V12"});
        ASSERT_FALSE(core::aborted());
        names_ = make_setup_names(quorvex_options());
        printed_before_ = printed().size();
    }

    // The print file's lines since the options were read.
    std::vector<std::string> printed_now() const {
        const std::vector<std::string> lines = printed();
        return {lines.begin() + static_cast<std::ptrdiff_t>(printed_before_), lines.end()};
    }

    std::vector<std::string> rewrite(const std::vector<std::string>& lines, std::string_view step = "IMPUTE") {
        return rewrite_step_listing(quorvex_options(), step, names_, lines);
    }

    SetupNames names_;
    std::size_t printed_before_ = 0;
};

TEST_F(QuorvexListingsTest, TheLogScanShowsWarningsAndErrorsAndFailsOnErrors) {
    const struct {
        std::string log;
        std::vector<std::string> shown;
        bool failed;
    } cases[] = {
        {"12:00  Begin execution\nError in bounds for V3\n", {"", " IMPUTE: ERROR IN BOUNDS FOR V3", ""}, false},
        // The warning comes first; the error after it still fails the step.
        {"  Warning: No valid values for V3\nError: User interrupt\n",
         {"", " IMPUTE:   WARNING: NO VALID VALUES FOR V3", "", "", "", " ***** IMPUTE: ERROR: USER INTERRUPT", ""},
         true},
        {"Error in bounds for V3\r\nError in bounds for V4\r\nError: Floating-point error\r\n",
         {"", " IMPUTE: ERROR IN BOUNDS FOR V3", "", "", "", " ***** IMPUTE: ERROR: FLOATING-POINT ERROR", ""},
         true},
        {"  Warning: one\n  Warning: two\n", {"", " IMPUTE:   WARNING: ONE", ""}, false},
        {"Begin\nEnd\n", {}, false},
    };
    for (const auto& c : cases) {
        restart();
        write_file("MYDATA_IMPUTE.log", c.log);
        EXPECT_EQ(scan_step_log(quorvex_options(), "IMPUTE"), c.failed) << c.log;
        EXPECT_EQ(printed_now(), c.shown) << c.log;
    }
    restart();
    EXPECT_FALSE(scan_step_log(quorvex_options(), "IMPUTE"));  // no log
    EXPECT_TRUE(printed_now().empty());
}

TEST_F(QuorvexListingsTest, NamesAreAnnotatedWithTheirVariables) {
    const std::string name = "Age of head" + std::string(13, ' ');
    const struct {
        std::string line;
        std::string rewritten;
    } cases[] = {
        // The value moves 26 columns to the right.
        {"Mean of V12    3.5", "Mean of V12: " + name + "    3.5"},
        // V12 is not a part of V123.
        {"Mean of V12    3.5 V123 4.1", "Mean of V12: " + name + "    3.5 V123 4.1"},
        {"Mean of V12.1    7", "Mean of V12.1: " + name + "    7"},
        // A row of a table: the name right-aligned in 10 columns.
        {"V12           40    3", std::string(7, ' ') + "V12: " + name + "    40    3"},
        // A name that ends the line is found only in a widened line.
        {"Mean of V12", "Mean of V12"},
        {"Intercept 1.5 V12", " Intercept" + std::string(25, ' ') + "1.5 V12: Age of head"},
    };
    for (const auto& c : cases) EXPECT_EQ(rewrite({c.line}), std::vector<std::string>{c.rewritten}) << c.line;

    // A heading gets a blank line before it and room before its "Observed" column.
    EXPECT_EQ(rewrite({"Variable    Observed"}),
              (std::vector<std::string>{"", "Variable    " + std::string(26, ' ') + "Observed"}));
    // An annotated line is left as it is.
    const std::vector<std::string> once = rewrite({"Mean of V12    3.5"});
    EXPECT_EQ(rewrite(once), once);
}

TEST_F(QuorvexListingsTest, TheRewriteKeepsTheSetupEchoAndDropsLaterBanners) {
    const std::vector<std::string> listing = {
        "Quorvex Iterative Imputation Procedure   Version 1.0",
        "Setup listing",
        "%IMPUTE(name=MYDATA_impute, setup=new);",
        "CATEGORICAL V3;",
        "RUN;",
        "Mean of V12    3.5",
        "Checker: 60 records",
        "\fQuorvex Iterative Imputation Procedure   Version 1.0",
        "",
        "  ",
        "Mean of V1    2",
        "RUN;",
        "putdata",
        "RUN;",
        "V12 9",
    };
    const std::vector<std::string> expected = {
        "Quorvex Iterative Imputation Procedure",
        "Setup listing",
        "%IMPUTE(name=MYDATA_impute, setup=new);",
        "CATEGORICAL V3;",
        "",
        "OUTPUT FOR IMPUTE",
        "Mean of V12: Age of head                 3.5",
        "Checker: 60 records",
        "Mean of V1: Var 1" + std::string(23, ' ') + "2",
        "OUTPUT FOR IMPUTE",
        "putdata",
        "RUN;",
        "V12 9",
    };
    EXPECT_EQ(rewrite(listing), expected);
    // After a covariance table every line stays as it is.
    EXPECT_EQ(rewrite({"Covariance of Estimates", "RUN;", "Mean of V12    3.5"}),
              (std::vector<std::string>{"Covariance of Estimates", "RUN;", "Mean of V12    3.5"}));
    // A later banner of another step takes a coefficients line and the one after it.
    EXPECT_EQ(rewrite({"Describe procedure", "Describe procedure", "Coefficients", "V1 2", "Mean 1"}, "DESCRIBE"),
              (std::vector<std::string>{"Describe procedure", "Mean 1"}));
}

TEST_F(QuorvexListingsTest, AListingIsCheckedRewrittenAndPrinted) {
    const std::string lf = "Quorvex Iterative Imputation Procedure 1.0\nMean of V12    3.5\nChecker: 1\n";
    std::string crlf;
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::vector<std::vector<std::string>> rewritten;
    for (const std::string& text : {lf, crlf}) {
        write_file("MYDATA_IMPUTE.LST", text);
        StepListing listing;
        EXPECT_FALSE(filter_step_listing(quorvex_options(), "IMPUTE", names_, listing));
        EXPECT_FALSE(core::aborted());
        std::vector<std::string> lines;
        ASSERT_TRUE(read_text_lines(path("MYDATA_IMPUTE.LST"), lines));
        rewritten.push_back(lines);
    }
    EXPECT_EQ(rewritten[0], rewritten[1]);
    EXPECT_EQ(rewritten[0].back(), "Checker: 1");

    StepListing listing{"IMPUTE", path("MYDATA_IMPUTE.LST")};
    print_step_listing(listing, false);
    EXPECT_EQ(printed_now(), (std::vector<std::string>{"", " IMPUTE PROCEDURE", "", " Quorvex Iterative Imputation step",
                                                       " Mean of V12: Age of head                 3.5", "", "",
                                                       " NORMAL TERMINATION OF DRAVLIN IMPUTE"}));
}

TEST_F(QuorvexListingsTest, AFailedStepPrintsNoListing) {
    write_file("MYDATA_IMPUTE.LST", "Mean of V12    3.5\n");
    print_step_listing({"IMPUTE", path("MYDATA_IMPUTE.LST")}, true);
    EXPECT_EQ(printed_now(),
              (std::vector<std::string>{"", " IMPUTE PROCEDURE", "", "", " ABNORMAL TERMINATION OF DRAVLIN IMPUTE"}));
}

TEST_F(QuorvexListingsTest, AMissingListingFailsTheStepAndLeavesTheLog) {
    write_file("MYDATA_IMPUTE.log", "  Begin execution\n");
    StepListing listing;
    EXPECT_TRUE(filter_step_listing(quorvex_options(), "IMPUTE", names_, listing));
    EXPECT_TRUE(core::aborted());
    // The run prints the log when the imputed data exist.
    print_step_listing(listing, false);
    const std::vector<std::string> lines = printed_now();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "   Begin execution"), lines.end());
}

TEST_F(QuorvexListingsTest, AFatalLogLineFailsTheStepAfterItsLinesArePrinted) {
    write_file("MYDATA_DATA.LST", "Data step\n");
    write_file("MYDATA_DATA.log", "  Warning: late\nERROR: no data\n");
    StepListing listing;
    EXPECT_TRUE(filter_step_listing(quorvex_options(), "DATA", names_, listing));
    EXPECT_TRUE(core::aborted());
}

}  // namespace
}  // namespace kalv::imputation_bridge
