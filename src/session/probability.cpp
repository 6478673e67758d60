/*
 * Turns a typed F, T, chi-square or normal Z value into its tail probability and keeps the result
 * field current while the dialog is open. Changes reach update_probability, which reads the
 * buttons and fields afresh and hands the raw texts to compute_probability_text. tail_probability
 * then parses them and picks the distribution; a failure at any step travels back as an empty
 * optional and ends as an empty result field. Nothing is kept between events except what the
 * dialog's fields hold.
 */
#include "session/probability.h"

#include "core/cases/field_values.h"
#include "core/matrix/numerics.h"
#include "core/options/lists.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"
#include "platform/dialogs/dialog.h"

#include <optional>

namespace kalv::session {
namespace {

constexpr int kProbabilityDialog = 139;
constexpr int kFButton = 1121;
constexpr int kTButton = 1122;
constexpr int kChiSquareButton = 1123;
constexpr int kNormalZButton = 1124;
constexpr int kValueField = 1063;
// Holds the single degrees of freedom of T and chi-square, and the numerator's for F.
constexpr int kDegreesOfFreedomField = 1125;
constexpr int kDenominatorField = 1061;
constexpr int kProbabilityField = 1069;

std::optional<double> read_real(std::string_view text) {
    text = core::trim(text);
    if (text.empty()) return std::nullopt;
    bool error = false;
    const double value = core::parse_real_text(text, error);
    if (error) return std::nullopt;
    return value;
}

// Blank reads as 0 where `blank_allowed`.
std::optional<int> read_integer(std::string_view text, bool blank_allowed) {
    text = core::trim(text);
    if (text.empty() && !blank_allowed) return std::nullopt;
    bool error = false;
    const int value = core::parse_variable_number(text, error);
    if (error) return std::nullopt;
    return value;
}

std::optional<double> tail_probability(ProbabilityStatistic statistic, std::string_view value,
                                       std::string_view df_text, std::string_view denominator_text) {
    const std::optional<double> x = read_real(value);
    if (!x) return std::nullopt;
    // The normal tail needs no degrees of freedom.
    if (statistic == ProbabilityStatistic::NormalZ) return core::compute_normal_two_sided_probability(*x);

    const std::optional<int> n1 = read_integer(df_text, false);
    // Only F uses the denominator, so T and chi-square accept a blank here. Unreadable text still
    // empties the result for them too.
    const std::optional<int> n2 =
        read_integer(denominator_text, statistic != ProbabilityStatistic::F);
    if (!n1 || !n2) return std::nullopt;
    // A tail without positive degrees of freedom is not defined.
    if (*n1 <= 0 || (statistic == ProbabilityStatistic::F && *n2 <= 0)) return std::nullopt;
    switch (statistic) {
        // The square of a t value with n degrees of freedom follows F with 1 and n, so this is the
        // two-sided probability: x = -2 and x = 2 both give the F tail at 4.
        case ProbabilityStatistic::T: return core::compute_f_tail_probability(1, *n1, *x * *x);
        case ProbabilityStatistic::F: return core::compute_f_tail_probability(*n1, *n2, *x);
        case ProbabilityStatistic::ChiSquare: return core::compute_chi_square_tail_probability(*n1, *x);
        // Already answered above, before the degrees of freedom were read; the case only completes
        // the switch.
        case ProbabilityStatistic::NormalZ: break;
    }
    return std::nullopt;
}

ProbabilityStatistic chosen_statistic(const platform::Dialog& dialog) {
    if (dialog.checked(kFButton)) return ProbabilityStatistic::F;
    if (dialog.checked(kTButton)) return ProbabilityStatistic::T;
    if (dialog.checked(kChiSquareButton)) return ProbabilityStatistic::ChiSquare;
    return ProbabilityStatistic::NormalZ;
}

// Runs on every change of a field or a statistic.
void update_probability(platform::Dialog& dialog, int, platform::DialogEvent event) {
    // Gaining focus changes no input, so there is nothing to compute again.
    if (event == platform::DialogEvent::Focused) return;
    const ProbabilityStatistic statistic = chosen_statistic(dialog);
    const std::string result =
        compute_probability_text(statistic, dialog.text(kValueField), dialog.text(kDegreesOfFreedomField),
                                 dialog.text(kDenominatorField));
    // Fields the statistic ignores are tidied only once there is a result, so an unfinished entry
    // is not overwritten. The result was computed before these writes and does not depend on them.
    if (!result.empty() && statistic == ProbabilityStatistic::NormalZ) {
        dialog.set_text(kDegreesOfFreedomField, "1");
        dialog.set_text(kDenominatorField, "");
    } else if (!result.empty() && statistic == ProbabilityStatistic::ChiSquare) {
        dialog.set_text(kDenominatorField, "");
    }
    dialog.set_text(kProbabilityField, result);
}

}  // namespace

std::string compute_probability_text(ProbabilityStatistic statistic, std::string_view value,
                                     std::string_view degrees_of_freedom,
                                     std::string_view denominator_degrees_of_freedom) {
    const std::optional<double> p =
        tail_probability(statistic, value, degrees_of_freedom, denominator_degrees_of_freedom);
    return p ? core::format_fixed(*p, 8, 4) : std::string();
}

void run_probability_command() {
    platform::Dialog dialog(kProbabilityDialog);
    dialog.enable(kProbabilityField, false);  // the result is shown, not typed
    // One handler serves every input because it rereads all of them and ignores the control
    // number. The probability field is left out, as the handler itself writes it.
    for (int control : {kValueField, kDegreesOfFreedomField, kDenominatorField, kFButton, kTButton,
                        kChiSquareButton, kNormalZButton})
        dialog.on(control, update_probability);
    dialog.show();
}

}  // namespace kalv::session
