#include "core/correlation/pair_statistics.h"

#include "core/matrix/fit_rounding.h"
#include "core/matrix/givens_fit.h"
#include "core/matrix/numerics.h"
#include "core/matrix/shifted_sums.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kalv::core {

namespace {

// Half a unit of a double's last digit, relative: what reading a decimal
// into a double may lose.
constexpr double kReadingLoss = 0.5 * std::numeric_limits<double>::epsilon();
// A pair's values lie within a few of its deviations of its mean.
constexpr double kValueSpread = 4.0;
// The equations print five decimals, and a figure no more than a double's
// digits; t prints three.
constexpr int kEquationDecimals = 5;
constexpr int kTDecimals = 3;
// What a figure from exact sums carries: the double-double roundings of its
// centred sums, magnified by the cancellation about an origin that is one
// of the values; and a figure computed from them in doubles, a few
// roundings of a double.
constexpr double kExactRounding = 0x1p-96;
constexpr double kComputedRounding = 8.0 * std::numeric_limits<double>::epsilon();
// The exact sums' deviations stay within 2^40 units of their last place, so
// that their squares summed over 2^47 cases keep within 128 bits.
constexpr std::int64_t kWidestDeviation = std::int64_t{1} << 40;
constexpr double kExactIntegers = 0x1p53;

// The absolute rounding 1 - r^2 from the pair's sums may carry: the sums'
// own, and what reading lost of each value, as the deviations it moved.
double rest_rounding(const PairSummary& s) {
    const double r = std::abs(s.pair.r);
    const double lost = s.sd_x > 0.0 && s.sd_y > 0.0 ? s.reading_x / s.sd_x + s.reading_y / s.sd_y : 0.0;
    return s.summed * (1.0 + r) * (1.0 + r) + 2.0 * r * (1.0 + r) * lost;
}

// What 1 - r^2 may carry, relative.
double rest_error(const PairSummary& s) {
    if (s.refitted) return s.rest_error;
    return s.rest > 0.0 ? rest_rounding(s) / s.rest : 0.0;
}

// The slope of x on y, and of y on x.
double slope_x(const PairSummary& s) { return s.pair.r * s.sd_x / s.sd_y; }
double slope_y(const PairSummary& s) { return s.pair.r * s.sd_y / s.sd_x; }

// A standard error of estimate over the deviation of its dependent.
double estimate_spread(const PairSummary& s) { return std::sqrt((s.n - 1.0) * s.rest / (s.n - 2.0)); }

// What each figure of a pair's equations may carry: the slopes and the
// constants absolutely, 1 - r^2 and the standard errors relatively. Each
// centred sum carries the sums' rounding and, per value, what reading lost
// beside the variable's deviation; a constant, the mean of the dependent
// less the slope times the mean of the other, carries the slope's error
// times that mean and the means' own.
struct LineErrors {
    double slope_x = 0.0, slope_y = 0.0, constant_x = 0.0, constant_y = 0.0;
    double rest = 0.0, error_x = 0.0, error_y = 0.0;
};

LineErrors line_errors(const PairSummary& s) {
    LineErrors e;
    const double b_x = slope_x(s);
    const double b_y = slope_y(s);
    const double lost_x = s.reading_x / s.sd_x;
    const double lost_y = s.reading_y / s.sd_y;
    const double xx = s.summed + 2.0 * lost_x;
    const double yy = s.summed + 2.0 * lost_y;
    const double xy = s.summed + lost_x + lost_y;  // beside the root of xx times yy
    e.slope_x = std::abs(b_x) * yy + xy * s.sd_x / s.sd_y;
    e.slope_y = std::abs(b_y) * xx + xy * s.sd_y / s.sd_x;
    e.constant_x = std::abs(s.mean_y) * e.slope_x + s.mean_error_x + std::abs(b_x) * s.mean_error_y;
    e.constant_y = std::abs(s.mean_x) * e.slope_y + s.mean_error_y + std::abs(b_y) * s.mean_error_x;
    e.rest = rest_error(s);
    e.error_x = 0.5 * (e.rest + xx);
    e.error_y = 0.5 * (e.rest + yy);
    if (s.exact) {
        // The standard errors are taken in doubles.
        e.error_x = std::max(e.error_x, kComputedRounding);
        e.error_y = std::max(e.error_y, kComputedRounding);
    }
    return e;
}

// The digits of an equation's `value` (+ `low`) that an absolute `error` leaves right.
int digits_of(double value, double low, double error) {
    return held_digits(value, low, error / std::abs(value), 1, kEquationDecimals);
}

// A unit of the last digit an equation prints of `value`.
double printed_unit(double value) {
    const double size = std::abs(value);
    const double fifteenth = size > 0.0 ? std::pow(10.0, std::floor(std::log10(size)) + 1.0 - kDoubleDigits) : 0.0;
    return std::max(std::pow(10.0, -kEquationDecimals), fifteenth);
}

double f_ratio(const PairSummary& s) { return s.pair.r * s.pair.r * (s.n - 2.0) / s.rest; }

// F of a refitted pair: r^2 = 1 - rest to the digits the residuals keep.
DoubleDouble refitted_f_ratio(const PairSummary& s) {
    return (DoubleDouble(1.0) - s.held_rest) / s.held_rest * (DoubleDouble(s.n) - DoubleDouble(2.0));
}

}  // namespace

