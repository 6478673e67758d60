#include "core/listing/command_heading.h"

#include "core/cases/case_filter.h"
#include "core/cases/unit_sets.h"
#include "core/dictionary/code_labels.h"
#include "core/files/file_assignment.h"
#include "core/listing/listing.h"
#include "core/matrix/numerics.h"
#include "core/options/group_definitions.h"
#include "core/options/lists.h"
#include "core/options/statement_reader.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "core/shared_text.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"
#include "platform/os/files.h"
#include "platform/os/system_info.h"
#include "resources/commands.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace kalv::core {
namespace {

constexpr std::size_t kHeadingLineLength = 512;
constexpr std::size_t kPageHeaderLength = 256;
constexpr int kNarrowestPage = 60;  // the narrowest page the output window takes
constexpr std::size_t kDateTimeLength = 24;
constexpr std::size_t kFirstTitleColumn = 26;    // the job title's field in the page header
constexpr std::size_t kRewrittenTitleColumn = 13;
constexpr int kFileSlots = 6;
constexpr int kNoWeight = 32767;
constexpr std::size_t kRepetitionLineLength = 72;
constexpr std::size_t kGroupLabelWidth = 24;
constexpr int kCodeLabelWidth = 16;
constexpr int kMaxListedRows = 99;

// Before the window is configured the page width is unknown; lay lines out
// for the widest page then.
std::size_t page_width() {
    const int width = session_settings().PageWidth;
    if (width <= 0) return kPageHeaderLength;
    return static_cast<std::size_t>(std::clamp<int>(width, kNarrowestPage, kPageHeaderLength));
}

// Writes `text` into `line` from 1-based `column` on, without growing the line.
void put_at(std::string& line, std::size_t column, std::string_view text) {
    if (column < 1 || column > line.size()) return;
    const std::size_t room = line.size() - (column - 1);
    line.replace(column - 1, std::min(text.size(), room), text.substr(0, room));
}

// Every `from` becomes `to`; the text grows as needed.
std::string replace_every(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string command_name() {
    return std::string(trim(session_state().CurrentCommandName));
}

void rebuild_page_header_line() {
    const std::size_t width = page_width();
    std::string line(kPageHeaderLength, ' ');

    const std::string name = command_name();
    const std::size_t name_end = width - 5;
    if (name.size() < name_end) put_at(line, name_end - name.size() + 1, name);
    put_at(line, 2, platform::date_time_text(platform::current_date_time()).substr(0, kDateTimeLength));
    line[width - 1] = '1';

    // The job title is centred in columns 26 to width - 25 but keeps a blank
    // on either side, so that a title too long for a narrow page is cut
    // instead of running into the date or the command name. A title that
    // fits lands where centring in the whole field puts it.
    const std::size_t title_end = width - 25;
    if (title_end >= kFirstTitleColumn + 2) {
        std::string field(title_end - kFirstTitleColumn - 1, ' ');
        center_text_in_field(field, session_state().JobTitle, ' ');
        put_at(line, kFirstTitleColumn + 1, field);
    }
    listing_state().PageHeaderLine = std::move(line);
}

// The printed line for one assigned unit of the command.
std::string file_line(std::string_view unit, const std::string& file) {
    struct UnitLine {
        std::string_view unit;
        std::string_view text;
    };
    static constexpr std::array<UnitLine, 10> kLines = {{
        {"DICTIN", "0Using dictionary "},
        {"DATAIN", " Using data file "},
        {"DICTOUT", "0Creating dictionary "},
        {"DATAOUT", " Creating data file "},
        {"CSV FILE", "0Creating CSV file "},
        {"MATOUT", "0Creating matrix file "},
        {"SASRUN", "0Creating SASRUN file "},
        {"RESIDUAL", "0Creating residual file "},
        {"LISREL", "0Creating Lisrel file "},
        {"SCORES", "0Creating factor scores file "},
    }};
    // The file actually opened, which may differ from the name given in case.
    const std::string path = platform::resolve_existing_path(file);
    // The trailing '_' keeps a '\' in the path from splitting the line.
    for (const UnitLine& entry : kLines)
        if (entry.unit == unit) return std::string(entry.text) + path + "_";
    return "0Using " + std::string(unit) + " file: " + path + "_";
}

// The entry at `position` of the set's variable table: its number and its
// name (blank when the names were not kept).
struct RepetitionVariable {
    int number = 0;
    std::string name;
};

RepetitionVariable repetition_variable(int set, int position) {
    const VariableTable& table = unit_set(set).variables;
    RepetitionVariable found;
    if (position >= 1 && position <= table.size()) found.number = table.entry(position).number;
    if (position >= 1 && position <= static_cast<int>(table.names.size()))
        found.name = std::string(trim(table.names[static_cast<std::size_t>(position - 1)]));
    return found;
}

// The code's label in 16 columns; blank when it has none.
std::string code_label(int set, int variable, int code) {
    int count = 1;
    std::vector<int> codes = {code};
    std::vector<std::string> labels;
    get_code_labels(set, variable, count, codes, labels);
    return format_text(labels.empty() ? std::string_view() : std::string_view(labels.front()),
                       kCodeLabelWidth);
}

// "one case" / "One case" for a count of 1, else the count and " cases".
std::string cases_text(int count, std::string_view one) {
    if (count == 1) return std::string(one);
    return format_int(count, 0) + " cases";
}

}  // namespace

void print_command_header(std::string_view title) {
    ListingState& listing = listing_state();
    listing.PageNumber = 1;
    listing.LineCount = 1;
    if (listing.OutputUnit == kWindowUnit) clear_output_window();

    const bool blank_title = trim(title).empty();
    const std::string heading = "*** " + std::string(trim_right(session_state().CurrentCommandName)) +
                                (blank_title ? "    " : " -- ") + std::string(title) + " ***";
    const std::size_t width = page_width();
    std::string field(width - 4, ' ');
    center_text_in_field(field, heading, ' ');
    std::string line(kHeadingLineLength, ' ');
    put_at(line, 3, field);
    // A heading that fills the line shows the title in full once more, and
    // nothing of the heading after it.
    const std::size_t first = line.find_first_not_of(' ');
    if (first != std::string::npos && first + 1 < kRewrittenTitleColumn) {
        line.resize(kRewrittenTitleColumn - 1);
        line += title;
    }
    print_line(line);

    rebuild_page_header_line();
    print_line(kFirstPageProductLine);
    print_line(listing.PageHeaderLine);
}

void print_command_files(OutputUses outputs) {
    const int command = find_command_index(session_state().CurrentCommandName);
    if (command <= 0) return;
    const resources::CommandUnits& units = resources::command_row(command).units;
    for (int slot = 0; slot < kFileSlots; ++slot) {
        std::string_view unit = units[static_cast<std::size_t>(slot)];
        if (unit.empty()) break;
        // An optional unit is looked up without its mark; a '+' unit keeps it
        // and so is never found.
        if (unit.front() == '-') unit.remove_prefix(1);
        const bool unwritten = std::any_of(outputs.begin(), outputs.end(), [unit](const OutputUse& output) {
            return output.unit == unit && !output.written;
        });
        if (unwritten) continue;
        const std::string file = find_assigned_file(unit);
        if (!file.empty()) print_line(file_line(unit, file));
    }
}

void print_run_conditions(int weight_variable, int recode_set_number, OutputUses outputs) {
    print_command_files(outputs);

    if (weight_variable != 0 && weight_variable != kNoWeight)
        print_line("0Weighting the data by variable " +
                   format_variable_number(weight_variable, 0, false));

    const std::string& filter = shared_text().FilterText;
    if (case_filter().GroupCount > 0 && filter.find("CLUDE") != std::string::npos)
        print_line(replace_every(replace_every(filter, "INCLUDE", "0Including"), "EXCLUDE",
                                 "0Excluding"));

    if (recode_set_number >= 1) {
        std::string line = "0Transforming the data by RECODE " + format_int(recode_set_number, 0);
        const std::string source = find_assigned_file("R" + format_int(recode_set_number, 3));
        if (!source.empty()) {
            line += " read from ";
            line += source.find("the console") != std::string::npos ? "the console" : source;
            line += "_";
        }
        print_line(line);
    }
}

void add_special_variables(int& repetition_variable, int& second_variable, int third_variable,
                           int& count, std::vector<int>& variable_list) {
    const auto append = [&](int variable) {
        if (static_cast<int>(variable_list.size()) <= count)
            variable_list.resize(static_cast<std::size_t>(count) + 1, 0);
        variable_list[static_cast<std::size_t>(count)] = variable;
        ++count;
        return count;
    };
    const bool has_repetition = repetition_variable != 0;
    if (repetition_variable != 0) repetition_variable = append(repetition_variable);
    if (second_variable != 0) second_variable = append(second_variable);
    if (third_variable != 0) append(third_variable);
    if (has_repetition)
        print_line("0Repetition statement: " + get_group_definition_text());
}

void print_case_counts(int unit_set, int repetition_position, int repetition_code,
                       int cases_accepted, int cases_deleted, double sum_of_weights) {
    const bool weighted =
        sum_of_weights > 0.0 && sum_of_weights != static_cast<double>(cases_accepted);

    if (repetition_position != 0) {
        const RepetitionVariable variable = repetition_variable(unit_set, repetition_position);
        std::string line = "-Repetition variable " + variable.name + ": " +
                           format_int(repetition_code, 0) + " " +
                           code_label(unit_set, variable.number, repetition_code) + " " +
                           cases_text(cases_accepted, "one case");
        line = replace_every(line, "Recode variable ", "");
        print_line(line);
    } else {
        print_line("0" + cases_text(cases_accepted, "one case") + " accepted");
    }

    if (cases_deleted > 0) {
        std::string line = "0" + cases_text(cases_deleted, "One case") + " deleted for missing data";
        if (weighted) line += " or invalid weights";
        print_line(line);
    }

    if (weighted) print_line("0The sum of weights is " + format_fixed(sum_of_weights, 0, 3));
}

void print_repetition_count(int variable, int repetition_number, int count,
                            std::string_view label) {
    std::string line = "\\-REPETITION " + format_int(repetition_number, 0) + ": " +
                       format_text(label, static_cast<int>(kGroupLabelWidth)) +
                       (variable < 0 ? "(R" : "(V") + format_int(std::abs(variable), 0) + ") ";
    // A count of -1 is unknown and not shown.
    if (count != -1) line += format_int(count, 0) + (count == 1 ? " case" : " cases");
    line = format_text(line, static_cast<int>(kRepetitionLineLength));
    squeeze_blanks(line, ' ');
    print_line(line);
}

void report_reversed_signs(std::vector<double>& matrix, int n) {
    const auto at = [&](int i, int j) -> double& {
        return matrix[static_cast<std::size_t>(get_packed_index(i, j) - 1)];
    };
    // Negative entries per row, 1-based; a negative diagonal counts twice.
    std::vector<int> negatives(static_cast<std::size_t>(n) + 1, 0);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= i; ++j)
            if (at(i, j) < 0.0) {
                ++negatives[static_cast<std::size_t>(i)];
                ++negatives[static_cast<std::size_t>(j)];
            }

