// Dialog 214: QUORVEX's options from the Command Screen, read field by field
// after OK, and the option statement rebuilt for a saved run file. A field
// that fails is marked with "?" in front and the dialog shown again.
#include "imputation_bridge/quorvex.h"
#include "imputation_bridge/quorvex_lists.h"

#include "core/cases/field_values.h"
#include "core/cases/getdic.h"
#include "core/dialogs/common_controls.h"
#include "core/dialogs/control_numbers.h"
#include "core/dialogs/options_dialog.h"
#include "core/dialogs/variable_browser.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/lists.h"
#include "core/options/statement_log.h"
#include "core/session_settings.h"
#include "core/shared_text.h"
#include "core/text/text_utils.h"
#include "platform/dialogs/dialog.h"
#include "resources/quorvex_keywords.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace kalv::imputation_bridge {
namespace {

using platform::Dialog;

// The package's user guide.
constexpr std::string_view kHelpTopic = "qvx_user";

// The numbers below tie the code to the controls of this dialog and must agree with its resource;
// those taken from core::controls are shared definitions.
constexpr int kQuorvexDialog = 214;
constexpr int kRecodeField = core::controls::kRecodeField;
constexpr int kStratumField = 1291;
constexpr int kWeightField = 1292;
constexpr int kClusterField = 1293;
constexpr int kRootNameField = 1472;
constexpr int kDictionaryRadio = core::controls::kDictionaryRadio;
constexpr int kLabelsRadio = core::controls::kDictionaryLabelsRadio;
constexpr int kStandardRadio = 1615;
constexpr int kDetailsRadio = 1168;
constexpr int kContinuousField = 1129;
constexpr int kCategoricalField = 1130;
constexpr int kTransferField = 1131;
constexpr int kCountField = 1132;
constexpr int kMixedField = 1133;
constexpr int kInteractField = 1140;
constexpr int kIterationsField = 1218;
constexpr int kSeedField = 1219;
constexpr int kMultiplesField = 1220;
constexpr int kPerturbBox = 1169;
constexpr int kCoefficientsBox = 1616;
constexpr int kRestrictField = 1662;
constexpr int kBoundsField = 1146;
constexpr int kMeansField = 1134;
constexpr int kTableField = 1135;
constexpr int kPairsField = 1136;
constexpr int kDiffField = 1137;
constexpr int kByField = 1138;
constexpr int kContrastField = 1139;
constexpr int kDependentField = 1251;
constexpr int kPredictorsField = 1141;
constexpr int kCategoricalPredictorsField = 1142;
constexpr int kRegressByField = 1143;
constexpr int kTobitRadio = 1243;
constexpr int kLogisticRadio = 1649;
constexpr int kLogRadio = 1650;
constexpr int kPhregRadio = 1651;
constexpr int kMaxIterationsField = 1221;
constexpr int kMinChangeField = 1661;
constexpr int kOffsetCountField = 1144;
constexpr int kOffsetCodeField = 1298;
constexpr int kCensorField = 1296;
constexpr int kCensorCodeField = 1297;
constexpr int kNoInterceptBox = 1617;
constexpr int kMaxPredField = 1526;
constexpr int kMinRsqdField = 1663;
constexpr int kEstimatesField = 1669;
constexpr int kIdField = 1324;
constexpr int kPredoutBox = 1656;
constexpr int kRepoutBox = 1658;
constexpr int kEstoutBox = 1659;

// The fields that get the variable browser in read_quorvex_dialog. Interaction, contrast, pair and
// difference fields are read as lists too but are not connected to it.
constexpr std::array kVariableFields = {kContinuousField,  kCategoricalField, kCountField,
                                        kMixedField,       kTransferField,    kMeansField,
                                        kTableField,       kByField,          kRegressByField,
                                        kPredictorsField,  kCategoricalPredictorsField};

// Characters read from the fields that are not lists.
constexpr std::size_t kVariableWidth = 6;
// Used for the iterations, the multiples and the recode number.
constexpr std::size_t kNumberWidth = 4;
constexpr std::size_t kSeedWidth = 10;
constexpr std::size_t kLimitWidth = 8;
constexpr std::size_t kOffsetCodeWidth = 10;
// Must not fall below the 24 characters root_name_refusal accepts, or a valid name would be
// shortened before it is checked.
constexpr std::size_t kRootNameWidth = 24;
constexpr std::size_t kListWidth = 5000;

// What the logged statement needs beyond the block.
struct DialogAnswers {
    // The number as read, not its position: the common part of the log is written in variable
    // numbers, while the block keeps weight_position.
    int weight = 0;
    // The order must match both the assignment at the end of DialogReader::read and the word list
    // in read_quorvex_dialog.
    std::array<int, 5> print_flags{};  // DICT, CODE, STAN, DETA, COEF
};

// One reading of the dialog after OK.
class DialogReader {
public:
    // The reader holds references only: results go straight into the caller's block and answers,
    // and the log line is the shared one. Values stored before a field fails therefore stay there
    // until a later reading replaces them.
    DialogReader(Dialog& dialog, QuorvexOptions& options, DialogAnswers& answers)
        : dialog_(dialog), options_(options), answers_(answers),
          line_(core::shared_text().StatementLogLine) {}

