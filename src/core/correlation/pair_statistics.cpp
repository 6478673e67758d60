#include "core/correlation/pair_statistics.h"

#include "core/matrix/numerics.h"
#include "core/matrix/shifted_sums.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kalv::core {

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

Significance significance(double r, double w, double n) {
    Significance result;
    if (!(w > 2.0 && r <= 1.0)) return result;
    result.tested = true;
    const double rest = 1.0 - r * r;
    const int df = static_cast<int>(std::trunc(n)) - 2;
    if (rest <= 0.0) {
        result.t = std::copysign(std::numeric_limits<double>::infinity(), r);
        return result;
    }
    if (df <= 0) {
        result.p = 1.0;
        return result;
    }
    result.t = r * std::sqrt((n - 2.0) / rest);
    result.p = compute_f_tail_probability(1, df, result.t * result.t);
    return result;
}

}  // namespace kalv::core
