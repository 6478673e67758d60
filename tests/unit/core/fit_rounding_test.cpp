#include "core/matrix/fit_rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kalv::core {
namespace {

TEST(HeldDigits, AFigureKeepsTheDigitsWhoseLastUnitItsErrorStaysWithinHalfOf) {
    struct Case {
        const char* what;
        double value, relative;
        int least, digits;
    };
    const Case cases[] = {
        // An F of 200,000 cases from the sums: an error of 3.2E-6 beside a
        // twelfth digit of 1E-5 keeps it (the relative error alone gave 11).
        {"F 1214702.88881 carrying 2.6E-12", 1214702.88881, 2.6e-12, 1, 12},
        // The same error beside a leading 9: 2.5E-5 is more than half of 1E-5.
        {"F 9460137.64970 carrying 2.6E-12", 9460137.64970, 2.6e-12, 1, 11},
        // Within half a unit of the sixth digit, and just past it.
        {"1.23456 within 4.9E-6", 1.23456, 4.9e-6 / 1.23456, 1, 6},
        {"1.23456 within 5.1E-6", 1.23456, 5.1e-6 / 1.23456, 1, 5},
        {"a figure below 1: 0.0123456 within 1.2E-11", 0.0123456, 1e-9, 1, 9},
        {"no error: a double's digits", 123.456, 0.0, 1, kDoubleDigits},
        {"a tiny error: no more than a double's", 123.456, 1e-30, 1, kDoubleDigits},
        {"0 holds every digit it prints", 0.0, 1e-3, 1, kDoubleDigits},
        {"an error past the figure: the least", 12.5, 3.0, 1, 1},
        {"an error past the figure, eleven at least", 12.5, 3.0, 11, 11},
        {"an infinite error", 12.5, std::numeric_limits<double>::infinity(), 2, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(held_digits(c.value, c.relative, c.least), c.digits) << c.what;
}

TEST(HeldDigits, ADigitIsKeptOnlyWhereTheWholeErrorIntervalRoundsToIt) {
    struct Case {
        const char* what;
        double value, low, error;  // the error absolute
        int decimals, digits;
    };
    const Case cases[] = {
        // A tenth of a unit from halfway: an error of a twentieth keeps the
        // sixth digit, one past the tenth reaches halfway and drops it,
        // though it is well within half a unit.
        {"1.2345640 within 0.5E-6", 1.2345640, 0.0, 0.5e-6, 5, 6},
        {"1.2345640 within 1.1E-6", 1.2345640, 0.0, 1.1e-6, 5, 5},
        {"1.2345660 within 1.1E-6", 1.2345660, 0.0, 1.1e-6, 5, 5},
        // A constant computed just past halfway of its fifth decimal
        // (exact 98806084.8380047): the interval spans both roundings.
        {"98806084.838005 within 3E-7", 98806084.838005, 0.0, 3e-7, 5, 12},
        {"98806084.838003 within 3E-7", 98806084.838003, 0.0, 3e-7, 5, 13},
        // The low part of a double-double moves the figure to halfway.
        {"1E8 + 4.99E-6 within 2E-8", 1e8, 4.99e-6, 2e-8, 5, 13},
        {"1E8 + 4.0E-6 within 2E-8", 1e8, 4.0e-6, 2e-8, 5, 14},
        // Printed to five decimals, the rounding at the fifth decides,
        // though the ninth digit holds.
        {"0.1234549999 within 2E-10, five decimals", 0.1234549999, 0.0, 2e-10, 5, 4},
        {"0.1234549999 within 2E-10, any decimals", 0.1234549999, 0.0, 2e-10, kDoubleDigits, 9},
        // t to three decimals.
        {"t 314.1235 within 1E-5", 314.1235, 0.0, 1e-5, 3, 5},
        {"t 314.1234 within 1E-5", 314.1234, 0.0, 1e-5, 3, 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(held_digits(c.value, c.low, c.error / std::abs(c.value), 1, c.decimals), c.digits) << c.what;
}

TEST(FitRounding, SumsAddedInRunsGatherTheRoundingsOfARun) {
    // One after another: about sqrt(N) roundings; in runs of 64 that join
    // the total with their rounding carried, about sqrt(64) at any N.
    EXPECT_DOUBLE_EQ(summed_roundings(200000.0, 200000.0), std::sqrt(200000.0));
    EXPECT_DOUBLE_EQ(summed_roundings(200000.0, 64.0), 8.0);
    EXPECT_DOUBLE_EQ(summed_roundings(50.0, 64.0), std::sqrt(50.0));
    EXPECT_DOUBLE_EQ(fit_rounding(200000.0, 2, 1.5), fit_rounding(200000.0, 200000.0, 2, 1.5));
    EXPECT_DOUBLE_EQ(fit_rounding(200000.0, 64.0, 2, 1.5), fit_rounding(64.0, 2, 1.5));
}

}  // namespace
}  // namespace kalv::core