PairStatistics pair_correlation(double w, double sx, double sy, double sxx, double syy, double sxy) {
    PairStatistics pair;
    pair.a = w * centred_cross_product(w, sx, sx, sxx);
    pair.b = w * centred_cross_product(w, sy, sy, syy);
    pair.a = std::max(pair.a, 0.0);
    pair.b = std::max(pair.b, 0.0);
    if (w > 1.0 && pair.a * pair.b > 0.0) {
        pair.r = w * centred_cross_product(w, sx, sy, sxy) / std::sqrt(pair.a * pair.b);
        // Rounding may carry a perfect correlation just past 1.
        if (std::fabs(pair.r) > 1.0) pair.r = std::copysign(1.0, pair.r);
        pair.defined = true;
    }
    return pair;
}

Significance significance(const PairSummary& s) {
    Significance result;
    const double r = s.pair.r;
    if (!(s.w > 2.0 && r <= 1.0)) return result;
    result.tested = true;
    const int df = static_cast<int>(std::trunc(s.n)) - 2;
    if (s.rest <= 0.0) {
        result.t = std::copysign(std::numeric_limits<double>::infinity(), r);
        return result;
    }
    if (df <= 0) {
        result.p = 1.0;
        return result;
    }
    if (s.refitted) {
        DoubleDouble t = square_root(refitted_f_ratio(s));
        if (r < 0.0) t = -t;
        result.t = t.hi;
        result.t_low = t.lo;
    } else {
        result.t = r * std::sqrt((s.n - 2.0) / s.rest);
    }
    // t goes with the root of 1 / (1 - r^2).
    result.t_digits = held_digits(result.t, result.t_low, 0.5 * rest_error(s), 1, kTDecimals);
    result.p = compute_f_tail_probability(1, df, result.t * result.t);
    return result;
}

PairSummary summarize_pair_sums(const PairSums& sums, DoubleDouble origin_x, DoubleDouble origin_y, bool weighted) {
    PairSummary s;
    s.w = sums.w;
    s.count = sums.count;
    s.n = test_n(s.w, s.count, weighted);
    s.pair = pair_correlation(s.w, sums.sx, sums.sy, sums.sxx, sums.syy, sums.sxy);
    s.rest = 1.0 - s.pair.r * s.pair.r;
    s.summed = sums.summation == Summation::InRuns ? fit_rounding(s.count, static_cast<double>(kPairSumsRun), 2, 1.0)
                                                   : fit_rounding(s.count, 2, 1.0);
    s.held_mean_x = origin_x;
    s.held_mean_y = origin_y;
    if (s.w > 0.0) {
        const double shift_x = sums.sx / s.w;
        const double shift_y = sums.sy / s.w;
        s.held_mean_x = origin_x + DoubleDouble(shift_x);
        s.held_mean_y = origin_y + DoubleDouble(shift_y);
        s.mean_x = static_cast<double>(s.held_mean_x);
        s.mean_y = static_cast<double>(s.held_mean_y);
        const double k = s.w <= 1.0 ? 1.0 : s.w * s.w * (s.count - 1.0) / s.count;
        if (k > 0.0) {
            s.sd_x = std::sqrt(s.pair.a / k);
            s.sd_y = std::sqrt(s.pair.b / k);
        }
        if (!sums.decimals_x) s.reading_x = kReadingLoss * (std::abs(s.mean_x) + kValueSpread * s.sd_x);
        if (!sums.decimals_y) s.reading_y = kReadingLoss * (std::abs(s.mean_y) + kValueSpread * s.sd_y);
        // The origin was one of the values.
        s.mean_error_x = s.summed * (std::abs(shift_x) + s.sd_x) + s.reading_x;
        s.mean_error_y = s.summed * (std::abs(shift_y) + s.sd_y) + s.reading_y;
    }
    return s;
}

