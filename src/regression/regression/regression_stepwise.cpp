// REGRESSION's step-wise procedure: forced predictors first, then at each
// step the least useful predictor in the equation leaves or the most useful
// candidate enters, a categorical variable's dummies as one group.
//
// Each step is taken from the swept sums while they hold what it decides and
// prints: the order of the candidates, the criteria, the F-level and the
// marginal R-squares. Near a perfect fit they do not (1 - R^2 of 1E-12 from
// sums that carry 1E-16), and the procedure goes on from the cases read
// again into a triangle (StepCaseTriangle), which decides as exact
// arithmetic would.
#include "regression/regression/regression.h"
#include "regression/regression/regression_step_fit.h"

#include "core/listing/listing.h"
#include "core/listing/number_column.h"
#include "core/listing/run_status.h"
#include "core/matrix/fit_rounding.h"
#include "core/matrix/numerics.h"
#include "core/options/lists.h"
#include "core/text/field_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace kalv::regression {
namespace {

constexpr int kEntryNameLength = 24;
// The marginal R-squares print four significant digits.
constexpr int kMarginalDigits = 4;
// The sums must hold an F-level's printed digits, or eleven of them.
constexpr int kStepSumsDigits = 11;
// What the residual of a column on others that it depends on keeps, beside
// the sizes of its coefficients, where its values were computed in doubles.
constexpr double kDependentRoot = 64.0 * std::numeric_limits<double>::epsilon();

// A change the procedure may make: the entries first..first + size - 1
// (one entry, or a dummy group) enter or leave together.
struct Candidate {
    int first = 0;
    int size = 0;
    double D = 0.0;  // the change of the residual diagonal; negative in the equation
    core::DoubleDouble gain;  // |D|, carried past a double's digits from the cases
    double error = 0.0;       // what D may carry
    core::DoubleDouble rest;  // 1 - R^2 after the change
    double rest_error = 0.0;
    bool in_equation = false;
};

struct Change {
    bool removal = false;
    int first = 0;
    int size = 0;
    core::DoubleDouble F;
    int digits = core::kDoubleDigits;  // of F that the step holds
    double probability = 0.0;
};

// One line of the marginal R-squares table: an entry, or a dummy group's "ALL".
struct MarginalLine {
    int local = 0;
    bool group = false;
    double D = 0.0;
    int digits = kMarginalDigits;  // of the four printed that D holds
};

enum class Outcome { Complete, Change, Fail };

// What a step found: its marginal R-squares and its decision.
struct Step {
    std::vector<MarginalLine> marginal;
    Outcome outcome = Outcome::Complete;
    Change change;
};

// The significant digits of the four printed that `value` carrying `error`
// holds: each within a tenth of a unit of its last.
int marginal_digits(double value, double error) {
    value = std::abs(value);
    if (value == 0.0 || !(error > 0.0)) return kMarginalDigits;
    // value = 0.dddd times 10^e: a unit of the d-th digit is 10^(e - d).
    const int e = static_cast<int>(std::floor(std::log10(value))) + 1;
    for (int d = kMarginalDigits; d > 0; --d)
        if (error <= 0.1 * std::pow(10.0, e - d)) return d;
    return 0;
}

// `value` to `digits` significant digits; 0 with none.
double rounded_to_digits(double value, int digits) {
    if (digits <= 0) return 0.0;
    char text[40];
    std::snprintf(text, sizeof text, "%.*e", digits - 1, value);
    return std::strtod(text, nullptr);
}

// Whether F's relative error could carry it across a criterion: `decides`
// is monotone in F.
template <typename Decides>
bool decision_uncertain(double F, double relative, Decides decides) {
    if (!(relative < 1.0)) return true;
    return decides(F * (1.0 - relative)) != decides(F * (1.0 + relative));
}

class StepwiseProcedure {
public:
    explicit StepwiseProcedure(RegressionEquation& equation)
        : e_(equation), state_(regression_state()), definition_(*equation.Definition) {
        group_first_.assign(static_cast<std::size_t>(e_.n) + 1, 0);
        group_last_.assign(static_cast<std::size_t>(e_.n) + 1, 0);
        for (int l = 1; l <= e_.n; ++l) {
            const bool same_group = l > 1 && is_dummy(l) && is_dummy(l - 1) && variable(l) == variable(l - 1);
            group_first_[static_cast<std::size_t>(l)] = same_group ? group_first_[static_cast<std::size_t>(l - 1)] : l;
        }
        for (int l = e_.n; l >= 1; --l) {
            const bool same_group = l < e_.n && group_first_[static_cast<std::size_t>(l + 1)] ==
                                                    group_first_[static_cast<std::size_t>(l)];
            group_last_[static_cast<std::size_t>(l)] = same_group ? group_last_[static_cast<std::size_t>(l + 1)] : l;
        }
    }

