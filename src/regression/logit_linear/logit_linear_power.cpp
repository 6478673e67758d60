// LOGIT_LINEAR's analysis of predictive power: one more pass over the records
// scores each case under MODEL-2 and MODEL-1 (MODEL-0 is closed form), then
// the sources of prediction error, the adjusted P(Y=1) of each predictor, the
// goodness of fit by strata and the likelihood surface.
#include "regression/logit_linear/logit_linear.h"
#include "regression/logit_linear/logit_linear_detail.h"

#include "core/listing/listing.h"
#include "core/listing/number_column.h"
#include "core/listing/run_status.h"
#include "core/matrix/numerics.h"
#include "core/options/lists.h"
#include "core/session_settings.h"
#include "core/text/field_format.h"

#include <algorithm>
#include <cmath>

namespace kalv::regression {
namespace {

using detail::at;
using detail::cancelled;
using detail::packed_get;
using detail::page_for;

using core::blanks;
using core::format_fixed;
using core::format_int;

constexpr double kSurfaceDistance = 2.447747;  // sqrt(-2 ln 0.05)
// Floor under the logarithm's argument in entropy_term. It keeps a proportion of exactly 0 or 1
// from producing 0 times minus infinity.
constexpr double kSmallProbability = 0.000001;


std::string quoted(const std::string& name) { return "\"" + name + "\""; }

// Pads the line with blanks to its position `column` (1 = carriage control).
std::string& tab(std::string& line, int column) {
    // Changes the line in place and returns it for chaining. It also cuts: a line already longer
    // than column - 1 characters loses its end, so the text before a tab has to fit.
    line.resize(static_cast<std::size_t>(std::max(column - 1, 0)), ' ');
    return line;
}

// P*ln P + (1 - P)*ln(1 - P), the logs kept finite.
double entropy_term(double P) {
    // The expected log-likelihood of a case when its group's own proportion is the prediction. P =
    // 0.5 gives -0.693, whose exponential is 0.5; P = 0 or 1 gives 0.
    return P * std::log(std::max(P, kSmallProbability)) + (1.0 - P) * std::log(std::max(1.0 - P, kSmallProbability));
}

double percent_reduced(double marginal, double model) {
    // From 0.40 to 0.30 is a reduction of 25 percent; a model worse than the marginal gives a
    // negative figure. Anything under a tenth of a percent either way becomes a plain 0, which
    // also avoids a printed minus zero.
    const double reduce = (marginal - model) * 100.0 / marginal;
    return std::abs(reduce) < 0.1 ? 0.0 : reduce;
}

// The tail probability of a chi-square, infinite ones included.
double chi_probability(int df, double chi) {
    // The LINEAR model can reach a log-likelihood of minus infinity, so the chi-square may be
    // infinite or, as a difference of two infinities, no number. Plus infinity gives 0, while
    // minus infinity, NaN and zero degrees of freedom give 1; negative values count as 0.
    if (std::isinf(chi)) return chi > 0.0 ? 0.0 : 1.0;
    if (std::isnan(chi) || df <= 0) return 1.0;
    return core::compute_chi_square_tail_probability(df, std::max(chi, 0.0));
}

// The tiny starting values keep Yes / Count defined for an empty stratum (it would be 0.5) and
// vanish beside real cases. The printing routine truncates Count, so an untouched stratum still
// shows as 0.
struct Stratum {
    double Count = 2e-10;
    double Yes = 1e-10;
    double Likelihood = 0.0;
};

// The columns that lead a stratified block: plain ones and first indicators.
bool leads_block(const LogitColumnMap& map, int k) { return map.Categories[at(k)] <= 1; }

// The totals of one pass. S1 and S2 are the weighted log-likelihoods of MODEL-1 and MODEL-2, Q1
// and Q2 their weighted squared errors. Each vector has one element for each column.
struct Summary {
    double N = 0.0;
    double Yes = 0.0;
    double S1 = 0.0, S2 = 0.0, Q1 = 0.0, Q2 = 0.0;
    std::vector<std::vector<Stratum>> Strata;  // per column
    std::vector<double> SampleSums, SampleSquares;
    std::vector<double> Low, High;             // surface sums
};

// Goes through the stored records once and adds each case to every total the later tables need. It
// calls predict_case_probability, which for the LINEAR model also updates the bounds counters in
// the state. Coefficients are moved for the surface and moved back within each case.
void scoring_pass(LogitLinearState& state, LogitWork& work, Summary& sum) {
    const LogitColumnMap& map = state.Columns;
    const int K = state.ColumnCount;
    const int K1 = K - state.ExtraParameters;
    const bool weighted_mode = state.WeightingMode == kPopulationWeighted;
    const bool surface = state.Options.SurfaceAnalysis && !weighted_mode;
    // In the unweighted comparison run of a population-weighted analysis each case counts 1,
    // although the record does carry a weight.
    const bool use_weight = state.weighted() && state.WeightingMode != kPopulationUnweighted;
    std::vector<double>& b = work.Coefficients;

    // A plain column gets four strata, the first indicator of a categorical predictor one for each
    // category including the reference, and the other indicators none. CategoryCounts has one
    // element for each categorical predictor, hence the separate running index.
    sum.Strata.assign(at(K + 1), {});
    int predictor = 0;
    for (int k = 2; k <= K; ++k) {
        if (map.Categories[at(k)] == 0) sum.Strata[at(k)].resize(4);
        if (map.Categories[at(k)] == 1)
            sum.Strata[at(k)].resize(static_cast<std::size_t>(map.CategoryCounts[static_cast<std::size_t>(predictor++)]));
    }
    sum.SampleSums.assign(at(K + 1), 1e-10);
    sum.SampleSquares.assign(at(K + 1), 1e-10);
    sum.Low.assign(at(K + 1), 0.0);
    sum.High.assign(at(K + 1), 0.0);

    std::vector<double> x(at(K + 1));
    LogitPrediction prediction;
    const std::size_t records = work.Records.size();
    for (std::size_t r = 0; r < records; ++r) {
        const double* record = work.Records[r];
        // A record holds the dependent, then the predictor columns, K values in all, with the
        // weight behind them. So x[0] carries Y, not the constant's 1; the predictor supplies that
        // 1 itself.
        std::copy_n(record, K, x.begin());
        if (weighted_mode)
            for (int k = 1; k <= K; ++k) {
                // A plain column about its population mean, so that the
                // sample's mean and deviation keep their digits.
                const bool plain = k > 1 && !map.is_indicator(k);
                const double value = k == 1 ? 1.0 : plain ? x[at(k)] - work.Means[at(k)] : x[at(k)];
                sum.SampleSums[at(k)] += value;
                if (plain) sum.SampleSquares[at(k)] += value * value;
            }
        const double w = use_weight ? record[K] : 1.0;
        // The dependent is cut to a whole number, and exactly 1 counts as a yes: 1.9 is a yes,
        // while 0 and 2 are not.
        const double Y = std::trunc(record[0]);
        if (Y == 1.0) sum.Yes += w;

        // Returns the case's log-likelihood under MODEL-2 and leaves its probability in
        // prediction. The squared error must be taken at once, since later calls in the loop reuse
        // the same structure.
        const double L = predict_case_probability(b, LogitRequest::Probability, x, prediction);
        sum.S2 += w * L;
        sum.Q2 += w * (Y - prediction.P) * (Y - prediction.P);
        for (int k = 2; k <= K; ++k) {
            if (!leads_block(map, k)) continue;
            std::vector<Stratum>& strata = sum.Strata[at(k)];
            int s = 0;
            if (map.Categories[at(k)] == 0) {
                // Strata are cut at the mean and one deviation either side of it. Half a deviation
                // below gives 2.5 and stratum 2, the mean itself gives 3, and 1.2 above gives 4.2
                // and stratum 4. The inner clamp keeps the conversion to int defined for extreme
                // values.
                const double z = (record[k - 1] - work.Means[at(k)]) / work.Deviations[at(k)] + 3.0;
                s = std::clamp(static_cast<int>(std::clamp(z, -1e9, 1e9)), 1, 4);
            } else {
                // The last stratum is the reference category and holds unless an indicator is set.
                // The indicators stand in consecutive columns from k on, and the first that is not
                // 0 decides.
                s = static_cast<int>(strata.size());
                for (int j = 1; j < static_cast<int>(strata.size()); ++j)
                    if (record[k - 1 + j - 1] != 0.0) {
                        s = j;
                        break;
                    }
            }
            Stratum& stratum = strata[at(s)];
            stratum.Count += w;
            if (Y == 1.0) stratum.Yes += w;
            stratum.Likelihood += w * L;
        }
        // With no MODEL-1 predictors S1 and Q1 stay 0 here; analyze_predictive_power then puts
        // MODEL-0's values in their place.
        if (K1 > 1) {
            const double L1 = predict_case_probability(work.Model01, LogitRequest::Probability, x, prediction);
            sum.S1 += w * L1;
            sum.Q1 += w * (Y - prediction.P) * (Y - prediction.P);
        }
        if (surface)
            for (int k = 1; k <= K; ++k) {
                // Moves one coefficient to its lower point, then to its upper point, then back,
                // and scores the case at both. b refers to the real coefficients, so the final
                // step is needed or the next parameter and case would be scored with a shifted
                // model. This costs 2K extra predictions for each case.
                const double d = kSurfaceDistance / work.Scale[at(k)];
                b[at(k)] -= d;
                sum.Low[at(k)] += w * predict_case_probability(b, LogitRequest::Probability, x, prediction);
                b[at(k)] += 2.0 * d;
                sum.High[at(k)] += w * predict_case_probability(b, LogitRequest::Probability, x, prediction);
                b[at(k)] -= d;
            }
    }
}

// The sources of prediction error.
void print_sources(const LogitLinearState& state, const Summary& sum, double T, double PP0, double PP1, double PP2,
                   double S0) {
    // Splits the distance from MODEL-0 to perfect prediction, and the total sum of squares T, into
    // the MODEL-1 part, the MODEL-2 part and what is left. With predictive powers 0.50, 0.55 and
    // 0.60 the shares are 10, 10 and 80 percent.
    const int K = state.ColumnCount;
    const int E = state.ExtraParameters;
    const int K1 = K - E;
    const double base = 1.0 - PP0;
    const auto share = [base](double x) { return x / base * 100.0; };
    const auto ofT = [T](double x) { return x / T * 100.0; };
    // The two gains and MODEL-2's remaining error Q2 add up to T by construction: (T - Q1) + (Q1 -
    // Q2) + Q2.
    const double ss1 = T - sum.Q1;
    const double ss2 = sum.Q1 - sum.Q2;
    const auto g = [](double x, int width) { return core::format_general(x, width, 2); };
    const auto g1p = [](double x, int width) { return core::format_scaled_general_exponent(x, width, 2); };
    // The population-weighted table leaves out the chi-square and its probability and ends here;
    // its widths differ from those below, so the two layouts have to be changed separately.
    if (state.WeightingMode == kPopulationWeighted) {
        core::print_line("-SOURCE             PREDICTION    PERCENT     DF    SUM OF   PERCENT\\            ?          "
                         "ERROR      OF TOTAL          SQUARES  OF TOTAL");
        if (K1 > 1) {
            std::string line = " DUE TO MODEL-1";
            core::print_line(tab(line, 22) + format_fixed(PP1 - PP0, 8, 3) + format_fixed(share(PP1 - PP0), 10, 1) +
                             format_int(K1 - 1, 8) + g1p(ss1, 14) + format_fixed(ofT(ss1), 6, 1));
        }
        core::print_line(" DUE TO MODEL-2" + format_fixed(PP2 - PP1, 14, 3) + format_fixed(share(PP2 - PP1), 11, 1) +
                         format_int(E, 8) + g1p(ss2, 14) + format_fixed(ofT(ss2), 6, 1) + "\\ MODEL-2 ERROR" +
                         format_fixed(1.0 - PP2, 15, 3) + format_fixed(share(1.0 - PP2), 11, 1) + g1p(sum.Q2, 22) +
                         format_fixed(ofT(sum.Q2), 6, 1) + "\\ MODEL-0 ERROR(TOTAL)" + format_fixed(base, 8, 3) +
                         format_fixed(100.0, 11, 1) + g1p(T, 22) + format_fixed(100.0, 6, 1));
        return;
    }
    core::print_line("-SOURCE               PREDICTION  PERCENT    CHI-SQ  DEGREES  SUM OF   PERCENT\\              ?   "
                     "       ERROR    OF TOTAL    VALUE  FREEDOM  SQUARES  OF TOTAL   P(CHI)");
    // Twice the gain in log-likelihood, tested with one degree of freedom for each added column.
    // S1 = -60 and S2 = -55 give 10.00. MODEL-1 is tested in the same way against MODEL-0, with K1
    // - 1 degrees of freedom.
    const double chi2 = 2.0 * (sum.S2 - sum.S1);
    if (K1 > 1) {
        const double chi1 = 2.0 * (sum.S1 - S0);
        std::string line = " DUE TO MODEL-1";
        core::print_line(tab(line, 22) + format_fixed(PP1 - PP0, 8, 3) + format_fixed(share(PP1 - PP0), 12, 1) +
                         format_fixed(chi1, 10, 2) + format_int(K1 - 1, 6) + g1p(ss1, 14) +
                         format_fixed(ofT(ss1), 6, 1) + format_fixed(chi_probability(K1 - 1, chi1), 10, 1));
    }
    const std::string unused = blanks(7) + "?" + blanks(7) + "?";
    core::print_line(" DUE TO MODEL-2" + format_fixed(PP2 - PP1, 14, 3) + format_fixed(share(PP2 - PP1), 12, 1) +
                     format_fixed(chi2, 10, 2) + format_int(E, 6) + g(ss2, 14) + format_fixed(ofT(ss2), 6, 1) +
                     format_fixed(chi_probability(E, chi2), 10, 1) + "\\ MODEL-2 ERROR" +
                     format_fixed(1.0 - PP2, 15, 3) + format_fixed(share(1.0 - PP2), 12, 1) + unused + g(sum.Q2, 14) +
                     format_fixed(ofT(sum.Q2), 6, 1) + "\\ MODEL-0 ERROR(TOTAL)" + format_fixed(base, 8, 3) +
                     format_fixed(100.0, 12, 1) + unused + g(T, 14) + format_fixed(100.0, 6, 1));
}

// The table of P(Y=1) with each predictor moved and the others at their means.
void print_adjusted_table(LogitLinearState& state, LogitWork& work, const Summary& sum) {
    // Works on one vector x that starts with every predictor at its mean. Each predictor in turn
    // is moved, its rows are printed, and it is put back before the next. Confidence limits are
    // asked for and printed only outside the population-weighted mode.
    const LogitColumnMap& map = state.Columns;
    const int K = state.ColumnCount;
    const bool weighted_mode = state.WeightingMode == kPopulationWeighted;
    const LogitRequest request = weighted_mode ? LogitRequest::Means : LogitRequest::MeansWithLimits;
    std::vector<double> sample_means(at(K + 1)), sample_deviations(at(K + 1));
    if (weighted_mode) {
        // The sample's plain columns were summed about the population means.
        const double n = state.CasesAccepted;
        for (int k = 1; k <= K; ++k) {
            // Undoes the shift made in scoring_pass. Deviations 1, 1, 3, -1 about a population
            // mean of 50 sum to 4 with squares summing to 12: d is 1, the sample mean 51 and the
            // variance (12 - 4) / 4 = 2. Indicators were summed unshifted, so d is their
            // proportion.
            const double d = sum.SampleSums[at(k)] / n;
            if (k > 1 && !map.is_indicator(k)) {
                sample_means[at(k)] = work.Means[at(k)] + d;
                sample_deviations[at(k)] = std::sqrt(std::max((sum.SampleSquares[at(k)] - n * d * d) / n, 0.0));
            } else {
                sample_means[at(k)] = d;
            }
        }
    }
    // Values far from 0 widen their columns rather than run together.
    core::NumberColumn values(14, 4), means(14, 4), samples(14, 4);
    // Every number the plain rows will show is offered to its column before anything is printed,
    // so the headings below already know the extra width.
    for (int k = 2; k <= K; ++k) {
        if (!leads_block(map, k) || map.Categories[at(k)] != 0) continue;
        values.fit(work.Means[at(k)] - work.Deviations[at(k)]);
        values.fit(work.Means[at(k)] + work.Deviations[at(k)]);
        means.fit(work.Means[at(k)]);
        means.fit(work.Deviations[at(k)]);
        samples.fit(sample_means[at(k)]);
        samples.fit(sample_deviations[at(k)]);
    }
    if (weighted_mode) {
        core::print_line("-TABLE OF ADJUSTED P(Y=1)");
        core::print_line("-TABLE OF ADJUSTED P(Y=1) USING ESTIMATES OF B FROM POPULATION-WEIGHTED DATA\\0DISTRIBUTION "
                         "OF X");
        core::print_line(values.widen(means.widen("0     ?      VALUE OF X    P(Y=1)     MEAN  ST DEV  CAT. PROP", 33), 7) +
                         "\\ POPULATION       SAMPLE");
        core::print_line("-TABLE OF ADJUSTED P(Y=1)");
    } else {
        if (state.WeightingMode == kPopulationUnweighted) {
            core::print_line("-TABLE OF ADJUSTED P(Y=1) USING ESTIMATES OF B FROM UNWEIGHTED DATA\\0DISTRIBUTION OF X");
            std::string line = "  ?   ?   ?   ?   ?";
            core::print_line(tab(line, 57 + values.extra() + means.extra()) + "POPULATION");
        } else {
            core::print_line("-TABLE OF ADJUSTED P(Y=1)");
        }
        core::print_line(values.widen(means.widen("0    ?     VALUE OF X  P(Y=1)  95% CONF  LIM      DIST OF X", 44), 7));
        std::string line = "  ?   ?   ?   ?  ?  ";
        core::print_line(tab(line, 48 + values.extra() + means.extra()) + "MEAN/ST DEV/PROP");
    }

    std::vector<double> x = work.Means;
    // Element 0 stands for Y, which affects only the returned log-likelihood; this table uses just
    // the probability and limits in p.
    x[0] = 1.0;
    LogitPrediction p;
    predict_case_probability(work.Coefficients, request, x, p);
    if (weighted_mode) {
        std::string line = "  ?   ?   ?   ?  ";
        core::print_line(tab(line, 30 + values.extra()) + "X  =  MEAN  (X)" + format_fixed(p.P, 12, 3));
    } else {
        core::print_line(blanks(9 + values.extra()) + "X = MEAN(X)" + format_fixed(p.P, 8, 3) +
                         format_fixed(p.Lower, 8, 3) + format_fixed(p.Upper, 7, 3));
    }
    const auto limits = [&p]() { return format_fixed(p.P, 7, 3) + format_fixed(p.Lower, 8, 3) + format_fixed(p.Upper, 7, 3); };

    int predictor = -1;
    for (int k = 2; k <= K && !cancelled(); ++k) {
        if (!leads_block(map, k)) continue;
        const std::string identifier = core::format_variable_number(map.Variables[at(k)], 7, true);
        const std::string name = quoted(work.Names[at(k)]);
        const double mean = work.Means[at(k)];
        // A plain predictor takes two rows, one deviation below and one above its mean. The first
        // also shows the mean, the second the deviation.
        if (map.Categories[at(k)] == 0) {
            const double sd = work.Deviations[at(k)];
            x[at(k)] = mean - sd;
            predict_case_probability(work.Coefficients, request, x, p);
            if (weighted_mode)
                core::print_line(identifier + values.field(x[at(k)]) + format_fixed(p.P, 11, 3) + " " +
                                 means.field(mean) + samples.field(sample_means[at(k)]) + "  " + name);
            else
                core::print_line(identifier + values.field(x[at(k)]) + limits() + means.field(mean) + "  " + name);
            x[at(k)] = mean + sd;
            predict_case_probability(work.Coefficients, request, x, p);
            if (weighted_mode)
                core::print_line("   ?   " + values.field(x[at(k)]) + format_fixed(p.P, 11, 3) + " " +
                                 means.field(sd) + samples.field(sample_deviations[at(k)]));
            else
                core::print_line("   ?   " + values.field(x[at(k)]) + limits() + means.field(sd));
            // Without this the following predictors would be computed with this one still a
            // deviation above its mean, not adjusted to it.
            x[at(k)] = mean;
            continue;
        }
        ++predictor;
        const int categories = map.CategoryCounts[static_cast<std::size_t>(predictor)];
        const std::vector<std::string> labels = logit_category_labels(predictor);
        core::print_line(identifier + name);
        double proportions = 0.0, sample_proportions = 0.0;
        for (int j = 1; j <= categories; ++j) {
            // Category j switches on its own indicator and clears the others. For the last
            // category, the reference, no c equals j and all indicators are 0.
            for (int c = 1; c < categories; ++c) x[at(k + c - 1)] = c == j ? 1.0 : 0.0;
            const bool reference = j == categories;
            // The reference has no column, so its proportion is what the others leave: 0.2 and 0.3
            // give 0.5. Column k + j - 1 would belong to the next predictor or lie past the end,
            // and must not be read here.
            const double proportion = reference ? 1.0 - proportions : work.Means[at(k + j - 1)];
            const double sample = reference ? 1.0 - sample_proportions : sample_means[at(k + j - 1)];
            proportions += proportion;
            sample_proportions += sample;
            predict_case_probability(work.Coefficients, request, x, p);
            std::string line = "     CAT " + format_int(j, 0);
            tab(line, 20 + values.extra());
            if (weighted_mode)
                line += format_fixed(p.P, 9, 3) + means.field(proportion) + samples.field(sample);
            else
                line += format_fixed(p.P, 9, 3) + format_fixed(p.Lower, 7, 3) + format_fixed(p.Upper, 7, 3) +
                        means.field(proportion);
            core::print_line(line + blanks(3) + labels[at(j)]);
        }
        // Puts the proportions back in place of the 0/1 values, so this predictor is averaged out
        // of the rows that follow.
        for (int c = 1; c < categories; ++c) x[at(k + c - 1)] = work.Means[at(k + c - 1)];
    }
}

// Compares, stratum by stratum, the error left by the stratum's own proportion with the error of
// MODEL-2 there. The walk over columns matches the one that filled the strata in scoring_pass, and
// predictor counts only the categorical ones to find their labels.
void print_goodness_of_fit(const LogitLinearState& state, const LogitWork& work, const Summary& sum, double PP2) {
    const LogitColumnMap& map = state.Columns;
    const int K = state.ColumnCount;
    core::print_line("0  GOODNESS OF FIT ANALYSIS BY PREDICTOR VARIABLE\\0    STRATUM   ?  ?   OBSERVED     PREDICTION  "
                     "ERROR\\ ASSOCIATED  WITH  N     P(Y=1)     MARGINAL   MODEL-2  %REDUCE");
    static const char* const kStrata[] = {"V LO  ", "LOW   ", "HIGH  ", "V HI  "};
    const double N = sum.N;
    int predictor = -1;
    for (int k = 2; k <= K && !cancelled(); ++k) {
        if (!leads_block(map, k)) continue;
        const bool plain = map.Categories[at(k)] == 0;
        const std::string name = quoted(work.Names[at(k)]);
        std::string identifier = "  " + core::format_variable_number(map.Variables[at(k)], 0, false);
        std::vector<std::string> labels;
        if (!plain) {
            labels = logit_category_labels(++predictor);
            core::print_line(tab(identifier, 8) + name);
        }
        // A plain block's first line carries the identifier and the name.
        std::string lead = tab(identifier, 8);
        double overall = 0.0;
        const std::vector<Stratum>& strata = sum.Strata[at(k)];
        for (int s = 1; s <= static_cast<int>(strata.size()); ++s) {
            const Stratum& stratum = strata[at(s)];
            // Truncated, so a weighted stratum whose weights total less than 1 is shown as empty
            // and adds nothing to the overall line.
            const auto n = static_cast<long long>(stratum.Count);
            std::string values;
            if (n >= 1) {
                const double P = stratum.Yes / stratum.Count;
                // Both errors are 1 minus a geometric mean likelihood. With P = 0.5 the marginal
                // error is 0.5; if MODEL-2's average log-likelihood there is ln 0.6 its error is
                // 0.4, a reduction of 20 percent.
                const double marginal = 1.0 - std::exp(entropy_term(P));
                const double model = 1.0 - std::exp(stratum.Likelihood / stratum.Count);
                // When nearly all cases of a stratum share one outcome there is no error to
                // reduce, and dividing by it would be meaningless; the fixed figure marks such a
                // line.
                const double reduce = marginal <= 0.0009 ? -999999.9 : percent_reduced(marginal, model);
                overall += stratum.Count * entropy_term(P);
                values = format_int(n, plain ? 7 : 9) + format_fixed(P, 10, 3) + format_fixed(marginal, 12, 3) +
                         format_fixed(model, 10, 3) + format_fixed(reduce, 10, 1);
            } else {
                values = plain ? "      0 ?  ?  ?  ?" : format_int(0, 9) + blanks(42);
            }
            if (plain) {
                std::string line = lead + kStrata[s - 1] + values;
                // The name is set once, at position 66 of the first stratum's line. The lines
                // after it begin with the short filler instead of the identifier.
                if (s == 1) tab(line, 66) += name;
                core::print_line(line);
                lead = " ?" + blanks(5);
            } else {
                std::string line = " CAT " + format_int(s, 0);
                core::print_line(tab(line, 12) + values + "  " + labels[at(s)]);
            }
        }
        const double P = sum.Yes / N;
        // Combines the strata through their summed log-likelihoods, not by averaging their errors.
        // It is the error of predicting each case from its stratum's proportion, so it differs
        // between predictors, while P and the model error are the same for each.
        const double marginal = 1.0 - std::exp(overall / N);
        const double model = 1.0 - PP2;
        core::print_line("    ? OVERALL" + format_int(static_cast<long long>(N), 7) + format_fixed(P, 10, 3) +
                         format_fixed(marginal, 12, 3) + format_fixed(model, 10, 3) +
                         format_fixed(percent_reduced(marginal, model), 10, 1) + "\\");
    }
}

// Prints, for each parameter including the constant, the two points at which scoring_pass scored
// the cases and the likelihood found there. It must use the same distance d as that pass, or the
// printed limits would not belong to the printed ratios.
void print_surface(const LogitLinearState& state, const LogitWork& work, const Summary& sum) {
    const LogitColumnMap& map = state.Columns;
    const int K = state.ColumnCount;
    core::print_line("0          ?          LIKELIHOOD SURFACE ANALYSIS\\0          EACH PARAMETER IS MOVED FROM ITS "
                     "ESTIMATE FOR MODEL-2\\               TO WHERE NORMAL THEORY PREDICTS L/LMAX=.05\\0   ?  PARAM  "
                     "    LOW LIMIT  L/LMAX       HIGH LIMIT   L/MAX");
    int predictor = -1;
    for (int k = 1; k <= K; ++k) {
        const double b = work.Coefficients[at(k)];
        const double d = kSurfaceDistance / work.Scale[at(k)];
        double low = b - d, high = b + d;
        const int category = map.Categories[at(k)];
        // Only a first indicator moves on to the next categorical predictor; its further
        // indicators share the same reference effect.
        if (category == 1) ++predictor;
        if (category != 0) {
            // Converted like the coefficient, centred on the printed effect.
            const double mean = work.Means[at(k)];
            const double r = work.ReferenceEffects[static_cast<std::size_t>(predictor)];
            // Works out to b + r plus or minus d * (1 - mean). With b = 0.8, d = 0.5, mean = 0.4
            // and r = -0.3 the low limit is 0.3 + 0.2 - 0.3 = 0.2 and the high one 0.8, centred on
            // 0.5.
            low = low - (low - b) * mean + r;
            high = high - (high - b) * mean + r;
        }
        std::string line = " " + core::format_variable_number(map.Variables[at(k)], 0, false);
        const std::string name = quoted(work.Names[at(k)]);
        // The ratios come from differences of log-likelihoods, as the likelihoods themselves could
        // underflow to 0. Where the surface has the normal shape both are near 0.05.
        core::print_line(tab(line, 8) + format_int(category, 2) + format_fixed(low, 17, 3) +
                         format_fixed(std::exp(sum.Low[at(k)] - sum.S2), 9, 4) + format_fixed(high, 15, 3) +
                         format_fixed(std::exp(sum.High[at(k)] - sum.S2), 10, 4) +
                         blanks(28 - static_cast<int>(name.size())) + name);
    }
}

}  // namespace

// Returns the log-likelihood of the outcome in x[0] and puts the probability into out. Lower and
// Upper are written only for the two requests with limits and otherwise keep their old contents.
// Means, column map and model come from the shared state, so those must be set before any call.
double predict_case_probability(const std::vector<double>& b, LogitRequest request, std::span<const double> x,
                                LogitPrediction& out) {
    LogitLinearState& state = logit_linear_state();
    const LogitWork& work = logit_work();
    const LogitColumnMap& map = state.Columns;
    const int K = state.ColumnCount;
    // For a real case an indicator counts as 0 or 1. For the Means requests it is used as it
    // stands, so that a proportion such as 0.3 can take part.
    const bool whole = request == LogitRequest::Probability || request == LogitRequest::Limits;
    const bool limits = request == LogitRequest::Limits || request == LogitRequest::MeansWithLimits;
    const double Y = std::trunc(x[0]);

    // Kept between calls because this runs several times for each record; every element is
    // overwritten in the loop below.
    thread_local std::vector<double> regressors;
    regressors.resize(at(K + 1));
    double eta = 0.0;
    for (int k = 1; k <= K; ++k) {
        // Column 1 is the constant and gets 1, whatever x[0] holds. Plain predictors are centred
        // on their means, so one standing at its mean adds nothing to eta.
        double r = 1.0;
        if (k > 1) {
            const double v = x[at(k)];
            if (map.Categories[at(k)] == 0)
                r = v - work.Means[at(k)];
            else
                r = whole ? (std::trunc(v) != 0.0 ? 1.0 : 0.0) : v;
        }
        regressors[at(k)] = r;
        eta += b[at(k)] * r;
    }
    double h = 0.0;
    if (limits) {
        // The quadratic form of the regressors with work.Information, which here acts as the
        // covariance matrix of the coefficients. Rounding can take the sum slightly below 0, hence
        // the max before the root; 1.96 makes it a 95 percent half-width.
        double var = 0.0;
        for (int k = 1; k <= K; ++k)
            for (int m = 1; m <= K; ++m)
                var += regressors[at(k)] * regressors[at(m)] * packed_get(work.Information, k, m);
        h = 1.96 * std::sqrt(std::max(var, 0.0));
    }
    if (state.Options.Logit) {
        // Held to 50 either way so that the exponential stays finite and P does not become
        // infinity over infinity.
        const double e = std::exp(std::clamp(eta, -50.0, 50.0));
        out.P = e / (1.0 + e);
        if (limits) {
            // The interval is symmetric in eta, not in P, so it stays between 0 and 1. For eta = 0
            // and h = 0.5 the limits are 0.378 and 0.622.
            const double g = std::exp(std::min(h, 50.0));
            out.Lower = (e / g) / (1.0 + e / g);
            out.Upper = (e * g) / (1.0 + e * g);
        }
        // Past the clamp at 50, log1p(e) stops growing and eta itself takes over. At eta = 60 a
        // yes scores 0 and any other outcome -60, so a badly missed case keeps its full penalty.
        const double log_term = std::max(std::log1p(e), eta);
        return Y == 1.0 ? eta - log_term : -log_term;
    }
    out.P = eta;
    // The warning appears once for as long as the flag stays set, however many predictions are
    // forced.
    const auto forced = [&state]() {
        if (state.ForcedBoundsWarned) return;
        state.ForcedBoundsWarned = true;
        core::print_line("0***** WARNING: Predicted value forced in bounds--may affect results");
    };
    // The extreme is recorded before P is set to the bound, since analyze_predictive_power prints
    // it. The counter goes up with each call that falls outside, including those for MODEL-1 and
    // for the surface.
    if (eta < 0.0) {
        ++state.CountBelow;
        state.LowestLinear = std::min(state.LowestLinear, eta);
        out.P = 0.0;
        forced();
    } else if (eta > 1.0) {
        ++state.CountAbove;
        state.HighestLinear = std::max(state.HighestLinear, eta);
        out.P = 1.0;
        forced();
    }
    if (limits) {
        out.Lower = out.P - h;
        out.Upper = out.P + h;
    }
    // A prediction forced to the wrong bound gives minus infinity. It carries through the sums:
    // the predictive power becomes 0 and chi_probability deals with the infinite chi-square.
    return Y == 1.0 ? std::log(out.P) : std::log(1.0 - out.P);
}

// Scores the records first, derives the three models' figures from the totals, then prints the
// tables one after the other. Each table asks page_for for its lines beforehand, and a refusal or
// a cancel ends the analysis there. The adjusted powers and explained variance are kept in the
// state for each model type.
void analyze_predictive_power() {
    LogitLinearState& state = logit_linear_state();
    LogitWork& work = logit_work();
    const int K = state.ColumnCount;
    const int E = state.ExtraParameters;
    const int K1 = K - E;
    const bool weighted_mode = state.WeightingMode == kPopulationWeighted;

    Summary sum;
    // Must match the weights used in scoring_pass: the unweighted comparison run adds 1 for each
    // case, so its total is the number of cases.
    sum.N = state.WeightingMode == kPopulationUnweighted ? state.CasesAccepted : state.SumOfWeights;
    scoring_pass(state, work, sum);
    const double N = sum.N;
    const double pbar = sum.Yes / N;
    // The squared error of predicting the overall proportion for every case: 100 cases with 0.2
    // yes give 16.
    const double T = N * pbar * (1.0 - pbar);
    // Without MODEL-1 predictors MODEL-1 is MODEL-0. Giving it the same squared error here, and
    // the same log-likelihood below, makes the MODEL-2 lines measure the gain over MODEL-0.
    if (K1 == 1) sum.Q1 = T;
    // The geometric mean likelihood of a case under the constant alone. A proportion of 0.5 gives
    // 0.5, and 0.2 gives about 0.606; at 0 or 1 the result is 1, as pow(0, 0) is 1.
    const double PP0 = std::pow(pbar, pbar) * std::pow(1.0 - pbar, 1.0 - pbar);
    const double S0 = N * std::log(PP0);
    if (K1 == 1) sum.S1 = S0;
    const double PP1 = std::exp(sum.S1 / N);
    const double PP2 = std::exp(sum.S2 / N);
    state.PredictivePower = PP2;

    if (!page_for(8)) return;
    if (state.Options.Linear) {
        if (state.LowestLinear < 0.0)
            core::print_line("0" + format_int(state.CountBelow, 0) +
                             " Predicted values less than 0 forced in bounds. Minimum value: " +
                             format_logit_minimal(state.LowestLinear, 8));
        if (state.HighestLinear > 1.0)
            core::print_line("0" + format_int(state.CountAbove, 0) +
                             " Predicted values greater than 1 forced in bounds. Maximum value: " +
                             format_logit_minimal(state.HighestLinear, 8));
    }
    // These lines are printed and also kept in state.ComparisonLines; the explained variance
    // further down is only kept, not printed.
    const auto out = [&state](const std::string& line) {
        core::print_line(line);
        state.ComparisonLines.push_back(line);
    };
    std::string heading = "-ANALYSIS OF PREDICTIVE POWER FOR THE REGRESSION";
    if (state.WeightingMode == kPopulationUnweighted) tab(heading, 50) += "USING ORIGINAL UNWEIGHTED DATA";
    if (weighted_mode) tab(heading, 50) += "USING POPULATION WEIGHTED DATA";
    out(heading);
    out(std::string("  ?  PROPORTION OF Y=1 IN ") + (weighted_mode ? "POPULATION:" : "SAMPLE:") +
        format_fixed(pbar, 6, 3) +
        "\\0     ?      NUMBER OF        PREDICTIVE         ADJUSTED\\      ?      PARAMETERS         POWER        "
        "PREDICTIVE POWER");
    // Sample weights stand for repeated cases, so their sum is the sample size; otherwise the
    // accepted cases are counted.
    const double N2 = 2.0 * (state.weighted() && state.Options.SampleWeights ? state.SumOfWeights : state.CasesAccepted);
    const auto adjusted = [N2](double power, int parameters) {
        // Lowers the power for each parameter spent: 0.60 with 4 parameters and 100 cases gives
        // 0.60 * exp(-4 / 200) = 0.588. The result is held at 0.5 or above.
        return std::max(power * std::exp(-parameters / N2), 0.5);
    };
    const auto model_line = [&](int model, int parameters, double power) {
        out(" MODEL-" + format_int(model, 0) + format_int(parameters, 11) + format_fixed(power, 19, 4) +
            format_fixed(adjusted(power, parameters), 19, 4));
    };
    model_line(0, 1, PP0);
    if (K1 > 1) model_line(1, K1, PP1);
    model_line(2, K, PP2);
    // The share of T that MODEL-2 explains beyond MODEL-1; when MODEL-1 has no predictors it is
    // the whole explained share.
    const double explained = (sum.Q1 - sum.Q2) / T * 100.0;
    state.ComparisonLines.push_back("0Model-2 Explained Variance: " + format_logit_minimal(explained, 1) + "%");
    (state.Options.Logit ? state.LogitAdjustedPower : state.LinearAdjustedPower) = adjusted(PP2, K);
    (state.Options.Logit ? state.LogitExplainedVariance : state.LinearExplainedVariance) = explained;

    if (!page_for(7)) return;
    print_sources(state, sum, T, PP0, PP1, PP2, S0);
    if (!page_for(10)) return;
    print_adjusted_table(state, work, sum);
    if (cancelled() || !page_for(10)) return;
    print_goodness_of_fit(state, work, sum, PP2);
    if (cancelled()) return;
    // The same condition under which scoring_pass filled the surface sums; in the weighted mode
    // they are still 0 and would print meaningless ratios.
    if (state.Options.SurfaceAnalysis && !weighted_mode) {
        if (!page_for(K + 8)) return;
        print_surface(state, work, sum);
    }
}

}  // namespace kalv::regression
