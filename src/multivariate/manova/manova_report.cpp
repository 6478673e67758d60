// MANOVA's report of one group: the error term with its correlations,
// principal components, dispersion and standard errors; with covariates the
// test of the regression on them and the adjusted estimates; then the tests
// from the last to the first, as an analysis-of-variance table for one
// variate or one page per test for several.
#include "multivariate/manova/manova.h"

#include "core/cases/unit_sets.h"
#include "core/listing/listing.h"
#include "core/listing/matrix_printer.h"
#include "core/listing/number_column.h"
#include "core/listing/run_status.h"
#include "core/matrix/numerics.h"
#include "core/session_settings.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <string>

namespace kalv::multivariate {
namespace {

// The tenth name stands for the tenth column itself. With 12 columns, the labels end in 9th, Etc
// and two blanks.
constexpr std::array<std::string_view, 10> kComponentNames = {"1st", "2nd", "3rd", "4th", "5th",
                                                               "6th", "7th", "8th", "9th", "Etc"};

// Component labels for n columns; after the tenth they are blank.
std::vector<std::string> component_labels(int n) {
    std::vector<std::string> labels;
    for (int i = 0; i < n; ++i)
        labels.emplace_back(i < static_cast<int>(kComponentNames.size()) ? kComponentNames[static_cast<std::size_t>(i)]
                                                                          : "");
    return labels;
}

// Numbers 1 to n for the rows and columns of a printed matrix. A negative n is treated as zero,
// since converting it to an unsigned size would request an enormous vector.
std::vector<int> counting(int n) {
    std::vector<int> numbers(static_cast<std::size_t>(std::max(n, 0)));
    std::iota(numbers.begin(), numbers.end(), 1);
    return numbers;
}

using core::cancelled;

// The leading n x n block.
ManovaMatrix leading(const ManovaMatrix& m, int n) {
    ManovaMatrix block(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) block(i, j) = m(i, j);
    return block;
}

// An eigen decomposition with its whitening V L^-1/2 and loadings V L^1/2.
struct Components {
    // Both derived matrices scale the columns of the eigenvectors. For a decomposed matrix R,
    // whitening' R whitening is the identity, and loadings times its transpose gives R back.
    std::vector<double> roots;
    ManovaMatrix vectors;
    ManovaMatrix whitening;
    ManovaMatrix loadings;
};

// compute_manova_eigen replaces its argument with the eigenvectors, so it is given a copy and r
// stays intact. The columns of the whitening are divided by the square roots of the roots, which
// therefore have to be positive.
Components decompose(const ManovaMatrix& r, int n) {
    Components c;
    c.vectors = leading(r, n);
    compute_manova_eigen(c.vectors, n, c.roots);
    c.whitening = ManovaMatrix(n, n);
    c.loadings = ManovaMatrix(n, n);
    for (int j = 0; j < n; ++j) {
        const double root = std::sqrt(c.roots[static_cast<std::size_t>(j)]);
        for (int i = 0; i < n; ++i) {
            c.whitening(i, j) = c.vectors(i, j) / root;
            c.loadings(i, j) = c.vectors(i, j) * root;
        }
    }
    return c;
}

// Rao's F form of Wilks' likelihood ratio for p variates, h hypothesis
// degrees of freedom and n_e error degrees of freedom.
struct RaoF {
    double f = 0.0;
    int df1 = 0;
    int df2 = 0;
    double p = 1.0;
};

RaoF rao_f(double lambda, int p, int h, int ne) {
    const double ph = static_cast<double>(p) * h;
    // With p times h equal to 2, the quotient would be 0/0, since 4 - 4 stands over 1 + 4 - 5; s
    // is 1 there. For p = 2 and h = 3 it is the root of 32/8, which is 2.
    const double s = ph == 2.0 ? 1.0 : std::sqrt((ph * ph - 4.0) / (static_cast<double>(p) * p + static_cast<double>(h) * h - 5.0));
    // Twice the second degrees of freedom. With p = 2, h = 3 and 20 error degrees, (40 - 1 + 3 -
    // 2) * 2 - 6 + 2 gives 76, so the F ratio has 6 and 38 degrees of freedom. For one variate the
    // formula reduces to h and the error degrees themselves.
    const double two_d2 = (2.0 * ne - 1.0 + h - p) * s - ph + 2.0;
    const double root = std::pow(lambda, 1.0 / s);
    RaoF result;
    result.f = (1.0 - root) / root * two_d2 / (2.0 * ph);
    result.df1 = static_cast<int>(ph);
    // Adding 0.5 before the cast rounds to the nearest whole number, because the cast alone would
    // cut the fraction off.
    result.df2 = static_cast<int>(two_d2 / 2.0 + 0.5);
    result.p = core::compute_f_tail_probability(result.df1, result.df2, result.f);
    return result;
}

// The roots come from mean squares, so h / ne turns each back into a ratio of sums of squares. A
// root of 4 with h = 2 and ne = 16 contributes 1 / 1.5. Only the first r roots are used, which
// requires the eigen routine to put the nonzero ones first.
double wilks(const std::vector<double>& roots, int r, int h, int ne) {
    double lambda = 1.0;
    for (int k = 0; k < r; ++k) lambda *= 1.0 / (1.0 + h * roots[static_cast<std::size_t>(k)] / ne);
    return lambda;
}

// M = T' H T for symmetric H.
ManovaMatrix transform(const ManovaMatrix& t, const ManovaMatrix& h, int p) {
    // The columns of T are the new axes. When T whitens the error matrix, the eigenvalues of the
    // result are those of the hypothesis measured against the error.
    ManovaMatrix m(p, p);
    for (int i = 0; i < p; ++i)
        for (int j = 0; j < p; ++j) {
            double sum = 0.0;
            for (int k = 0; k < p; ++k)
                for (int l = 0; l < p; ++l) sum += t(k, i) * h(k, l) * t(l, j);
            m(i, j) = sum;
        }
    return m;
}

class GroupReport {
public:
    // n_ is computed from p_ and q_, which works because those two are declared before it; members
    // are initialised in declaration order. The object keeps references to data and group, so both
    // must outlive it.
    GroupReport(const ManovaModuleData& data, const ManovaGroup& group)
        : data_(data), group_(group), p_(data.VariateCount), q_(data.CovariateCount), n_(p_ + q_),
          g_(static_cast<int>(data.CellCount)) {
        // The first n_ entries of the variable list are the variates followed by the covariates,
        // and the report uses the same indices. A variable without a dictionary name gets an empty
        // label.
        const auto& names = core::unit_set(data.UnitSet).variables.names;
        for (int v = 0; v < n_; ++v) {
            numbers_.push_back(data.VariableList[static_cast<std::size_t>(v)]);
            names_.push_back(v < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(v)] : "");
        }
    }

