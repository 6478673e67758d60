// A pair's correlation and the test of it, from the pair's sums of
// deviations.
#pragma once

#include "core/correlation/correlation_tables.h"
#include "core/matrix/double_double.h"
#include "core/matrix/fit_rounding.h"
#include "core/matrix/givens_fit.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kalv::core {

// The pass adds its cases to the sums in runs of this many.
inline constexpr std::size_t kPairSumsRun = 64;

// 99 when r cannot be computed.
struct PairStatistics {
    double r = 99.0;
    double a = 0.0;  // W times the sum of w (x - mean)^2, at least 0
    double b = 0.0;  // the same of y
    bool defined = false;
};

PairStatistics pair_correlation(double w, double sx, double sy, double sxx, double syy, double sxy);

// The n of a pair's tests: its sum of weights, or its unweighted count when weighted.
inline double test_n(double w, double count, bool weighted) { return weighted ? count : w; }

// How a pair's sums were added up, which sets the rounding they gather: in
// the pass's runs of cases, or one case after another.
enum class Summation { InRuns, CaseByCase };

// A pair's sums of deviations about its origins, as the pass leaves them.
struct PairSums {
    double w = 0.0;      // sum of weights
    double count = 0.0;  // cases
    double sx = 0.0, sy = 0.0, sxx = 0.0, syy = 0.0, sxy = 0.0;
    Summation summation = Summation::InRuns;
    // Each value's deviation taken from its decimals as written (exact), or
    // from its double, which may have lost digits on reading.
    bool decimals_x = false, decimals_y = false;
};

// What a pair's sums give: its correlation, the n of its tests, its means
// and standard deviations, and 1 - r^2.
struct PairSummary {
    PairStatistics pair;
    double w = 0.0;
    double count = 0.0;
    double n = 0.0;
    double mean_x = 0.0, mean_y = 0.0, sd_x = 0.0, sd_y = 0.0;
    // The means past a double's digits (the origins' exactly, where they
    // were taken from the decimals), and what each may carry.
    DoubleDouble held_mean_x = 0.0, held_mean_y = 0.0;
    double mean_error_x = 0.0, mean_error_y = 0.0;
    // What reading may have lost of each value: half a unit of its double's
    // last digit, 0 where the decimals as written were taken.
    double reading_x = 0.0, reading_y = 0.0;
    // The rounding, relative, of each of the pair's sums.
    double summed = 0.0;
    double rest = 1.0;
    // Where the pair's cases gave rest (refitted): what it may carry,
    // relative, and rest past a double's digits.
    bool refitted = false;
    double rest_error = 0.0;
    DoubleDouble held_rest = 1.0;
    // Taken from exact sums of the decimals: the slopes past a double's
    // digits, each figure within a few roundings of a double-double.
    bool exact = false;
    DoubleDouble held_slope_x = 0.0, held_slope_y = 0.0;
    // Both deviations positive and r defined: the pair has a fit.
    bool fits() const { return sd_x > 0.0 && sd_y > 0.0 && pair.defined; }
};

PairSummary summarize_pair_sums(const PairSums& sums, DoubleDouble origin_x, DoubleDouble origin_y, bool weighted);

// t of r with n - 2 degrees of freedom and its probability from F(1, n - 2),
// t from 1 - r^2 as the summary gives it (the residuals keep digits that r
// at +-1 has lost), past a double's digits where the residuals carry it,
// with the significant digits it holds; a perfect correlation (rest 0) gives
// an infinite t and p = 0.
struct Significance {
    double t = 0.0;
    double t_low = 0.0;
    int t_digits = kDoubleDigits;
    double p = 0.0;
    bool tested = false;
};

Significance significance(const PairSummary& s);