    void run() {
        e_.Unusable = false;
        if (!enter_forced_predictors()) return;
        seen_.insert(current_equation());
        for (int step = 0;; ++step) {
            Step found;
            if (!take_step(found)) return;
            if (e_.k > 0) {
                if (step > 0) {
                    core::start_new_page();
                    if (cancelled()) return;
                    print_step(step);
                }
                e_.Unusable = false;
                print_regression_equation(e_);
                if (cancelled() || core::aborted()) return;
            }
            print_marginal_table(found.marginal);
            if (cancelled()) return;

            if (found.outcome == Outcome::Fail) {
                fail("0***** Negative diagonal element");
                return;
            }
            if (found.outcome == Outcome::Complete) break;
            const Change& change = found.change;
            std::vector<bool> next = current_equation();
            for (int l = change.first; l < change.first + change.size; ++l)
                next[static_cast<std::size_t>(l)] = !next[static_cast<std::size_t>(l)];
            // Decisions depend on the equation alone: coming back means looping.
            if (seen_.contains(next)) {
                core::print_line("0***** Step-wise selection would repeat an earlier equation; stopped");
                break;
            }
            e_.df += change.removal ? change.size : -change.size;
            if (e_.df <= 0) {
                fail("0***** No more degrees of freedom");
                return;
            }
            if (!make_change(change)) return;
            seen_.insert(std::move(next));
            previous_ = change;
        }
        core::print_line("0Step-wise regression completed");
        if (e_.k == 0) e_.Unusable = true;
    }

private:
    static bool cancelled() { return core::run_status().CancelFlag; }

    int entry(int local) const { return definition_.LocalList[static_cast<std::size_t>(local - 1)]; }
    int variable(int local) const { return state_.VariableList[static_cast<std::size_t>(entry(local) - 1)]; }
    bool is_dummy(int local) const { return state_.is_dummy_entry(entry(local)); }
    int flag(int local) const { return e_.Status[static_cast<std::size_t>(local - 1)]; }
    bool forced(int local) const { return std::abs(flag(local)) == kForcedFlag; }

    static std::vector<int> span(int first, int size) {
        std::vector<int> locals;
        for (int l = first; l < first + size; ++l) locals.push_back(l);
        return locals;
    }

    std::vector<bool> current_equation() const {
        std::vector<bool> in(static_cast<std::size_t>(e_.n) + 1, false);
        for (int l = 1; l <= e_.n; ++l) in[static_cast<std::size_t>(l)] = e_.in_equation(l);
        return in;
    }

    bool fail(std::string_view line) {
        core::print_line(line);
        e_.Unusable = true;
        return false;
    }

    // Whether the cases can still be read for a step the sums cannot hold.
    bool can_read_cases() const { return !from_cases_ && !without_cases_; }

    // Goes on from the cases: the triangle of the current equation, and the
    // swept matrix made again from it. False when there are none to read
    // (the sums go on, printing what they hold) or reading failed (AbortFlag).
    bool read_cases() {
        if (!can_read_cases()) return false;
        if (!triangle_.read(e_)) {
            without_cases_ = true;
            return false;
        }
        from_cases_ = true;
        triangle_.sweep_into(e_);
        return true;
    }

