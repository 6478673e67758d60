// DISCRIM's stepwise selection: forward or backward, each candidate judged by
// the partial F of its change of Wilks' lambda, and the stepping summary.
#include "multivariate/discrim/discrim.h"
#include "multivariate/discrim/discrim_analysis.h"

#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/matrix/numerics.h"
#include "core/options/lists.h"
#include "core/text/field_format.h"

#include <cmath>
#include <limits>
#include <set>

namespace kalv::multivariate {
namespace {

// Changes the set of variables one at a time, starting from the single best variable or from all
// of them. Apart from that forward start, a pass of the loop first tries removals, if the model
// has at least two variables, and only when none is made tries entries. A trial recomputes the
// statistics of the changed model and compares its lambda with the current one. An accepted change
// is recorded and reported through take_model, which also sets the lambda for the next pass; the
// summary is printed from that record.
constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();  // prints as asterisks

// The NaN defaults stand for a trial that could not be computed; it is still listed but cannot be
// chosen.
struct Trial {
    int position = 0;
    double lambda = kNoValue;
    double f = kNoValue;
    double probability = kNoValue;
    bool candidate = false;  // a trial whose W_s is singular is none
};

// Positions come out in ascending order, so a model does not depend on the order in which its
// variables entered.
std::vector<int> model_of(const std::vector<char>& in) {
    std::vector<int> model;
    for (std::size_t k = 0; k < in.size(); ++k)
        if (in[k] != 0) model.push_back(static_cast<int>(k));
    return model;
}

// The trial of moving `position` into or out of the model; ratio_in_model
// turns the trial's lambda into a = lambda_in / lambda_out.
Trial run_trial(const DiscrimSums& sums, std::vector<char>& in, int position, double current_lambda, int q) {
    Trial trial;
    trial.position = position;
    const bool entering = in[static_cast<std::size_t>(position)] == 0;
    in[static_cast<std::size_t>(position)] = entering ? 1 : 0;
    DiscrimStatistics s;
    const DiscrimStatus status = compute_discrim_statistics(sums, model_of(in), s);
    // The flag is restored before the status is examined, so a failed trial also leaves the model
    // unchanged.
    in[static_cast<std::size_t>(position)] = entering ? 0 : 1;
    if (status != DiscrimStatus::Done) return trial;
    trial.lambda = s.lambda;
    // The larger model's lambda is on top either way: entering from 0.5 to 0.4 and removing from
    // 0.4 to 0.5 both give a = 0.8.
    const double a = entering ? s.lambda / current_lambda : current_lambda / s.lambda;
    const int G = sums.G;
    const int df2 = s.N - q - G + 2;
    trial.f = static_cast<double>(df2) / (G - 1) * (1.0 - a) / a;
    trial.probability = core::compute_f_tail_probability(G - 1, df2, trial.f);
    // A lambda of zero makes F infinite or NaN, which would upset the comparisons that pick a
    // variable.
    trial.candidate = std::isfinite(trial.f);
    return trial;
}

std::string identifier(const DiscrimModuleData& data, int position) {
    return " " + core::format_variable_number(data.VariableList[static_cast<std::size_t>(position)], 6, true);
}

// The sign selects the letter: -5 gives R5 and 12 gives V12.
std::string short_name(const DiscrimModuleData& data, int position) {
    const int number = data.VariableList[static_cast<std::size_t>(position)];
    return (number < 0 ? "R" : "V") + std::to_string(std::abs(number));
}

void print_trials(const DiscrimModuleData& data, const std::vector<Trial>& trials, int probability_decimals) {
    for (const Trial& t : trials)
        core::print_line(identifier(data, t.position) + core::format_fixed(t.lambda, 11, 3) +
                         core::format_fixed(t.f, 11, 3) + core::format_fixed(t.probability, 11, probability_decimals) +
                         "  " + discrim_variable_name(data, t.position));
}

void print_summary(const DiscrimModuleData& data, const DiscrimStepping& stepping) {
    core::print_line("-Stepwise discriminant analysis completed\\0Stepping Summary\\0Step   F-Ratio   Probability   "
                     "Wilks' Lambda  Eta Squared   Canonical R   Step Result");
    // Line k and entry k describe the same step; stopping at the shorter list skips an entry that
    // has no line.
    for (std::size_t k = 0; k < stepping.lines.size() && k < stepping.entries.size(); ++k) {
        const DiscrimStepLine& line = stepping.lines[k];
        const int entry = stepping.entries[k];
        std::string text = core::format_int(static_cast<long long>(k) + 1, 4) + core::format_fixed(line.f, 9, 2) +
                           core::format_fixed(line.probability, 14, 3) + core::format_fixed(line.lambda, 14, 3) +
                           core::format_fixed(1.0 - line.lambda, 14, 3);
        std::string result = core::format_fixed(line.canonical_r, 14, 3);
        if (entry == 0) {
            result += "      All variables";
        } else {
            // Entries hold the position plus one so that position 0 can carry a sign: 4 is
            // position 3 added, -4 is position 3 removed.
            const int position = std::abs(entry) - 1;
            result += (entry < 0 ? "      Removed " : "      Added ") + short_name(data, position);
            // Padding lines up the names after Added and Removed; the maximum keeps a longer text
            // from being cut.
            result.resize(std::max<std::size_t>(result.size(), 33), ' ');
            result += discrim_variable_name(data, position);
        }
        core::print_line(text + result);
    }
}

}  // namespace

void run_discrim_stepwise(DiscrimModuleData& data, const DiscrimSums& sums, const DiscrimStatistics& full,
                          DiscrimStepping& stepping) {
    const int p_all = data.VariableCount;
    const bool forward = !data.Backward;
    std::vector<char> in(static_cast<std::size_t>(p_all), 1);
    // A backward run measures its first removals against this value, so full must describe the
    // model with all variables.
    double current_lambda = full.lambda;
    std::set<std::vector<char>> begun;
    DiscrimStatistics s;
    // The lambda left in s becomes the baseline of the next pass. A false result makes the caller
    // return without a summary.
    const auto take_model = [&](int position, bool entering) {
        in[static_cast<std::size_t>(position)] = entering ? 1 : 0;
        stepping.entries.push_back(entering ? position + 1 : -(position + 1));
        const bool reported = report_discrim_model(data, sums, model_of(in), stepping, s);
        current_lambda = s.lambda;
        return reported;
    };

    for (;;) {
        // No model recurs under consistent criteria; this guards exact ties.
        if (!begun.insert(in).second) break;
        core::start_new_page();
        const double L0 = current_lambda;
        ++stepping.step;
        const int step = stepping.step;
        // This count still holds for the entry trials below, because a removal ends the pass at
        // once.
        int p = static_cast<int>(model_of(in).size());

        if (forward && step == 1) {
            // full.best is an index into full's model but serves here as a list position, so that
            // model must hold the whole list in order.
            if (full.best < 0) break;
            std::fill(in.begin(), in.end(), 0);
            core::print_line("0STEP 1");
            core::print_line("0ADDED " + short_name(data, full.best) + "  " + discrim_variable_name(data, full.best));
            if (!take_model(full.best, true)) return;
            if (p_all == 1) break;
            continue;
        }

        // Requiring two variables means a removal never empties the model.
        if (p >= 2) {
            std::vector<Trial> trials;
            // The last argument is the size of the larger of the two models compared: p here, p +
            // 1 for an entry.
            for (int v : model_of(in)) trials.push_back(run_trial(sums, in, v, L0, p));
            if (data.Aout > 0.0) {
                core::print_line("0CONDITIONAL LEVELS TO REMOVE (ALPHA > " + core::format_fixed(data.Aout, 0, 3) +
                                 ")\\0     ?     Lambdas       F          P(F)");
            } else {
                core::print_line("0CONDITIONAL LEVELS TO REMOVE (F-LEVEL <= " + core::format_fixed(data.Fout, 0, 3) +
                                 ")\\0   ?       Lambdas       F          P(F)");
            }
            print_trials(data, trials, 3);
            const Trial* chosen = nullptr;
            for (const Trial& t : trials) {
                if (!t.candidate) continue;
                // The weakest variable has the largest P or the smallest F, and ties go to the
                // earlier one. With P values of 0.02, 0.30 and 0.30 the second is picked, and it
                // is removed if Aout is below 0.30.
                if (chosen == nullptr || (data.ProbabilityCriteria ? t.probability > chosen->probability : t.f < chosen->f))
                    chosen = &t;
            }
            const bool remove = chosen != nullptr && (data.ProbabilityCriteria ? chosen->probability > data.Aout
                                                                                : chosen->f <= data.Fout);
            if (remove) {
                const Trial removed = *chosen;
                core::print_line("0STEP " + std::to_string(step));
                core::print_line("0REMOVED " + short_name(data, removed.position) + ", F " +
                                 core::format_fixed(removed.f, 0, 3) + ", Alpha " +
                                 core::format_fixed(removed.probability, 0, 3) + "  " +
                                 discrim_variable_name(data, removed.position));
                if (!take_model(removed.position, false)) return;
                // An entry after a removal that left one variable is a step of its own.
                continue;
            }
        }

        std::vector<Trial> trials;
        for (int v = 0; v < p_all; ++v)
            if (in[static_cast<std::size_t>(v)] == 0) trials.push_back(run_trial(sums, in, v, L0, p + 1));
        // This is reached when a backward run finds nothing to remove from its full set.
        if (trials.empty()) break;
        if (data.Ain > 0.0) {
            core::print_line("0CONDITIONAL LEVELS TO ADD (ALPHA < " + core::format_fixed(data.Ain, 0, 3) +
                             ")\\0   ?       Lambdas       F          P(F)");
        } else {
            core::print_line("0CONDITIONAL LEVELS TO ADD (F-LEVEL > " + core::format_fixed(data.Fin, 0, 3) +
                             ")\\0     ?     Lambdas       F          P(F)");
        }
        print_trials(data, trials, 4);
        const Trial* chosen = nullptr;
        for (const Trial& t : trials) {
            if (!t.candidate) continue;
            if (chosen == nullptr || (data.ProbabilityCriteria ? t.probability < chosen->probability : t.f > chosen->f))
                chosen = &t;
        }
        // Removal has already been ruled out in this pass, so without an acceptable entry the
        // model is final.
        if (chosen == nullptr ||
            (data.ProbabilityCriteria ? chosen->probability > data.Ain : chosen->f <= data.Fin))
            break;
        const Trial entered = *chosen;
        core::print_line("0STEP " + std::to_string(step));
        core::print_line("0ADDED " + short_name(data, entered.position) + ", F " + core::format_fixed(entered.f, 0, 3) +
                         ", Alpha " + core::format_fixed(entered.probability, 0, 3) + "  " +
                         discrim_variable_name(data, entered.position));
        if (!take_model(entered.position, true)) return;
        // begun has held the full set since the first pass, so another pass would stop at once
        // anyway.
        if (static_cast<int>(model_of(in).size()) == p_all) break;
    }
    // The breaks above all lead here, even when a forward run found no variable to start with.
    if (stepping.step > 0 && !core::aborted() && !core::run_status().CancelFlag) print_summary(data, stepping);
}

}  // namespace kalv::multivariate
