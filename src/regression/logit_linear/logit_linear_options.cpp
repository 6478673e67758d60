// LOGIT_LINEAR's options, from the run file or dialog 189, then the variable
// list, the category descriptions, the column map, the run heading and the
// input set. A second analysis prints its own heading lines only.
#include "regression/logit_linear/logit_linear.h"

#include "core/cases/case_reader.h"
#include "core/cases/getdic.h"
#include "core/cases/unit_sets.h"
#include "core/dialogs/common_controls.h"
#include "core/dialogs/options_dialog.h"
#include "core/dialogs/prompts.h"
#include "core/dialogs/variable_browser.h"
#include "core/listing/command_heading.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/filter_and_title.h"
#include "core/options/lists.h"
#include "core/options/option_parser.h"
#include "core/options/statement_log.h"
#include "core/options/statement_reader.h"
#include "core/session_settings.h"
#include "core/shared_text.h"
#include "core/cases/field_values.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"
#include "resources/common_controls.h"
#include "resources/logit_linear_controls.h"
#include "resources/logit_linear_keywords.h"

#include <algorithm>
#include <string>

namespace kalv::regression {
namespace {

using platform::Dialog;
using namespace resources::common;
using namespace resources::logit_linear;
using namespace resources;

// Caps the description text from each source (dialog field, statement, prompted replacement), so
// what is parsed, logged and kept in Options.Description stays within this length.
constexpr std::size_t kDescriptionLength = 1024;
constexpr int kVariableNameLength = 24;
// Stands in for a missing CRITERION in both paths: the run file when the slot's companion flag is
// 0, the dialog when the field is blank.
constexpr double kDefaultCriterion = 0.01;
// Used by the dialog only; the run file takes the iteration count just as the parser left it in
// its slot.
constexpr int kDefaultIterations = 20;

constexpr std::string_view kDescriptionError = "Error in category descriptions";
constexpr std::string_view kDependentPredictor = "Dependent variable can't be predictor";
constexpr std::string_view kNoPredictors = "No predictors (VARS) specified";
constexpr std::string_view kNoDependent = "Need to specify dependent variable (DEPV)";
constexpr std::string_view kNoModel = "Need to specify at least one of LOGIT or LINEAR";
constexpr std::string_view kAllModel1 = "All variables are MODEL-1!";

// The matrix number field of dialog 189 names the initial matrix.
constexpr int kInitialMatrixField = kMatrixNumberField;

// The session's variable limit, asked for afresh at each call. It bounds the variable lists, and
// through state.MaxVariables also the described codes and the columns they make.
int capacity() { return core::session_settings().MaxVariables; }

// ---- the category descriptions ----

// Reads the descriptions' text: digits, signs and the punctuation of the
// grammar, blanks squeezed out and letters upper-cased beforehand.
class DescriptionScanner {
public:
    // Holds a view, not a copy: the text must outlive the scanner and stay unchanged while it is
    // in use.
    explicit DescriptionScanner(std::string_view text) : text_(text) {}