    // What 1 - R^2 of an equation whose standardized coefficients sum to
    // `magnitude` - 1 in size may carry on the step's route.
    double rest_error(double magnitude, double rest) const {
        if (from_cases_) {
            const double g = triangle_.unit() * magnitude;
            return 2.0 * g * std::sqrt(std::max(rest, 0.0)) + g * g;
        }
        return core::fit_rounding(state_.CasesAccepted, e_.n, magnitude);
    }
    // What the contribution D of one entry may carry. Its change moves the
    // residual vector v of the equation (standardized units) by `spread` in
    // size: its coefficient times (1 + the sizes of the entry's own
    // coefficients on the rest of the equation, `row`). From the sums, each
    // correlation carries e, and D's error is |2 g w'E v - g^2 w'E w| to
    // first order; from the cases, each residual carries the unit times the
    // sizes it is taken from, beside the residual itself (`rest` of it left)
    // and the entry's own residual (`own` of its sum of squares).
    double contribution_error(double magnitude, double spread, double row, double own, double D,
                              double rest) const {
        if (!from_cases_)
            return core::fit_rounding(state_.CasesAccepted, e_.n, 1.0) * spread * (2.0 * magnitude + spread);
        const double u = triangle_.unit();
        rest = std::max(rest, 0.0);
        const double apart = std::sqrt(rest / std::max(own, std::numeric_limits<double>::min()));
        const double second = u * (row * apart + magnitude);
        return 2.0 * u * (spread * std::sqrt(rest) + std::sqrt(std::abs(D)) * (magnitude + spread)) + second * second;
    }

    // 1 plus the sizes of the standardized coefficients of the equation.
    double magnitude() const {
        double m = 1.0;
        for (int l = 1; l <= e_.n; ++l)
            if (l != e_.y && e_.in_equation(l)) m += std::abs(e_.beta_of(l));
        return m;
    }
    // The same bounded after `locals` enter (or leave), `sizes` being their
    // coefficients after entering (or their coefficients over their
    // inverse's diagonal) in size: each coefficient left moves by at most
    // theirs times its own with them.
    double changed_magnitude(const std::vector<int>& locals, const std::vector<double>& sizes, bool entering) const {
        const auto changing = [&](int l) { return l >= locals.front() && l <= locals.back(); };
        double m = 1.0;
        for (int l = 1; l <= e_.n; ++l)
            if (l != e_.y && e_.in_equation(l) && !changing(l)) m += std::abs(e_.beta_of(l));
        for (std::size_t t = 0; t < locals.size(); ++t) {
            double row = entering ? 1.0 : 0.0;
            for (int i = 1; i <= e_.n; ++i)
                if (i != e_.y && e_.in_equation(i) && !changing(i)) row += std::abs(e_.at(i, locals[t]));
            m += sizes[t] * row;
        }
        return m;
    }
    // The columns' own coefficients on the equation, in size, plus 1.
    double column_magnitude(int local) const {
        double m = 1.0;
        for (int i = 1; i <= e_.n; ++i)
            if (i != e_.y && i != local && e_.in_equation(i)) m += std::abs(e_.at(i, local));
        return m;
    }

    // Sweeps the entries first..last whose flag is `which`. A pivot at
    // rounding level means the sums have lost the matrix's positive
    // definiteness: false, the matrix and the flags left as they were.
    bool sweep(int first, int last, int which) {
        const std::vector<double> R = e_.R;
        const std::vector<int> status = e_.Status;
        double determinant = 1.0;
        int error = 0;
        core::sweep_packed_matrix(e_.R, first, last, e_.n, e_.Status, which, determinant, error,
                                  kCorrelationTolerance);
        if (error != 0) {
            e_.R = R;
            e_.Status = status;
            return false;
        }
        e_.Determinant *= determinant;
        return true;
    }

    // The change made on the swept sums, or on the triangle; from the
    // triangle too where the sums cannot sweep it.
    bool make_change(const Change& change) {
        const std::vector<int> locals = span(change.first, change.size);
        if (!from_cases_) {
            if (sweep(change.first, change.first + change.size - 1, flag(change.first))) return true;
            if (!read_cases()) return core::aborted() ? false : fail("0***** Negative diagonal element");
        }
        triangle_.apply(locals, !change.removal);
        triangle_.sweep_into(e_);
        return true;
    }