    // False means that the error term could not be formed. error_term also returns true when the
    // user cancels, so cancellation has to be tested again before the tests start.
    bool run() {
        if (!error_term()) return false;
        if (cancelled()) return true;
        tests();
        return true;
    }

private:
    void degrees_failure() { core::print_line("0***** Not enough degress of freedom to proceed"); }

    // The error term, its analysis and the standardised estimates.
    bool error_term() {
        // Each augmenting estimate gives the error one degree of freedom, while each covariate and
        // each cell takes one. With 30 cases, 2 augmenting estimates, 1 covariate and 6 cells, 25
        // remain.
        ne_ = group_.Cases + static_cast<int>(data_.Augment.size()) - q_ - g_;
        if (ne_ <= 0) {
            degrees_failure();
            return false;
        }
        error_ = group_.Within;
        // An augmenting estimate adds its own sums of squares and products to the error. The
        // entries count from 1, hence j - 1, and must lie within the number of cells, as
        // augment_fits ensures when the options are read.
        for (int j : data_.Augment) {
            for (int a = 0; a < n_; ++a)
                for (int b = 0; b < n_; ++b) error_(a, b) += group_.Means(a, j - 1) * group_.Means(b, j - 1);
        }
        // Written as a negated comparison so that a value that is not a number is rejected along
        // with zero and negative ones.
        if (!(error_(0, 0) > 0.0)) {
            degrees_failure();
            return false;
        }
        if (n_ > 1) {
            // Each element is divided by the square root of its two diagonal elements, giving ones
            // on the diagonal. Covariates are included at this stage.
            ManovaMatrix r(n_, n_);
            for (int i = 0; i < n_; ++i)
                for (int j = 0; j < n_; ++j) r(i, j) = error_(i, j) / std::sqrt(error_(i, i) * error_(j, j));
            core::print_matrix(r.values(), n_, n_, n_, numbers_, numbers_, 8, 4, "00000100000011000000000",
                               "Error Correlation Matrix", names_, names_);
            if (cancelled()) return true;
            print_components(decompose(r, n_), n_, "Principal Components", numbers_, names_);
            if (cancelled()) return true;
            if (q_ == 0)
                core::print_line("0The components of Wilks and Bartletts tests are orthogonal rotations of the above");
        }
        // The adjustment works on a copy, because the unadjusted error_ is still needed for the
        // covariate block below and for the first row and the total of the analysis-of-variance
        // table.
        adjusted_error_ = error_;
        CovariateAdjustment adjustment = adjust_for_covariates(adjusted_error_, p_, q_);
        if (q_ > 0) {
            covariate_coefficients_ = adjustment.coefficients;
            // The covariates occupy the last q_ rows and columns of the error matrix, hence the
            // offset p_. The inverse is kept for adjusted_hypothesis, and a single covariate needs
            // just a reciprocal.
            ManovaMatrix xx(q_, q_);
            for (int i = 0; i < q_; ++i)
                for (int j = 0; j < q_; ++j) xx(i, j) = error_(p_ + i, p_ + j);
            if (q_ == 1) {
                covariate_inverse_ = ManovaMatrix(1, 1);
                covariate_inverse_(0, 0) = 1.0 / xx(0, 0);
            } else {
                covariate_inverse_ = invert_by_bordering(xx, q_);
            }
        }
        ManovaMatrix s(p_, p_);
        for (int i = 0; i < p_; ++i)
            for (int j = 0; j < p_; ++j) s(i, j) = adjusted_error_(i, j) / ne_;
        // The mean square of the first variate. anova_table, which runs when there is a single
        // variate, multiplies its F ratios by it to recover mean squares.
        mse_ = s(0, 0);
        const std::vector<int> variates(numbers_.begin(), numbers_.begin() + p_);
        const std::vector<std::string> variate_names(names_.begin(), names_.begin() + p_);
        std::vector<double> sd(static_cast<std::size_t>(p_));
        for (int j = 0; j < p_; ++j) sd[static_cast<std::size_t>(j)] = std::sqrt(s(j, j));
        if (n_ > 1) {
            core::print_matrix(s.values(), p_, p_, p_, variates, variates, 12, 5, "00000100000011000000000",
                               "Error Dispersion Matrix", variate_names, variate_names);
            if (cancelled()) return true;
            std::string line = "0The error dispersion matrix has " + std::to_string(ne_) + " degrees of freedom.";
            if (q_ > 0) line += " and was adjusted for " + std::to_string(q_) + " covariates";
            core::print_line(line);
            const std::vector<int> one = {1};
            core::print_matrix(sd, 1, p_, 1, one, variates, 12, 5, "00000000100000000000000", "Standard Errors", {},
                               variate_names);
            if (cancelled()) return true;
        }
        // Standard deviations of the adjusted error. Their reciprocals put the error, the
        // hypotheses and the estimates on the same scale, so the three must use the same values.
        inverse_sd_.resize(static_cast<std::size_t>(p_));
        ManovaMatrix r(p_, p_);
        for (int j = 0; j < p_; ++j) inverse_sd_[static_cast<std::size_t>(j)] = 1.0 / sd[static_cast<std::size_t>(j)];
        for (int i = 0; i < p_; ++i)
            for (int j = 0; j < p_; ++j)
                r(i, j) = inverse_sd_[static_cast<std::size_t>(i)] * s(i, j) * inverse_sd_[static_cast<std::size_t>(j)];
        // Without covariates this matrix equals the error correlation matrix printed earlier, so
        // it is shown only after an adjustment.
        if (q_ > 0) {
            core::print_matrix(r.values(), p_, p_, p_, variates, variates, 8, 4, "00000100000100000000000",
                               "Adjusted error dispersion matrix reduced to correlations", variate_names, variate_names);
            if (cancelled()) return true;
        }
        error_components_ = decompose(r, p_);
        // The reduced matrix of one variate is just 1, so its whitening and loading are 1 apart
        // from the sign of the eigenvector. Setting them fixes that sign.
        if (p_ == 1) {
            error_components_.whitening(0, 0) = 1.0;
            error_components_.loadings(0, 0) = 1.0;
        }

        // theta_i = sum over j of L^-1(j, i) u_j, over all p+q variables.
        ManovaMatrix theta(n_, g_);
        // The inner loop starts at i because the inverse factor is lower triangular. Estimate i
        // therefore collects contributions from columns i to the last.
        for (int i = 0; i < g_; ++i)
            for (int j = i; j < g_; ++j) {
                const double l = group_.InverseFactor(j, i);
                for (int v = 0; v < n_; ++v) theta(v, i) += l * group_.Means(v, j);
            }
        if (q_ > 0) {
            // This has to run even if its printout were not wanted, because it fills
            // regression_f_, which the table of one variate reads later.
            regression_test(adjustment, s);
            if (cancelled()) return true;
            // theta* = theta_y - B theta_x, the same as (L')^-1 of the adjusted estimates.
            ManovaMatrix adjusted_theta(p_, g_);
            for (int i = 0; i < g_; ++i)
                for (int v = 0; v < p_; ++v) {
                    double value = theta(v, i);
                    for (int x = 0; x < q_; ++x) value -= adjustment.coefficients(v, x) * theta(p_ + x, i);
                    adjusted_theta(v, i) = value;
                }
            // The assignment changes the shape as well: the covariate rows disappear and theta now
            // has p_ rows, as the standardising loop below expects.
            theta = adjusted_theta;
            print_components(error_components_, p_, "The Principal Components", variates, variate_names);
            if (cancelled()) return true;
            core::print_line("0The components of Wilks and Bartletts tests are orthogonal rotations of the above");
        }
        // z_i = T' D^-1 theta_i.
        standardised_ = ManovaMatrix(p_, g_);
        // Each estimate is divided by the standard deviations and then rotated into the whitened
        // error components. test_page forms its component scores from these columns.
        for (int i = 0; i < g_; ++i)
            for (int k = 0; k < p_; ++k) {
                double sum = 0.0;
                for (int v = 0; v < p_; ++v)
                    sum += error_components_.whitening(v, k) * inverse_sd_[static_cast<std::size_t>(v)] * theta(v, i);
                standardised_(k, i) = sum;
            }
        return true;
    }

