#include "core/matrix/shifted_sums.h"

#include "core/matrix/numerics.h"

namespace kalv::core {

// Two parts combine by their weights, means and sums of squares (Chan,
// Golub and LeVeque): the spread between the means is added as W_a W_b / W
// (mean_a - mean_b)^2. The difference of the means is taken from the
// difference of the origins and the parts' deviations, never from two means
// rounded at their own magnitude; the result keeps this part's origin.
void ShiftedMoments::merge(const ShiftedMoments& other) {
    if (other.count == 0) return;
    if (count == 0) {
        *this = other;
        return;
    }
    const double total = weight + other.weight;
    if (total == 0.0 || other.weight == 0.0 || weight == 0.0) {
        // Weightless values add to the count alone.
        if (weight == 0.0) {
            const int values = count;
            *this = other;
            count += values;
        } else {
            count += other.count;
        }
        return;
    }
    const double apart = other.origin - origin;
    const double delta = apart + other.s1 / other.weight - s1 / weight;
    const double squares = sum_of_squares() + other.sum_of_squares() + delta * delta * (weight * other.weight / total);
    const double sum = s1 + other.s1 + other.weight * apart;
    count += other.count;
    weight = total;
    s1 = sum;
    s2 = squares + sum * (sum / total);
}

ShiftedPowerSums::Central ShiftedPowerSums::central_moments() const {
    Central central;
    if (weight == 0.0) return central;
    const double a = s1 / weight;  // mean - origin
    const double p2 = s2 / weight;
    const double p3 = s3 / weight;
    const double p4 = s4 / weight;
    const double aa = a * a;
    central.m2 = std::max(p2 - aa, 0.0);
    central.m3 = p3 - 3.0 * a * p2 + 2.0 * aa * a;
    central.m4 = std::max(p4 - 4.0 * a * p3 + 6.0 * aa * p2 - 3.0 * aa * aa, 0.0);
    return central;
}

// Central sums of two parts combine exactly (Pebay's pairwise formulas, with
// weights for counts); the result keeps this part's origin, and its sums of
// deviations are rebuilt about it from the combined central moments.
void ShiftedPowerSums::merge(const ShiftedPowerSums& other) {
    if (other.count == 0) return;
    if (count == 0) {
        *this = other;
        return;
    }
    const double wa = weight;
    const double wb = other.weight;
    const double w = wa + wb;
    if (wb == 0.0 || wa == 0.0 || w == 0.0) {
        // Weightless values add to the count alone.
        const int values = count + other.count;
        if (wa == 0.0) *this = other;
        count = values;
        return;
    }
    const Central ca = central_moments();
    const Central cb = other.central_moments();
    const double apart = other.origin - origin;
    // The means' difference from the origins' difference and the deviations,
    // never from two means rounded at their own magnitude.
    const double delta = apart + other.s1 / wb - s1 / wa;
    const double d2 = delta * delta;
    const double m2a = wa * ca.m2, m2b = wb * cb.m2;
    const double m3a = wa * ca.m3, m3b = wb * cb.m3;
    const double m4a = wa * ca.m4, m4b = wb * cb.m4;
    const double product = wa * wb / w;
    const double m2 = (m2a + m2b + d2 * product) / w;
    const double m3 = (m3a + m3b + d2 * delta * product * (wa - wb) / w + 3.0 * delta * (wa * m2b - wb * m2a) / w) / w;
    const double m4 = (m4a + m4b + d2 * d2 * product * (wa * wa - wa * wb + wb * wb) / (w * w) +
                       6.0 * d2 * (wa * wa * m2b + wb * wb * m2a) / (w * w) + 4.0 * delta * (wa * m3b - wb * m3a) / w) /
                      w;
    const double sum = s1 + other.s1 + wb * apart;
    const double c = sum / w;  // the combined mean less the origin
    count += other.count;
    weight = w;
    s1 = sum;
    s2 = w * (m2 + c * c);
    s3 = w * (m3 + c * (3.0 * m2 + c * c));
    s4 = w * (m4 + c * (4.0 * m3 + c * (6.0 * m2 + c * c)));
}

void ShiftedCrossProducts::reset(int n) {
    const auto size = static_cast<std::size_t>(std::max(n, 0));
    count_ = 0;
    weight_ = 0.0;
    origin_.assign(size, 0.0);
    sums_.assign(size, 0.0);
    products_.assign(size * (size + 1) / 2, 0.0);
}

double ShiftedCrossProducts::mean(int i) const {
    const auto k = static_cast<std::size_t>(i - 1);
    return weight_ != 0.0 ? origin_[k] + sums_[k] / weight_ : origin_[k];
}

double ShiftedCrossProducts::centred_product(int i, int j) const {
    const double product = products_[static_cast<std::size_t>(get_packed_index(i, j) - 1)];
    const double centred =
        centred_cross_product(weight_, sums_[static_cast<std::size_t>(i - 1)], sums_[static_cast<std::size_t>(j - 1)], product);
    return i == j ? std::max(centred, 0.0) : centred;
}

std::vector<double> ShiftedCrossProducts::centred_products() const {
    const int n = variables();
    std::vector<double> packed(products_.size());
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= i; ++j) packed[static_cast<std::size_t>(get_packed_index(i, j) - 1)] = centred_product(i, j);
    return packed;
}

}  // namespace kalv::core