    bool enter_forced_predictors() {
        std::vector<int> locals;
        for (int l = 1; l <= e_.n; ++l)
            if (flag(l) == kForcedFlag) locals.push_back(l);
        if (locals.empty()) return true;
        if (!sweep(1, e_.n, kForcedFlag)) {
            // Only a real dependence among them stops the regression.
            if (!read_cases()) return core::aborted() ? false : fail("0***** Negative diagonal element");
            for (const int l : locals) {
                if (triangle_.enter({l}).smallest_root <= kDependentRoot * static_cast<double>(e_.n))
                    return fail("0***** Negative diagonal element");
                triangle_.apply({l}, true);
            }
            triangle_.sweep_into(e_);
        }
        e_.df -= static_cast<int>(locals.size());
        core::print_line("-Regression based on forced variables alone");
        return true;
    }

    // The joint contribution of a dummy group on the swept sums: its entries
    // and the dependent swept apart, the dependent's diagonal starting at 0;
    // `sizes` gets the group's coefficients after the sweep, in size. False
    // when the group is collinear with the equation.
    bool group_contribution(int first, int last, double& D, std::vector<double>& sizes) const {
        std::vector<int> locals = span(first, last - first + 1);
        // The order of the full matrix keeps the stored elements' signs.
        const auto y_at = std::find_if(locals.begin(), locals.end(), [this](int l) { return l > e_.y; });
        locals.insert(y_at, e_.y);
        const int order = static_cast<int>(locals.size());
        std::vector<double> small(static_cast<std::size_t>(order) * static_cast<std::size_t>(order + 1) / 2);
        std::vector<int> status(static_cast<std::size_t>(order));
        int y_small = 0;
        for (int a = 1; a <= order; ++a) {
            const int la = locals[static_cast<std::size_t>(a - 1)];
            status[static_cast<std::size_t>(a - 1)] = flag(la);
            if (la == e_.y) y_small = a;
            for (int b = 1; b <= a; ++b)
                small[static_cast<std::size_t>(core::get_packed_index(a, b) - 1)] =
                    e_.at(la, locals[static_cast<std::size_t>(b - 1)]);
        }
        small[static_cast<std::size_t>(core::get_packed_index(y_small, y_small) - 1)] = 0.0;
        const int group_first = y_small == 1 ? 2 : 1;
        const int group_last = y_small == order ? order - 1 : order;
        double determinant = 1.0;
        int error = 0;
        core::sweep_packed_matrix(small, group_first, group_last, order, status,
                                  status[static_cast<std::size_t>(group_first - 1)], determinant, error,
                                  kCorrelationTolerance);
        if (error != 0) return false;
        D = -small[static_cast<std::size_t>(core::get_packed_index(y_small, y_small) - 1)];
        sizes.clear();
        for (int a = 1; a <= order; ++a)
            if (a != y_small)
                sizes.push_back(std::abs(small[static_cast<std::size_t>(core::get_packed_index(a, y_small) - 1)]));
        return true;
    }

