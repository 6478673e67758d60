// Dictionaries for what the package's steps write: the imputed data
// <root>_impute.dat (the analysis variables as 8-byte reals, then the
// multiple and observation numbers) and the REGRESS step's output files.
#include "imputation_bridge/quorvex_steps.h"

#include "core/cases/field_values.h"
#include "core/cases/unit_sets.h"
#include "core/dictionary/code_labels.h"
#include "core/dictionary/dictionary_records.h"
#include "core/dictionary/scratch_copy.h"
#include "core/files/file_assignment.h"
#include "core/files/logical_files.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/lists.h"
#include "core/text/text_utils.h"
#include "platform/os/files.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace kalv::imputation_bridge {
namespace {

// Builds the dictionaries that describe the package's output. The imputed-data dictionary is made
// by streaming the input dictionary's records, keeping the analysis variables with new locations,
// and appending the multiple and observation numbers when there are multiples. The REGRESS
// dictionaries are made by parsing the step's text output section by section, each section adding
// its variables to a running record length. In both cases the data file's size is checked against
// the computed record length before a dictionary is written. Problems are reported through the
// shared AbortFlag as well as the return value.
constexpr std::string_view kQuorvexId = "QVX";
constexpr int kRealWidth = 8;
constexpr std::size_t kRegressLineLength = 128;

std::string root_of(const QuorvexOptions& options) { return std::string(core::trim_right(options.root_name)); }

void report_mismatch(const std::string& file_name) {
    core::report_error(file_name + " does not match its dictionary");
    core::set_abort_flag();
}

// A data file that is not a whole number of records would be read misaligned.
bool matches_records(const std::string& path, long long record_length) {
    const long long size = platform::file_size(path);
    // A missing or empty file passes, so a dictionary can still be written for it. A file with
    // content fails when the record length is zero or less, which also keeps the remainder below
    // from dividing by zero.
    if (size <= 0) return true;
    return record_length > 0 && size % record_length == 0;
}

// The integer after "WIDTH=" up to the line's last non-blank; false without one.
bool width_of(const std::string& line, int& width) {
    const std::size_t at = line.find("WIDTH=");
    if (at == std::string::npos) return false;
    bool error = false;
    const int value = core::parse_variable_number(core::trim(std::string_view(line).substr(at + 6)), error);
    // On a parse error the caller's width is left untouched, and read_metadata_widths relies on
    // this for its default.
    if (error) return false;
    width = value;
    return true;
}

// The widths of the multiple and observation numbers from <root>_impute.met.
void read_metadata_widths(const QuorvexOptions& options, int& multiple, int& observation) {
    // Both widths stay 0 when there are no multiples or the metadata cannot be read, so the record
    // length is then that of the reals alone.
    multiple = 0;
    observation = 0;
    std::vector<std::string> lines;
    if (options.multiples < 1 || !read_text_lines(run_file_path(options, "_impute.met"), lines)) return;
    for (std::string& line : lines) {
        core::uppercase_outside_quotes(line);
        if (line.find("_MULT_ ") != std::string::npos) width_of(line, multiple);
        if (line.find("_OBS_ ") != std::string::npos) {
            // The observation number takes the multiple number's width unless its own line gives
            // one. This default works on what has been read so far, so it needs the _MULT_ line to
            // come first; otherwise it is 0.
            observation = multiple;
            width_of(line, observation);
        }
    }
}

core::DictionaryVariable added_variable(int number, int loc, int width, std::string name) {
    core::DictionaryVariable variable;
    variable.number = number;
    variable.loc = loc;
    variable.width = width;
    variable.ndec = 0;
    variable.type = core::kCharacterInteger;
    variable.ref = number;
    variable.md1 = static_cast<int>(core::MissingValue);
    variable.md2 = static_cast<int>(core::MissingValue);
    variable.id = std::string(kQuorvexId);
    variable.name = std::move(name);
    return variable;
}

// The text after `key` up to the next blank.
std::string value_after(const std::string& line, std::string_view key) {
    const std::size_t at = line.find(key);
    if (at == std::string::npos) return {};
    const std::size_t start = at + key.size();
    // With no blank after the value, find returns npos and the count becomes huge; substr then
    // stops at the end of the line.
    return line.substr(start, line.find(' ', start) - std::min(start, line.size()));
}

struct RegressSection {
    std::string kind;                  // EST, PRE or REP
    std::vector<std::string> records;  // the variable records
    // Grows by each variable's width as its line is parsed, so at any moment it is the end of the
    // last variable placed. It is complete once the section's END line is reached.
    int record_length = 0;
};

// One variable line of a section: "NAME=", "TYPE=" and "WIDTH=".
std::string regress_variable_record(const QuorvexOptions& options, const SetupNames& names,
                                    const std::string& line, RegressSection& section, int& next_number) {
    const std::string name = value_after(line, "NAME=");
    const std::string type_text = value_after(line, "TYPE=");
    char type = type_text.empty() ? ' ' : type_text[0];
    // A character-integer type is recorded as binary real in REP and as alphabetic in EST and PRE.
    // Other type letters pass through unchanged.
    if (type == core::kCharacterInteger)
        type = section.kind == "REP" ? core::kBinaryReal : core::kAlphabetic;
    int width = 0;
    const std::string digits = value_after(line, "WIDTH=");
    // Takes the leading digits, so "8." gives 8. When all characters are digits, npos is cut to
    // the text's size. No digits, or more than five, leave the width at 0, which also keeps atoi
    // within the range of an int.
    const std::size_t length = std::min(digits.find_first_not_of("0123456789"), digits.size());
    if (length > 0 && length <= 5) width = std::atoi(digits.substr(0, length).c_str());

    core::DictionaryVariable variable;
    std::string key = name.substr(0, 8);
    // Setup names are compared as 8 characters padded with blanks, so the name from the line is
    // cut or padded the same way. A blank key is refused below, so that a line without NAME=
    // cannot match a blank entry.
    key.resize(8, ' ');
    const auto setup = std::find(names.begin(), names.end(), key);
    if (setup != names.end() && !core::trim(key).empty()) {
        const int position = static_cast<int>(setup - names.begin()) + 1;
        const core::VariableTable& table = core::unit_set(options.input_set).variables;
        // A setup name leads back to the analysis variable at the same 1-based position, which
        // supplies the number, the name and the input decimals. The package's own name stands in
        // when the table has no name there.
        variable.number = options.entry(position);
        variable.name = static_cast<std::size_t>(position) <= table.names.size()
                            ? table.names[static_cast<std::size_t>(position - 1)]
                            : name;
        variable.ndec = position <= table.size() ? table.entry(position).input_ndec : 0;
    } else {
        // A variable that is not in the setup takes the next free number in this section, with
        // four decimals unless it is alphabetic.
        variable.number = next_number++;
        variable.name = name;
        variable.ndec = type == core::kAlphabetic ? 0 : 4;
    }
    // The location must be taken before the width is added at the end. Widths 8, 8 and 4 give
    // locations 1, 9 and 17 and a record length of 20.
    variable.loc = section.record_length + 1;
    variable.width = width;
    variable.type = type;
    variable.ref = variable.number;
    variable.md1 = static_cast<int>(core::MissingValue);
    variable.md2 = static_cast<int>(core::InvalidValue);
    variable.id = std::string(kQuorvexId);
    section.record_length += width;
    return core::format_dictionary_variable_record(variable);
}

// Removes a link standing at the name (never what it points at).
void remove_link(const std::string& path) {
    const std::string found = platform::resolve_existing_path(path);
    // Passing an error code keeps is_symlink from throwing; a path that cannot be examined counts
    // as no link.
    std::error_code no_link;
    if (std::filesystem::is_symlink(found, no_link)) platform::remove_file_quietly(found);
}

// Writes the section's dictionary and gives its data file the .DAT name;
// false (reported, AbortFlag) when the dictionary cannot be written.
bool finish_regress_section(const QuorvexOptions& options, const RegressSection& section) {
    const std::string base = run_file_path(options, "_REGRESS." + section.kind);
    const std::string data = platform::resolve_existing_path(base);
    // The check comes before anything is written, so on a mismatch this section gets no new
    // dictionary and its data file keeps its name.
    if (platform::file_exists(data) && !matches_records(data, section.record_length)) {
        report_mismatch(root_of(options) + "_REGRESS." + section.kind);
        core::run_status().AbortFlag = false;  // the other sections go on
        return true;
    }
    std::vector<std::string> lines = {core::format_dictionary_header_record(section.record_length)};
    lines.insert(lines.end(), section.records.begin(), section.records.end());
    if (!write_text_lines(base + ".DIC", lines)) return false;
    // An earlier run's .DAT file is not replaced; a link at the name is.
    remove_link(base + ".DAT");
    // A data file that cannot be renamed is not an error: the dictionary stays, the two "Created"
    // lines are left out and the next section is handled.
    if (!platform::rename_without_replacing(data, base + ".DAT")) return true;
    core::print_line("0Created " + base + ".DIC_");
    core::print_line("0Created " + base + ".DAT_");
    return true;
}

}  // namespace

