// REGRESSION's step-wise procedure: forced predictors first, then at each
// step the least useful predictor in the equation leaves or the most useful
// candidate enters, a categorical variable's dummies as one group.
#include "regression/regression/regression.h"

#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/matrix/numerics.h"
#include "core/options/lists.h"
#include "core/text/field_format.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace kalv::regression {
namespace {

constexpr int kEntryNameLength = 24;

// A change the procedure may make: the entries first..first + size - 1
// (one entry, or a dummy group) enter or leave together.
struct Candidate {
    int first = 0;
    int size = 0;
    double D = 0.0;  // the change of the residual diagonal; negative in the equation
    bool in_equation = false;
};

struct Change {
    bool removal = false;
    int first = 0;
    int size = 0;
    double F = 0.0;
    double probability = 0.0;
};

// One line of the marginal R-squares table: an entry, or a dummy group's "ALL".
struct MarginalLine {
    int local = 0;
    bool group = false;
    double D = 0.0;
};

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
            std::vector<Candidate> candidates;
            std::vector<MarginalLine> marginal;
            if (!scan(candidates, marginal)) return;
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
            print_marginal_table(marginal);
            if (cancelled()) return;

            Change change;
            bool found = false;
            if (!choose_change(candidates, change, found)) return;
            if (!found) break;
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
            if (!sweep(change.first, change.first + change.size - 1)) return;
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

    // Sweeps the entries first..last whose flag is that of `first`; a pivot
    // at rounding level means the matrix has lost its positive definiteness.
    bool sweep(int first, int last) {
        double determinant = 1.0;
        int error = 0;
        core::sweep_packed_matrix(e_.R, first, last, e_.n, e_.Status, flag(first), determinant, error,
                                  kCorrelationTolerance);
        if (error != 0) return fail("0***** Negative diagonal element");
        e_.Determinant *= determinant;
        return true;
    }

    bool enter_forced_predictors() {
        int count = 0;
        for (int l = 1; l <= e_.n; ++l) count += flag(l) == kForcedFlag ? 1 : 0;
        if (count == 0) return true;
        double determinant = 1.0;
        int error = 0;
        core::sweep_packed_matrix(e_.R, 1, e_.n, e_.n, e_.Status, kForcedFlag, determinant, error,
                                  kCorrelationTolerance);
        if (error != 0) return fail("0***** Negative diagonal element");
        e_.Determinant *= determinant;
        e_.df -= count;
        core::print_line("-Regression based on forced variables alone");
        return true;
    }

    // The joint contribution of a dummy group: its entries and the dependent
    // swept apart, the dependent's diagonal starting at 0. False when the
    // group is collinear with the equation.
    bool group_contribution(int first, int last, double& D) const {
        std::vector<int> locals;
        for (int l = first; l <= last; ++l) locals.push_back(l);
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
        return true;
    }

    // Each entry's contribution and the candidates; false after a negative diagonal.
    bool scan(std::vector<Candidate>& candidates, std::vector<MarginalLine>& marginal) {
        e_.k = 0;
        for (int l = 1; l <= e_.n; ++l) {
            if (l == e_.y) continue;
            const double diagonal = e_.at(l, l);
            if (diagonal < -kCorrelationTolerance) return fail("0***** Negative diagonal element");
            const bool in = e_.in_equation(l);
            // Out of the equation at rounding level: collinear with it, no candidate.
            const bool collinear = !in && diagonal <= kCorrelationTolerance;
            const double element = e_.at(l, e_.y);
            double D = collinear ? 0.0 : element * element / diagonal;
            if (in) {
                ++e_.k;
                D = -D;
            }
            marginal.push_back({l, false, D});
            if (!is_dummy(l)) {
                if (!forced(l) && !collinear) candidates.push_back({l, 1, D, in});
                continue;
            }
            if (l != group_last_[static_cast<std::size_t>(l)]) continue;
            const int first = group_first_[static_cast<std::size_t>(l)];
            double group_D = 0.0;
            const bool usable = group_contribution(first, l, group_D);
            marginal.push_back({l, true, group_D});
            if (usable && !forced(first)) candidates.push_back({first, l - first + 1, group_D, in});
        }
        return true;
    }

    // The removal test first, then the entry test; `found` false when the
    // procedure is complete. False after a failure.
    bool choose_change(const std::vector<Candidate>& candidates, Change& change, bool& found) {
        const Candidate* entering = nullptr;
        const Candidate* removal = nullptr;
        for (const Candidate& c : candidates) {
            if (c.in_equation) {
                if (removal == nullptr || c.D > removal->D) removal = &c;
            } else if (c.D > 0.0 && (entering == nullptr || c.D > entering->D)) {
                entering = &c;
            }
        }
        const double residual = e_.at(e_.y, e_.y);
        const RegressionDefinitionRecord& d = definition_;
        if (removal != nullptr) {
            const int m = removal->size;
            const double F = (std::abs(removal->D) / m) / (residual / e_.df);
            const double p = core::compute_f_tail_probability(m, e_.df, F);
            if (d.ProbabilityCriteria ? p > d.ProbabilityToRemove : F < d.FToRemove) {
                change = {true, removal->first, m, F, p};
                found = true;
                return true;
            }
        }
        if (entering == nullptr) return true;
        const int m = entering->size;
        const double D = entering->D;
        if (residual - D <= 0.0) return fail("0***** Negative diagonal element");
        // The probability of F itself: m and df - m degrees of freedom.
        const int df = e_.df - m;
        const double F = D * df / ((residual - D) * m);
        const double p = df > 0 ? core::compute_f_tail_probability(m, df, F) : 1.0;
        if (d.ProbabilityCriteria ? p >= d.ProbabilityToEnter : d.FToEnter > F) return true;
        change = {false, entering->first, m, F, p};
        found = true;
        return true;
    }

    void print_step(int step) const {
        core::print_line("-STEP " + core::format_int(step, 0));
        core::print_line("0  VARIABLE " + core::format_variable_number(variable(previous_.first), 0, false) +
                         (previous_.removal ? " REMOVED" : " ENTERED") + core::format_fixed(previous_.F, 20, 3) +
                         " F-LEVEL" + core::format_fixed(previous_.probability, 8, 3) + " PROBABILITY");
    }

    void print_marginal_table(const std::vector<MarginalLine>& marginal) const {
        core::print_line(
            "-MARGINAL R-SQUARES FOR ALL POTENTIAL PREDICTORS\\0           ?          MARGINAL    "
            "PREVIOUSLY\\    VARIABLE             RSQD        IN (*)        NAME");
        std::string line;
        for (const MarginalLine& m : marginal) {
            const std::string magnitude = core::format_exponent(std::abs(m.D), 15, 4);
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
};

}  // namespace

void run_stepwise_regression(RegressionEquation& equation) {
    StepwiseProcedure(equation).run();
}

}  // namespace kalv::regression