    // The contribution of entering or removing `locals` and the fit left
    // after it, on the step's route; `usable` false when they are collinear
    // with the equation.
    Candidate contribution(const std::vector<int>& locals, double rest, double current, bool& usable,
                           bool& unsure) const {
        Candidate c;
        c.first = locals.front();
        c.size = static_cast<int>(locals.size());
        c.in_equation = e_.in_equation(c.first);
        const bool in = c.in_equation;
        const double m = magnitude();
        std::vector<double> sizes;
        double spread = 0.0;  // for one entry: the residual vector's move, its row and own residual
        double row = 1.0;
        double own = 1.0;
        double D = 0.0;
        usable = true;
        if (locals.size() == 1) {
            const int l = c.first;
            const double diagonal = e_.at(l, l);
            usable = in || diagonal > kCorrelationTolerance;
            const double element = e_.at(l, e_.y);
            if (usable) D = element * element / diagonal;
            // In the equation its coefficients on the others are the
            // inverse's column over its diagonal, and it keeps 1 / diagonal.
            const double scale = in ? diagonal : 1.0;
            row = 1.0;
            for (int i = 1; i <= e_.n; ++i)
                if (i != e_.y && i != l && e_.in_equation(i)) row += std::abs(e_.at(i, l)) / scale;
            own = in ? 1.0 / diagonal : diagonal;
            const double size = in ? std::abs(e_.beta_of(l)) / diagonal : (usable ? std::abs(element) / diagonal : 0.0);
            sizes = {size};
            spread = (in ? std::abs(e_.beta_of(l)) : size) * row;
        } else {
            usable = group_contribution(locals.front(), locals.back(), D, sizes);
            if (!usable) sizes.assign(locals.size(), 0.0);
            D = std::abs(D);
        }
        const double after_magnitude = changed_magnitude(locals, sizes, !in);
        if (from_cases_) {
            const StepChangeFit fit = in ? triangle_.remove(locals) : triangle_.enter(locals);
            if (!in) {
                double column = 1.0;
                for (const int l : locals) column = std::max(column, column_magnitude(l));
                usable = fit.smallest_root > kDependentRoot * column;
            }
            c.gain = usable ? fit.change : core::DoubleDouble();
            c.rest = fit.rest;
        } else {
            // Collinear at the rounding level of the sums, or not positive:
            // the sums cannot tell a dependence from a small diagonal.
            if (!usable || D < 0.0) unsure = true;
            c.gain = D;
            c.rest = in ? rest + D : rest - D;
        }
        const double after = static_cast<double>(c.rest);
        c.rest_error = rest_error(after_magnitude, after);
        c.error = locals.size() == 1 ? contribution_error(m, spread, row, own, static_cast<double>(c.gain), rest)
                                      : current + c.rest_error;
        c.D = static_cast<double>(c.gain);
        if (in) c.D = -c.D;
        return c;
    }

    // Each entry's contribution and the candidates. `unsure` when the sums
    // cannot hold what the step decides or prints.
    void scan(std::vector<Candidate>& candidates, std::vector<MarginalLine>& marginal, bool& unsure) {
        e_.k = 0;
        const core::DoubleDouble rest = from_cases_ ? triangle_.rest() : core::DoubleDouble(e_.at(e_.y, e_.y));
        const double current = rest_error(magnitude(), static_cast<double>(rest));
        for (int l = 1; l <= e_.n; ++l) {
            if (l == e_.y) continue;
            const bool in = e_.in_equation(l);
            // A negative inverse diagonal: the sums have lost the matrix.
            if (!from_cases_ && e_.at(l, l) < -kCorrelationTolerance) unsure = true;
            if (in) ++e_.k;
            bool usable = true;
            Candidate c = contribution({l}, static_cast<double>(rest), current, usable, unsure);
            add_line(marginal, {l, false, c.D, marginal_digits(c.D, c.error)}, unsure);
            if (!is_dummy(l)) {
                if (!forced(l) && usable) candidates.push_back(c);
                continue;
            }
            if (l != group_last_[static_cast<std::size_t>(l)]) continue;
            const int first = group_first_[static_cast<std::size_t>(l)];
            Candidate group =
                contribution(span(first, l - first + 1), static_cast<double>(rest), current, usable, unsure);
            if (!usable) group.D = 0.0;
            add_line(marginal, {l, true, group.D, usable ? marginal_digits(group.D, group.error) : kMarginalDigits},
                     unsure);
            if (usable && !forced(first)) candidates.push_back(group);
        }
    }

    void add_line(std::vector<MarginalLine>& marginal, const MarginalLine& line, bool& unsure) const {
        if (line.digits < kMarginalDigits && !from_cases_) unsure = true;
        marginal.push_back(line);
    }