// Each variable of a pair on the other, the dependent first: x on y, then
// y on x. Slope and constant, the standard error of estimate and the
// F-ratio on (1, n - 2) degrees of freedom with its probability; 99 where
// undefined. A line through two cases leaves no residual degrees of
// freedom: it has no standard errors, F or P (`tested` false). Each figure
// comes with the significant digits the sums (or the pair's cases) hold of
// it, counting what subtracting the means cancels and what reading lost of
// values far from 0; the constants and, where the cases gave it, F with
// their digits past the double's.
std::array<RegressionEquation, 2> pair_equations(const PairSummary& s, const std::string& x, const std::string& y);

// Whether 1 - r^2 from the sums holds the digits of the pair's t and, where
// its `equations` print, their F and standard errors; a pair without a fit
// or a test needs nothing more.
bool pair_sums_hold(const PairSummary& s, bool equations = true);

// Whether what reading may have lost of the pair's values leaves every
// digit its equations print: far from 0 the doubles of 1E8 + 3.9 and of
// its neighbours carry their loss, times the mean, into the constants.
bool pair_reading_holds(const PairSummary& s);

// A value as the decimals written give it; `held` false where it has more
// digits than a double holds, so that reading lost some. Where a decimal
// of up to 15 places gives the double back (`scaled`), its digits and
// places; where its deviation from the variable's origin, in units of the
// last place, stays within the room of exact sums (`exact`), that
// deviation and the origin as the decimals give it.
struct DecimalValue {
    double value = 0.0;
    bool held = true;
    bool scaled = false;
    bool exact = false;
    int places = 0;
    double digits = 0.0, power = 1.0;
    std::int64_t deviation = 0;
    DoubleDouble origin;
    // The decimal to about 32 digits.
    DoubleDouble decimal() const;
};

// The values of `variables` variables as the decimals written give them,
// each converted once while it repeats, as it does across a case's pairs;
// each variable's origin its first value.
class DecimalValues {
public:
    explicit DecimalValues(int variables);
    // Variable i's (1-based) value x.
    const DecimalValue& operator()(int i, double x);

private:
    // The origin's digits in the variable's places, and the widest
    // deviation from it so far; `exact` false once a value left the room.
    struct Origin {
        bool set = false;
        bool exact = true;
        int places = 0;
        double digits = 0.0;
        std::int64_t widest = 0;
        DoubleDouble decimal;
    };
    bool deviate(Origin& origin, DecimalValue& value) const;

    std::vector<double> last_;
    std::vector<DecimalValue> values_;
    std::vector<int> places_;  // as decimal_value keeps them
    std::vector<Origin> origins_;
};

// A pair's sums taken again from the decimals as written, for values far
// from 0: each deviation from the variable's origin exact in its decimals.
// Unweighted, the deviations are integers of the decimals' last place and
// their sums exact (128-bit), so that the means, slopes and constants come
// to a double-double's digits; weighted, or once a value has no such
// decimal or leaves the integers' room, sums of doubles.
struct DecimalPairSums {
    DecimalPairSums(std::size_t p, int i, int j) : p(p), i(i), j(j) {}
    void add(const DecimalValue& x, const DecimalValue& y, double w) {
        // The rule, inline: both exact in the places so far, unweighted.
        if (exact_ && started_ && w == 1.0 && x.exact && y.exact && x.places == x_.places &&
            y.places == y_.places) {
            add_exact(x, y);
            return;
        }
        add_case(x, y, w);
    }
    // The origins of the pair's sums, from its first case.
    void start(const DecimalValue& x, const DecimalValue& y);
    PairSums sums() const;
    PairSummary summary(bool weighted) const;

    std::size_t p = 0;  // the pair's place in the pair arrays
    int i = 0;          // x
    int j = 0;          // y
    DoubleDouble origin_x, origin_y;  // of the deviations
    double count = 0.0, weight = 0.0, sx = 0.0, sy = 0.0, sxx = 0.0, syy = 0.0, sxy = 0.0;
    bool decimals_x = true, decimals_y = true;