    bool at_end() const { return pos_ >= text_.size(); }
    // Moves on only when the character matches. A failed take leaves the position alone, so the
    // caller can try one alternative after another or treat the character as optional.
    bool take(char c) {
        if (at_end() || text_[pos_] != c) return false;
        ++pos_;
        return true;
    }
    // Decimal digits as a non-negative 32-bit number.
    bool digits(long long& value) {
        // Fails when no digit stands here, and as soon as the value passes 2147483647. The test
        // runs after each digit, so the 64-bit value cannot overflow however long the digit string
        // is, and the later casts to int lose nothing.
        const std::size_t start = pos_;
        value = 0;
        while (!at_end() && text_[pos_] >= '0' && text_[pos_] <= '9') {
            value = value * 10 + (text_[pos_] - '0');
            if (value > 2147483647LL) return false;
            ++pos_;
        }
        return pos_ > start;
    }
    // [-]digits
    bool code(long long& value) {
        // A lone minus sign fails, because digits must follow it. The lowest code that can be
        // written is -2147483647, since the digits are checked before the sign is applied.
        const bool negative = take('-');
        if (!digits(value)) return false;
        if (negative) value = -value;
        return true;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// One item between commas. A single code has low equal to high and range false; the flag is needed
// because a range such as 3-3 also has equal ends but is treated differently by add_codes.
struct Element {
    long long low = 0;
    long long high = 0;
    bool range = false;
};

// The described codes of one variable: every element's codes but the last
// element's reference code, the higher end of a last range.
bool add_codes(const std::vector<Element>& elements, int capacity, std::vector<int>& codes, int& reference) {
    // For 1,2,3 the codes are 1 and 2 and the reference is 3; for 1-4 they are 1, 2, 3 with
    // reference 4; for 1-3,5 they are 1, 2, 3 with reference 5. A single code such as 5 adds
    // nothing and yields false. On false the vector may already have grown, so the caller must
    // drop it.
    const std::size_t before = codes.size();
    for (std::size_t e = 0; e < elements.size(); ++e) {
        const Element& element = elements[e];
        long long high = element.high;
        // The last element supplies the reference category. As a single code it adds no described
        // code at all; as a range it gives up only its higher end and the rest is added below.
        if (e + 1 == elements.size()) {
            reference = static_cast<int>(element.high);
            if (!element.range) break;
            --high;
        }
        // Checked before the loop, so a huge range such as 1-2000000000 is refused without filling
        // memory. The arithmetic is 64-bit, as is the loop counter, which therefore can step past
        // the largest int.
        if (high - element.low + 1 > capacity - static_cast<long long>(codes.size())) return false;
        for (long long code = element.low; code <= high; ++code) codes.push_back(static_cast<int>(code));
    }
    // A variable of one category has no column.
    return codes.size() > before;
}

// ---- the run file ----

// CAT on the option statement: the category descriptions follow it.
bool describes_categories(const core::OptionValues& values) { return values.slot(kLogitCategorySlot) != 0; }

// Copies the parsed slots into the options. Some slots hold the value or flag itself, others a
// position at which integer_at, real_at or text_at finds it. A repeated statement overwrites the
// fields set by the refused one.
void take_values(const core::OptionValues& values, LogitLinearOptions& options) {
    const auto integer = [&values](int slot) { return values.integer_at(values.slot(slot)); };
    const auto list = [&values](int slot) {
        std::vector<int> variables;
        // A list takes two neighbouring slots: the position of its first variable, then the number
        // of variables.
        const int start = values.slot(slot);
        for (int k = 0; k < values.slot(slot + 1); ++k) variables.push_back(values.variable_at(start + k));
        return variables;
    };
    options.Predictors = list(kLogitPredictorsSlot);
    options.Model1 = list(kLogitModel1Slot);
    options.RecodeSet = integer(kLogitRecodeSlot);
    options.PrintLevel = core::listing_level(values.slot(kLogitPrintSlot) != 0,
                                             values.slot(kLogitPrintSlot + 1) != 0);
    options.Logit = values.slot(kLogitLogitSlot) != 0;
    options.Linear = values.slot(kLogitLinearSlot) != 0;
    options.Categories = describes_categories(values);
    // The sample weight wins when both are given: with SWEIGHT 8 and PWEIGHT 9 the weight variable
    // is 8 and only SampleWeights is set. With neither, the variable is 0 and both flags are
    // false.
    const int sample = integer(kLogitSampleWeightSlot);
    const int population = integer(kLogitPopulationWeightSlot);
    options.WeightVariable = sample != 0 ? sample : population;
    options.SampleWeights = sample != 0;
    options.PopulationWeights = sample == 0 && population != 0;
    options.MatrixTitle = std::string(core::trim_right(
        values.text_at(values.slot(kLogitMatrixTitleSlot), values.slot(kLogitMatrixTitleSlot + 1))));
    options.DeletePredictorMd1 = values.slot(kLogitDeleteSlot) != 0;
    options.DeletePredictorMd2 = values.slot(kLogitDeleteSlot + 1) != 0;
    options.InitialMatrix = integer(kLogitInitialMatrixSlot);
    options.SurfaceAnalysis = values.slot(kLogitSurfaceSlot) != 0;
    options.Criterion = values.slot(kLogitCriterionSlot + 1) != 0
                            ? values.real_at(values.slot(kLogitCriterionSlot))
                            : kDefaultCriterion;
    options.MaxIterations = integer(kLogitIterationsSlot);
    options.Dependent = integer(kLogitDependentSlot);
    options.Residuals = values.slot(kLogitResidualsSlot) != 0;
    options.OutputMatrix = integer(kLogitOutputMatrixSlot);
    options.DeleteDependentMd1 = values.slot(kLogitDependentDeleteSlot) != 0;
    options.DeleteDependentMd2 = values.slot(kLogitDependentDeleteSlot + 1) != 0;
    // An empty description makes read_category_descriptions take the next statement instead of a
    // dialog text.
    options.Description.clear();
}

// The statement's own checks; empty when it stands.
std::string_view check_statement(const core::OptionValues& values, const LogitLinearOptions& options) {
    // The first failing test decides the message, so a statement with several faults is reported
    // one fault at a time. The dependent needs both its companion slot set and a number other than
    // 0.
    if (options.Predictors.empty()) return kNoPredictors;
    if (values.slot(kLogitDependentSlot + 1) == 0 || options.Dependent == 0) return kNoDependent;
    if (!options.Logit && !options.Linear) return kNoModel;
    return {};
}

// Repeats parse, copy and check until a statement stands. The way out without one is a cancel, the
// end of the input or an abort, and each sets the abort flag that read_logit_linear_options tests
// afterwards.
void read_options_from_run_file(LogitLinearState& state) {
    core::read_filter_and_title(1);
    if (core::aborted()) return;
    core::OptionValues values;
    for (;;) {
        core::parse_option_statement(LogitLinearKeywordTable, values);
        if (values.Cancelled || values.InputEnded || core::aborted()) {
            core::set_abort_flag();
            return;
        }
        take_values(values, state.Options);
        std::string_view refusal = check_statement(values, state.Options);
        // Assembled only after the plain checks pass, because the list is built from the dependent
        // and the predictors. It fails when every predictor is the dependent or already in MODEL1,
        // which would leave MODEL-2 nothing to add.
        if (refusal.empty() && !assemble_variable_list(state)) refusal = kAllModel1;
        if (refusal.empty()) return;
        core::report_option_error(refusal);
    }
}

// ---- dialog 189 ----

using core::field_text;

// A number field read as the statement takes it: a text that is no number
// gives the parser's value for it.
int unchecked_number(const std::string& text) {
    // The error flag is dropped on purpose, so RECODE, MAXI, MATRIX and IMATRIX do not hold the
    // dialog back; the number fields that must stand call the parser with a checked flag.
    bool ignored = false;
    return core::parse_variable_number(text, ignored);
}

// Doubles each inner quote so that the logged title can be read back as one quoted text: it's
// becomes 'it''s'.
std::string single_quoted(std::string_view text) {
    std::string result = "'";
    for (const char c : text) {
        result += c;
        if (c == '\'') result += '\'';
    }
    return result + "'";
}

// Reads the fields after OK in the order the statement lists them; false
// (the field marked, or the refusal reported) when they do not stand.
bool take_dialog_answers(Dialog& dialog, LogitLinearState& state, std::string& line) {
    // Collects into a local copy that replaces state.Options only after every field has been read
    // without refusal. The log line grows in step with it, one item for each answer that is given.
    LogitLinearOptions options;
    // The line outlives this call. Without clearing it, a second OK after a refused field would
    // append to the items of the first attempt.
    line.clear();
    const auto item = [&line](const std::string& text) { core::append_log_item(line, text); };
    bool error = false;

    const std::string dependent = field_text(dialog, kDependentField);
    options.Dependent = core::parse_variable_number(dependent, error);
    // Without a dependent the run has nothing to explain.
    if (error || options.Dependent == 0) return core::refuse_field(dialog, kDependentField);
    item("DEPV=" + dependent);

    const std::string predictors = field_text(dialog, kVariablesField);
    const int count = core::parse_variable_list(options.Predictors, predictors, capacity(), error);
    if (error || count < 1) return core::refuse_field(dialog, kVariablesField);
    // Cuts the list to the count the parser returned. That count also reduces the room left for
    // MODEL1 further down.
    options.Predictors.resize(static_cast<std::size_t>(count));
    item("VARS=" + predictors);

    const std::string recode = field_text(dialog, kRecodeField);
    options.RecodeSet = unchecked_number(recode);
    if (!recode.empty()) item("RECODE=" + recode);

    if (dialog.checked(kDictionaryLabelsRadio)) {
        options.PrintLevel = core::kListRecordsAndLabels;
        item("PRINT=CODEBK");
    } else if (dialog.checked(kDictionaryRadio)) {
        options.PrintLevel = core::kListRecords;
        item("PRINT=DICT");
    }

    // A blank count runs with the statement's default, as the logged
    // statement, which leaves it out, replays.
    const std::string iterations = field_text(dialog, kIterationsField);
    options.MaxIterations = iterations.empty() ? kDefaultIterations : unchecked_number(iterations);
    if (!iterations.empty()) item("MAXI=" + iterations);

    const std::string initial = field_text(dialog, kInitialMatrixField);
    options.InitialMatrix = unchecked_number(initial);
    if (!initial.empty()) item("MATRIX=" + initial);

    const std::string output = field_text(dialog, kOutputMatrixField);
    options.OutputMatrix = unchecked_number(output);
    if (!output.empty()) item("IMATRIX=" + output);

    const std::string weight = field_text(dialog, kWeightField);
    options.WeightVariable = core::parse_variable_number(weight, error);
    if (error) return core::refuse_field(dialog, kWeightField);
    // One of the two flags is set here even when the weight field is blank; print_run_heading
    // clears both when there is no weight variable.
    const bool population = dialog.checked(kPopulationRadio);
    options.SampleWeights = !population;
    options.PopulationWeights = population;
    if (!weight.empty()) item((population ? "PWEIGHT=" : "SWEIGHT=") + weight);

    options.Residuals = dialog.checked(kResidualsBox);
    if (options.Residuals) item("RESIDUALS");

    // Any text in the field switches the categories on and logs CAT. The descriptions themselves
    // are not part of this line; read_logit_linear_options logs them as a statement of their own.
    options.Description = field_text(dialog, kDescriptionField).substr(0, kDescriptionLength);
    options.Categories = !options.Description.empty();

    options.DeletePredictorMd1 = dialog.checked(kPredictorMd1Box);
    options.DeletePredictorMd2 = dialog.checked(kPredictorMd2Box);
    options.DeleteDependentMd1 = dialog.checked(kDependentMd1Box);
    options.DeleteDependentMd2 = dialog.checked(kDependentMd2Box);
    // Gives KEYWORD=(MD1,MD2) for both boxes, KEYWORD=MD1 or KEYWORD=MD2 for one, and no item at
    // all for neither.
    const auto deletion = [&item](std::string_view keyword, bool md1, bool md2) {
        if (md1 && md2) item(std::string(keyword) + "=(MD1,MD2)");
        else if (md1) item(std::string(keyword) + "=MD1");
        else if (md2) item(std::string(keyword) + "=MD2");
    };
    deletion("DELETE", options.DeletePredictorMd1, options.DeletePredictorMd2);
    deletion("DDELETE", options.DeleteDependentMd1, options.DeleteDependentMd2);

    options.Logit = dialog.checked(kLogitBox);
    options.Linear = dialog.checked(kLinearBox);
    // Reported as a message rather than by marking a field, since either of two boxes would answer
    // it.
    if (!options.Logit && !options.Linear) {
        core::report_error(kNoModel);
        return false;
    }
    if (options.Linear) item("LINEAR");
    if (options.Logit) item("LOGIT");

    options.SurfaceAnalysis = dialog.checked(kSurfaceBox);
    if (options.SurfaceAnalysis) item("LSA");
    if (options.Categories) item("CAT");

    options.MatrixTitle = field_text(dialog, kMatrixTitleField);
    if (!options.MatrixTitle.empty()) item("MTITLE=" + single_quoted(options.MatrixTitle));

    const std::string criterion = field_text(dialog, kCriterionField);
    // The error flag is still false here, as each earlier parse that set it has returned. A blank
    // field therefore passes with the default.
    options.Criterion = criterion.empty() ? kDefaultCriterion : core::parse_real_text(criterion, error);
    if (error) return core::refuse_field(dialog, kCriterionField);
    if (!criterion.empty()) item("CRITERION=" + criterion);

    const std::string model1 = field_text(dialog, kModel1Field);
    // VARS and MODEL1 share the session's limit: with room for 200 variables and 30 in VARS,
    // MODEL1 may take 170. Unlike VARS it may be empty, so only a negative count is refused.
    const int model1_count = core::parse_variable_list(options.Model1, model1, capacity() - count, error);
    if (error || model1_count < 0) return core::refuse_field(dialog, kModel1Field);
    options.Model1.resize(static_cast<std::size_t>(model1_count));
    if (!model1.empty()) item("MODEL1=" + model1);

    // Must come before assemble_variable_list, which reads state.Options. If that call refuses,
    // the options just stored are replaced by the next OK that gets this far.
    state.Options = std::move(options);
    if (!assemble_variable_list(state)) {
        core::report_error(kAllModel1);
        return false;
    }
    return true;
}

// Shows the dialog, lets take_dialog_answers fill the state and the log line, then logs that line
// as one statement. When the dialog ends without accepted answers nothing is logged.
void read_options_from_dialog(LogitLinearState& state) {
    std::string line;
    {
        // The enclosing braces end the dialog's life before the statement is logged.
        Dialog dialog(kLogitDialog);
        for (int control : {kDependentField, kVariablesField, kModel1Field, kDescriptionField, kWeightField})
            dialog.on(control, core::browse_dictionary_variables);
        dialog.on(kFilterButton, core::handle_common_dialog_controls);
        if (!core::show_options_dialog(dialog, kLogitHelpTopic, core::OtherExitCodes::Cancel,
                                       [&](Dialog& box) { return take_dialog_answers(box, state, line); }))
            return;
    }
    core::shared_text().StatementLogLine = line;
    core::log_statement();
}

// ---- the variable list, descriptions and heading ----

// Reads the descriptions (the dialog's text, else the next statement) until
// they stand; false after Cancel or the end of the input.
bool read_category_descriptions(LogitLinearState& state) {
    // Parses, and on refusal asks for a replacement text with the parser's message, as often as
    // needed. The state is written only from an accepted result, so a refused text leaves the
    // list, codes and pairs as assemble_variable_list made them.
    std::string text = state.Options.Description;
    if (text.empty()) {
        // CAT promises that the descriptions are the very next statement, so it has to be read
        // here before anything else takes a statement from the input.
        const core::Statement statement = core::read_statement();
        if (core::aborted() || statement.end) {
            core::set_abort_flag();
            return false;
        }
        text = std::string(core::trim(statement.text).substr(0, kDescriptionLength));
    }
    for (;;) {
        const CategoryDescriptions descriptions =
            parse_category_descriptions(text, state.VariableList, state.ListLength, state.Options.Dependent,
                                        state.MaxVariables);
        if (descriptions.Message.empty()) {
            state.CodeList = descriptions.CodeList;
            state.Pairs = descriptions.Pairs;
            // Appended variables follow the existing entries in the order of their extra pairs,
            // which keeps VariableList and Pairs parallel. ListLength then counts the dependent
            // and every predictor, but not the weight variable, which joins later.
            state.VariableList.insert(state.VariableList.end(), descriptions.Appended.begin(),
                                      descriptions.Appended.end());
            state.ListLength = static_cast<int>(state.VariableList.size());
            state.CodeCount = static_cast<int>(descriptions.CodeList.size());
            state.CategoricalCount = descriptions.CategoricalCount;
            // Keeps the text that finally stood, not the first attempt, because this is what gets
            // logged in dialog mode.
            state.Options.Description = text;
            return true;
        }
        std::string answer;
        if (core::prompt_replacement(descriptions.Message, "Enter replacment categorical variable descriptions",
                                     answer, kLogitHelpTopic) != platform::kOk) {
            core::set_cancelled();
            return false;
        }
        text = answer.substr(0, std::min(answer.size(), kDescriptionLength));
    }
}

void print_deletion_line(std::string_view who, bool md1, bool md2) {
    // Stays silent when neither missing-data code deletes cases.
    if (!md1 && !md2) return;
    const std::string_view codes = md1 && md2 ? "MD1 or MD2" : (md1 ? "MD1" : "MD2");
    core::print_line("0Cases are deleted for the " + std::string(who) + " variables with " + std::string(codes));
}

std::string model_form_line(bool logit) {
    return core::format_text(logit ? "0     LOG(P(Y=1)/(1-P(Y=1))) = B1 + B2*X2 + ..."
                                   : "0     PROB(Y=1) = B1 + B2*X2 + B3*X3 + ...",
                             48);
}

// The heading of the first analysis up to its model form.
void print_run_heading(LogitLinearState& state) {
    // Does more than print: it settles WeightingMode and BothModels, clears the weight flags of an
    // unweighted run and may switch Linear off. It therefore has to run before open_input_set,
    // which tests BothModels.
    LogitLinearOptions& options = state.Options;
    core::print_command_header("DICHOTOMOUS LOGIT-LINEAR REGRESSION ANALYSIS");
    core::print_run_conditions(options.WeightVariable, options.RecodeSet,
                               {{"RESIDUAL", options.Residuals}, {"MATOUT", options.OutputMatrix != 0}});
    print_deletion_line("independent", options.DeletePredictorMd1, options.DeletePredictorMd2);
    print_deletion_line("dependent", options.DeleteDependentMd1, options.DeleteDependentMd2);
    if (options.WeightVariable == 0) {
        state.WeightingMode = kSampleOrUnweighted;
        options.SampleWeights = false;
        options.PopulationWeights = false;
    } else if (options.PopulationWeights) {
        // Population weights start with the unweighted regression, for comparison;
        // kPopulationWeighted is not chosen here.
        state.WeightingMode = kPopulationUnweighted;
        core::print_line(
            "0The weighting reflects the use of a non-uniform sampling fraction.\\ Unweighted regression "
            "performed for comparison purposes.");
    } else {
        state.WeightingMode = kSampleOrUnweighted;
        core::print_line("0The weighting reflects multiple sample cases all having the same value.");
    }
    // Must be taken before Linear is cleared below. With both models asked for, the first analysis
    // is thus LOGIT alone, and BothModels is what remembers that a second one follows.
    state.BothModels = options.Logit && options.Linear;
    if (state.BothModels) {
        core::print_line("0Analysis 1");
        options.Linear = false;
    }
}

void print_analysis_heading(const LogitLinearState& state) {
    // The second analysis starts on a new page, and a cancel there leaves before any line of its
    // heading is printed.
    if (!state.FirstAnalysis) {
        core::start_new_page();
        if (core::run_status().CancelFlag) return;
        core::print_line("0Analysis 2");
    }
    // The model is named from Options.Logit alone, so that flag must already describe the current
    // analysis.
    const bool logit = state.Options.Logit;
    core::print_line(std::string("0Using a ") + (logit ? "LOGIT" : "LINEAR") + " model to fit the data in the form:");
    core::print_line(model_form_line(logit));
}

void open_input_set(LogitLinearState& state) {
    // getdic is given copies of the list and the count, so the state keeps the order on which the
    // column map was built. After an abort InputSet is set to 0, which leaves no set number
    // behind.
    std::vector<int> list = state.VariableList;
    int count = state.VariablesRead;
    core::getdic(state.InputSet, "IN  ", core::kGetdicRealsWithLabels, state.Options.PrintLevel, count, list,
                 core::kKeepMissingData, state.Options.RecodeSet);
    if (core::aborted()) {
        state.InputSet = 0;
        return;
    }
    // The second model reads the cases again, from a pipe too.
    if (state.BothModels) core::keep_cases_for_replay(state.InputSet);
    core::setdic(state.InputSet);
    if (core::aborted()) return;

    const int dependent = state.Options.Dependent;
    // The dependent is the first entry of the variable list, so its name is the first of the set;
    // an empty name list prints blanks.
    const std::vector<std::string>& names = core::unit_set(state.InputSet).variables.names;
    const std::string name = core::format_text(names.empty() ? std::string() : names.front(), kVariableNameLength);
    core::print_line("0Dependent variable Y is " + core::format_variable_number(dependent, 0, false) +
                     core::blanks(2) + name);
}

}  // namespace

// Lays the list out as dependent, MODEL1 variables, then the remaining predictors; the column map
// and the model comparison rest on this order. With DEPV=5, VARS=1,2,5,7 and MODEL1=2 the list is
// 5,2,1,7 and Model1Count is 1. Returns false when no predictor is left beyond MODEL1.
bool assemble_variable_list(LogitLinearState& state) {
    const LogitLinearOptions& options = state.Options;
    std::vector<int> model1 = options.Model1;
    // The dependent is no predictor: the last MODEL1 entry takes its place.
    for (auto at = std::find(model1.begin(), model1.end(), options.Dependent); at != model1.end();
         at = std::find(model1.begin(), model1.end(), options.Dependent)) {
        *at = model1.back();
        // The search starts again from the front because the entry moved in may itself be the
        // dependent. With dependent 5, the list 5,3,5 becomes 5,3 and then 3.
        model1.pop_back();
    }
    state.VariableList = {options.Dependent};
    state.VariableList.insert(state.VariableList.end(), model1.begin(), model1.end());
    state.Model1Count = static_cast<int>(model1.size());
    bool appended = false;
    for (const int variable : options.Predictors) {
        if (variable == options.Dependent || std::find(model1.begin(), model1.end(), variable) != model1.end())
            continue;
        state.VariableList.push_back(variable);
        appended = true;
    }
    state.ListLength = static_cast<int>(state.VariableList.size());
    // One empty pair for each entry, meaning not categorical. Resetting pairs, codes and counts
    // here keeps nothing from a statement or dialog answer that was refused earlier.
    state.Pairs.assign(static_cast<std::size_t>(state.ListLength), CategoryPair{});
    state.CodeList.clear();
    state.CodeCount = 0;
    state.CategoricalCount = 0;
    return appended;
}

// With the list 5,3 and dependent 5, V3(1-3),R7(1,2) gives codes 1,2,1. Variable 3 gets First 1,
// Count 2, Reference 3 in Pairs[1]; variable -7 is appended with First 3, Count 1, Reference 2. A
// refusal shows only as a Message that is not empty.
CategoryDescriptions parse_category_descriptions(std::string_view text, const std::vector<int>& list,
                                                 int list_length, int dependent, int capacity) {
    std::string work(text);
    work.resize(static_cast<std::size_t>(core::squeeze_blanks(work, '"')));
    core::uppercase_outside_quotes(work);
    work = std::string(core::trim(work));

    CategoryDescriptions result;
    result.Pairs.assign(static_cast<std::size_t>(list_length), CategoryPair{});
    // Returns a fresh result, so the caller gets no half-filled codes or pairs along with the
    // message.
    const auto refused = [](std::string_view message) {
        CategoryDescriptions failure;
        failure.Message = std::string(message);
        return failure;
    };
    std::vector<int> described;
    DescriptionScanner scan(work);
    do {
        // [V | R | -] number "(" element {"," element} ")"
        const bool recode = scan.take('R') || scan.take('-');
        // V is optional and only looked for when neither R nor a minus came first; RV3(1,2) is
        // refused, since a digit must follow the R. Recoded variables carry negative numbers from
        // here on.
        if (!recode) scan.take('V');
        long long number = 0;
        if (!scan.digits(number) || number == 0 || !scan.take('(')) return refused(kDescriptionError);
        const int variable = static_cast<int>(recode ? -number : number);
        if (variable == dependent) return refused(kDependentPredictor);
        if (std::find(described.begin(), described.end(), variable) != described.end())
            return refused(kDescriptionError);
        described.push_back(variable);

        std::vector<Element> elements;
        do {
            Element element;
            if (!scan.code(element.low)) return refused(kDescriptionError);
            element.high = element.low;
            // The code's own sign has been consumed by then, so a minus here can only mean a
            // range: -3--1 reads as -3 to -1. Ends given in reverse are exchanged, which makes 4-1
            // the same as 1-4.
            if (scan.take('-')) {
                element.range = true;
                if (!scan.code(element.high)) return refused(kDescriptionError);
                if (element.high < element.low) std::swap(element.low, element.high);
            }
            elements.push_back(element);
        } while (scan.take(','));
        if (!scan.take(')')) return refused(kDescriptionError);

        CategoryPair pair;
        // First is a position counted from 1 and must be noted before add_codes lengthens the
        // list. With two codes already there and one more added, First is 3 and Count is 3 - 3 + 1
        // = 1.
        pair.First = static_cast<int>(result.CodeList.size()) + 1;
        if (!add_codes(elements, capacity, result.CodeList, pair.Reference)) return refused(kDescriptionError);
        pair.Count = static_cast<int>(result.CodeList.size()) - pair.First + 1;
        ++result.CategoricalCount;

        // Among the predictors (entries 2..L), else appended to them.
        const auto begin = list.begin() + 1;
        // Only the first list_length entries are searched, and the dependent at index 0 is
        // skipped, so Pairs[0] stays empty. The list must hold at least the dependent.
        const auto end = list.begin() + list_length;
        const auto found = std::find(begin, end, variable);
        if (found != end) {
            result.Pairs[static_cast<std::size_t>(found - list.begin())] = pair;
        } else {
            result.Appended.push_back(variable);
            result.Pairs.push_back(pair);
        }
    } while (scan.take(','));
    if (!scan.at_end()) return refused(kDescriptionError);

    // A described variable takes Count columns in place of one. In the example above 3 entries + 3
    // codes - 2 described variables = 4 columns: the dependent, two for variable 3 and one for -7.
    const long long columns = static_cast<long long>(result.Pairs.size()) +
                              static_cast<long long>(result.CodeList.size()) - result.CategoricalCount;
    if (columns > capacity) return refused(kDescriptionError);
    return result;
}

// Turns list entries into matrix columns: one for a plain variable, one indicator for each
// described code of a categorical one, none for its reference. List 5,3,-7 with the codes above
// gives columns for 5, 3, 3, -7. ListLength and Pairs must be final by now.
void build_logit_column_map(LogitLinearState& state) {
    LogitColumnMap& map = state.Columns;
    map = LogitColumnMap{};
    const auto add = [&map](int variable, int category, int code, int entry) {
        map.Variables.push_back(variable);
        map.Categories.push_back(category);
        map.Codes.push_back(code);
        map.Entries.push_back(entry);
    };
    add(state.Options.Dependent, 0, 0, 1);
    for (int entry = 2; entry <= state.ListLength; ++entry) {
        const auto e = static_cast<std::size_t>(entry - 1);
        const int variable = state.VariableList[e];
        const CategoryPair& pair = state.Pairs[e];
        if (pair.Count == 0) {
            add(variable, 0, 0, entry);
            continue;
        }
        map.CategoryCounts.push_back(pair.Count + 1);
        map.ReferenceCodes.push_back(pair.Reference);
        // Noted before the indicators are added, so it is the number, from 1, of the first of
        // them: 2 for variable 3 and 4 for variable -7.
        map.FirstColumns.push_back(map.size() + 1);
        for (int c = 1; c <= pair.Count; ++c)
            add(variable, c, state.CodeList[static_cast<std::size_t>(pair.First + c - 2)], entry);
    }

    state.ColumnCount = map.size();
    // Elements of one triangle of a symmetric matrix with its diagonal; 4 columns need 10.
    state.PackedSize = state.ColumnCount * (state.ColumnCount + 1) / 2;
    // Starts at 1 because column 1 belongs to both models. MODEL1 entries directly follow the
    // dependent, so an entry number up to 1 + Model1Count marks a shared column. In the example
    // with Model1Count 1, MODEL-1 has 3 columns and ExtraParameters is 1.
    int model1_columns = 1;
    for (int column = 2; column <= map.size(); ++column)
        if (map.Entries[static_cast<std::size_t>(column - 1)] <= 1 + state.Model1Count) ++model1_columns;
    state.Model1Columns = model1_columns;
    state.ExtraParameters = state.ColumnCount - model1_columns;
}

// Reads past the command's statements without storing options: the option statement and, if it
// asks for CAT, the descriptions after it. This leaves the reader behind the lines that belong to
// this command.
void look_over_logit_linear_lines() {
    const core::Statement options = core::read_statement();
    if (options.end) return;
    core::OptionValues values;
    // A statement the parser refuses is asked for again, not read: whether
    // the descriptions follow is then the answer's to say.
    if (core::read_option_text_quietly(LogitLinearKeywordTable, options.text, values, capacity()) &&
        describes_categories(values))
        core::read_statement();
}

// For the first analysis the steps depend on each other: options, descriptions, column map,
// headings, input set. A second analysis returns right after its heading and so works with the
// options, map and input set of the first.
void read_logit_linear_options() {
    LogitLinearState& state = logit_linear_state();
    if (!state.FirstAnalysis) {
        print_analysis_heading(state);
        return;
    }

    state.StartFactor = 2.0;
    // The state outlives a run, so fields that the dialog leaves unset must start from their
    // defaults.
    state.Options = LogitLinearOptions{};
    state.MaxVariables = capacity();
    core::begin_option_parse(capacity());
    if (core::is_dialog_mode()) {
        read_options_from_dialog(state);
    } else {
        read_options_from_run_file(state);
    }
    if (core::aborted()) return;

    if (state.Options.Categories) {
        if (!read_category_descriptions(state)) return;
        // Logged after the option line, which carries CAT, so that a replay finds the descriptions
        // where read_category_descriptions looks for them.
        if (core::is_dialog_mode()) {
            core::shared_text().StatementLogLine = state.Options.Description;
            core::log_statement();
        }
    }
    build_logit_column_map(state);
    // The weight goes last, after the map is built: it is read with each case but gets no column
    // and is not counted in ListLength. Its pair, added below, is empty.
    if (state.weighted()) state.VariableList.push_back(state.Options.WeightVariable);
    state.Pairs.resize(state.VariableList.size());
    state.VariablesRead = static_cast<int>(state.VariableList.size());

    print_run_heading(state);
    print_analysis_heading(state);
    // A cancel during the headings is turned into an abort, and the input set is not opened.
    if (core::run_status().CancelFlag) {
        core::set_abort_flag();
        return;
    }
    open_input_set(state);
}

}  // namespace kalv::regression