    bool read();

private:
    std::string field(int control, std::size_t width = kListWidth) const {
        // The width is applied before trimming, so leading blanks count towards it. Characters
        // beyond it are dropped without a message.
        return std::string(core::trim(std::string_view(dialog_.text(control)).substr(0, width)));
    }
    void item(const std::string& text) { core::append_log_item(line_, text); }

    bool refuse(int control) {
        // The flag must be cleared because the dialog goes on after a refusal. If it stayed set,
        // reject_already_selected would return at once on the next OK and let duplicates through.
        core::run_status().AbortFlag = false;
        return core::refuse_field(dialog_, control);
    }
    // The message, then the mark.
    bool refuse(int control, std::string_view message) {
        core::report_error(message);
        return refuse(control);
    }

    // A variable or other whole number; false (marked) when it does not read.
    bool number(int control, std::size_t width, std::string& text, int& value) {
        // The text goes back to the caller beside the value, so that the log can repeat what was
        // typed and a blank field can be told from a typed 0.
        text = field(control, width);
        bool error = false;
        value = core::parse_variable_number(text, error);
        return error ? refuse(control) : true;
    }
    // A list; with `products`, "*" separates the factors of a product.
    bool list(int control, bool products, std::string& text, std::vector<int>& entries) {
        text = field(control);
        std::string parsed = text;
        // Only the copy for the parser gets "/"; text keeps the "*" for the logged item.
        if (products) std::replace(parsed.begin(), parsed.end(), '*', '/');
        // What is left of MaxVariables after the entries already in variable_list; with a limit of
        // 500 and 20 entries in use, 480 more may be read. The floor of 0 keeps a full list from
        // giving a negative room.
        const int room = std::max(core::session_settings().MaxVariables - options_.list_end, 0);
        bool error = false;
        const int count = core::parse_variable_list(entries, parsed, room, error);
        // A negative count has to be refused here, since the cast in the resize below would turn
        // it into a huge size.
        if (error || count < 0) return refuse(control);
        entries.resize(static_cast<std::size_t>(count));
        return true;
    }

    bool read_analysis_variables();
    bool read_analysis_type(int control, std::string_view name, std::string_view keyword, int& first,
                            int& count);
    bool read_converted(int control, bool products, std::string_view name, std::string_view keyword,
                        bool parenthesised, int& first, int& count);
    bool read_quoted_text(int control, std::string_view keyword, std::string& text, int& length);
    bool read_imputation();
    bool read_description();
    bool read_regression();
    bool read_link();