    // One variable's exact sums: the places they count in, the sum of
    // deviations and of their squares.
    struct Exact {
        int places = 0;
        __int128 sum = 0, squares = 0;
        // The sums in units of `to` places where those are more; the step.
        std::int64_t scale_to(int to);
        void add(std::int64_t deviation) {
            sum += deviation;
            squares += static_cast<__int128>(deviation) * deviation;
        }
    };
    // The sums of `cases` cases kept apart (each variable's, the pair's
    // cross-products in the places of the two) join the pair's.
    void fold(const Exact& x, const Exact& y, __int128 products, double cases);

private:
    // An unweighted case exact in the sums' places.
    void add_exact(const DecimalValue& x, const DecimalValue& y) {
        x_.add(x.deviation);
        y_.add(y.deviation);
        products_ += static_cast<__int128>(x.deviation) * y.deviation;
        count += 1.0;
        weight += 1.0;
    }
    void scale_places(int x, int y);
    void add_case(const DecimalValue& x, const DecimalValue& y, double w);
    void leave_exact();

    bool started_ = false;
    bool exact_ = true;
    Exact x_, y_;
    __int128 products_ = 0;
};

// The sums of the pairs to take again from the decimals, a case at a time.
// Each value is converted once per case. While the cases are unweighted and
// their values present and exact, the variables' sums are kept once for
// all pairs and each pair's cross-products side by side, joining the
// pairs' sums before a case that is not, or at the end.
class DecimalResums {
public:
    DecimalResums(std::vector<DecimalPairSums>& pairs, int variables, bool weighted);
    // Whether some pair takes variable k (1-based).
    bool takes(int k) const { return taken_[static_cast<std::size_t>(k - 1)] != 0; }
    // Variable k's value x, as the decimals give it.
    const DecimalValue& value(int k, double x) { return decimals_(k, x); }
    // A case: per variable its value, nullptr where missing or not taken.
    void add(const std::vector<const DecimalValue*>& row, double w);
    void finish();

private:
    void fold();
    void scale(std::size_t k, int places);

    std::vector<DecimalPairSums>& pairs_;
    DecimalValues decimals_;
    std::vector<char> taken_;
    // Each pair's two variables, as places in the rows.
    std::vector<std::size_t> xs_, ys_;
    std::vector<DecimalPairSums::Exact> sums_;
    std::vector<std::int64_t> deviations_;
    std::vector<__int128> products_;
    double cases_ = 0.0;
    bool shared_ = true;
};

// A near-perfect pair whose fit of y on x its cases give: the constant and
// x, and y, about the means of the sums, rotated into a triangle
// (GivensFit, in double-double: a pair's 1 - r^2 may be 1E-21), with
// the values as the decimals written give them; and the rounding the values
// leave in the residuals.
struct PairRefit {
    PairRefit(const PairSummary& s, std::size_t p, int i, int j);
    void add(double x, double y, double w);
    // x and y as the decimals written give them (an item and the rest of
    // its whole).
    void add(const DoubleDouble& x, const DoubleDouble& y, double w);
    // The residual sum of squares and the dependent's about its mean.
    DoubleDouble residual_squares() const { return fit.residual_squares(2); }
    DoubleDouble total_squares() const { return fit.residual_squares(1); }

    std::size_t p = 0;  // the pair's place in the pair arrays
    int i = 0;          // x
    int j = 0;          // y
    double slope = 0.0, mean_x = 0.0, mean_y = 0.0;
    GivensFit fit{2};
    int places_x = 0, places_y = 0, places_w = 0;  // of the decimals, as decimal_value keeps them
    double rounding = 0.0;
};

// Sets 1 - r^2 of a pair that was to be refitted, 0 for a perfect fit:
// from its residuals, or from the sums when the cases could not be read
// again (`refitted` false).
void take_refitted_rest(PairSummary& s, const PairRefit& refit, bool refitted);

}  // namespace kalv::core