std::array<RegressionEquation, 2> pair_equations(const PairSummary& s, const std::string& x, const std::string& y) {
    std::array<RegressionEquation, 2> equations;
    equations[0].dependent = x;
    equations[0].independent = y;
    equations[1].dependent = y;
    equations[1].independent = x;
    if (!s.fits()) {
        for (RegressionEquation& equation : equations) equation.defined = false;
        return equations;
    }
    const double b_x = slope_x(s);
    const double b_y = slope_y(s);
    const LineErrors e = line_errors(s);
    const auto line = [](RegressionEquation& equation, const DoubleDouble& slope, double slope_error,
                         const DoubleDouble& constant, double constant_error) {
        // The slope prints from its double.
        equation.slope = slope.hi;
        equation.slope_digits = digits_of(slope.hi, 0.0, slope_error + std::abs(slope.lo));
        equation.constant = constant.hi;
        equation.constant_low = constant.lo;
        equation.constant_digits = digits_of(constant.hi, constant.lo, constant_error);
    };
    const DoubleDouble held_x = s.exact ? s.held_slope_x : DoubleDouble(b_x);
    const DoubleDouble held_y = s.exact ? s.held_slope_y : DoubleDouble(b_y);
    line(equations[0], held_x, e.slope_x, s.held_mean_x - held_x * s.held_mean_y, e.constant_x);
    line(equations[1], held_y, e.slope_y, s.held_mean_y - held_y * s.held_mean_x, e.constant_y);
    const int df = static_cast<int>(std::trunc(s.n)) - 2;
    if (df <= 0) {
        for (RegressionEquation& equation : equations) equation.tested = false;
        return equations;
    }
    double f = std::numeric_limits<double>::infinity();
    double f_low = 0.0;
    double p = 0.0;
    if (s.rest > 0.0 && s.refitted) {
        const DoubleDouble held = refitted_f_ratio(s);
        f = held.hi;
        f_low = held.lo;
        p = compute_f_tail_probability(1, df, f);
    } else if (s.rest > 0.0) {
        f = f_ratio(s);
        p = compute_f_tail_probability(1, df, f);
    }
    // F goes with 1 / (1 - r^2), each standard error with its root and its deviation.
    const int f_digits = held_digits(f, f_low, e.rest, 1, kEquationDecimals);
    const double spread = estimate_spread(s);
    equations[0].error = s.sd_x * spread;
    equations[0].error_digits = held_digits(equations[0].error, 0.0, e.error_x, 1, kEquationDecimals);
    equations[1].error = s.sd_y * spread;
    equations[1].error_digits = held_digits(equations[1].error, 0.0, e.error_y, 1, kEquationDecimals);
    for (RegressionEquation& equation : equations) {
        equation.f = f;
        equation.f_low = f_low;
        equation.f_digits = f_digits;
        equation.p = p;
    }
    return equations;
}

bool pair_sums_hold(const PairSummary& s, bool equations) {
    if (!s.fits() || s.n <= 2.0) return true;
    const double f = s.rest > 0.0 ? f_ratio(s) : 0.0;
    const double error = std::max(s.sd_x, s.sd_y) * estimate_spread(s);
    // F and the standard errors print five decimals, t three.
    if (!equations) return fit_figures_hold(rest_rounding(s), s.rest, {{std::sqrt(f), -0.5, kTDecimals}});
    return fit_figures_hold(rest_rounding(s), s.rest,
                            {{f, -1.0, kEquationDecimals}, {std::sqrt(f), -0.5, kTDecimals},
                             {error, 0.5, kEquationDecimals}});
}