    // The step's marginal R-squares and decision, from the sums while they
    // hold it, else from the cases. False after a failure printed.
    bool take_step(Step& step) {
        for (;;) {
            std::vector<Candidate> candidates;
            step.marginal.clear();
            bool unsure = false;
            scan(candidates, step.marginal, unsure);
            if (!unsure) step.outcome = choose_change(candidates, step.change, unsure);
            if (!unsure || !can_read_cases()) break;
            if (read_cases()) continue;
            if (core::aborted()) return false;
        }
        if (from_cases_ || !without_cases_) return true;
        // Without the cases the sums decide as they can: what they cannot
        // sweep is no candidate, and a diagonal below 0 ends the regression.
        for (int l = 1; l <= e_.n; ++l)
            if (l != e_.y && e_.at(l, l) < -kCorrelationTolerance) return fail("0***** Negative diagonal element");
        return true;
    }

    // The candidate of one kind (in the equation or out of it) whose change
    // is largest, the first in local order among equals. From the cases, a
    // contribution within what either may carry of the largest is equal to
    // it; from the sums, such a one leaves the choice `unsure`.
    const Candidate* largest(const std::vector<Candidate>& candidates, bool in, bool& unsure) const {
        const Candidate* best = nullptr;
        for (const Candidate& c : candidates) {
            if (c.in_equation != in) continue;
            if (!in && !(c.D > (from_cases_ ? c.error : 0.0))) continue;
            if (best == nullptr || c.D > best->D) best = &c;
        }
        if (best == nullptr) return nullptr;
        for (const Candidate& c : candidates) {
            if (c.in_equation != in || &c == best || (!in && !(c.D > 0.0))) continue;
            if (c.D < best->D - (best->error + c.error)) continue;
            if (!from_cases_) {
                if (!without_cases_) unsure = true;
            } else if (c.first < best->first) {
                best = &c;
            }
        }
        return best;
    }

    // The digits of F a step holds with `relative` error; from the sums,
    // `unsure` when they fall short of those it prints (three decimals) and
    // of eleven.
    int f_digits(double F, double relative, bool& unsure) const {
        const int held = core::significant_digits(relative, 1);
        if (from_cases_ || without_cases_) return held;
        const int printed = F >= 5e-4 ? static_cast<int>(std::floor(std::log10(F))) + 1 + 3 : 0;
        if (held < std::min(printed, kStepSumsDigits)) unsure = true;
        return held;
    }

    // The removal test first, then the entry test.
    Outcome choose_change(const std::vector<Candidate>& candidates, Change& change, bool& unsure) {
        const core::DoubleDouble rest = from_cases_ ? triangle_.rest() : core::DoubleDouble(e_.at(e_.y, e_.y));
        const double current = rest_error(magnitude(), static_cast<double>(rest));
        const bool checked = !from_cases_ && !without_cases_;  // the sums must show they hold it
        const RegressionDefinitionRecord& d = definition_;
        if (const Candidate* removal = largest(candidates, true, unsure)) {
            const int m = removal->size;
            // From the cases past a double's digits; from the sums as they always were.
            const core::DoubleDouble F =
                from_cases_ ? removal->gain * core::DoubleDouble(e_.df) / (rest * core::DoubleDouble(m))
                            : core::DoubleDouble((std::abs(removal->D) / m) / (rest.hi / e_.df));
            const double f = static_cast<double>(F);
            const double relative = removal->error / std::abs(removal->D) + current / static_cast<double>(rest);
            const auto removes = [&](double value) {
                return d.ProbabilityCriteria ? core::compute_f_tail_probability(m, e_.df, value) > d.ProbabilityToRemove
                                             : value < d.FToRemove;
            };
            if (checked && decision_uncertain(f, relative, removes)) unsure = true;
            if (removes(f)) {
                change = {true, removal->first, m, F, f_digits(f, relative, unsure),
                          core::compute_f_tail_probability(m, e_.df, f)};
                return Outcome::Change;
            }
        }
        const Candidate* entering = largest(candidates, false, unsure);
        if (entering == nullptr) return Outcome::Complete;
        const int m = entering->size;
        const std::vector<int> locals = span(entering->first, m);
        const double after = static_cast<double>(entering->rest);
        if (!from_cases_ && !(after > (checked ? entering->rest_error : 0.0))) {
            if (checked) unsure = true;
            return Outcome::Fail;
        }
        // The probability of F itself: m and df - m degrees of freedom.
        const int df = e_.df - m;
        const core::DoubleDouble F =
            from_cases_ ? entering->gain * core::DoubleDouble(df) / (entering->rest * core::DoubleDouble(m))
                        : core::DoubleDouble(entering->D * df / (after * m));
        const double f = static_cast<double>(F);
        const double relative = entering->error / entering->D + entering->rest_error / after;
        const auto stops = [&](double value) {
            const double p = df > 0 ? core::compute_f_tail_probability(m, df, value) : 1.0;
            return d.ProbabilityCriteria ? p >= d.ProbabilityToEnter : d.FToEnter > value;
        };
        if (checked && decision_uncertain(f, relative, stops)) unsure = true;
        if (stops(f)) return Outcome::Complete;
        // From the cases only a fit perfect to the rounding of the data leaves nothing.
        if (from_cases_ && after <= triangle_.perfect_rest(locals)) return Outcome::Fail;
        change = {false, entering->first, m, F, f_digits(f, relative, unsure),
                  df > 0 ? core::compute_f_tail_probability(m, df, f) : 1.0};
        return Outcome::Change;
    }

