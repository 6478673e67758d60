// The checks of QUORVEX's variables and names against the analysis variables
// and the package's file names.
#include "imputation_bridge/quorvex.h"

#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/shared_text.h"
#include "core/text/text_utils.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <string>

namespace kalv::imputation_bridge {
namespace {

constexpr std::string_view kNotAvailable = " invalid or not available";
constexpr std::string_view kAlreadyIncluded = " already included; can't be more than one type.";
// The dialog cuts the root name field to the same 24 characters, and the refusal message names the
// number too, so the three change together.
constexpr std::size_t kRootNameLength = 24;

// The step names whose files a root must not be mistaken for: <root>_DATA.SET
// would be the DATA step's file of a shorter root.
constexpr std::array<std::string_view, 4> kStepSuffixes = {"_DATA", "_IMPUTE", "_DESCRIBE",
                                                           "_REGRESS"};
// Kept apart from the step suffixes because digits must follow it: A_MULT12 is refused, A_MULT is
// not.
constexpr std::string_view kMultipleSuffix = "_MULT";

void report_variable(std::string_view name, int number, std::string_view ending) {
    std::string& message = core::shared_text().MessageText;
    // A negative number is a recode variable, so -12 is reported as R12.
    message = std::string(name) + " variable " + (number < 0 ? "R" : "") +
              std::to_string(std::abs(number)) + std::string(ending);
    core::report_error(message);
}

// The position of the first analysis variable equal to the number; 0 when none.
int position_of(const QuorvexOptions& options, int number) {
    // The search stops at variable_count, so sub-list entries behind it cannot match. With
    // analysis variables 7, 12 and 15, number 15 gives position 3.
    const auto end = options.variable_list.begin() + options.variable_count;
    const auto found = std::find(options.variable_list.begin(), end, number);
    return found == end ? 0 : static_cast<int>(found - options.variable_list.begin()) + 1;
}

bool is_name_character(char c) {
    // The cast is needed because isalnum is undefined for a negative char value other than EOF.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

}  // namespace

int find_selected_variable(int& value, std::string_view name) {
    if (value == 0) return 0;
    const int position = position_of(quorvex_options(), value);
    if (position == 0) {
        report_variable(name, value, kNotAvailable);
        return -1;
    }
    value = position;
    return 0;
}

int find_selected_variables(int first, int count, std::string_view name) {
    QuorvexOptions& options = quorvex_options();
    int status = 0;
    for (int i = first; i < first + count; ++i) {
        int& value = options.entry(i);
        // With no analysis variables even a separator 0 goes on to the lookup, fails there and is
        // reported.
        if (value == 0 && options.variable_count > 0) continue;
        const int position = position_of(options, value);
        if (position == 0) {
            report_variable(name, value, kNotAvailable);
            status = -1;
        } else {
            // The number is overwritten in place, so a list may be converted once; a second pass
            // would take positions for variable numbers.
            value = position;
        }
    }
    return status;
}

void reject_already_selected(std::string_view name, int first, int count) {
    if (core::aborted()) return;
    const QuorvexOptions& options = quorvex_options();
    for (int i = first; i < first + count; ++i) {
        // Works while the new entries still lie behind variable_count; once that count covers
        // them, each would match itself. The loop goes on after a match, so further duplicates are
        // reported as well.
        if (position_of(options, options.entry(i)) == 0) continue;
        report_variable(name, options.entry(i), kAlreadyIncluded);
        core::set_abort_flag();
    }
}

std::string root_name_refusal(std::string_view root) {
    if (root.empty() || root.size() > kRootNameLength || !std::all_of(root.begin(), root.end(), is_name_character))
        return "Invalid root name; use 1 to 24 letters, digits or underscores";
    const std::string upper = core::to_upper(root);
    bool step_name = std::any_of(kStepSuffixes.begin(), kStepSuffixes.end(),
                                 [&](std::string_view suffix) { return upper.ends_with(suffix); });
    // For A_MULT12 the last non-digit is at index 5, so 8 - 5 - 1 = 2 digits, and the rest,
    // A_MULT, ends in the suffix. For an all-digit name npos wraps around and the result is the
    // full length.
    const std::size_t digits = upper.size() - upper.find_last_not_of("0123456789") - 1;
    if (digits > 0 && std::string_view(upper).substr(0, upper.size() - digits).ends_with(kMultipleSuffix))
        step_name = true;
    return step_name ? "Root name may not end in a step name" : "";
}

std::string statement_text_refusal(std::string_view keyword, std::string_view text) {
    // The setup takes the text as it stands: ";" would end its statement and
    // "%" open a section of its own.
    bool quoted = false;
    for (char c : text) {
        if (c == '"') quoted = !quoted;
        // The quote is toggled before this test, so "a;b" in double quotes passes while a bare a;b
        // is refused.
        if (!quoted && (c == ';' || c == '%')) return std::string(keyword) + " may not contain ; or %";
    }
    return "";
}

}  // namespace kalv::imputation_bridge