bool pair_reading_holds(const PairSummary& s) {
    if (!s.fits() || (s.reading_x == 0.0 && s.reading_y == 0.0)) return true;
    // The loss alone: a tenth of the last printed digit at most.
    PairSummary reading = s;
    reading.summed = 0.0;
    reading.mean_error_x = s.reading_x;
    reading.mean_error_y = s.reading_y;
    const double b_x = slope_x(s);
    const double b_y = slope_y(s);
    const LineErrors e = line_errors(reading);
    const auto holds = [](double value, double error) { return error <= 0.1 * printed_unit(value); };
    bool held = holds(b_x, e.slope_x) && holds(b_y, e.slope_y) &&
                holds(s.mean_x - b_x * s.mean_y, e.constant_x) && holds(s.mean_y - b_y * s.mean_x, e.constant_y);
    if (held && s.rest > 0.0 && s.n > 2.0) {
        const double f = f_ratio(s);
        const double spread = estimate_spread(s);
        held = holds(f, f * e.rest) && holds(s.sd_x * spread, s.sd_x * spread * e.error_x) &&
               holds(s.sd_y * spread, s.sd_y * spread * e.error_y);
    }
    return held;
}

namespace {

constexpr double kPowersOf10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

DoubleDouble wide(__int128 value) {
    const double high = static_cast<double>(value);
    return {high, static_cast<double>(value - static_cast<__int128>(high))};
}


}  // namespace

DoubleDouble DecimalValue::decimal() const {
    return scaled && power != 1.0 ? decimal_quotient(digits, power) : DoubleDouble(value);
}

DecimalValues::DecimalValues(int variables)
    : last_(static_cast<std::size_t>(std::max(variables, 0)), std::numeric_limits<double>::quiet_NaN()),
      values_(last_.size()), places_(last_.size(), 0), origins_(last_.size()) {}

const DecimalValue& DecimalValues::operator()(int i, double x) {
    const auto k = static_cast<std::size_t>(i - 1);
    DecimalValue& value = values_[k];
    // A value converted before its variable's places grew is converted again.
    if (last_[k] != x || value.places != places_[k]) {
        last_[k] = x;
        value.value = x;
        value.scaled = decimal_digits(x, places_[k], value.digits, value.power);
        value.places = places_[k];
        // A value of more digits than a double holds lost some on reading.
        value.held = std::abs(x) * kPowersOf10[std::clamp(places_[k], 0, 15)] < kExactIntegers;
        value.exact = value.scaled && deviate(origins_[k], value);
    }
    return value;
}

// The value's deviation from the variable's origin, the origin taken to the
// value's places where it has more; false where it leaves the room.
bool DecimalValues::deviate(Origin& origin, DecimalValue& value) const {
    if (!origin.set) {
        origin = {true, true, value.places, value.digits, 0, value.decimal()};
    }
    if (!origin.exact || value.places < origin.places) return false;
    if (value.places > origin.places) {
        const auto step = static_cast<std::int64_t>(kPowersOf10[value.places - origin.places]);
        if (origin.widest > kWidestDeviation / step ||
            !(std::abs(origin.digits) * static_cast<double>(step) < kExactIntegers))
            return origin.exact = false;
        origin.digits *= static_cast<double>(step);
        origin.widest *= step;
        origin.places = value.places;
    }
    const std::int64_t deviation = static_cast<std::int64_t>(value.digits) - static_cast<std::int64_t>(origin.digits);
    const std::int64_t size = deviation < 0 ? -deviation : deviation;
    if (size > kWidestDeviation) return origin.exact = false;
    origin.widest = std::max(origin.widest, size);
    value.deviation = deviation;
    value.origin = origin.decimal;
    return true;
}

// The exact sums so far become sums of doubles about the same origins.
void DecimalPairSums::leave_exact() {
    exact_ = false;
    const double unit_x = kPowersOf10[x_.places];
    const double unit_y = kPowersOf10[y_.places];
    sx = static_cast<double>(wide(x_.sum)) / unit_x;
    sy = static_cast<double>(wide(y_.sum)) / unit_y;
    sxx = static_cast<double>(wide(x_.squares)) / unit_x / unit_x;
    syy = static_cast<double>(wide(y_.squares)) / unit_y / unit_y;
    sxy = static_cast<double>(wide(products_)) / unit_x / unit_y;
}

std::int64_t DecimalPairSums::Exact::scale_to(int to) {
    if (to <= places) return 1;
    const auto step = static_cast<std::int64_t>(kPowersOf10[to - places]);
    sum *= step;
    squares *= static_cast<__int128>(step) * step;
    places = to;
    return step;
}

void DecimalPairSums::start(const DecimalValue& x, const DecimalValue& y) {
    if (started_) return;
    started_ = true;
    exact_ = x.exact && y.exact;
    origin_x = exact_ ? x.origin : x.decimal();
    origin_y = exact_ ? y.origin : y.decimal();
    x_.places = x.places;
    y_.places = y.places;
}

