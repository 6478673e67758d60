/*
 * Collects the plot requests, from a run file or from a dialog, and then opens the input set for
 * them. Both routes turn every X and Y combination into its own plot record and merge the
 * variables used into one sorted list. That list must be complete before the input set is opened,
 * because it selects the variables and its order gives the positions by which the later passes
 * find values. The dialog route also logs each accepted plot as a keyword statement. Failures
 * raise the abort flag, which is tested before any heading is printed.
 */
#include "descriptive/scatterplot/scatterplot.h"

#include "core/cases/case_reader.h"
#include "core/cases/field_values.h"
#include "core/cases/getdic.h"
#include "core/dialogs/common_controls.h"
#include "core/dialogs/options_dialog.h"
#include "core/dialogs/variable_browser.h"
#include "core/dialogs/prompts.h"
#include "core/listing/command_heading.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/filter_and_title.h"
#include "core/options/lists.h"
#include "core/options/option_parser.h"
#include "core/options/statement_log.h"
#include "core/session_settings.h"
#include "core/shared_text.h"
#include "core/sort/sort.h"
#include "core/text/text_utils.h"
#include "resources/common_controls.h"
#include "resources/descriptive_controls.h"
#include "resources/scatterplot_keywords.h"

#include "platform/dialogs/dialog.h"

#include <charconv>
#include <string>
#include <string_view>

