// The variables of a REGRESSION run: the dummy-variable description, the
// definition of each regression and the list handed to GETDIC.
#include "regression/regression/regression.h"

#include "core/dialogs/prompts.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/lists.h"
#include "core/options/option_parser.h"
#include "core/session_settings.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"
#include "platform/dialogs/dialog.h"

#include <algorithm>
#include <string>

namespace kalv::regression {
namespace {

// Used when no probability to enter is given, and as the lower bound of the default probability to
// remove.
constexpr double kDefaultProbability = 0.025;
// Used when the F to enter is zero or negative.
constexpr double kDefaultFToEnter = 0.001;

// The dummy entries a description gives, built apart and taken only whole.
struct DummyEntries {
    std::vector<int> variables;
    std::vector<int> codes;
    // Largest number of codes of one variable, its reference category included, so it can exceed
    // the number of dummies by one.
    int largest_code_count = 0;
    int categorical_count = 0;
};

// Syntax and TooMany lead to different messages, but either one discards the entire description.
enum class DescriptionError { None, Syntax, TooMany };

class DescriptionParser {
public:
    // The capacity limits the dummy entries of the whole description, not those of one variable.
    explicit DescriptionParser(int capacity) : capacity_(capacity) {}

    // Cuts the text at each delimiter and hands over the delimiter with the number before it, if
    // there is one. R5(1-3) gives R alone, then 5 with the opening parenthesis, 1 with the minus
    // and 3 with the closing one; the result is variable -5 with the dummy codes 1 and 2.
    DescriptionError parse(std::string_view text) {
        constexpr std::string_view kDelimiters = ",-()RV";
        std::size_t pos = 0;
        while (pos < text.size()) {
            const std::size_t d = text.find_first_of(kDelimiters, pos);
            // A description has to end in a delimiter, so text left after the last one, such as a
            // variable without its list, is an error.
            if (d == std::string_view::npos) return DescriptionError::Syntax;
            const std::string_view number_text = text.substr(pos, d - pos);
            const bool has_number = !number_text.empty();
            int number = 0;
            if (has_number) {
                bool error = false;
                number = core::parse_variable_number(number_text, error);
                if (error) return DescriptionError::Syntax;
            }
            if (const DescriptionError e = delimiter(text[d], has_number, number);
                e != DescriptionError::None)
                return e;
            pos = d + 1;
        }
        // Rejects a prefix without a variable, a range without an end and a list without its
        // closing parenthesis. Empty text passes and yields no entries, which the dialog uses to
        // clear an earlier description.
        if (r_pending_ || v_pending_ || range_pending_ || (open_ && !closed_))
            return DescriptionError::Syntax;
        return DescriptionError::None;
    }

    const DummyEntries& entries() const { return entries_; }

private:
    // True while something begun by R, V or a minus still waits for its number.
    bool pending() const { return r_pending_ || v_pending_ || range_pending_; }

    DescriptionError delimiter(char c, bool has_number, int number) {
        switch (c) {
            case 'R':
            case 'V':
                // A prefix may stand only where a new variable begins: outside a list, with no
                // number before it and no other prefix open.
                if (has_number || open_ || closed_ || pending()) return DescriptionError::Syntax;
                (c == 'R' ? r_pending_ : v_pending_) = true;
                return DescriptionError::None;
            case '-':
                if (!has_number) {
                    // A minus sign makes the variable a recode variable.
                    if (open_ || closed_ || pending()) return DescriptionError::Syntax;
                    r_pending_ = true;
                    return DescriptionError::None;
                }
                // With a number before it the minus makes a range. A number directly after a
                // prefix is the variable itself and cannot begin one.
                if (range_pending_ || closed_ || r_pending_ || v_pending_)
                    return DescriptionError::Syntax;
                range_pending_ = true;
                range_first_ = number;
                return DescriptionError::None;
            case '(':
                if (!has_number || open_ || range_pending_ || closed_) return DescriptionError::Syntax;
                // Recode variables are kept as negative numbers from here on, so variable 5 and
                // recode variable 5 stay distinct in VariableList.
                variable_ = r_pending_ ? -number : number;
                open_ = true;
                r_pending_ = false;
                v_pending_ = false;
                code_count_ = 0;
                return DescriptionError::None;
            case ',':
                // After a closed list the comma separates two variables and only resets the state.
                // Inside a list it ends a code, which the test below checks.
                if (closed_ && !has_number && !pending()) {
                    open_ = false;
                    closed_ = false;
                    return DescriptionError::None;
                }
                if (!open_ || closed_ || !has_number || r_pending_ || v_pending_)
                    return DescriptionError::Syntax;
                return store(number, false);
            case ')':
                if (!has_number || !open_ || closed_ || r_pending_ || v_pending_)
                    return DescriptionError::Syntax;
                // open_ stays set together with closed_ until the comma that follows, so a second
                // variable without that comma is refused.
                closed_ = true;
                return store(number, true);
            default:
                return DescriptionError::Syntax;
        }
    }