    // Prints the loadings with the variables as rows and the components as columns, then the roots
    // beneath the same columns. It returns nothing on cancellation, so callers test cancelled()
    // again themselves.
    void print_components(const Components& c, int n, std::string_view title, const std::vector<int>& numbers,
                          const std::vector<std::string>& names) {
        const std::vector<int> columns = counting(n);
        const std::vector<std::string> labels = component_labels(n);
        core::print_matrix(c.loadings.values(), n, n, n, numbers, columns, 8, 4, "00000100010010000000000", title,
                           names, labels);
        if (cancelled()) return;
        const std::vector<int> one = {1};
        const std::vector<std::string> roots_label = {"Roots"};
        core::print_matrix(c.roots, 1, n, 1, one, columns, 8, 4, "00000001010000000000000", "", roots_label, labels);
    }

    // Compares the regression mean square h with the error mean square s. Both are divided by
    // their degrees of freedom, as wilks expects, and whitening by s makes the roots of the
    // transformed matrix the canonical variance ratios.
    void regression_test(const CovariateAdjustment& adjustment, const ManovaMatrix& s) {
        ManovaMatrix h(p_, p_);
        for (int i = 0; i < p_; ++i)
            for (int j = 0; j < p_; ++j) h(i, j) = adjustment.regression(i, j) / q_;
        ManovaMatrix whitening(p_, p_);
        if (p_ == 1) {
            whitening(0, 0) = 1.0 / std::sqrt(s(0, 0));
        } else {
            whitening = decompose(s, p_).whitening;
        }
        ManovaMatrix m = transform(whitening, h, p_);
        std::vector<double> roots;
        compute_manova_eigen(m, p_, roots);
        // The regression matrix has at most this many nonzero roots. With 3 variates and 2
        // covariates, two roots are printed and used.
        const int r = std::min(p_, q_);
        const RaoF f = rao_f(wilks(roots, r, q_, ne_), p_, q_, ne_);
        // Stored before the printing starts, so that the value does not depend on how far the
        // listing gets.
        regression_f_ = f;
        core::print_line("0Statements of regression analysis of " + std::to_string(q_) + " covariates");
        core::print_line("0The " + std::to_string(r) + " roots of the canonical regression equation");
        const std::vector<int> one = {1};
        core::print_matrix(roots, 1, r, 1, one, counting(r), 15, 4, "00000000110000000000000", "", {}, {});
        if (cancelled()) return;
        core::print_line("0F ratio for the likelihood ratio criterion is " + core::format_fixed(f.f, 0, 3));
        core::print_line(" with " + std::to_string(f.df1) + " and " + std::to_string(f.df2) +
                         " degrees of freedom and probability " + core::format_fixed(f.p, 0, 2));
    }

