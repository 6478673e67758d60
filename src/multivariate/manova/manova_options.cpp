// MANOVA's options: a general statement, then factor and test statements from
// the run file, or dialog 190 once per factor and dialog 191 once per test;
// then the lines that describe the design and the opening of the data.
#include "multivariate/manova/manova.h"

#include "core/cases/getdic.h"
#include "core/dialogs/common_controls.h"
#include "core/dialogs/control_numbers.h"
#include "core/dialogs/options_dialog.h"
#include "core/dialogs/variable_browser.h"
#include "core/listing/command_heading.h"
#include "core/listing/listing.h"
#include "core/listing/matrix_printer.h"
#include "core/listing/run_status.h"
#include "core/options/filter_and_title.h"
#include "core/options/lists.h"
#include "core/options/option_parser.h"
#include "core/options/statement_log.h"
#include "core/shared_text.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"
#include "platform/dialogs/dialog.h"
#include "resources/manova_keywords.h"

#include <algorithm>
#include <array>
#include <limits>
#include <set>
#include <string>
#include <string_view>

namespace kalv::multivariate {
namespace {

using platform::Dialog;
using namespace core::controls;

// Control numbers belong to one dialog: 1472 is the augment field in dialog 190 and the name field
// in dialog 191. A number must therefore be used with the Dialog object of its own dialog.
constexpr int kFactorDialog = 190;
constexpr int kTestDialog = 191;
constexpr std::string_view kHelpTopic = "MANOVA";
// Dialog 190 shares this limit among its lists, each taking what the earlier ones left. Ten
// augment entries and five reorder entries, for instance, leave 85 places for the variates and
// covariates together.
constexpr int kListCapacity = 100;

// Controls of dialog 190 of its own.
constexpr int kCovariatesField = 1474;
constexpr int kDesignField = 1473;
constexpr int kReorderField = 1130;
constexpr int kWithinBox = 1164;
constexpr int kAugmentField = 1472;
constexpr int kNoDictionaryRadio = 1614;
constexpr int kBasisBox = 1159;
constexpr int kMeansBox = 1167;
constexpr int kFactorGroup = 1475;
constexpr int kFactorField = 1468;
constexpr int kMaximumCodeField = 1253;
constexpr int kContrastMatrixField = 1189;
constexpr int kHelmertRadio = 1242;
constexpr int kDoneButton = 1563;
// Dialog 191.
constexpr int kNameField = 1472;
constexpr int kDegreesField = 1062;
constexpr int kTestGroup = 1419;

// Read with the first factor, disabled afterwards.
constexpr std::array kGeneralControls = {kVariablesField, kCovariatesField, kRecodeField, kDesignField,
                                         kReorderField, kRepvarField, kWithinBox, kAugmentField,
                                         kNoDictionaryRadio, kDictionaryRadio, kDictionaryLabelsRadio,
                                         kBasisBox, kMeansBox, kFilterButton};

constexpr std::string_view kLevelsMessage = "Maximum code must be at least 1";
constexpr std::string_view kDesignDegreesMessage =
    "You must specify DEGFR for each factor when providing a design matrix.";

// Both ways of entering a test pass its name through here, so a stored name has the fixed length
// whatever was typed. Where it is printed or logged as free text, trailing blanks are trimmed
// again.
std::string test_name(std::string_view text) { return core::format_text(text, kManovaTestNameLength); }

// UnitSet is carried over because it is handed to getdic when the new design opens its data. The
// other members must go back to their defaults: add_factor multiplies into CellCount and appends
// to Factors, so leftovers of an earlier run would change the design.
void reset_for_run(ManovaModuleData& data) {
    const int unit_set = data.UnitSet;
    data = ManovaModuleData{};
    data.UnitSet = unit_set;
}

// Adds a factor; false after "More than 12 factors" (AbortFlag set).
bool add_factor(ManovaModuleData& data, ManovaFactor factor) {
    // The count is tested before the factor is stored, so a refused factor leaves MaxLevels,
    // CellCount and Factors as they were.
    if (static_cast<int>(data.Factors.size()) >= kMaxManovaFactors) {
        core::report_error("More than 12 factors");
        core::set_abort_flag();
        return false;
    }
    data.MaxLevels = std::max(data.MaxLevels, factor.Levels);
    // Far beyond any storage, a product past 64 bits stays at the largest value.
    long long cells = 0;
    // The builtin returns true when the product does not fit, and the largest value is kept
    // instead. Factors with 2, 3 and 4 levels multiply the count by 24. Later checks compare list
    // entries and test counts with this number, so it must not wrap to a small or negative value.
    data.CellCount = __builtin_mul_overflow(data.CellCount, static_cast<long long>(factor.Levels), &cells)
                         ? std::numeric_limits<long long>::max()
                         : cells;
    data.Factors.push_back(factor);
    return true;
}

// ---- the statements of a run file ----

bool read_general_statement(ManovaModuleData& data) {
    using namespace resources;
    // The general statement is read until it names a variate. Here the end of the input is a
    // failure and sets the abort flag, whereas in read_factors_and_tests it is the normal end of
    // the list.
    core::begin_option_parse(kListCapacity);
    core::OptionValues values;
    for (;;) {
        core::parse_option_statement(ManovaGeneralKeywordTable, values);
        if (values.Cancelled || values.InputEnded || core::aborted()) {
            core::set_abort_flag();
            return false;
        }
        // A list keyword owns two neighbouring slots: the first holds where its values start, the
        // second how many there are. A count of zero means that no variables were given, and the
        // statement is asked for again.
        if (values.slot(values.first_slot(kManovaVarsKeyword) + 1) > 0) break;
        core::report_option_error("You didn't specify any variables");
    }
    // Collects a keyword's integers by its start and count slots. A keyword that was not given has
    // a count of zero and yields an empty list, so callers need no separate test for its presence.
    const auto integers = [&values](int keyword) {
        std::vector<int> list;
        const int s = values.first_slot(keyword);
        for (int i = 0; i < values.slot(s + 1); ++i) list.push_back(values.integer_at(values.slot(s) + i));
        return list;
    };
    // Zero stands for a missing number. describe_design relies on this when it compares
    // DesignMatrixNumber and RepetitionVariable with zero to see whether they were requested.
    const auto first_integer = [&](int keyword) {
        const std::vector<int> list = integers(keyword);
        return list.empty() ? 0 : list.front();
    };
    data.RecodeNumber = first_integer(kManovaRecodeKeyword);
    // The print keyword has a run of five slots, one per word, and a nonzero slot means the word
    // was given. The order of the offsets must match the order of the words in the keyword table.
    const int print = values.first_slot(kManovaPrintKeyword);
    data.PrintDictionary = values.slot(print) != 0;
    data.PrintLabels = values.slot(print + 1) != 0;
    data.PrintMeans = values.slot(print + 2) != 0;
    data.PrintBasis = values.slot(print + 3) != 0;
    data.PrintCorrelations = values.slot(print + 4) != 0;
    // Variates go in first and covariates follow directly. The report depends on this order: it
    // takes the first VariateCount entries as variates and the next CovariateCount as covariates,
    // and describe_design appends the factor variables behind them.
    const int vars = values.first_slot(kManovaVarsKeyword);
    const int covars = values.first_slot(kManovaCovarsKeyword);
    for (int i = 0; i < values.slot(vars + 1); ++i) data.VariableList.push_back(values.variable_at(values.slot(vars) + i));
    for (int i = 0; i < values.slot(covars + 1); ++i)
        data.VariableList.push_back(values.variable_at(values.slot(covars) + i));
    data.VariateCount = values.slot(vars + 1);
    data.CovariateCount = values.slot(covars + 1);
    data.DesignMatrixNumber = first_integer(kManovaDesignKeyword);
    data.RepetitionVariable = first_integer(kManovaRepvarKeyword);
    data.Augment = integers(kManovaAugmentKeyword);
    data.Reorder = integers(kManovaReorderKeyword);
    return true;
}

// Reads one statement per pass and stores it as a test or a factor until the input ends. A refused
// statement reports its error and the loop reads the next one, leaving Factors and Tests
// unchanged.
void read_factors_and_tests(ManovaModuleData& data) {
    using namespace resources;
    core::begin_option_parse(kListCapacity);
    core::OptionValues values;
    for (;;) {
        // Taken before the parse, because it selects the keyword table and must still describe the
        // same statement afterwards. While no factor exists a statement is handled as a factor, so
        // the name keyword is not even looked up.
        const bool before_factors = data.Factors.empty();
        core::parse_option_statement(before_factors ? ManovaFirstFactorKeywordTable : ManovaFactorKeywordTable,
                                     values);
        if (values.Cancelled || core::aborted()) {
            core::set_abort_flag();
            return;
        }
        // Without any factor the function returns with no error of its own, since
        // read_manova_options reports that case. With factors but no tests the error is raised
        // here.
        if (values.InputEnded) {
            // Reading again would loop at the end of the input: the command ends.
            if (!data.Factors.empty() && data.Tests.empty()) {
                core::report_error("No test names specified");
                core::set_abort_flag();
            }
            return;
        }
        // The name keyword is what makes a statement a test; one without it falls through to the
        // factor code below.
        if (!before_factors && values.named(kManovaNameKeyword)) {
            const int d = values.first_slot(kManovaDegreesKeyword);
            // Zero records that no degrees of freedom were given. One positive value is enough to
            // set DegreesRegrouped, while a design matrix demands a positive value from every
            // test.
            const int degrees = values.slot(d + 1) > 0 ? values.integer_at(values.slot(d)) : 0;
            if (degrees > 0) data.DegreesRegrouped = true;
            if (data.DesignMatrixNumber != 0 && degrees <= 0) {
                core::report_option_error(kDesignDegreesMessage);
                continue;
            }
            const int n = values.first_slot(kManovaNameKeyword);
            data.Tests.push_back({test_name(values.text_at(values.slot(n), values.slot(n + 1))), degrees});
            core::begin_option_parse(0);
            continue;
        }
        const int f = values.first_slot(kManovaFactorKeyword);
        const int given = values.slot(f + 1);
        ManovaFactor factor;
        // The factor keyword carries two values in one list, the variable and its maximum code,
        // both fetched with the same accessor. FACTOR=(3,4) gives Variable 3 and Levels 4. If the
        // second is missing, Levels becomes 0 and the check below refuses the statement.
        factor.Variable = given > 0 ? values.variable_at(values.slot(f)) : 0;
        factor.Levels = given > 1 ? values.variable_at(values.slot(f) + 1) : 0;
        if (factor.Levels < 1) {
            core::report_option_error(kLevelsMessage);
            continue;
        }
        const int c = values.first_slot(kManovaCmatKeyword);
        // The sign tells the two kinds of contrast apart. A contrast matrix is stored as its
        // negated number, so CMAT=5 becomes -5, and otherwise the slot of the contrast keyword
        // gives the built-in kind. If both are present the matrix wins.
        factor.ContrastKind = values.slot(c + 1) > 0 ? -values.variable_at(values.slot(c))
                                                     : values.slot(values.first_slot(kManovaContrastKeyword));
        if (!add_factor(data, factor)) return;
        core::begin_option_parse(kListCapacity);
    }
}

// ---- dialogs 190 and 191 ----

using core::field_text;

// A number typed in a field, truncated; far out of range it stays out of range.
int whole_number(double value) { return static_cast<int>(std::clamp(value, -2e9, 2e9)); }

// The upper part of 190, read with the first factor; `line` gets its statement.
bool read_general_fields(Dialog& dialog, ManovaModuleData& data, std::string& line) {
    // The fields are parsed into locals first and data is written only after the last one has been
    // accepted. A refused field thus returns before any option has changed.
    bool error = false;
    const std::string recode = field_text(dialog, kRecodeField);
    const int recode_number = core::parse_variable_number(recode, error);
    if (error) return core::refuse_field(dialog, kRecodeField);
    const std::string design = field_text(dialog, kDesignField);
    const int design_number = core::parse_variable_number(design, error);
    if (error) return core::refuse_field(dialog, kDesignField);
    std::vector<double> augment;
    const std::string augment_text = field_text(dialog, kAugmentField);
    core::parse_number_list(augment, augment_text, kListCapacity, error);
    if (error) return core::refuse_field(dialog, kAugmentField);
    std::vector<int> reorder;
    const std::string reorder_text = field_text(dialog, kReorderField);
    // What remains of the common limit is passed on from list to list, so the order of parsing
    // decides which field is refused when the lists together are too long.
    int left = kListCapacity - static_cast<int>(augment.size());
    core::parse_integer_list(reorder, reorder_text, left, error);
    if (error) return core::refuse_field(dialog, kReorderField);
    left -= static_cast<int>(reorder.size());
    std::vector<int> variates;
    const std::string variates_text = field_text(dialog, kVariablesField);
    // An empty list is refused here as well as one that does not parse, because the analysis needs
    // at least one variate. The covariates below may be left blank.
    if (core::parse_plain_variable_list(variates, variates_text, left, error) == 0 || error)
        return core::refuse_field(dialog, kVariablesField);
    left -= static_cast<int>(variates.size());
    std::vector<int> covariates;
    const std::string covariates_text = field_text(dialog, kCovariatesField);
    // The comma operator runs the parse for its effect on the list and then tests the error flag
    // alone, so the returned count plays no part. A blank field skips the parse and leaves the
    // list empty.
    if (!covariates_text.empty() && (core::parse_plain_variable_list(covariates, covariates_text, left, error), error))
        return core::refuse_field(dialog, kCovariatesField);
    const std::string repvar = field_text(dialog, kRepvarField);
    const int repvar_number = core::parse_variable_number(repvar, error);
    if (error) return core::refuse_field(dialog, kRepvarField);

    data.RecodeNumber = recode_number;
    data.PrintDictionary = dialog.checked(kDictionaryRadio);
    data.PrintLabels = dialog.checked(kDictionaryLabelsRadio);
    data.PrintMeans = dialog.checked(kMeansBox);
    data.PrintBasis = dialog.checked(kBasisBox);
    data.DesignMatrixNumber = design_number;
    // The same dialog can come through here twice: if the factor fields are refused after this
    // function succeeded, the next attempt runs it again. Without the clear, the augment entries
    // of the first attempt would be stored a second time.
    data.Augment.clear();
    // The conversion to int is undefined for a double outside its range, so whole_number clamps to
    // two billion either way first. An entry of 5e12 becomes 2000000000 and is still judged by
    // augment_fits against the number of cells.
    for (double value : augment) data.Augment.push_back(whole_number(value));
    data.Reorder = reorder;
    data.VariableList = variates;
    data.VariableList.insert(data.VariableList.end(), covariates.begin(), covariates.end());
    data.VariateCount = static_cast<int>(variates.size());
    data.CovariateCount = static_cast<int>(covariates.size());
    data.RepetitionVariable = repvar_number;

    // The fifth flag, for the correlations, is a constant 0 because no control of this dialog is
    // read for it. The flags must stay in the order of the words in ManovaPrintWords.
    const std::array<int, 5> flags = {data.PrintDictionary, data.PrintLabels, data.PrintMeans, data.PrintBasis, 0};
    // log_common_options builds its text in the shared log line. That line is emptied beforehand,
    // copied to the caller's string and emptied again, so nothing is logged until the factor part
    // has been accepted too.
    std::string& common = core::shared_text().StatementLogLine;
    common.clear();
    const std::vector<std::string> words(resources::ManovaPrintWords.begin(), resources::ManovaPrintWords.end());
    core::log_common_options(0, recode_number, 0, words, flags, 5);
    line = common;
    common.clear();
    if (!design.empty()) core::append_log_item(line, "DMATRIX=" + design);
    // The error term is logged even when the field is blank, as ERROR=(WSS). Entries 2,3 give
    // ERROR=(AUGMENT=(2,3)). The other items below appear only when they were filled in, apart
    // from the required VARS.
    core::append_log_item(line, augment_text.empty() ? "ERROR=(WSS)" : "ERROR=(AUGMENT=(" + augment_text + "))");
    if (!reorder_text.empty()) core::append_log_item(line, "REORDER=(" + reorder_text + ")");
    core::append_log_item(line, "VARS=" + variates_text);
    if (!covariates_text.empty()) core::append_log_item(line, "COVARS=" + covariates_text);
    if (repvar_number != 0) core::append_log_item(line, "REPVAR=" + repvar);
    return true;
}

// The factor group of 190; false (refused) for a field that does not parse.
bool read_factor_fields(Dialog& dialog, ManovaFactor& factor, std::string& statement) {
    bool error = false;
    const std::string variable = field_text(dialog, kFactorField);
    factor.Variable = core::parse_variable_number(variable, error);
    // Zero is refused together with text that does not parse, so a factor cannot be stored without
    // a variable.
    if (error || factor.Variable == 0) return core::refuse_field(dialog, kFactorField);
    const std::string maximum = field_text(dialog, kMaximumCodeField);
    factor.Levels = core::parse_variable_number(maximum, error);
    if (maximum.empty() || error || factor.Levels < 1) return core::refuse_field(dialog, kMaximumCodeField);
    const std::string matrix = field_text(dialog, kContrastMatrixField);
    const int matrix_number = core::parse_variable_number(matrix, error);
    // A negative matrix number must be stopped here: negated below, it would turn positive and be
    // taken for a built-in contrast.
    if (error || matrix_number < 0) return core::refuse_field(dialog, kContrastMatrixField);
    std::string contrast;
    // A matrix number takes precedence over the radio buttons. Each contrast text brings its own
    // closing parenthesis, so variable 3, maximum 4 and matrix 5 produce FACTOR=(3,4)
    // CONTRAST=(CMAT=5).
    if (matrix_number != 0) {
        factor.ContrastKind = -matrix_number;
        contrast = "CMAT=" + std::to_string(matrix_number) + ")";
    } else if (dialog.checked(kHelmertRadio)) {
        factor.ContrastKind = kHelmertContrasts;
        contrast = "HELMERT)";
    } else {
        factor.ContrastKind = kNominalContrasts;
        contrast = "NOMINAL)";
    }
    statement = "FACTOR=(" + variable + "," + maximum + ") CONTRAST=(" + contrast;
    return true;
}

// Shows one Dialog object repeatedly, once per factor. The length of data.Factors drives the loop:
// it gives the factor number in the title and decides whether the general fields are still open
// and whether Done can be pressed.
void read_factors_from_dialog(ManovaModuleData& data) {
    Dialog dialog(kFactorDialog);
    dialog.on(kFilterButton, core::handle_common_dialog_controls);
    for (int control : {kVariablesField, kCovariatesField}) dialog.on(control, core::browse_dictionary_variables);
    for (;;) {
        const bool first = data.Factors.empty();
        const int next = static_cast<int>(data.Factors.size()) + 1;
        dialog.set_text(kFactorGroup, "Factor " + std::to_string(next));
        for (int control : kGeneralControls) dialog.enable(control, first);
        dialog.enable(kDoneButton, !first);
        // Only the three factor fields are emptied for the next round. The contrast radio buttons
        // are not touched here.
        if (!first) {
            for (int control : {kFactorField, kMaximumCodeField, kContrastMatrixField}) dialog.set_text(control, "");
        }
        const core::OptionsDialogResult result = core::show_options_dialog(
            dialog, kHelpTopic, core::OtherExitCodes::Cancel,
            [&](Dialog& box) {
                ManovaFactor factor;
                std::string general;
                std::string statement;
                // Both halves have to be accepted before anything is stored as a factor or logged.
                // Because first comes from data.Factors, it stays true after a refusal and the
                // general fields are read again on the next attempt.
                if (first && !read_general_fields(box, data, general)) return false;
                if (!read_factor_fields(box, factor, statement)) return false;
                // Returning true accepts the dialog although the factor was not stored. add_factor
                // has set the abort flag, and the test after the dialog ends the loop; the refused
                // factor is not logged.
                if (!add_factor(data, factor)) return true;
                std::string& line = core::shared_text().StatementLogLine;
                // The log line is shared, so the general statement must be logged before the
                // factor statement replaces it. This gives the order in which a run file is read.
                if (first) {
                    line = general;
                    core::log_statement();
                }
                line = statement;
                core::log_statement();
                return true;
            },
            kDoneButton);
        // Any result other than Ok ends the entry of factors. The caller looks at the abort flag
        // alone to decide whether to go on to the tests.
        if (result != core::OptionsDialogResult::Ok || core::aborted()) return;
    }
}

void read_tests_from_dialog(ManovaModuleData& data) {
    Dialog dialog(kTestDialog);
    for (;;) {
        dialog.set_text(kTestGroup, "Test " + std::to_string(data.Tests.size() + 1));
        dialog.set_text(kNameField, "");
        dialog.set_text(kDegreesField, "");
        // Done stays disabled until a test exists, the counterpart of the run file's error for
        // missing test names.
        dialog.enable(kDoneButton, !data.Tests.empty());
        const core::OptionsDialogResult result = core::show_options_dialog(
            dialog, kHelpTopic, core::OtherExitCodes::Cancel,
            [&](Dialog& box) {
                bool error = false;
                const std::string name = std::string(core::trim_right(box.text(kNameField)));
                const std::string degrees_text = field_text(box, kDegreesField);
                std::vector<double> number;
                // The capacity of 1 restricts the field to a single number. A blank field leaves
                // the list empty and counts as zero degrees.
                if (!degrees_text.empty()) core::parse_number_list(number, degrees_text, 1, error);
                if (error) return core::refuse_field(box, kDegreesField);
                const int degrees = number.empty() ? 0 : whole_number(number.front());
                if (degrees > 0) data.DegreesRegrouped = true;
                if (data.DesignMatrixNumber != 0 && degrees <= 0) {
                    platform::message_box("ERROR", "You must specify DF for each factor when providing a design matrix.",
                                          platform::BoxIcon::Error, platform::BoxButtons::Ok);
                    return false;
                }
                data.Tests.push_back({test_name(name), degrees});
                std::string& line = core::shared_text().StatementLogLine;
                // The name is logged as it was stored, cut to the fixed length, but without
                // trailing blanks. A blank degrees field adds no DEGFR item.
                line = "NAME='" + std::string(core::trim_right(test_name(name))) + "'";
                if (!degrees_text.empty()) core::append_log_item(line, "DEGFR=" + degrees_text);
                core::log_statement();
                return true;
            },
            kDoneButton);
        if (result != core::OptionsDialogResult::Ok) break;
    }
    if (core::aborted()) return;
    // A saved run file ends the statements as a run file must.
    core::shared_text().StatementLogLine = "END";
    core::log_statement();
}

// ---- the design lines ----

void fail(std::string_view message) {
    // Reports and sets the abort flag but does not stop anything itself, so callers have to return
    // at once.
    core::report_error(message);
    core::set_abort_flag();
}

// The lists are checked for every design, one factor included.
bool augment_fits(const ManovaModuleData& data) {
    const long long g = data.CellCount;
    std::set<int> seen;
    for (int entry : data.Augment) {
        // Entries are estimate numbers from 1 to the number of cells, none repeated. The range is
        // tested first, so insert sees valid entries only, and its false result marks a duplicate.
        // With 6 cells, 2,5 passes while 2,2 and 7 fail.
        if (entry < 1 || entry > g || !seen.insert(entry).second || static_cast<long long>(data.Augment.size()) > g) {
            fail("Can't augment by non-existent estimate or more than once for each cell");
            return false;
        }
    }
    return true;
}

bool reorder_fits(const ManovaModuleData& data) {
    const auto tests = static_cast<int>(data.Tests.size());
    for (int entry : data.Reorder) {
        if (entry < 1 || entry > tests || static_cast<int>(data.Reorder.size()) > tests) {
            fail("Can't reorder non-existent test or more times than there are tests");
            return false;
        }
    }
    // The loop above has limited the list to the number of tests; here its length must equal the
    // number of cells. As describe_design then refuses more tests than cells, a reordered design
    // ends up with exactly one test per cell.
    if (!data.Reorder.empty() && static_cast<long long>(data.Reorder.size()) != data.CellCount) {
        fail("Number of tests must match number of cells when reordering");
        return false;
    }
    return true;
}

std::string contrast_text(const ManovaModuleData& data, const ManovaFactor& factor) {
    // A design matrix overrides the contrasts of the individual factors, so it is examined first.
    // Otherwise a kind of -5 is printed as matrix 5.
    if (data.DesignMatrixNumber != 0) return " and Kronecker products won't be taken";
    if (factor.ContrastKind < 0) return " and one-way contrasts provided by matrix " + std::to_string(-factor.ContrastKind);
    return " and " + core::format_text(factor.ContrastKind == kHelmertContrasts ? "Helmert" : "Nominal", 7) +
           " contrasts";
}

void describe_design(ManovaModuleData& data) {
    const auto factors = static_cast<int>(data.Factors.size());
    core::print_command_header("MULTIVARIATE ANALYSIS OF VARIANCE");
    // Strides are built from the last factor backwards, so the last one varies fastest. Levels 2,
    // 3 and 4 get strides 12, 4 and 1.
    long long stride = 1;
    for (int f = factors - 1; f >= 0; --f) {
        data.Factors[static_cast<std::size_t>(f)].Stride = stride;
        stride *= data.Factors[static_cast<std::size_t>(f)].Levels;
    }
    core::print_run_conditions(0, data.RecodeNumber);
    core::print_line("0Number of covariates: " + std::to_string(data.CovariateCount) + "\\0Number of factors: " +
                     std::to_string(factors));
    // With a single factor these notes on the design are left out of the listing, but the checks
    // between them still run.
    const bool lines = factors >= 2;
    if (lines) {
        core::print_line("0Error term is the within-cells sum of squares");
        if (!data.Augment.empty()) {
            core::print_line(" augmented by orthogonal estimates");
            std::vector<double> entries(data.Augment.begin(), data.Augment.end());
            const auto n = static_cast<int>(entries.size());
            std::vector<int> numbers(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i) numbers[static_cast<std::size_t>(i)] = i + 1;
            core::print_matrix(entries, 1, n, 1, numbers, numbers, 1, 0, "00000000110000000000000", "", {}, {});
        }
    }
    if (!augment_fits(data)) return;
    if (lines && !data.Reorder.empty()) core::print_line("0Orthogonal estimates are reordered as requested");
    if (!reorder_fits(data)) return;
    if (lines && data.DegreesRegrouped) core::print_line("0Degress of freedom are regrouped");
    core::print_line("0Number of tests: " + std::to_string(data.Tests.size()));
    if (static_cast<long long>(data.Tests.size()) > data.CellCount) {
        fail("Can't have more tests than cells");
        return;
    }
    if (data.DesignMatrixNumber != 0) core::print_line("0Using design matrix " + std::to_string(data.DesignMatrixNumber));
    for (int f = 0; f < factors; ++f) {
        const ManovaFactor& factor = data.Factors[static_cast<std::size_t>(f)];
        std::string line = "0Factor " + std::to_string(f + 1) + " has " + std::to_string(factor.Levels) + " levels";
        if (factors >= 2) line += contrast_text(data, factor);
        core::print_line(line);
        // Factor variables follow the variates and covariates in the list that getdic receives, in
        // the order of data.Factors.
        data.VariableList.push_back(factor.Variable);
    }
    if (data.RepetitionVariable != 0) {
        data.VariableList.push_back(data.RepetitionVariable);
        // The size after the append is the position counted from 1. With 2 variates, 1 covariate
        // and 2 factors, the repetition variable lands at position 6.
        data.RepetitionPosition = static_cast<int>(data.VariableList.size());
    }
    // The count has to be taken here, after the last append, because getdic is given it together
    // with the list.
    data.RequestedCount = static_cast<int>(data.VariableList.size());
    core::getdic(data.UnitSet, "IN  ", core::kGetdicRealsWithLabels,
                 core::listing_level(data.PrintDictionary, data.PrintLabels), data.RequestedCount, data.VariableList,
                 core::kReplaceMissingData, data.RecodeNumber);
    // UnitSet survives reset_for_run, so it is zeroed on failure; otherwise the next run would
    // start from the number of a set that was not opened properly.
    if (core::aborted()) {
        data.UnitSet = 0;
        return;
    }
    core::setdic(data.UnitSet);
}

}  // namespace

// A function-level static is built on the first call and lives until the program ends. Every
// caller shares this one object, which is how UnitSet passes from one run to the next.
ManovaModuleData& manova_module_data() {
    static ManovaModuleData data;
    return data;
}

// Nothing is returned: failure is signalled by the abort flag alone, which is why it is tested
// after each reading step. describe_design runs last because it needs the complete factors and
// tests.
void read_manova_options() {
    ManovaModuleData& data = manova_module_data();
    reset_for_run(data);
    if (core::is_dialog_mode()) {
        read_factors_from_dialog(data);
        if (core::aborted()) return;
        read_tests_from_dialog(data);
    } else {
        core::read_filter_and_title(1);
        if (core::aborted()) return;
        if (!read_general_statement(data)) return;
        read_factors_and_tests(data);
    }
    if (core::aborted()) return;
    if (data.Factors.empty()) {
        core::report_option_error("You need at least one factor variable");
        core::set_abort_flag();
        return;
    }
    describe_design(data);
}

}  // namespace kalv::multivariate