    // A code (or the end of a pending range); the last code of a list is the
    // reference category and gets no dummy.
    DescriptionError store(int number, bool last) {
        const bool range = range_pending_;
        range_pending_ = false;
        // The arithmetic is in long long so that the size of a wide range cannot overflow, and the
        // loop below can step past the largest int and end.
        const long long low = range ? range_first_ : number;
        long long high = number;
        // Counts the reference category too. The clamp makes a reversed range count 0 and keeps a
        // very wide one within int for the cast.
        code_count_ += static_cast<int>(std::clamp(high - low + 1, 0LL, 1LL << 30));
        if (last) {
            entries_.largest_code_count = std::max(entries_.largest_code_count, code_count_);
            ++entries_.categorical_count;
            // Drops the reference category: 3(1,2,5) keeps dummies for 1 and 2 and has a code
            // count of 3, and 3(1-4) keeps 1, 2 and 3.
            --high;
        }
        // A lone last code is the reference; a range must keep a dummy.
        if (high < low) return range ? DescriptionError::Syntax : DescriptionError::None;
        for (long long code = low; code <= high; ++code) {
            // Checked before each entry is added, so a huge range stops at the capacity instead of
            // filling memory.
            if (static_cast<int>(entries_.variables.size()) >= capacity_)
                return DescriptionError::TooMany;
            entries_.variables.push_back(variable_);
            entries_.codes.push_back(static_cast<int>(code));
        }
        return DescriptionError::None;
    }