    // ---- the tests ----

    void tests() {
        // The tests share the estimate columns in order, and each starts where the previous one
        // ended. Degrees of 1, 2 and 3 give the starts 0, 1 and 3. Degrees must be filled in and
        // positive by now, because hypothesis divides by them.
        const auto count = static_cast<int>(data_.Tests.size());
        std::vector<int> first_row(static_cast<std::size_t>(count), 0);
        for (int t = 1; t < count; ++t)
            first_row[static_cast<std::size_t>(t)] =
                first_row[static_cast<std::size_t>(t - 1)] + data_.Tests[static_cast<std::size_t>(t - 1)].Degrees;
        if (p_ == 1) {
            anova_table(first_row);
            return;
        }
        for (int t = count; t >= 1; --t) {
            const ManovaTest& test = data_.Tests[static_cast<std::size_t>(t - 1)];
            test_page(t, test, hypothesis(first_row[static_cast<std::size_t>(t - 1)], test.Degrees),
                      first_row[static_cast<std::size_t>(t - 1)]);
            if (cancelled()) return;
        }
    }

    // h is the number of hypothesis degrees of freedom and r the smaller of h and the number of
    // variates, the most nonzero roots there can be. The columns of vectors are in whitened error
    // coordinates, not in those of the variates.
    struct Hypothesis {
        int h = 0;
        int r = 0;
        ManovaMatrix scaled;  // H* = D^-1 (H / h) D^-1
        std::vector<double> roots;
        ManovaMatrix vectors;
        RaoF f;
    };

