// Sums over cases taken about a provisional origin, the first value a
// variable gets, so that values sharing their leading digits (incomes,
// dates, measurements) keep the digits in which they differ: a variance is
// then a difference of small numbers instead of two huge ones. Every
// statistic that must not move when a constant is added to the data is
// built from these sums.
//
// The origin is fixed by the first value added, in case order, before any
// worker thread sees a case; the sums are then the same bytes at any thread
// count. Sums of parts with different origins are combined by `merge`, which
// adds the spread between the parts' means exactly.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

namespace kalv::core {

// A sum that carries the digits each addition rounds away, for a
// mean that must keep every digit whether the values share their leading
// digits (10000000.1, 10000000.3, ...) or cancel to near 0.
struct CompensatedSum {
    double sum = 0.0;
    double carry = 0.0;

    // Each addition's rounding error, exact (two-sum) and without a branch.
    void add(double x) {
        const double t = sum + x;
        const double x_part = t - sum;
        carry += (sum - (t - x_part)) + (x - x_part);
        sum = t;
    }
    void merge(const CompensatedSum& other) {
        add(other.sum);
        carry += other.carry;
    }
    double value() const { return sum + carry; }
};

// One variable's weighted count and first two sums of deviations.
struct ShiftedMoments {
    double origin = 0.0;  // the first value added
    int count = 0;        // values added (unweighted)
    double weight = 0.0;  // sum of w
    double s1 = 0.0;      // sum of w (x - origin)
    double s2 = 0.0;      // sum of w (x - origin)^2

    void add(double x, double w) {
        if (count == 0) origin = x;
        ++count;
        const double d = x - origin;
        const double wd = w * d;
        weight += w;
        s1 += wd;
        s2 += wd * d;
    }

    // The sums of `other` (any origin) join these.
    void merge(const ShiftedMoments& other);

    // Weighted mean; the origin while no weight has been added.
    double mean() const { return weight != 0.0 ? origin + s1 / weight : origin; }
    // Sum of w (x - mean)^2, never negative.
    double sum_of_squares() const { return weight != 0.0 ? std::max(s2 - s1 * (s1 / weight), 0.0) : 0.0; }
    // Sum of w x and of w x^2, for listings and files that show the raw sums.
    double raw_sum() const { return weight * origin + s1; }
    double raw_sum_of_squares() const {
        const double m = mean();
        return sum_of_squares() + weight * m * m;
    }
};

// Sums of deviations up to the fourth power, for skewness and kurtosis.
struct ShiftedPowerSums {
    double origin = 0.0;  // the first value added
    int count = 0;
    double weight = 0.0;
    double s1 = 0.0, s2 = 0.0, s3 = 0.0, s4 = 0.0;  // sums of w d^k, d = x - origin

    void add(double x, double w) {
        if (count == 0) origin = x;
        ++count;
        const double d = x - origin;
        const double wd = w * d;
        const double wdd = wd * d;
        weight += w;
        s1 += wd;
        s2 += wdd;
        s3 += wdd * d;
        s4 += wdd * d * d;
    }

    // The sums of `other` (any origin) join these.
    void merge(const ShiftedPowerSums& other);

    double mean() const { return weight != 0.0 ? origin + s1 / weight : origin; }

    // Weighted means of (x - mean)^k, k = 2, 3, 4 (divisor: the sum of weights).
    struct Central {
        double m2 = 0.0, m3 = 0.0, m4 = 0.0;
    };
    Central central_moments() const;
};

// Case-wise sums of n variables and their cross-products about the first
// case's values: the means and the matrix of sums of w (x_i - mean_i)(x_j -
// mean_j) that regressions, discriminant and canonical analyses start from.
// Products are packed as get_packed_index (lower triangle by rows).
class ShiftedCrossProducts {
public:
    // Clears the sums for n variables.
    void reset(int n);

    // Adds one case with every value present; x is shifted in place.
    void add(std::span<double> x, double w) {
        if (count_ == 0) origin_.assign(x.begin(), x.end());
        const std::size_t n = x.size();
        double* __restrict u = x.data();
        const double* __restrict origin = origin_.data();
        double* __restrict sums = sums_.data();
        double* __restrict products = products_.data();
        for (std::size_t i = 0; i < n; ++i) u[i] -= origin[i];
        for (std::size_t i = 0; i < n; ++i) {
            const double wu = w * u[i];
            sums[i] += wu;
            for (std::size_t j = 0; j <= i; ++j) products[j] += u[j] * wu;
            products += i + 1;
        }
        weight_ += w;
        ++count_;
    }

    int variables() const { return static_cast<int>(sums_.size()); }
    int count() const { return count_; }
    double weight() const { return weight_; }
    // 1-based i; the first case's value while nothing has weight.
    double mean(int i) const;
    // Sum of w (x_i - mean_i)(x_j - mean_j), 1-based, either order.
    double centred_product(int i, int j) const;
    // The packed matrix of centred_product, order variables().
    std::vector<double> centred_products() const;
    // The origin and the sums of deviations and of their products, as added.
    std::span<const double> origin() const { return origin_; }
    std::span<const double> deviation_sums() const { return sums_; }
    std::span<const double> deviation_products() const { return products_; }

private:
    int count_ = 0;
    double weight_ = 0.0;
    std::vector<double> origin_;
    std::vector<double> sums_;
    std::vector<double> products_;
};

// The sum of w (x - mean)(y - mean_y) from sums of deviations about any
// origins: sum of products less the sums' product over the weight.
inline double centred_cross_product(double weight, double sum_x, double sum_y, double sum_xy) {
    return weight != 0.0 ? sum_xy - sum_x * (sum_y / weight) : 0.0;
}

}  // namespace kalv::core
