// One dichotomy (a set of categories against the rest) under a two-state
// model: the proportion positive moves exponentially toward an equilibrium,
// the wave-0 covariance decays at the same rate, and what does not persist
// of the wave-0 variance is response uncertainty.
#include "factor/change_response/change_response.h"

#include "core/listing/listing.h"
#include "core/text/field_format.h"

#include <algorithm>
#include <cmath>

namespace kalv::factor {
namespace {

// Fits the model to two turnover tables and prints what follows from it. analyse_dichotomy drives
// the work: fit_dichotomy turns the tables into a DichotomyFit, project evaluates that fit at each
// requested time, and individual_change weighs it over the distribution from
// compute_polya_weights. Nothing is kept between calls, since the fit itself carries the
// parameters.
constexpr int kTrials = 100;
constexpr std::size_t kValuesPerBlock = 17;

std::string fixed(double value, int width, int decimals) { return core::format_fixed(value, width, decimals); }

}  // namespace

// Gives the probability of k positives in points - 1 draws, where each draw favours its own kind
// by contagion. The first weight is a product and the rest follow from the ratio of neighbours.
// With p = 0.5 and 3 points, contagion 1 gives 0.375, 0.25, 0.375, and contagion 0 the binomial
// 0.25, 0.5, 0.25.
std::vector<double> compute_polya_weights(double p, double contagion, int points) {
    std::vector<double> w(static_cast<std::size_t>(std::max(points, 1)), 0.0);
    const double q = 1.0 - p;
    const int trials = points - 1;
    w[0] = q;
    for (int j = 1; j <= trials - 1; ++j) w[0] *= (q + j * contagion) / (1.0 + j * contagion);
    for (int k = 0; k + 1 < points; ++k)
        w[static_cast<std::size_t>(k + 1)] = w[static_cast<std::size_t>(k)] * (trials - k) / (k + 1) *
                                             (p + k * contagion) / (q + (trials - 1 - k) * contagion);
    return w;
}

// rows holds 1-based categories, each once: a repeated one would count twice in the marginals and
// four times in the joint sums. Wave 0 is read from the row totals of table1 alone, so table2 must
// start from the same wave.
DichotomyFit fit_dichotomy(const TransitionTable& table1, const TransitionTable& table2, const std::vector<int>& rows,
                           double t1, double d) {
    const int n = table1.n;
    DichotomyFit f;
    // The grand totals as they are: weighted tables have fractional ones,
    // and a proportion must not move with a common factor of the counts.
    const double n1 = table1.at(n + 1, n + 1);
    const double n2 = table2.at(n + 1, n + 1);
    double s0 = 0, s1 = 0, s2 = 0, s11 = 0, s22 = 0;
    for (const int i : rows) {
        s0 += table1.at(i, n + 1);
        s1 += table1.at(n + 1, i);
        s2 += table2.at(n + 1, i);
        for (const int j : rows) {
            s11 += table1.at(i, j);
            s22 += table2.at(i, j);
        }
    }
    f.p0 = s0 / n1;
    f.p1 = s1 / n1;
    f.p2 = s2 / n2;
    f.q1 = s11 / n1;
    f.q2 = s22 / n2;
    const double cov1 = f.q1 - f.p0 * f.p1;
    const double cov2 = f.q2 - f.p0 * f.p2;
    // The covariance shrinks by this factor over the d units between the later waves; r = 0.5 with
    // d = 2 gives a movement of 0.3466.
    f.r = cov2 / cov1;
    f.d = d;
    f.movement = -std::log(f.r) / d;
    f.decay = std::exp(-f.movement * t1);
    // Solves p1 = E + x and p2 = E + x * r for E, multiplied through by cov1 so that the p0 * p1 *
    // p2 terms cancel. With p1 = 0.4, p2 = 0.45 and r = 0.5 it is (0.45 - 0.2) / 0.5 = 0.5.
    f.equilibrium = (f.p2 * f.q1 - f.p1 * f.q2) / (f.q1 - f.q2 + f.p0 * (f.p2 - f.p1));
    // Carries both covariances back to time 0. As r is their ratio, the two terms agree up to
    // rounding.
    f.persistent_variance = (cov1 / f.decay + cov2 / (f.r * f.decay)) / 2.0;
    // Averages the time-0 departure seen from each wave. The last two agree by the choice of
    // equilibrium, so only wave 0 can pull the mean away from them.
    f.departure = ((f.p0 - f.equilibrium) + (f.p1 - f.equilibrium) / f.decay +
                   (f.p2 - f.equilibrium) / (f.r * f.decay)) / 3.0;
    // Inverts v = p0 * (1 - p0) * c / (1 + c); p0 = 0.5 and v = 0.05 give 0.05 / 0.2 = 0.25.
    f.polarization = f.persistent_variance / (f.p0 - f.p0 * f.p0 - f.persistent_variance);
    return f;
}

DichotomyFit::Projection DichotomyFit::project(double time) const {
    // Same as exp(-movement * time): 1 at time 0 and r at time d.
    const double factor = std::pow(r, time / d);
    const double m = equilibrium + departure * factor;
    return {m, p0 * m + persistent_variance * factor};
}

DichotomyFit::Change DichotomyFit::individual_change() const {
    const std::vector<double> w = compute_polya_weights(p0, polarization, kTrials + 1);
    Change change;
    for (int k = 0; k <= kTrials; ++k) {
        // Groups below p0 move up and those above move down, each by its distance times its
        // weight.
        const double x = (p0 - k / static_cast<double>(kTrials)) * w[static_cast<std::size_t>(k)];
        if (x > 0)
            change.positive += movement * x;
        else
            change.negative += movement * x;
    }
    return change;
}

void analyse_dichotomy(const TransitionTable& table1, const TransitionTable& table2, const std::vector<int>& rows,
                       const std::vector<double>& projection_times, double t1, double d) {
    const DichotomyFit f = fit_dichotomy(table1, table2, rows, t1, d);
    core::print_line("0   DAYS IN FUTURE");
    // Blocks of 17 times, each with its three lines; no times still print the lines.
    const std::size_t count = projection_times.size();
    // 20 times make a block of 17 and one of 3.
    for (std::size_t start = 0; start == 0 || start < count; start += kValuesPerBlock) {
        std::string times = "0" + std::string(9, ' ');
        std::string m = times;
        std::string j = std::string(10, ' ');
        for (std::size_t k = start; k < std::min(count, start + kValuesPerBlock); ++k) {
            const DichotomyFit::Projection projection = f.project(projection_times[k]);
            times += fixed(projection_times[k], 8, 2);
            m += fixed(projection.m, 8, 4);
            j += fixed(projection.j, 8, 4);
        }
        core::print_line(times);
        core::print_line(m);
        core::print_line(j);
        if (count == 0) break;
    }
    core::print_line("0EQUILIBRIUM P = " + fixed(f.equilibrium, 0, 4) + "  MOVEMENT (K) = " + fixed(f.movement, 0, 4) +
                     "  POLARIZATION (C) = " + fixed(f.polarization, 0, 4));

    const double e = f.decay;
    const double v = f.persistent_variance;
    core::print_line("0ACTUAL AND CALCULATED PROPORTIONS");
    core::print_line("0" + std::string(14, ' ') + "P10    P11    P12   P1010  P1011  P1012");
    core::print_line(" ACTUAL     " + fixed(f.p0, 7, 2) + fixed(f.p1, 7, 2) + fixed(f.p2, 7, 2) + std::string(7, ' ') +
                     fixed(f.q1, 7, 2) + fixed(f.q2, 7, 2));
    std::string calculated = " CALCULATED ";
    // The first three come from the fitted curve, the joint ones from observed marginals plus the
    // decayed variance. The last two therefore give back q1 and q2, while P11 and P12 can differ
    // from the actual ones.
    for (const double x : {f.equilibrium + f.departure, f.equilibrium + f.departure * e,
                           f.equilibrium + f.departure * e * f.r, v + f.p0 * f.p0, f.p0 * f.p1 + v * e,
                           f.p0 * f.p2 + v * e * f.r})
        calculated += fixed(x, 7, 2);
    core::print_line(calculated);

    const DichotomyFit::Change change = f.individual_change();
    core::print_line("0AVERAGE INDIVIDUAL CHANGE");
    core::print_line("0  POSITIVE = " + fixed(change.positive, 0, 4) + "  NEGATIVE = " + fixed(change.negative, 0, 4) +
                     "  TOTAL = " + fixed(change.positive - change.negative, 0, 4));
}

}  // namespace kalv::factor