    // With covariates the hypothesis matrix is adj(E + U U') - adj(E), U the
    // test's estimates; taken as (U_y - B U_x) (I + U_x' E_xx^-1 U_x)^-1
    // (U_y - B U_x)', it holds its digits even when U is far larger than E
    // (the grand mean of values far from zero).
    ManovaMatrix adjusted_hypothesis(int first, int h) const {
        // One column per estimate of the test, after taking out what the covariates predict. As an
        // example with one variate, one covariate and one estimate: U_y = 10, U_x = 2 and B = 1.5
        // give 7.
        ManovaMatrix u(p_, h);
        ManovaMatrix inner = identity_matrix(h);
        for (int j = 0; j < h; ++j) {
            for (int a = 0; a < p_; ++a) {
                double value = group_.Means(a, first + j);
                for (int x = 0; x < q_; ++x) value -= covariate_coefficients_(a, x) * group_.Means(p_ + x, first + j);
                u(a, j) = value;
            }
            // The matrix starts as the identity and the covariate part is added to it. Continuing
            // the example, U_x = 2 with E_xx = 4 makes it 1 + 4/4 = 2, and the hypothesis becomes
            // 49 / 2 = 24.5.
            for (int i = 0; i < h; ++i) {
                double sum = 0.0;
                for (int x = 0; x < q_; ++x)
                    for (int t = 0; t < q_; ++t)
                        sum += group_.Means(p_ + x, first + i) * covariate_inverse_(x, t) * group_.Means(p_ + t, first + j);
                inner(i, j) += sum;
            }
        }
        ManovaMatrix inverse(1, 1);
        if (h == 1) {
            inverse(0, 0) = 1.0 / inner(0, 0);
        } else {
            inverse = invert_by_bordering(inner, h);
        }
        ManovaMatrix hp(p_, p_);
        for (int a = 0; a < p_; ++a)
            for (int b = 0; b < p_; ++b) {
                double sum = 0.0;
                for (int i = 0; i < h; ++i)
                    for (int j = 0; j < h; ++j) sum += u(a, i) * inverse(i, j) * u(b, j);
                hp(a, b) = sum;
            }
        return hp;
    }

    // Columns first to first + h - 1 belong to this test. Without covariates, their products are
    // summed directly; with covariates, the adjusted form replaces them. Everything after that is
    // common to both cases.
    Hypothesis hypothesis(int first, int h) {
        ManovaMatrix hp(p_, p_);
        if (q_ > 0) {
            hp = adjusted_hypothesis(first, h);
        } else {
            for (int i = first; i < first + h; ++i)
                for (int a = 0; a < p_; ++a)
                    for (int b = 0; b < p_; ++b) hp(a, b) += group_.Means(a, i) * group_.Means(b, i);
        }
        Hypothesis hyp;
        hyp.h = h;
        hyp.r = std::min(p_, h);
        // Dividing by h and by the error standard deviations on both sides leaves the univariate F
        // ratios of the variates on the diagonal, where test_page picks them up.
        hyp.scaled = ManovaMatrix(p_, p_);
        for (int a = 0; a < p_; ++a)
            for (int b = 0; b < p_; ++b)
                hyp.scaled(a, b) = inverse_sd_[static_cast<std::size_t>(a)] * hp(a, b) / h *
                                   inverse_sd_[static_cast<std::size_t>(b)];
        // vectors first holds the whitened hypothesis matrix, and the eigen routine then
        // overwrites it with its eigenvectors. For one variate the matrix is already the root, so
        // it is copied out and the vector set to 1.
        hyp.vectors = transform(error_components_.whitening, hyp.scaled, p_);
        if (p_ == 1) {
            hyp.roots = {hyp.vectors(0, 0)};
            hyp.vectors(0, 0) = 1.0;
        } else {
            compute_manova_eigen(hyp.vectors, p_, hyp.roots);
        }
        hyp.f = rao_f(wilks(hyp.roots, hyp.r, h, ne_), p_, h, ne_);
        return hyp;
    }