void DecimalPairSums::scale_places(int x, int y) {
    if (x > x_.places) products_ *= x_.scale_to(x);
    if (y > y_.places) products_ *= y_.scale_to(y);
}

void DecimalPairSums::fold(const Exact& x, const Exact& y, __int128 products, double cases) {
    if (!started_ || cases == 0.0) return;
    scale_places(x.places, y.places);
    Exact taken_x = x;
    Exact taken_y = y;
    products *= taken_x.scale_to(x_.places);
    products *= taken_y.scale_to(y_.places);
    products_ += products;
    x_.sum += taken_x.sum;
    x_.squares += taken_x.squares;
    y_.sum += taken_y.sum;
    y_.squares += taken_y.squares;
    count += cases;
    weight += cases;
}

void DecimalPairSums::add_case(const DecimalValue& x, const DecimalValue& y, double w) {
    decimals_x = decimals_x && x.held;
    decimals_y = decimals_y && y.held;
    start(x, y);
    if (exact_) {
        if (w == 1.0 && x.exact && y.exact) {
            scale_places(x.places, y.places);
            add_exact(x, y);
            return;
        }
        leave_exact();
    }
    const double u = static_cast<double>(x.decimal() - origin_x);
    const double v = static_cast<double>(y.decimal() - origin_y);
    const double wu = w * u;
    const double wv = w * v;
    count += 1.0;
    weight += w;
    sx += wu;
    sy += wv;
    sxx += wu * u;
    syy += wv * v;
    sxy += wu * v;
}

PairSummary DecimalPairSums::summary(bool weighted) const {
    if (!exact_ || count < 2.0) return summarize_pair_sums(sums(), origin_x, origin_y, weighted);
    // Centred sums and means in units of the last places, from the exact
    // sums in double-double.
    const DoubleDouble n = count;
    const DoubleDouble sum_x = wide(x_.sum);
    const DoubleDouble sum_y = wide(y_.sum);
    const DoubleDouble xx = wide(x_.squares) - sum_x * sum_x / n;
    const DoubleDouble yy = wide(y_.squares) - sum_y * sum_y / n;
    const DoubleDouble xy = wide(products_) - sum_x * sum_y / n;
    const DoubleDouble unit_x = kPowersOf10[x_.places];
    const DoubleDouble unit_y = kPowersOf10[y_.places];
    PairSummary s;
    s.w = weight;
    s.count = count;
    s.n = test_n(weight, count, weighted);
    s.exact = true;
    s.summed = kExactRounding;
    s.held_mean_x = origin_x + sum_x / n / unit_x;
    s.held_mean_y = origin_y + sum_y / n / unit_y;
    s.mean_x = s.held_mean_x.hi;
    s.mean_y = s.held_mean_y.hi;
    s.mean_error_x = kExactRounding * std::abs(s.mean_x);
    s.mean_error_y = kExactRounding * std::abs(s.mean_y);
    if (!(xx > DoubleDouble()) || !(yy > DoubleDouble())) {
        s.rest = 1.0;
        return s;
    }
    s.pair.a = static_cast<double>(n * xx / (unit_x * unit_x));
    s.pair.b = static_cast<double>(n * yy / (unit_y * unit_y));
    s.sd_x = std::sqrt(static_cast<double>(xx / (n - DoubleDouble(1.0)))) / unit_x.hi;
    s.sd_y = std::sqrt(static_cast<double>(yy / (n - DoubleDouble(1.0)))) / unit_y.hi;
    const DoubleDouble both = xx * yy;
    s.pair.r = std::clamp(static_cast<double>(xy / square_root(both)), -1.0, 1.0);
    s.pair.defined = true;
    s.held_slope_x = xy / yy * unit_y / unit_x;
    s.held_slope_y = xy / xx * unit_x / unit_y;
    // 1 - r^2 to the digits the centred sums keep.
    const DoubleDouble rest = (both - xy * xy) / both;
    s.held_rest = rest > DoubleDouble() ? rest : DoubleDouble();
    s.rest = s.held_rest.hi;
    s.refitted = s.rest > 0.0;
    s.rest_error = s.rest > 0.0 ? kExactRounding / s.rest : 0.0;
    return s;
}