namespace kalv::descriptive {
namespace {

using namespace resources::common;
using namespace resources::scatterplot;

// GETDIC: names kept, 8-byte real output.
constexpr std::string_view kGetdicFlags = "110000F";
// Both routes cut the label to this length, which is the limit PlotRecord states for PlotLabel.
constexpr int kLabelWidth = 100;

// Minimum, maximum and increment of each scale.
constexpr std::array<int, 3> kXScaleFields = {kXMinimumField, kXMaximumField, kXIncrementField};
// The order matters: read_scale puts the number from field i into element i, and the drawing code
// takes element 0 as minimum, 1 as maximum and 2 as increment.
constexpr std::array<int, 3> kYScaleFields = {kYMinimumField, kYMaximumField, kYIncrementField};
constexpr std::string_view kHelpTopic = "SCATTERPLOT";

// Only raises the flag; the caller still has to return by itself.
void fail(std::string_view message) {
    core::report_error(message);
    core::set_abort_flag();
}

// The first statement: PRINT= and RECODE=.
bool read_first_statement(ScatterplotModuleData& data) {
    using namespace resources;
    core::OptionValues values;
    core::parse_option_statement(ScatterplotFirstKeywordTable, values);
    // Input that ends here is an error with its own message, whereas in the plot loop the end of
    // input is the normal way out. A cancel or an earlier abort falls through to the next test and
    // adds no message.
    if (values.InputEnded && !core::aborted()) {
        fail("No options statement");
        return false;
    }
    if (values.Cancelled || values.InputEnded || core::aborted()) {
        core::set_abort_flag();
        return false;
    }
    // The PRINT keyword fills two neighbouring slots, the first for the dictionary and the second
    // for the labels.
    const bool dictionary = values.slot(kScatterplotPrintSlot) != 0;
    const bool labels = values.slot(kScatterplotPrintSlot + 1) != 0;
    data.ListingLevel = core::listing_level(dictionary, labels);
    data.RecodeSetNumber = values.integer_at(values.slot(kScatterplotRecodeSlot));
    return true;
}

// The slot holds the index of the first of three consecutive reals. Equal minimum and maximum,
// such as 0 and 0, make setup_plot take the range from the data instead.
std::array<double, 3> scale_values(const core::OptionValues& values, int slot) {
    const int start = values.slot(slot);
    return {values.real_at(start), values.real_at(start + 1), values.real_at(start + 2)};
}

// Writes one record per X (outer) and Y (inner) pair and merges the variables
// into the sorted VariableList.
void add_plot_records(ScatterplotModuleData& data, const core::OptionValues& values) {
    using namespace resources;
    // X and Y each use two slots, the index of the first variable and then the number of
    // variables.
    const int x_start = values.slot(kScatterplotXSlot);
    const int x_count = values.slot(kScatterplotXSlot + 1);
    const int y_start = values.slot(kScatterplotYSlot);
    const int y_count = values.slot(kScatterplotYSlot + 1);
    const int weight = values.integer_at(values.slot(kScatterplotWeightSlot));
    const std::string label(
        core::trim_right(values.text_at(values.slot(kScatterplotLabelSlot), kLabelWidth)));

    // With X variables 1 and 2 and Y variable 3, the loops write the plots 1 with 3 and 2 with 3,
    // and this list becomes 1, 2, 3. All records of one statement share its weight, scales and
    // label.
    std::vector<int> used;
    for (int i = 0; i < x_count; ++i) {
        const int x = values.variable_at(x_start + i);
        used.push_back(x);
        for (int j = 0; j < y_count; ++j) {
            PlotRecord record;
            record.XVariable = x;
            record.YVariable = values.variable_at(y_start + j);
            record.PlotWeightVariable = weight;
            record.XScale = scale_values(values, kScatterplotXScaleSlot);
            record.YScale = scale_values(values, kScatterplotYScaleSlot);
            record.PlotLabel = label;
            data.Plots.push_back(record);
            ++data.PlotCount;
        }
    }
    // The Y variables are added once, after the loops, since they are the same for every X.
    for (int j = 0; j < y_count; ++j) used.push_back(values.variable_at(y_start + j));
    if (weight != 0) used.push_back(weight);
    for (int number : used) core::find_or_insert_sorted_int(data.VariableList, number, true);
    // Taken from the list itself, because a variable that is already in it does not make it
    // longer.
    data.PlotVariableCount = static_cast<int>(data.VariableList.size());
}

// The statements are read in a fixed order: filter and title, then the PRINT and RECODE statement,
// then plot statements until the input ends. Each plot statement is added to the records of the
// earlier ones.
void read_options_from_run_file(ScatterplotModuleData& data) {
    using namespace resources;
    const int capacity = core::session_settings().MaxVariables;
    core::begin_option_parse(capacity);
    core::read_filter_and_title(1);
    if (core::aborted()) return;
    if (!read_first_statement(data)) return;

    // A replacement after a refusal is parsed into the slots already laid
    // out, so the values outlive one pass of the loop.
    core::OptionValues values;
    bool asked_again = false;
    for (;;) {
        if (!asked_again) core::begin_option_parse(capacity);
        asked_again = false;
        core::parse_option_statement(ScatterplotPlotKeywordTable, values);
        if (values.Cancelled || core::aborted()) {
            core::set_abort_flag();
            return;
        }
        if (values.InputEnded) return;
        // Both lists need a variable, or the pair loops would write no record. The statement is
        // refused and asked for again, and the plots already taken stay.
        if (values.slot(kScatterplotXSlot + 1) < 1 || values.slot(kScatterplotYSlot + 1) < 1) {
            core::report_option_error("You haven't specified two variables");
            asked_again = true;
            continue;
        }
        add_plot_records(data, values);
    }
}


// ---- dialog 183 ----

using platform::Dialog;

// Shortest text that reads back as the same double.
std::string exact_text(double value) {
    // The shortest form of a double takes at most 24 characters, so 32 are enough. to_chars writes
    // no terminating zero, which is why the length comes from result.ptr.
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

// A blank field counts as 0, so three blank fields leave the scale to the data. The first field
// that cannot be read is marked and ends the reading, and take_plot then gives up the whole plot.
bool read_scale(Dialog& dialog, const std::array<int, 3>& fields, std::array<double, 3>& scale) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string text(core::trim(dialog.text(fields[i])));
        scale[i] = 0.0;
        if (text.empty()) continue;
        bool error = false;
        scale[i] = core::parse_real_text(text, error);
        if (error) return core::refuse_field(dialog, fields[i]);
    }
    return true;
}

// Minimum 0, maximum 10 and increment 2 with the keyword XSCALE give XSCALE=(0,10,2).
std::string scale_item(std::string_view keyword, const std::array<double, 3>& scale) {
    return std::string(keyword) + "=(" + exact_text(scale[0]) + "," + exact_text(scale[1]) + "," +
           exact_text(scale[2]) + ")";
}

void log_first_statement(Dialog& dialog, ScatterplotModuleData& data);

// Takes one plot after OK (the first plot also logs the first statement);
// false when a field was marked.
bool take_plot(Dialog& dialog, ScatterplotModuleData& data, bool first) {
    const int capacity = core::session_settings().MaxVariables;
    bool error = false;
    const std::string x_text(core::trim(dialog.text(kXField)));
    std::vector<int> xs;
    // An empty result is refused just like a faulty one, since a plot needs at least one variable
    // on each axis.
    if (core::parse_variable_list(xs, x_text, capacity, error) < 1 || error)
        return core::refuse_field(dialog, kXField);
    const std::string y_text(core::trim(dialog.text(kYField)));
    std::vector<int> ys;
    if (core::parse_variable_list(ys, y_text, capacity, error) < 1 || error)
        return core::refuse_field(dialog, kYField);
    const std::string weight_text(core::trim(dialog.text(kWeightField)));
    const int weight = core::parse_variable_number(weight_text, error);
    if (error) return core::refuse_field(dialog, kWeightField);
    std::array<double, 3> xscale{};
    std::array<double, 3> yscale{};
    if (!read_scale(dialog, kXScaleFields, xscale)) return false;
    if (!read_scale(dialog, kYScaleFields, yscale)) return false;
    const std::string label(core::trim(dialog.text(kLabelField)).substr(0, kLabelWidth));

    // Every field has been accepted by this point. Logging or storing anything earlier would leave
    // traces of a plot that is then refused, and a second copy once the user corrects it.
    if (first) log_first_statement(dialog, data);
    // The variable lists are logged as typed, while the records below hold the parsed numbers.
    // With V1 and V2 in the fields the line starts X=V1 Y=V2, and the weight, scales and label
    // follow only when they are set.
    std::string line = "X=" + x_text + " Y=" + y_text;
    if (weight != 0) line += " WT=" + weight_text;
    // Written whenever any value is set, exactly, so a saved run file plots the same.
    if (xscale != std::array<double, 3>{}) line += " " + scale_item("XSCALE", xscale);
    if (yscale != std::array<double, 3>{}) line += " " + scale_item("YSCALE", yscale);
    if (!label.empty()) line += " L='" + label + "'";
    core::shared_text().StatementLogLine = line;
    core::log_statement();

    std::vector<int> used;
    for (int x : xs) {
        used.push_back(x);
        for (int y : ys) {
            // The values are matched by position with the members of PlotRecord. Swapping the two
            // scales, or any of the three integers, would still compile.
            data.Plots.push_back({x, y, weight, xscale, yscale, label});
            ++data.PlotCount;
        }
    }
    used.insert(used.end(), ys.begin(), ys.end());
    if (weight != 0) used.push_back(weight);
    for (int number : used) core::find_or_insert_sorted_int(data.VariableList, number, true);
    data.PlotVariableCount = static_cast<int>(data.VariableList.size());
    return true;
}

// The first plot also takes the recode number and the listing choice.
void log_first_statement(Dialog& dialog, ScatterplotModuleData& data) {
    const bool dictionary = dialog.checked(kDictionaryRadio);
    const bool labels = dialog.checked(kDictionaryLabelsRadio);
    bool ignored = false;
    data.RecodeSetNumber = core::parse_variable_number(core::trim(dialog.text(kRecodeField)), ignored);
    data.ListingLevel = core::listing_level(dictionary, labels);
    // The words and flags are parallel arrays, DI belonging to the dictionary button and CODE to
    // the labels button, so an entry added to one needs its partner in the other.
    const std::array<std::string, 2> words = {"DI", "CODE"};
    const std::array<int, 2> flags = {dictionary ? 1 : 0, labels ? 1 : 0};
    // The log line is shared by all statements, so text left from an earlier one is removed first.
    core::shared_text().StatementLogLine.clear();
    core::log_common_options(0, data.RecodeSetNumber, 0, words, flags, 2);
    core::log_statement();
}

// Shows the same dialog once per plot until the user is done or cancels. PlotCount drives the
// loop: it gives the caption its number and tells whether the first plot is still to come.
void read_options_from_dialog(ScatterplotModuleData& data) {
    Dialog dialog(kScatterplotDialog);
    dialog.on(kFilterButton, core::handle_common_dialog_controls);
    for (int control : {kXField, kYField, kWeightField})
        dialog.on(control, core::browse_dictionary_variables);
    // Either flag keeps the typed fields for the next showing: this one after a refused plot, with
    // a beep, and keep_fields after help, without one.
    bool repeat_after_error = false;
    bool keep_fields = false;
    for (;;) {
        // Worked out anew each time round, so a refused first plot is still the first and its
        // statement is still logged.
        const bool first = data.PlotCount == 0;
        dialog.set_text(kPlotCaption, "Plot " + std::to_string(data.PlotCount + 1));
        // Only the label and the X and Y fields are emptied here; the weight and scale fields are
        // not touched.
        if (!repeat_after_error && !keep_fields) {
            for (int field : {kLabelField, kXField, kYField}) dialog.set_text(field, "");
        }
        // Done needs at least one accepted plot. The controls in the next loop work the other way
        // round, because log_first_statement takes their values just once.
        dialog.enable(kDoneButton, !first);
        for (int control : {kRecodeField, kDictionaryRadio, kDictionaryLabelsRadio, kFilterButton})
            dialog.enable(control, first);
        if (repeat_after_error) core::beep();
        repeat_after_error = false;
        keep_fields = false;
        const int code = dialog.show();
        if (code == platform::kCancel) {
            core::set_cancelled();
            return;
        }
        if (code == kHelpButton) {
            core::show_command_help(kHelpTopic);
            keep_fields = true;
            continue;
        }
        // After the first plot, OK with an empty X field ends the input just like Done. For the
        // first plot it goes on to take_plot instead.
        const bool done = code == kDoneButton ||
                          (code == platform::kOk && !first &&
                           core::trim(dialog.text(kXField)).empty());
        if (done) break;
        if (code != platform::kOk) continue;
        if (!take_plot(dialog, data, first)) repeat_after_error = true;
    }
    // Closes the logged statements; a cancel returns before this and logs no END.
    core::shared_text().StatementLogLine = "END";
    core::log_statement();
}

}  // namespace