    // One row of the analysis-of-variance table of one variate. The DF field
    // fills the room its label leaves; rows without an F ratio end after the
    // mean square.
    struct AnovaRow {
        // Rows are built from brace lists, so the order of these members matters. A row that stops
        // after the mean square keeps tested false and prints no F ratio or probability.
        std::string label;
        int df_width = 0;
        int df = 0;
        double ss = 0.0;
        double ms = 0.0;
        bool tested = false;
        double f = 0.0;
        double p = 1.0;
        int p_width = 13;
    };

    // Its columns, widened for the table's largest values: the sums of
    // squares grow with the cases.
    struct AnovaColumns {
        core::NumberColumn df{8};
        core::NumberColumn ss{13, 3};
        core::NumberColumn ms{13, 3};
        core::NumberColumn f{13, 3};

        // Every row has to pass through here before any text is produced. A row printed earlier
        // would use narrower columns than the later ones and the heading.
        void fit(const AnovaRow& row) {
            df.fit(row.df, row.df_width);
            ss.fit(row.ss);
            ms.fit(row.ms);
            if (row.tested) f.fit(row.f);
        }
        std::string text(const AnovaRow& row) const {
            std::string line = row.label + df.field(row.df, row.df_width) + ss.field(row.ss) + ms.field(row.ms);
            if (row.tested) line += f.field(row.f) + core::format_fixed(row.p, row.p_width, 3);
            return line;
        }
        std::string heading() const {
            const std::string line = "-       ?             DF   Sum Squares  Mean Squares    F-Ratio       P";
            // The innermost call runs first, so the columns are widened from right to left. Room
            // added at position 52 leaves the positions 38, 24 and 9 valid for the calls that
            // follow.
            return df.widen(ss.widen(ms.widen(f.widen(line, 52), 38), 24), 9);
        }
    };

    // The error (with covariates also the adjusted error and the
    // regression), then every test but the grand mean, from the last.
    void anova_table(const std::vector<int>& first_row) {
        const auto count = static_cast<int>(data_.Tests.size());
        // The first row shows the error before the adjustment, so the degrees of freedom spent on
        // the covariates are added back.
        const double dfe = ne_ + q_;
        std::vector<AnovaRow> rows = {{"0ANOVA Error", 13, ne_ + q_, error_(0, 0), error_(0, 0) / dfe}};
        if (q_ > 0) {
            // For one variate the F ratio is the regression mean square over the adjusted error,
            // so multiplying undoes the division. An error mean square of 2, an F of 5 and 3
            // covariates give a mean square of 10 and a sum of squares of 30.
            const double msr = mse_ * regression_f_.f;
            rows.push_back({"0Adjusted Error", 9, ne_, ne_ * mse_, mse_});
            rows.push_back({"0Regression", 14, q_, q_ * msr, msr, true, regression_f_.f, regression_f_.p});
        }
        const std::size_t first_test = rows.size();
        for (int t = count; t >= 2; --t) {
            const ManovaTest& test = data_.Tests[static_cast<std::size_t>(t - 1)];
            const Hypothesis hyp = hypothesis(first_row[static_cast<std::size_t>(t - 1)], test.Degrees);
            // With one variate the single root is the F ratio itself, so multiplying by the error
            // mean square gives the mean square of the test, and by h also its sum of squares.
            const double f = hyp.roots[0];
            rows.push_back({"0\"" + core::format_text(test.Name, kManovaTestNameLength) + "\"", 8, hyp.h,
                            hyp.h * f * mse_, f * mse_, true, f, core::compute_f_tail_probability(hyp.h, ne_, f), 9});
        }
        AnovaColumns columns;
        for (const AnovaRow& row : rows) columns.fit(row);

        core::ListingState& listing = core::listing_state();
        // Keeps the table together by reserving three lines per test and six more. Five tests need
        // 21 lines, so with 40 lines used and a page length of 60 a new page is started.
        if (listing.LineCount + 3 * count + 6 >= core::session_settings().PageLength) core::start_new_page();
        if (cancelled()) return;
        core::print_line(columns.heading() + "\\" + columns.text(rows[0]));
        if (q_ > 0) core::print_line(columns.text(rows[1]) + "\\" + columns.text(rows[2]));
        if (cancelled()) return;
        // The total starts from the unadjusted error and adds the tests. The adjusted error and
        // regression rows are skipped by beginning at first_test, as they split up an error that
        // is already counted.
        double total = error_(0, 0);
        for (std::size_t i = first_test; i < rows.size(); ++i) {
            core::print_line(columns.text(rows[i]));
            total += rows[i].ss;
            if (cancelled()) return;
        }
        core::print_line("0TOTAL SUM OF SQUARES " + core::format_general(total, 0, 5));
    }