ImputedDictionary write_imputed_dictionary(QuorvexOptions& options) {
    const int n = options.variable_count;
    // Stored in the options, not just used here, and covers the reals alone; the two added widths
    // are summed in wherever the full record is meant. Five variables give 40.
    options.record_length = kRealWidth * n;
    int multiple_width = 0;
    int observation_width = 0;
    read_metadata_widths(options, multiple_width, observation_width);
    const std::string data = platform::resolve_existing_path(run_file_path(options, "_impute.dat"));
    // Negative widths are refused first, since they could cancel out in the sum and let a wrong
    // length pass.
    if (multiple_width < 0 || observation_width < 0 ||
        !matches_records(data, static_cast<long long>(options.record_length) + multiple_width + observation_width)) {
        report_mismatch(root_of(options) + "_impute.dat");
        return ImputedDictionary::Mismatch;
    }

    if (core::assign_file("DICTOUT", root_of(options) + "_impute.dic") != core::AssignStatus::Done) {
        core::set_abort_flag();
        return ImputedDictionary::NotWritten;
    }
    core::LogicalFile file;
    int record_length = core::kDictionaryRecordLength;
    int recfm = core::kFixedRecords;
    core::open_logical_file("DICTOUT", file, record_length, recfm,
                            core::kWriteMode | core::kReplaceMode | core::kReplaceOnKeepMode | core::kScratchMode);
    if (core::aborted()) return ImputedDictionary::NotWritten;
    const auto write = [&file](const std::string& record) {
        core::write_record(file, record, core::kDictionaryRecordLength);
    };
    write(core::format_dictionary_header_record(options.record_length + multiple_width + observation_width));

    // The input dictionary's records: the analysis variables as 8-byte reals
    // in list order, other variables dropped, every label kept.
    core::dictionary_scratch_copy(options.input_set).next = 0;
    // The search is limited to the first n entries of the list, those that the record length was
    // computed from.
    const auto first = options.variable_list.begin();
    const auto last = first + n;
    int written = 0;
    int last_number = 0;
    // Kind 2 ends the records and kind 1 marks one that is copied unchanged; the rest describe
    // variables. An abort also ends the loop, so it is tested again afterwards before the count of
    // variables is trusted.
    for (int kind; !core::aborted() && (kind = core::classify_next_dictionary_record(options.input_set)) != 2;) {
        const std::string record = core::dictionary_record_text();
        if (kind == 1) {
            write(record);
            continue;
        }
        core::DictionaryVariable variable;
        core::decode_dictionary_record(variable);
        // Variables of kind -1 stand in the list under their negated number, so the sign must be
        // restored for the search to find them.
        const int number = kind == -1 ? -std::abs(variable.number) : variable.number;
        // Noted before the search, so dropped variables count too. If the last variable record
        // read is number 120, the added variables become 121 and 122.
        last_number = std::abs(number);
        const auto found = std::find(first, last, number);
        if (found == last) continue;
        const int position = static_cast<int>(found - first) + 1;
        // Past the continuous variables in the list, a variable with a negative list number is
        // given no decimals.
        if (number < 0 && position > options.continuous_count) variable.ndec = 0;
        variable.number = std::abs(number);
        // The location follows the position in the list, not the order of the input dictionary:
        // positions 1, 2 and 3 start at 1, 9 and 17. The records themselves are still written in
        // input order.
        variable.loc = kRealWidth * position - 7;
        variable.width = kRealWidth;
        variable.type = core::kBinaryReal;
        variable.md1 = static_cast<int>(core::MissingValue);
        variable.md2 = static_cast<int>(core::MissingValue);
        variable.id = std::string(kQuorvexId);
        write(core::format_dictionary_variable_record(variable));
        ++written;
    }
    if (core::aborted()) return ImputedDictionary::NotWritten;
    // Left open: the unclosed output never replaces a dictionary.
    if (written < n) {
        core::set_abort_flag();
        return ImputedDictionary::VariablesMissing;
    }
    if (options.multiples >= 1) {
        core::set_listing_title("0Variables added:");
        // The two numbers follow the reals directly. With five variables and a multiple width of
        // 1, the multiple number is at 41 and the observation number at 42, in agreement with the
        // length in the header record.
        const core::DictionaryVariable added[] = {
            added_variable(last_number + 1, options.record_length + 1, multiple_width, "Multiple number"),
            added_variable(last_number + 2, options.record_length + 1 + multiple_width, observation_width,
                           "Observation number")};
        for (const core::DictionaryVariable& variable : added) {
            // print_dictionary_record takes no argument, so the text goes into the shared record
            // text first, and the same text is then written to the file.
            core::dictionary_record_text() = core::format_dictionary_variable_record(variable);
            core::print_dictionary_record();
            write(core::dictionary_record_text());
        }
    }
    if (core::aborted()) return ImputedDictionary::NotWritten;
    core::close_logical_file(file, "KEEP");
    return core::aborted() ? ImputedDictionary::NotWritten : ImputedDictionary::Written;
}

