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