    // first is the column, counted from 0, of the test's first estimate. hyp must have been built
    // from the same column and the same degrees, since the scores below combine its vectors with
    // the standardised estimates.
    void test_page(int t, const ManovaTest& test, const Hypothesis& hyp, int first) {
        const int h = hyp.h;
        const int r = hyp.r;
        core::start_new_page();
        if (cancelled()) return;
        const auto label = [](std::string_view text, int value) {
            return core::format_text(text, 21) + core::format_int(value, 8) + "\\";
        };
        core::print_line("0STATISTICS FOR TEST " + std::to_string(t) + "  " +
                         std::string(core::trim_right(test.Name)) + "\\" + label("0Variates", p_) +
                         label("0Covariates", q_) + label("0Hypothesis Equations", h) +
                         label("0Principal Components", r));
        core::print_line("0F-Ratio for the likelihood ratio criterion: " + core::format_fixed(hyp.f.f, 0, 3) +
                         "\\ with " + std::to_string(hyp.f.df1) + " and " + std::to_string(hyp.f.df2) +
                         " degrees of freedom and probability " + core::format_fixed(hyp.f.p, 0, 2));
        const std::vector<int> components = counting(r);
        const std::vector<int> one = {1};
        core::print_matrix(hyp.roots, r, 1, r, components, one, 16, 4, "00000000010010000000000",
                           "Canonical Variances of the Principal Components of the Hypothesis", {}, {});
        if (cancelled()) return;

        // (V L^1/2) Y, first r columns.
        ManovaMatrix coefficients(p_, r);
        // The vectors refer to whitened components; multiplying by the loadings expresses them in
        // the standardised variates, one row per variate.
        for (int i = 0; i < p_; ++i)
            for (int l = 0; l < r; ++l)
                for (int k = 0; k < p_; ++k) coefficients(i, l) += error_components_.loadings(i, k) * hyp.vectors(k, l);
        const std::vector<int> variates(numbers_.begin(), numbers_.begin() + p_);
        core::print_matrix(coefficients.values(), p_, r, p_, variates, components, 8, 4, "00000100010010000000000",
                           "Coefficients of the Principal Components of the Hypothesis", {}, component_labels(r));
        if (cancelled()) return;

        ManovaMatrix scores(r, h);
        std::vector<double> eliminated(static_cast<std::size_t>(h), 0.0);
        // The square of this factor is 1 / h, the same division that hypothesis applies to its
        // matrix. With four degrees of freedom the scores are halved.
        const double scale = 1.0 / std::sqrt(static_cast<double>(h));
        for (int j = 0; j < h; ++j)
            for (int l = 0; l < r; ++l) {
                double sum = 0.0;
                for (int k = 0; k < p_; ++k) sum += hyp.vectors(k, l) * standardised_(k, first + j);
                scores(l, j) = scale * sum;
                eliminated[static_cast<std::size_t>(j)] -= scores(l, j);
            }
        const std::vector<int> rows = counting(h);
        const std::vector<std::string> blank_rows(static_cast<std::size_t>(r), " ");
        core::print_matrix(scores.values(), r, h, r, components, rows, 8, 4, "00000000010010000000000",
                           "Contrast Component Scores for Estimated Effects", blank_rows, component_labels(h));
        if (cancelled()) return;
        // Numbers this row directly after the r rows of scores printed above it.
        const std::vector<int> last = {r + 1};
        core::print_matrix(eliminated, 1, h, 1, last, rows, 8, 4, "00000000010010000000000",
                           "For main effects and nominal contrasts, the score eliminated by taking degrees of freedom",
                           {}, component_labels(h));
        if (cancelled()) return;

        // Each root's share of the chi-square. With 20 error degrees, h = 3 and p = 2, the factor
        // is 23 - 3 = 20, applied to the logarithm of 1 + 3 * root / 20.
        std::vector<double> c(static_cast<std::size_t>(r));
        for (int k = 0; k < r; ++k)
            c[static_cast<std::size_t>(k)] = (ne_ + h - (h + 1.0 + p_) / 2.0) *
                                             std::log(1.0 + h * hyp.roots[static_cast<std::size_t>(k)] / ne_);
        // The chi-squares grow with the cases: their column widens for the largest.
        std::vector<double> chi(static_cast<std::size_t>(r), 0.0);
        core::NumberColumn chi_column(13, 4);
        // Entry k sums the shares of roots k to r, so the first line tests them together and the
        // last one tests root r alone. The sums are completed before printing because the column
        // width depends on the largest.
        for (int k = 1; k <= r; ++k) {
            double& sum = chi[static_cast<std::size_t>(k - 1)];
            for (int l = k; l <= r; ++l) sum += c[static_cast<std::size_t>(l - 1)];
            chi_column.fit(sum);
        }
        core::print_line("0Cumulative Bartletts Tests on the Roots");
        core::print_line(chi_column.widen("0     Roots        Chi-Square     Deg. of Fr.    Probability", 11));
        for (int k = 1; k <= r; ++k) {
            const double sum = chi[static_cast<std::size_t>(k - 1)];
            // Both dimensions shrink by one for each root left out. Two variates with h = 3 give 6
            // degrees of freedom for roots 1 to 2 and 2 for the second alone.
            const int df = (p_ - k + 1) * (h - k + 1);
            core::print_line(core::format_int(k, 4) + " through" + core::format_int(r, 3) + chi_column.field(sum) +
                             core::format_int(df, 13) +
                             core::format_fixed(core::compute_chi_square_tail_probability(df, sum), 16, 2));
        }

        // The matrix is stored column by column with two rows, so a variate's F ratio and its
        // probability are neighbours. For two variates the order is F, P, F, P.
        std::vector<double> ratios(static_cast<std::size_t>(2 * p_));
        for (int j = 0; j < p_; ++j) {
            const double f = hyp.scaled(j, j);
            ratios[static_cast<std::size_t>(2 * j)] = f;
            ratios[static_cast<std::size_t>(2 * j + 1)] = core::compute_f_tail_probability(h, ne_, f);
        }
        const std::vector<std::string> ratio_labels = {"F-Ratio", "  P(F) "};
        const std::vector<std::string> variate_names(names_.begin(), names_.begin() + p_);
        core::print_matrix(ratios, 2, p_, 2, counting(2), variates, 8, 3, "00000101100010000000000",
                           "For univariate tests, F-Ratios for the adjusted variates", ratio_labels, variate_names);
        if (cancelled()) return;
        core::print_line("0These ratios have " + std::to_string(h) + " and " + std::to_string(ne_) +
                         " degrees of freedom.");
    }