// Clears what the last command left in the shared data before either route runs, because both only
// add to the lists and counts. The recode number and listing level need no reset, as the first
// statement of each route sets them.
void read_scatterplot_options() {
    ScatterplotModuleData& data = scatterplot_module_data();
    data.PlotVariableCount = 0;
    data.PlotCount = 0;
    data.PlotInputSet = 0;
    data.VariableList.clear();
    data.Plots.clear();
    if (core::is_dialog_mode()) {
        read_options_from_dialog(data);
    } else {
        read_options_from_run_file(data);
    }
    if (core::aborted()) return;

    core::print_command_header("SCATTER PLOTS");
    core::print_run_conditions(0, data.RecodeSetNumber);
    // The variable list goes in sorted and complete, and output position k then belongs to its
    // k-th entry; describe_plot_variables and the drawing code both rely on that.
    core::getdic(data.PlotInputSet, "IN  ", kGetdicFlags, data.ListingLevel,
                 data.PlotVariableCount, data.VariableList, core::kReplaceMissingData,
                 data.RecodeSetNumber);
    if (core::aborted()) {
        // Back to 0, the value for no set, so nothing later works on one that failed to open.
        data.PlotInputSet = 0;
        return;
    }
    // The plots read the cases a second time, after their scales; from a pipe too.
    core::keep_cases_for_replay(data.PlotInputSet);
    core::setdic(data.PlotInputSet);
}

}  // namespace kalv::descriptive