    Dialog& dialog_;
    QuorvexOptions& options_;
    DialogAnswers& answers_;
    std::string& line_;
};

bool DialogReader::read_analysis_type(int control, std::string_view name, std::string_view keyword,
                                      int& first, int& count) {
    std::string text;
    std::vector<int> entries;
    if (!list(control, false, text, entries)) return false;
    // Appending comes before the duplicate check, which reads the entries from variable_list,
    // while variable_count still excludes them.
    append_entries(options_, entries, first, count);
    if (count > 0) {
        reject_already_selected(name, first, count);
        if (core::aborted()) return refuse(control);
        item(std::string(keyword) + text);
    }
    // The new entries now become analysis variables. With 3 continuous entries and 2 categorical
    // ones, the count goes from 3 to 5, and the next type is checked against all 5. This holds
    // only while nothing but analysis variables has been appended.
    options_.variable_count = options_.list_end;
    return true;
}

bool DialogReader::read_analysis_variables() {
    // Each OK fills the same block again, so the lists must be emptied before the first append.
    clear_quorvex_lists(options_);
    std::string text;
    std::vector<int> entries;
    if (!list(kContinuousField, false, text, entries)) return false;
    int first = 0;
    // The continuous variables have to come first, because the block records just their count and
    // no starting index. They are not passed to reject_already_selected, as no other type precedes
    // them.
    append_analysis_variables(options_, entries, first, options_.continuous_count);
    if (options_.continuous_count > 0) item("VARS=" + text);
    if (!read_analysis_type(kCategoricalField, "CATV", "CATV=", options_.categorical_first,
                            options_.categorical_count) ||
        !read_analysis_type(kCountField, "COUNT", "COUNT=", options_.count_vars_first,
                            options_.count_vars_count) ||
        !read_analysis_type(kMixedField, "MIXED", "MIXV=", options_.mixed_first, options_.mixed_count) ||
        !read_analysis_type(kTransferField, "TRANSFER", "TRANS=", options_.transfer_first,
                            options_.transfer_count))
        return false;

    // The weight goes into the statement's common part.
    if (!number(kWeightField, kVariableWidth, text, answers_.weight)) return false;
    // From here on the block has the position and answers_ the number; the two must not be
    // exchanged.
    options_.weight_position = special_variable_position(options_, answers_.weight);
    int cluster = 0;
    if (!number(kClusterField, kVariableWidth, text, cluster)) return false;
    options_.cluster_position = special_variable_position(options_, cluster);
    if (cluster != 0) item("CLUSTER=" + text);
    int stratum = 0;
    if (!number(kStratumField, kVariableWidth, text, stratum)) return false;
    options_.stratum_position = special_variable_position(options_, stratum);
    if (stratum != 0) item("STRATUM=" + text);
    return true;
}

// Reads a list of variables that must already be among the analysis variables. The block receives
// positions, the log the typed numbers: with analysis variables 7, 12 and 15, a MEANS field of 15
// is stored as 3 and logged as MEANS=15. Hence the analysis variables must be complete before the
// first call.
bool DialogReader::read_converted(int control, bool products, std::string_view name,
                                  std::string_view keyword, bool parenthesised, int& first, int& count) {
    std::string text;
    std::vector<int> entries;
    if (!list(control, products, text, entries)) return false;
    if (append_positions(options_, entries, name, first, count) != 0) return refuse(control);
    if (count > 0) item(std::string(keyword) + (parenthesised ? "(" + text + ")" : text));
    return true;
}

// Bounds, Restrict and Estimates: typed with or without their quotes; a
// quote inside is doubled in the logged item.
bool DialogReader::read_quoted_text(int control, std::string_view keyword, std::string& text,
                                    int& length) {
    text = field(control);
    if (text.ends_with('\'')) text.pop_back();
    if (text.starts_with('\'')) text.erase(0, 1);
    // Counts the text without its outer quotes and before the doubling done for the log.
    length = static_cast<int>(text.size());
    if (const std::string refusal = statement_text_refusal(keyword, text); !refusal.empty())
        return refuse(control, refusal);
    if (text.empty()) return true;
    // The doubling keeps an inner quote from ending the logged item early: it's is logged as
    // 'it''s'. The block keeps the single quote.
    std::string quoted;
    for (char c : text) {
        quoted += c;
        if (c == '\'') quoted += c;
    }
    item(std::string(keyword) + "='" + quoted + "'");
    return true;
}

bool DialogReader::read_imputation() {
    if (!read_converted(kInteractField, true, "Interaction", "INTERACT=", true, options_.interact_first,
                        options_.interact_count))
        return false;
    std::string text;
    // A blank or 0 count is logged too: the run file's default is 2.
    if (!number(kIterationsField, kNumberWidth, text, options_.iterations)) return false;
    item("ITERATIONS=" + std::to_string(options_.iterations));
    if (!number(kSeedField, kSeedWidth, text, options_.seed)) return false;
    // The text decides, not the value: a blank field becomes -1, the block's mark for no seed,
    // while a typed 0 stays 0 and is logged.
    if (text.empty()) {
        options_.seed = -1;
    } else {
        item("SEED=" + std::to_string(options_.seed));
    }
    if (!number(kMultiplesField, kNumberWidth, text, options_.multiples)) return false;
    // Unlike the iterations, a blank count is left out of the log; a typed 0 is still written.
    if (!text.empty()) item("MULTIPLES=" + std::to_string(options_.multiples));
    options_.perturb_sir = dialog_.checked(kPerturbBox);
    if (options_.perturb_sir) item("PERTURB=SIR");
    // Restrict is not read when Bounds is refused, so one field at a time is marked.
    return read_quoted_text(kBoundsField, "BOUNDS", options_.bounds_text, options_.bounds_length) &&
           read_quoted_text(kRestrictField, "RESTRICT", options_.restrict_text, options_.restrict_length);
}

bool DialogReader::read_description() {
    if (!read_converted(kMeansField, false, "MEANS", "MEANS=", false, options_.means_first,
                        options_.means_count) ||
        !read_converted(kTableField, false, "TABLE", "TABLE=", false, options_.table_first,
                        options_.table_count) ||
        !read_converted(kByField, false, "Describe BY", "BY=", false, options_.by_first, options_.by_count))
        return false;
    // Pairs and differences share one loop; the member pointers tell it which start and count of
    // the block to fill.
    struct Numbers {
        int control;
        std::string_view keyword;
        int QuorvexOptions::*first;
        int QuorvexOptions::*count;
    };
    for (const Numbers& numbers : {Numbers{kPairsField, "PAIR=", &QuorvexOptions::pair_first,
                                           &QuorvexOptions::pair_count},
                                   Numbers{kDiffField, "DIFF=", &QuorvexOptions::diff_first,
                                           &QuorvexOptions::diff_count}}) {
        std::string text;
        std::vector<int> entries;
        if (!list(numbers.control, false, text, entries)) return false;
        // These lists keep their numbers as typed, so they are appended without the lookup that
        // read_converted makes, and a number outside the analysis variables is not reported here.
        append_entries(options_, entries, options_.*numbers.first, options_.*numbers.count);
        if (!entries.empty()) item(std::string(numbers.keyword) + "(" + text + ")");
    }
    return read_converted(kContrastField, true, "CONTRAST", "CONTRAST=", true, options_.contrast_first,
                          options_.contrast_count);
}

bool DialogReader::read_link() {
    // Pairs a radio button with its 1-based row in LinkStatementTable. Row 1 has no entry, as it
    // is the choice when none of these buttons is checked.
    static constexpr std::array<std::pair<int, int>, 4> kLinkRadios = {{
        {kTobitRadio, 2}, {kLogisticRadio, 5}, {kLogRadio, resources::kQuorvexLinkLog},
        {kPhregRadio, resources::kQuorvexLinkPhreg}}};
    int link = 1;
    for (const auto& [radio, code] : kLinkRadios)
        if (dialog_.checked(radio)) link = code;
    // The codes count from 1 and the table from 0, hence the subtraction: code 5 takes index 4.
    options_.link_statement = std::string(resources::LinkStatementTable[static_cast<std::size_t>(link - 1)]);
    std::string statement = options_.link_statement;
    // Cuts the statement from its semicolon on, so "LINEAR;  " is logged as LINK=LINEAR. Every
    // table row needs a semicolon: without one, find gives npos and erase throws.
    statement.erase(statement.find(';'));
    item("LINK=" + statement);
    // These settings belong to particular links. An earlier OK may have filled them under another
    // link, so they are reset before the branches below read their own.
    options_.maxlogi_text.clear();
    options_.mincodi_text.clear();
    options_.offset_count_position = 0;
    options_.offset_code_position = 0;
    options_.censor_position = 0;

    if (link == resources::kQuorvexLinkLog) {
        options_.maxlogi_text = field(kMaxIterationsField, kLimitWidth);
        if (!options_.maxlogi_text.empty()) {
            bool error = false;
            // The parsed value is dropped; the call only tests the text, which is what the block
            // keeps for the setup.
            core::parse_variable_number(options_.maxlogi_text, error);
            if (error) return refuse(kMaxIterationsField);
            item("MAXLOGI=" + options_.maxlogi_text);
        }
        options_.mincodi_text = field(kMinChangeField, kLimitWidth);
        if (!options_.mincodi_text.empty()) {
            bool error = false;
            core::parse_real_text(options_.mincodi_text, error);
            if (error) return refuse(kMinChangeField);
            item("MINCODI=" + options_.mincodi_text);
        }
        int count = 0;
        int code = 0;
        if (!number(kOffsetCountField, kVariableWidth, options_.offset_count_text, count) ||
            !number(kOffsetCodeField, kOffsetCodeWidth, options_.offset_code_text, code))
            return false;
        // One of the two alone names no offset.
        if (count != 0 && code != 0) {
            // The lookup replaces count by its position, which is why the log item below uses the
            // text read before. The code variable is looked up only after the count variable has
            // been found.
            const bool found = find_selected_variable(count, "OFFSET COUNT") == 0;
            if (!found || find_selected_variable(code, "OFFSET CODE") != 0) {
                core::report_error("Error in OFFSET variables.");
                return false;
            }
            // Stored only when both lookups have succeeded, so the two positions are either both
            // set or both 0.
            options_.offset_count_position = count;
            options_.offset_code_position = code;
            item("OFFSETS=(" + options_.offset_count_text + "," + options_.offset_code_text + ")");
        }
    } else if (link == resources::kQuorvexLinkPhreg) {
        std::string text;
        int censor = 0;
        if (!number(kCensorField, kVariableWidth, text, censor)) return false;
        // The code field is read only when a censoring variable is given; without one, its content
        // is ignored and nothing is logged.
        if (censor != 0) {
            if (find_selected_variable(censor, "CENSOR") != 0) return false;
            std::string code_text;
            int code = 0;
            if (!number(kCensorCodeField, kLimitWidth, code_text, code)) return false;
            // By now censor holds the position, while text still has the number for the log. The
            // code is kept as text, its parsed value having served as a check.
            options_.censor_position = censor;
            options_.censor_code_text = code_text;
            item("CENSOR=(" + text + "," + code_text + ")");
        }
    }
    return true;
}

// Reads the REGRESS request, or leaves it off when neither a dependent variable nor predictors are
// given. The order of the item calls is the order of the keywords in the logged statement.
bool DialogReader::read_regression() {
    std::string dependent_text;
    int dependent = 0;
    if (!number(kDependentField, kVariableWidth, dependent_text, dependent)) return false;
    // A blank field gives 0, which passes this lookup unchanged; whether a dependent variable is
    // required is decided once the predictors are known.
    if (find_selected_variable(dependent, "Dependent") != 0) return refuse(kDependentField);
    std::string predictors_text;
    std::vector<int> predictors;
    if (!list(kPredictorsField, true, predictors_text, predictors)) return false;
    // Leaving here skips all other regression fields, so their content is neither checked nor
    // logged. regress_requested stays false, as read() set it.
    if (predictors.empty() && dependent == 0) return true;  // no REGRESS request
    if (append_positions(options_, predictors, "Predictor", options_.predictor_first,
                         options_.predictor_count) != 0)
        return refuse(kPredictorsField);
    if (dependent == 0) return refuse(kDependentField, "Predictors specified without dependent variable.");
    if (predictors.empty()) return refuse(kPredictorsField, "Dependent variable specified without predictors.");
    options_.dependent_position = dependent;
    options_.regress_requested = true;
    item("DEPV=" + dependent_text);
    item("PREDICTORS=" + predictors_text);

    std::string text;
    std::vector<int> categorical;
    if (!list(kCategoricalPredictorsField, false, text, categorical)) return false;
    // The sub-lists share variable_list one behind the other, so room for the predictors is
    // arranged before the categorical list is appended. add_categorical_predictors needs the
    // positions stored in between, so the three calls must keep this order.
    reserve_predictor_room(options_, static_cast<int>(categorical.size()));
    if (append_positions(options_, categorical, "Regression catergorical predictor",
                         options_.categorical_predictor_first, options_.categorical_predictor_count) != 0)
        return refuse(kCategoricalPredictorsField);
    add_categorical_predictors(options_);
    if (!categorical.empty()) item("CATP=" + text);
    if (!read_converted(kRegressByField, false, "Regression BY", "BYVARS=", false,
                        options_.regress_by_first, options_.regress_by_count))
        return false;
    options_.no_intercept = dialog_.checked(kNoInterceptBox);
    if (options_.no_intercept) item("NOINTER");

    std::string id_text;
    int id = 0;
    if (!number(kIdField, kVariableWidth, id_text, id)) return false;
    // id keeps the variable number for the WRITE item below, while the lookup turns id_position
    // into a position. A blank field leaves both at 0.
    options_.id_position = id;
    if (find_selected_variable(options_.id_position, "ID") != 0) return false;
    if (!read_link()) return false;
    if (!read_quoted_text(kEstimatesField, "ESTIMATES", options_.estimates_text, options_.estimates_length))
        return false;

    options_.write_estout = dialog_.checked(kEstoutBox);
    options_.write_predout = dialog_.checked(kPredoutBox);
    options_.write_repout = dialog_.checked(kRepoutBox);
    // The ID is logged only as part of WRITE, so without an output file it does not appear in the
    // statement.
    if (options_.write_estout || options_.write_predout || options_.write_repout) {
        std::vector<std::string> words;
        if (options_.write_estout) words.emplace_back("ESTI");
        if (options_.write_predout) words.emplace_back("PRED");
        if (options_.write_repout) words.emplace_back("REP");
        if (id != 0) words.push_back("ID=" + core::format_variable_number(id, 0, false));
        std::string write = "WRITE=(";
        for (const std::string& word : words) write += word + ",";
        // Each word brought its own comma, and the last one becomes the closing parenthesis:
        // "WRITE=(ESTI,REP," ends as "WRITE=(ESTI,REP)". At least one box is checked here, so the
        // list is not empty and the opening parenthesis is not overwritten.
        write.back() = ')';
        item(write);
    }

    options_.maxp_text = field(kMaxPredField, kLimitWidth);
    if (!options_.maxp_text.empty()) {
        bool error = false;
        // As with MAXLOGI, the number is parsed only to refuse bad input; the setup gets the text.
        core::parse_variable_number(options_.maxp_text, error);
        if (error) return refuse(kMaxPredField);
        item("MAXP=" + options_.maxp_text);
    }
    options_.minrsqd_text = field(kMinRsqdField, kLimitWidth);
    if (!options_.minrsqd_text.empty()) {
        bool error = false;
        core::parse_real_text(options_.minrsqd_text, error);
        if (error) return refuse(kMinRsqdField);
        item("MINRSQD=" + options_.minrsqd_text);
    }
    return true;
}

// Reads the whole dialog once and rebuilds the log line from empty, so items of a refused reading
// do not remain. It returns false at the first field that fails, and the fields after it wait for
// the next OK.
bool DialogReader::read() {
    line_.clear();
    // read_regression may return before it reaches the Estimates field or sets the request, so
    // both are reset here; otherwise a regression entered at an earlier OK would survive its
    // removal.
    options_.estimates_text.clear();
    options_.estimates_length = 0;
    options_.regress_requested = false;
    // The analysis variables must be read first, since the other three steps look up their
    // variables among them.
    if (!read_analysis_variables() || !read_imputation() || !read_description() || !read_regression())
        return false;

    options_.root_name = field(kRootNameField, kRootNameWidth);
    if (const std::string refusal = root_name_refusal(options_.root_name); !refusal.empty())
        return refuse(kRootNameField, refusal);
    item("NAME=" + options_.root_name);
    // The line is cut to the length squeeze_blanks returns. The common options are logged later,
    // after the dialog has closed, so they are not part of this squeeze.
    line_.resize(static_cast<std::size_t>(core::squeeze_blanks(line_, ' ')));

    std::string text;
    // No item is added for the recode number, the listing choices or the print choices;
    // read_quorvex_dialog passes them to log_common_options.
    if (!number(kRecodeField, kNumberWidth, text, options_.recode_number)) return false;
    const bool dictionary = dialog_.checked(kDictionaryRadio);
    const bool labels = dialog_.checked(kLabelsRadio);
    options_.listing_level = core::listing_level(dictionary, labels);
    const bool standard = dialog_.checked(kStandardRadio);
    // Detail is the fallback: it is chosen whenever the standard button is not checked, without
    // asking the details button.
    options_.print_statement = standard ? "PRINT=STANDARD;" : "PRINT=DETAIL;";
    options_.display_coefficients = dialog_.checked(kCoefficientsBox);
    answers_.print_flags = {dictionary, labels, standard, dialog_.checked(kDetailsRadio),
                            options_.display_coefficients};
    return true;
}

}  // namespace