    int capacity_;
    DummyEntries entries_;
    bool open_ = false;
    bool closed_ = false;
    bool r_pending_ = false;
    bool v_pending_ = false;
    bool range_pending_ = false;
    int range_first_ = 0;
    int code_count_ = 0;
    int variable_ = 0;
};

}  // namespace

// Clears VariableList and starts it again with the dummies at its head. It must therefore run
// before the first define_regression, whose records hold positions in that list. After an error
// the list stays empty, because entries are copied only from a complete parse.
bool parse_dummy_description(std::string_view description) {
    RegressionState& state = regression_state();
    state.VariableList.clear();
    state.DummyCodes.clear();
    state.DummyEntryCount = 0;
    state.LargestCodeCount = 0;
    state.CategoricalCount = 0;

    std::string text(description);
    core::squeeze_blanks(text, '"');
    core::uppercase_outside_quotes(text);
    DescriptionParser parser(core::session_settings().MaxVariables);
    switch (parser.parse(core::trim(text))) {
        case DescriptionError::Syntax:
            core::print_line(" Error in CATEGORY descriptions");
            return false;
        case DescriptionError::TooMany:
            core::print_line(" Too many CATEGORIES");
            return false;
        case DescriptionError::None:
            break;
    }
    const DummyEntries& entries = parser.entries();
    state.VariableList = entries.variables;
    state.DummyCodes = entries.codes;
    state.DummyEntryCount = static_cast<int>(entries.variables.size());
    state.LargestCodeCount = entries.largest_code_count;
    state.CategoricalCount = entries.categorical_count;
    return true;
}

// Asks again until a description parses or the prompt is cancelled. The text is replaced by each
// answer, so on success the caller holds the accepted wording and can log it.
bool read_dummy_description(std::string& text) {
    for (;;) {
        if (parse_dummy_description(text)) return true;
        std::string answer(core::trim(text));
        if (core::prompt_replacement("", "Enter new categorical variable description:", answer,
                                     "REGRESSION") != platform::kOk) {
            core::set_cancelled();
            return false;
        }
        text = answer;
    }
}

// In dialog mode there is no statement being parsed, so the message goes out as a plain error;
// otherwise it is reported as an option error.
void refuse_regression_options(std::string_view message) {
    if (core::is_dialog_mode()) {
        core::report_error(message);
    } else {
        core::report_option_error(message);
    }
}

// Returns the reason for refusal, or an empty string. It also writes defaults into the options, so
// the same object has to go on to define_regression. The entry and removal levels are looked at
// only for a step-wise regression.
std::string check_regression_options(RegressionOptions& options) {
    if (options.Dependent == 0) return "Need to specify dependent variable)";
    if (options.Predictors.empty()) return "No predictors specified";
    if (!options.Stepwise) return {};
    if (options.ProbabilityCriteria) {
        if (options.ProbabilityToEnter == 0.0) options.ProbabilityToEnter = kDefaultProbability;
        // A predictor whose probability lies between a removal level below
        // the entry level and the entry level would enter and leave forever.
        if (options.ProbabilityToRemove == 0.0) {
            // The removal level is at least the entry level: entering at 0.01 gives removal at
            // 0.025, and entering at 0.10 gives 0.10.
            options.ProbabilityToRemove = std::max(kDefaultProbability, options.ProbabilityToEnter);
        } else if (options.ProbabilityToRemove < options.ProbabilityToEnter) {
            return "'AIN/AOUT' values inconsistent";
        }
        return {};
    }
    // The default replaces both values, so an F to remove given without an F to enter is set to 0.
    if (options.FToEnter <= 0.0) {
        options.FToEnter = kDefaultFToEnter;
        options.FToRemove = 0.0;
    }
    // F runs the other way from probability: the value to enter must not be below the one to
    // remove. 4 and 3 pass, 3 and 4 are refused.
    if (options.FToEnter < options.FToRemove || options.FToEnter < 0.0)
        return "'FIN/FOUT' vaules inconsistent";
    return {};
}

// Maps the named variables to entries of the shared VariableList and records the regression by
// those positions. State changes only after the last refusal, so a refused regression leaves
// nothing behind. With a list of 3, 3, 7 whose first two entries are dummies, predictors 3 and 9
// and dependent 7 take positions 1, 2, 4 and 3, and the list grows to 3, 3, 7, 9.
bool define_regression(const RegressionOptions& options) {
    RegressionState& state = regression_state();
    if (std::find(options.Predictors.begin(), options.Predictors.end(), options.Dependent) !=
        options.Predictors.end()) {
        refuse_regression_options("Dependent variable can't be predictor");
        return false;
    }
    std::vector<int> working = options.Predictors;
    // The dependent variable goes last so that last_taken holds its entry when the loop ends.
    working.push_back(options.Dependent);

    const int existing = state.EntryCount();
    std::vector<int> appended;
    std::vector<int> taken;
    const auto take = [&taken](int position) {
        if (std::find(taken.begin(), taken.end(), position) == taken.end()) taken.push_back(position);
    };
    // Looks a position up in the list as it will be after the append: existing entries first, then
    // the new ones.
    const auto variable_of = [&](int position) {
        return position <= existing ? state.VariableList[static_cast<std::size_t>(position - 1)]
                                    : appended[static_cast<std::size_t>(position - existing - 1)];
    };
    int last_taken = 0;
    for (const int variable : working) {
        const auto old_end = state.VariableList.begin() + existing;
        const auto found = std::find(state.VariableList.begin(), old_end, variable);
        if (found != old_end) {
            int position = static_cast<int>(found - state.VariableList.begin()) + 1;
            take(position);
            // A categorical variable brings its whole dummy group.
            while (state.is_dummy_entry(position + 1) && variable_of(position + 1) == variable)
                take(++position);
            last_taken = position;
            continue;
        }
        // Named twice in one statement: taken once.
        const auto index = static_cast<int>(std::find(appended.begin(), appended.end(), variable) -
                                            appended.begin());
        if (index == static_cast<int>(appended.size())) appended.push_back(variable);
        last_taken = existing + index + 1;
        take(last_taken);
    }
    const int dependent_entry = last_taken;
    // A categorical variable stands for a group of dummies and has no single entry that could be
    // the dependent one.
    if (state.is_dummy_entry(dependent_entry)) {
        refuse_regression_options("Dependent variable can't be categorical");
        return false;
    }

    RegressionDefinitionRecord record;
    // The sorted list follows the order of the shared matrices. Sorting moves the dependent entry,
    // so its place is searched for afterwards; DependentPosition counts within LocalList, not
    // within VariableList.
    std::sort(taken.begin(), taken.end());
    record.LocalList = taken;
    record.Flags.assign(taken.size(), kCandidateFlag);
    const auto dependent_at = std::find(taken.begin(), taken.end(), dependent_entry);
    record.DependentPosition = static_cast<int>(dependent_at - taken.begin()) + 1;
    record.Flags[static_cast<std::size_t>(record.DependentPosition - 1)] = kDependentFlag;

    if (options.Stepwise) {
        // Matching is by variable number, so forcing a categorical variable marks all its dummies.
        // The dependent entry is passed over, so forcing it is refused as not being a predictor.
        // Without step-wise selection the forced list is not used.
        for (const int forced : options.Forced) {
            bool matched = false;
            for (std::size_t l = 0; l < taken.size(); ++l) {
                if (variable_of(taken[l]) != forced || record.Flags[l] == kDependentFlag) continue;
                record.Flags[l] = kForcedFlag;
                matched = true;
            }
            if (!matched) {
                refuse_regression_options("Forced variable " + core::format_int(forced, 5) +
                                          " is not a predictor");
                return false;
            }
        }
        record.ForcedCount = static_cast<int>(options.Forced.size());
    }
    // Copies only the criteria part that options and record share; the variable lists have already
    // been turned into positions and flags.
    static_cast<RegressionCriteria&>(record) = options;

    state.VariableList.insert(state.VariableList.end(), appended.begin(), appended.end());
    state.LargestPredictorCount =
        std::max(state.LargestPredictorCount, static_cast<int>(working.size()));
    state.LargestEntryCount = std::max(state.LargestEntryCount, record.size());
    state.StepwiseWorkSize = state.LargestEntryCount + state.CategoricalCount;
    state.Definitions.push_back(std::move(record));
    return true;
}

// Reduces the entries to the variables that have to be read and gives each entry the 1-based rank
// of its variable. Entries 3, 3, 7, 9 give the list 3, 7, 9 and the ranks 1, 1, 2, 3. It has to
// run after the last regression is defined, since each definition can add entries.
std::vector<int> build_getdic_list() {
    RegressionState& state = regression_state();
    std::vector<int> list;
    state.EntryRank.assign(state.VariableList.size(), 0);
    for (std::size_t i = 0; i < state.VariableList.size(); ++i) {
        // The dummies of one variable are adjacent and count once.
        if (i == 0 || state.VariableList[i] != state.VariableList[i - 1])
            list.push_back(state.VariableList[i]);
        state.EntryRank[i] = static_cast<int>(list.size());
    }
    state.DistinctCount = static_cast<int>(list.size());
    state.GetdicList = list;
    return list;
}

}  // namespace kalv::regression