    void print_step(int step) const {
        // An F too large for its field widens it; its digits past those the
        // step holds print as 0.
        core::NumberColumn f_column(20, 3);
        f_column.fit(previous_.F.hi);
        core::print_line("-STEP " + core::format_int(step, 0));
        core::print_line("0  VARIABLE " + core::format_variable_number(variable(previous_.first), 0, false) +
                         (previous_.removal ? " REMOVED" : " ENTERED") +
                         f_column.field(previous_.F.hi, previous_.F.lo, previous_.digits) + " F-LEVEL" +
                         core::format_fixed(previous_.probability, 8, 3) + " PROBABILITY");
    }

    void print_marginal_table(const std::vector<MarginalLine>& marginal) const {
        core::print_line(
            "-MARGINAL R-SQUARES FOR ALL POTENTIAL PREDICTORS\\0           ?          MARGINAL    "
            "PREVIOUSLY\\    VARIABLE             RSQD        IN (*)        NAME");
        std::string line;
        for (const MarginalLine& m : marginal) {
            // The digits it does not hold print as 0.
            const double shown =
                m.digits < kMarginalDigits ? rounded_to_digits(std::abs(m.D), m.digits) : std::abs(m.D);
            const std::string magnitude = core::format_exponent(shown, 15, 4);
            if (m.group) {
                // Columns 1-11 of the group's last line, then "ALL".
                core::print_line(line.substr(0, 11) + "ALL  " + magnitude);
                continue;
            }
            const int e = entry(m.local);
            line = " " + core::format_variable_number(variable(m.local), 9, true);
            line += is_dummy(m.local)
                        ? core::format_int(-state_.DummyCodes[static_cast<std::size_t>(e - 1)], 3)
                        : core::blanks(3);
            line += core::blanks(3) + magnitude + core::blanks(9) + (e_.in_equation(m.local) ? "*" : " ") +
                    core::blanks(8) +
                    core::format_text(state_.Names[static_cast<std::size_t>(e - 1)], kEntryNameLength);
            core::print_line(line);
        }
    }

    RegressionEquation& e_;
    const RegressionState& state_;
    const RegressionDefinitionRecord& definition_;
    std::vector<int> group_first_;  // per local entry: the first and last of its dummy group
    std::vector<int> group_last_;
    std::set<std::vector<bool>> seen_;  // the equations had so far
    Change previous_;
    StepCaseTriangle triangle_;
    bool from_cases_ = false;     // the steps go on from the triangle
    bool without_cases_ = false;  // no cases to read: the sums decide what they cannot hold
};

}  // namespace

void run_stepwise_regression(RegressionEquation& equation) {
    StepwiseProcedure(equation).run();
}

}  // namespace kalv::regression