    std::vector<bool> reflected(static_cast<std::size_t>(n) + 1, false);
    for (;;) {
        int row = 0;
        int most = 0;
        for (int i = 1; i <= n; ++i)
            if (!reflected[static_cast<std::size_t>(i)] &&
                negatives[static_cast<std::size_t>(i)] > most) {
                row = i;
                most = negatives[static_cast<std::size_t>(i)];
            }
        if (row == 0 || 2 * most < n) break;
        reflected[static_cast<std::size_t>(row)] = true;
        for (int j = 1; j <= n; ++j) {
            if (j == row) continue;
            double& entry = at(row, j);
            const int change = entry < 0.0 ? -1 : 1;
            entry = -entry;
            negatives[static_cast<std::size_t>(row)] += change;
            negatives[static_cast<std::size_t>(j)] += change;
        }
    }

    std::string rows = "0";
    int listed = 0;
    for (int i = 1; i <= n && listed < kMaxListedRows; ++i)
        if (reflected[static_cast<std::size_t>(i)]) {
            rows += " " + format_int(i, 0);
            ++listed;
        }
    if (listed == 0) {
        print_line("0No rows needed the signs of their entries reversed");
        return;
    }
    print_line("0The following rows/columns had the signs of their entries reversed:");
    print_line(rows);
}

}  // namespace kalv::core