    const ManovaModuleData& data_;
    const ManovaGroup& group_;
    const int p_;
    const int q_;
    const int n_;
    const int g_;
    std::vector<int> numbers_;
    std::vector<std::string> names_;
    // Error degrees of freedom after augmentation and adjustment. error_term sets it first, and
    // the scaling and probabilities that follow depend on it.
    int ne_ = 0;
    ManovaMatrix error_;           // E, all p+q variables
    ManovaMatrix adjusted_error_;  // E after the covariate adjustment
    // Filled only when there are covariates, like the inverse below; hypothesis takes the path
    // that reads them under the same condition.
    ManovaMatrix covariate_coefficients_;  // B = E_yx E_xx^-1
    ManovaMatrix covariate_inverse_;       // E_xx^-1
    double mse_ = 0.0;
    std::vector<double> inverse_sd_;
    // Decomposition of the adjusted error after reduction to correlations, not of the dispersion
    // matrix. Its whitening therefore has to be combined with inverse_sd_.
    Components error_components_;
    ManovaMatrix standardised_;    // z, p x G
    RaoF regression_f_;
};

}  // namespace

// Returns false when too few degrees of freedom are left or the first variate has no positive
// error sum of squares. A cancelled report returns true, so the caller has to test for
// cancellation separately.
bool report_manova_group(const ManovaModuleData& data, const ManovaGroup& group) {
    return GroupReport(data, group).run();
}

}  // namespace kalv::multivariate