// Shows the dialog until a reading succeeds or the user cancels, then logs the statement. After a
// cancel nothing is logged, but the block may hold values from a refused reading.
void read_quorvex_dialog(QuorvexOptions& options) {
    DialogAnswers answers;
    {
        // The inner block ends the dialog's lifetime before the logging starts; answers is
        // declared outside it because the log still needs it.
        Dialog dialog(kQuorvexDialog);
        dialog.on(core::controls::kFilterButton, core::handle_common_dialog_controls);
        for (int control : kVariableFields) dialog.on(control, core::browse_dictionary_variables);
        // The callback makes a new reader for each OK, while options and answers carry over from
        // one attempt to the next.
        if (!core::show_options_dialog(dialog, kHelpTopic, core::OtherExitCodes::Cancel,
                                       [&](Dialog& box) { return DialogReader(box, options, answers).read(); }))
            return;
    }
    // Word and flag are matched by index, and the 5 passed below is the length of both arrays; a
    // new word needs its flag at the same place and a higher count.
    const std::array<std::string, 5> words = {"DICT", "CODE", "STAN", "DETA", "COEF"};
    core::log_common_options(answers.weight, options.recode_number, 0, words, answers.print_flags, 5);
    core::log_statement();
}

}  // namespace kalv::imputation_bridge