// Walks the step's output as repeated groups: a DATA line naming the kind, a VARIABLES line, the
// variable lines and an END line. A missing file or an incomplete group ends the work with true;
// false comes back just when a dictionary could not be written.
bool convert_regress_outputs(const QuorvexOptions& options, const SetupNames& names) {
    std::vector<std::string> lines;
    if (!read_text_lines(run_file_path(options, "_regress.out"), lines)) return true;
    for (std::string& line : lines) {
        line.resize(std::min(line.size(), kRegressLineLength));
        core::uppercase_outside_quotes(line);
    }
    std::size_t i = 0;
    const auto contains = [&lines](std::size_t at, std::string_view text) {
        return lines[at].find(text) != std::string::npos;
    };
    for (;;) {
        while (i < lines.size() && !contains(i, "DATA")) ++i;
        if (i == lines.size()) return true;
        RegressSection section;
        for (std::string_view kind : {"EST", "PRE", "REP"}) {
            if (contains(i, std::string(kind) + ",")) {
                section.kind = std::string(kind);
                break;
            }
        }
        // A DATA line without a known kind ends the conversion, and later sections are not looked
        // at.
        if (section.kind.empty()) return true;
        while (i < lines.size() && !contains(i, "VARIABLES")) ++i;
        if (i == lines.size()) return true;
        // Numbering restarts for each section, just above the count of analysis variables: with
        // five of them the first added variable is 6.
        int next_number = options.variable_count + 1;
        for (++i; i < lines.size() && !lines[i].starts_with("END"); ++i)
            section.records.push_back(regress_variable_record(options, names, lines[i], section, next_number));
        // Without an END line the variable list may be cut short, so no dictionary is made from
        // it.
        if (i == lines.size()) return true;
        ++i;
        if (!finish_regress_section(options, section)) return false;
    }
}

}  // namespace kalv::imputation_bridge
