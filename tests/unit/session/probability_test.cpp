#include "session/probability.h"

#include "core/matrix/numerics.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/script_backend.h"
#include "platform/terminal/session_mode.h"
#include "platform/terminal/terminal_screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <numbers>
#include <sstream>
#include <string>

namespace kalv::session {
namespace {

using enum ProbabilityStatistic;

// Reference values computed once with R 4.x (not needed to run the tests):
//   2*pt(-2, 20)                           0.0592655354465705
//   2*pnorm(-1.96)                         0.0499957902964409
//   pchisq(3.84, 1, lower.tail=FALSE)      0.0500435212487052
//   pchisq(124.34, 100, lower.tail=FALSE)  0.0500133405463061
//   pf(4.10, 2, 10, lower.tail=FALSE)      0.0500775484810839  (= 1.82^-5 by hand)
TEST(ProbabilityTextTest, FieldsGiveTheTailOrABlank) {
    struct Case {
        ProbabilityStatistic statistic;
        const char* value;
        const char* df;
        const char* denominator;
        const char* expected;
    };
    const Case cases[] = {
        {T, "2.0", "20", "", "  0.0593"},
        {T, "-2.0", "20", "", "  0.0593"},  // two-sided
        {NormalZ, "1.96", "", "", "  0.0500"},
        {NormalZ, "1.96", "x", "", "  0.0500"},  // Z needs no degrees of freedom
        {ChiSquare, "3.84", "1", "", "  0.0500"},
        {ChiSquare, "124.34", "100", "7", "  0.0500"},
        {F, "4.10", "2", "10", "  0.0501"},
        {F, " 4.10 ", " 2 ", " 10 ", "  0.0501"},
        {F, "0", "2", "10", "  1.0000"},
        // Unreadable or missing numbers.
        {T, "abc", "20", "", ""},
        {T, "", "20", "", ""},
        {NormalZ, "1.9x", "", "", ""},
        {T, "2.0", "", "", ""},
        {T, "2.0", "2.5", "", ""},
        {ChiSquare, "3.84", "one", "", ""},
        {F, "4.10", "2", "", ""},   // F needs its denominator
        {F, "4.10", "2", "ten", ""},
        {T, "2.0", "0", "", ""},    // no tail without degrees of freedom
        {F, "4.10", "2", "-10", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " / " + c.df + " / " + c.denominator);
        EXPECT_EQ(compute_probability_text(c.statistic, c.value, c.df, c.denominator), c.expected);
    }
}

// Closed forms of the chi-square tail: df 1 erfc(sqrt(x/2)); df 2 exp(-x/2);
// df 3 erfc(sqrt(x/2)) + sqrt(2x/pi) exp(-x/2); df 4 exp(-x/2) (1 + x/2).
TEST(ChiSquareTailTest, MatchesClosedForms) {
    for (double x : {0.01, 0.5, 1.0, 2.9, 3.0, 3.84, 10.0, 40.0, 150.0}) {
        SCOPED_TRACE(x);
        const double root = std::erfc(std::sqrt(x / 2));
        const double e = std::exp(-x / 2);
        const double expected[] = {root, e, root + std::sqrt(2 * x / std::numbers::pi) * e, e * (1 + x / 2)};
        for (int df = 1; df <= 4; ++df) {
            const double p = core::compute_chi_square_tail_probability(df, x);
            EXPECT_NEAR(p, expected[df - 1], 1e-13 + 1e-12 * expected[df - 1]) << "df " << df;
        }
    }
}

// R: pchisq(x, df, lower.tail=FALSE) and 2*pnorm(-z).
TEST(ChiSquareTailTest, MatchesIndependentValues) {
    struct Case {
        int df;
        double x;
        double expected;
    };
    const Case cases[] = {
        {10, 5.0, 8.91178018914151e-01},     {7, 0.5, 9.99446481390425e-01},
        {30, 80.0, 1.97562324349106e-06},    {3, 20.0, 1.69742435552826e-04},
        {100, 124.34, 5.00133405463061e-02}, {5, 200.0, 2.84062289864153e-41},
        {1000000, 1002000.0, 7.87186613861296e-02},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(core::compute_chi_square_tail_probability(c.df, c.x), c.expected, 1e-8 * c.expected)
            << c.df << " " << c.x;
    }
    EXPECT_EQ(core::compute_chi_square_tail_probability(4, 0.0), 1.0);
    EXPECT_EQ(core::compute_chi_square_tail_probability(4, -2.0), 1.0);
    EXPECT_EQ(core::compute_chi_square_tail_probability(0, 3.0), 1.0);

    EXPECT_NEAR(core::compute_normal_two_sided_probability(1.96), 4.99957902964409e-02, 1e-15);
    EXPECT_NEAR(core::compute_normal_two_sided_probability(-6.0), 1.97317529007540e-09, 1e-20);
    EXPECT_EQ(core::compute_normal_two_sided_probability(0.0), 1.0);
}

// The dialog in the terminal: every action shows the fields it changed, the
// result among them, without asking for the list again; the dialog's own
// field changes do not loop back into its callback.
TEST(ProbabilityDialogTest, EachActionShowsTheResult) {
    platform::use_dialog_script("");
    platform::set_terminal_input_for_testing(true);
    platform::set_terminal_size_for_testing(80, 24);
    std::istringstream typed("1063 2.0\n1125 20\n1124\n1123\n1063 3.84\n1063 abc\n1\n");
    std::streambuf* keyboard = std::cin.rdbuf(typed.rdbuf());
    ::testing::internal::CaptureStderr();
    run_probability_command();
    const std::string shown = ::testing::internal::GetCapturedStderr();
    std::cin.rdbuf(keyboard);
    platform::set_terminal_input_for_testing(false);
    platform::set_terminal_size_for_testing(0, 0);

    // What each action showed: the text between one prompt and the next.
    std::vector<std::string> after;
    for (size_t at = shown.find("\n> "); at != std::string::npos;) {
        const size_t next = shown.find("\n> ", at + 1);
        after.push_back(shown.substr(at + 3, next == std::string::npos ? next : next + 1 - at - 3));
        at = next;
    }
    const std::string result = "Estimated probability:  1069 [";
    const std::vector<std::string> expected = {
        "Value  1063 [2.0]\n",
        // P(|t| > 2) with 20 df = 0.0593 (2*pt(-2, 20) in R).
        "Degrees of Freedom  1125 [20]\n" + result + "  0.0593] (disabled)\n",
        // Normal Z: P(|Z| > 2) = 0.0455 (2*pnorm(-2) in R); the degrees of freedom become 1.
        "1122 ( ) T   1124 (*) Normal Z\nDegrees of Freedom  1125 [1]\n" + result + "  0.0455] (disabled)\n",
        "1123 (*) Chi-square   1124 ( ) Normal Z\n" + result + "  0.1573] (disabled)\n",
        // Chi-square 3.84 with the one degree of freedom Z left behind.
        "Value  1063 [3.84]\n" + result + "  0.0500] (disabled)\n",
        "Value  1063 [abc]\n" + result + "] (disabled)\n",
        "",  // QUIT
    };
    EXPECT_EQ(after, expected) << shown;
    EXPECT_EQ(shown.find("== Probability =="), shown.rfind("== Probability =="));  // listed once
}

}  // namespace
}  // namespace kalv::session