DecimalResums::DecimalResums(std::vector<DecimalPairSums>& pairs, int variables, bool weighted)
    : pairs_(pairs), decimals_(variables), taken_(static_cast<std::size_t>(std::max(variables, 0)), 0),
      sums_(taken_.size()), deviations_(taken_.size(), 0), products_(pairs.size(), 0), shared_(!weighted) {
    for (const DecimalPairSums& pair : pairs_) {
        xs_.push_back(static_cast<std::size_t>(pair.i - 1));
        ys_.push_back(static_cast<std::size_t>(pair.j - 1));
        taken_[xs_.back()] = taken_[ys_.back()] = 1;
    }
}

void DecimalResums::add(const std::vector<const DecimalValue*>& row, double w) {
    bool complete = true;
    bool exact = w == 1.0;
    for (std::size_t k = 0; k < row.size(); ++k) {
        complete = complete && (row[k] != nullptr || taken_[k] == 0);
        exact = exact && (row[k] == nullptr || row[k]->exact);
    }
    if (shared_ && complete && exact) {
        if (cases_ == 0.0)
            for (std::size_t p = 0; p < pairs_.size(); ++p) pairs_[p].start(*row[xs_[p]], *row[ys_[p]]);
        for (std::size_t k = 0; k < row.size(); ++k) {
            const DecimalValue* v = row[k];
            if (v == nullptr) continue;
            if (v->places != sums_[k].places) scale(k, v->places);
            sums_[k].add(v->deviation);
            deviations_[k] = v->deviation;
        }
        cases_ += 1.0;
        for (std::size_t p = 0; p < products_.size(); ++p)
            products_[p] += static_cast<__int128>(deviations_[xs_[p]]) * deviations_[ys_[p]];
        return;
    }
    if (shared_ && !exact) fold();
    for (std::size_t p = 0; p < pairs_.size(); ++p) {
        const DecimalValue* x = row[xs_[p]];
        const DecimalValue* y = row[ys_[p]];
        if (x != nullptr && y != nullptr) pairs_[p].add(*x, *y, w);
    }
}

void DecimalResums::finish() {
    if (shared_) fold();
}

void DecimalResums::fold() {
    for (std::size_t p = 0; p < pairs_.size(); ++p) pairs_[p].fold(sums_[xs_[p]], sums_[ys_[p]], products_[p], cases_);
    shared_ = false;
}

// A variable's sums in more places: its pairs' cross-products too.
void DecimalResums::scale(std::size_t k, int places) {
    const std::int64_t step = sums_[k].scale_to(places);
    if (step == 1) return;
    for (std::size_t p = 0; p < pairs_.size(); ++p)
        if (xs_[p] == k || ys_[p] == k) products_[p] *= step;
}

PairSums DecimalPairSums::sums() const {
    return {.w = weight, .count = count, .sx = sx, .sy = sy, .sxx = sxx, .syy = syy, .sxy = sxy,
            .summation = Summation::CaseByCase, .decimals_x = decimals_x, .decimals_y = decimals_y};
}

PairRefit::PairRefit(const PairSummary& s, std::size_t p, int i, int j)
    : p(p), i(i), j(j), slope(slope_y(s)), mean_x(s.mean_x), mean_y(s.mean_y) {}

void PairRefit::add(double x, double y, double w) {
    add(precise_decimal_value(x, places_x), precise_decimal_value(y, places_y), w);
}

void PairRefit::add(const DoubleDouble& x, const DoubleDouble& y, double w) {
    const double level = kResidualRounding * (std::abs(y.hi) + std::abs(slope * x.hi));
    rounding += w * level * level;
    const DoubleDouble row[] = {1.0, x - DoubleDouble(mean_x)};
    fit.add(row, y - DoubleDouble(mean_y), precise_decimal_value(w, places_w));
}

void take_refitted_rest(PairSummary& s, const PairRefit& refit, bool refitted) {
    // A perfect fit leaves residuals at the rounding of its values, or,
    // without the cases, 1 - r^2 within the sums' rounding.
    if (!refitted) {
        if (s.rest <= rest_rounding(s)) s.rest = 0.0;
        return;
    }
    const DoubleDouble squares = refit.residual_squares();
    const DoubleDouble total = refit.total_squares();
    if (static_cast<double>(squares) <= refit.rounding || !(total > DoubleDouble())) {
        s.rest = 0.0;
        return;
    }
    s.refitted = true;
    s.held_rest = squares / total;
    s.rest = static_cast<double>(s.held_rest);
    s.rest_error = refit.fit.residual_error(2);
}

}  // namespace kalv::core
