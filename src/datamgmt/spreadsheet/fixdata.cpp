// FIXDICT and FIXDATA: the dictionary (and every case) written as a
// correction CSV, edited in the spreadsheet program, read back by the
// spreadsheet converter.
#include "core/cases/case_reader.h"
#include "core/cases/field_values.h"
#include "core/cases/getdic.h"
#include "core/cases/unit_sets.h"
#include "core/dictionary/code_labels.h"
#include "core/files/file_assignment.h"
#include "core/files/logical_files.h"
#include "core/listing/command_heading.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "core/text/text_utils.h"
#include "datamgmt/export/export.h"
#include "datamgmt/import/import.h"
#include "datamgmt/import/spreadsheet_csv.h"
#include "datamgmt/spreadsheet/spreadsheet_commands.h"
#include "platform/dialogs/dialog.h"
#include "platform/os/files.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace kalv::datamgmt {
namespace {

// GETDIC: names kept, label records copied, each variable's stored type.
constexpr std::string_view kGetdicFlags = "110010O";
constexpr int kMaxLabelsPerVariable = 100;
constexpr int kFixdataNumberWidth = 16;
constexpr std::size_t kLongestLine = 64000;
constexpr char kQuote = '"';

// The text the correction file begins with.
constexpr std::string_view kCorrectionFileInstruction =
    "Make corrections, save, and exit Excel to return to Kalvenstat FIXDATA.";

// True when the first line of an existing file is the correction file's
// instruction, quoted or not, possibly followed by separators (as the
// spreadsheet program saves it again): such a file is ours to replace.
bool is_correction_file_start(std::string_view first_line) {
    std::string_view text = core::trim(first_line);
    const char separator = core::session_state().CsvDelimiter;
    while (!text.empty() && (text.back() == separator || text.back() == ',' || text.back() == ';' ||
                             text.back() == '\r' || text.back() == ' '))
        text.remove_suffix(1);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    return text == kCorrectionFileInstruction;
}

// Restores the thousands separators, which the correction file goes without.
struct ThousandsSeparatorsOff {
    bool saved = core::session_settings().ThousandsSeparators;
    ThousandsSeparatorsOff() { core::session_settings().ThousandsSeparators = false; }
    ~ThousandsSeparatorsOff() { core::session_settings().ThousandsSeparators = saved; }
    ThousandsSeparatorsOff(const ThousandsSeparatorsOff&) = delete;
    ThousandsSeparatorsOff& operator=(const ThousandsSeparatorsOff&) = delete;
};

// Frees the input set on every way out.
struct InputSet {
    int set = 0;
    ~InputSet() {
        if (set != 0) core::end_data_pass(set, 3);
    }
};

class CorrectionFile {
public:
    CorrectionFile(int set, bool fixdict) : set_(set), fixdict_(fixdict), separator_(core::session_state().CsvDelimiter) {}

    // Lines 1 to 10 (9 for FIXDATA); false, reported, when one is too long.
    bool build_header() {
        const core::UnitSetBlock& block = core::unit_set(set_);
        const core::VariableTable& table = block.variables;
        const int count = block.variable_count;
        lines_.push_back(std::string(1, kQuote) + std::string(kCorrectionFileInstruction) + kQuote);

        std::string numbers = "VARIABLE NUMBER", names = "NAME", types = "TYPE", md1 = "MD1", md2 = "MD2",
                    ndec = "NDEC", widths = "WIDTH", locs = "LOC", labels = "LABELS";
        for (int i = 1; i <= count; ++i) {
            const core::VariableEntry& entry = table.entry(i);
            const core::MissingDataCodes& codes = table.codes(i);
            const std::string number = (entry.number < 0 ? "R" : "V") + std::to_string(std::abs(entry.number));
            append_csv_field(numbers, false, number, false, kQuote, separator_);
            const std::string name = i <= std::ssize(table.names)
                                         ? std::string(core::trim_right(table.names[static_cast<std::size_t>(i - 1)]))
                                         : std::string();
            append_csv_field(names, false, name, true, kQuote, separator_);
            const bool text = entry.input_type == core::kAlphabetic;
            const char type = fixdict_ ? entry.input_type : text ? core::kAlphabetic : 'N';
            append_csv_field(types, false, std::string(1, type), false, kQuote, separator_);
            append_csv_field(md1, false, codes.md1 == static_cast<int>(core::MissingValue) ? "" : std::to_string(codes.md1),
                             false, kQuote, separator_);
            append_csv_field(md2, false, codes.md2 == static_cast<int>(core::InvalidValue) ? "" : std::to_string(codes.md2),
                             false, kQuote, separator_);
            append_csv_field(ndec, false, std::to_string(entry.input_ndec), false, kQuote, separator_);
            append_csv_field(widths, false, std::to_string(entry.output_width), false, kQuote, separator_);
            append_csv_field(locs, false, std::to_string(entry.input_loc), false, kQuote, separator_);
            append_labels(labels, entry.number);
        }
        for (std::string* line : {&numbers, &names, &types, &md1, &md2, &ndec, &widths}) lines_.push_back(std::move(*line));
        if (fixdict_) lines_.push_back(std::move(locs));
        lines_.push_back(std::move(labels));
        for (std::size_t n = 0; n < lines_.size(); ++n)
            if (!fits(lines_[n], static_cast<long long>(n) + 1)) return false;
        return true;
    }

    // Opens the file in place: our own earlier correction file is replaced
    // without a word, any other goes through the overwrite question.
    bool open() {
        const std::string name = core::find_assigned_file("EXCELDAT");
        int mode = core::kWriteMode;
        if (std::ifstream existing(platform::resolve_existing_path(name), std::ios::binary); existing) {
            std::string first;
            std::getline(existing, first);
            if (is_correction_file_start(first)) mode |= core::kReplaceMode;
        }
        int record_length = static_cast<int>(kLongestLine);
        int recfm = core::kTextRecords;
        core::open_logical_file("EXCELDAT", file_, record_length, recfm, mode);
        if (core::aborted()) return false;
        open_ = true;
        for (const std::string& line : lines_) {
            write(line);
            if (core::aborted()) return false;
        }
        line_count_ = static_cast<long long>(lines_.size());
        return true;
    }

    // One DATA line per case; false after a failure.
    bool write_cases() {
        const core::UnitSetBlock& block = core::unit_set(set_);
        const int count = block.variable_count;
        int end = 0;
        for (core::read_case(set_, end); end == 0 && !core::aborted(); core::read_case(set_, end)) {
            std::string line = "DATA";
            for (int i = 1; i <= count; ++i) {
                const core::VariableEntry& entry = block.variables.entry(i);
                append_csv_field(line, false, core::case_values().text(entry.output_loc, entry.output_width),
                                 entry.output_type == core::kAlphabetic, kQuote, separator_);
            }
            if (!fits(line, line_count_ + 1)) return false;
            write(line);
            if (core::aborted()) return false;
            ++line_count_;
        }
        return !core::aborted();
    }

    void close(bool keep) {
        if (!open_) return;
        open_ = false;
        core::close_logical_file(file_, keep ? "KEEP" : "DELETE");
    }

    ~CorrectionFile() { close(false); }

private:
    // The labels string of one variable in its own field: "code=label,...",
    // a comma inside a label written as ';'.
    void append_labels(std::string& line, int number) const {
        int count = -kMaxLabelsPerVariable;
        std::vector<int> codes;
        std::vector<std::string> labels;
        core::get_code_labels(set_, number, count, codes, labels);
        if (count <= 0) {
            append_csv_field(line, false, "", false, kQuote, separator_);
            return;
        }
        std::string text;
        for (int k = 0; k < count; ++k) {
            std::string label(core::trim_right(labels[static_cast<std::size_t>(k)]));
            std::replace(label.begin(), label.end(), ',', ';');
            if (k > 0) text += ',';
            text += std::to_string(codes[static_cast<std::size_t>(k)]) + "=" + label;
        }
        append_csv_field(line, false, text, true, kQuote, separator_);
    }

    bool fits(const std::string& line, long long number) const {
        if (line.size() <= kLongestLine) return true;
        core::report_error("Correction file line " + std::to_string(number) + " is longer than 64000 characters");
        core::set_abort_flag();
        return false;
    }

    void write(const std::string& line) { core::write_record(file_, line, static_cast<int>(line.size())); }

    int set_;
    bool fixdict_;
    char separator_;
    std::vector<std::string> lines_;
    core::LogicalFile file_;
    bool open_ = false;
    long long line_count_ = 0;
};

// "Excel option": true to go on; No then "Cancel?" Yes, or no answer, ends.
bool spreadsheet_closed() {
    for (;;) {
        const int closed = platform::message_box("Excel option", "Excel must not be running for this option; is it closed?",
                                                 platform::BoxIcon::Question, platform::BoxButtons::YesNo);
        if (closed == platform::kYes) return true;
        if (closed != platform::kNo) return false;
        if (platform::message_box("Excel option", "Cancel?", platform::BoxIcon::Question,
                                  platform::BoxButtons::YesNo) != platform::kNo)
            return false;
    }
}

// The correction file's name: the dictionary's (FIXDICT) or the output
// data file's (FIXDATA) with the extension CSV.
bool assign_correction_file(bool fixdict) {
    const std::string source = core::get_unit_file(fixdict ? "DICTIN" : "DATAOUT");
    if (core::aborted()) return false;
    core::assign_file("EXCELDAT", import_output_name(source, "CSV"));
    return !core::aborted();
}

}  // namespace

void run_fixdict_fixdata_command() {
    const bool fixdict = core::trim(core::session_state().CurrentCommandName) == "FIXDICT";
    if (!core::is_dialog_mode()) {
        core::report_error("Using a RUNFILE not possible with FIXDATA.");
        core::set_abort_flag();
        return;
    }
    core::print_command_header(fixdict ? "DICTIONARY CORRECTIONS" : "DATA CORRECTIONS");

    InputSet input;
    int count = -core::session_settings().MaxVariables;
    std::vector<int> list;
    core::getdic(input.set, "IN  ", kGetdicFlags, core::kListNothing, count, list, core::kKeepMissingData, 0);
    if (core::aborted()) {
        input.set = 0;
        return;
    }
    const ThousandsSeparatorsOff separators_off;
    if (!fixdict) {
        // Numbers reach the file as text; one that cannot be read goes as
        // its own characters, so that it comes back as the MD1 code.
        const core::VariableTable& table = core::unit_set(input.set).variables;
        for (int i = 1; i <= count; ++i)
            if (table.entry(i).input_type != core::kAlphabetic)
                core::updic(input.set, 0, kFixdataNumberWidth, -1, core::kCharacterReal, i);
        core::keep_unconverted_text(input.set);
    }
    core::setdic(input.set);
    if (core::aborted()) return;

    // FIXDICT keeps the data as they are, and so their declared length;
    // FIXDATA's data file describes itself.
    const int header_record_length = fixdict ? core::unit_set(input.set).header_record_length : 0;
    {
        CorrectionFile file(input.set, fixdict);
        if (!file.build_header() || !assign_correction_file(fixdict) || !file.open()) return;
        if (!fixdict && !file.write_cases()) return;
        file.close(true);
        if (core::aborted()) return;
    }
    core::end_data_pass(input.set, 3);
    input.set = 0;

    if (!spreadsheet_closed()) {
        core::set_abort_flag();
        return;
    }
    if (!wait_for_spreadsheet(core::find_assigned_file("EXCELDAT"),
                              "(If Excel fails to start you may already have it open and need to close it.)"))
        return;
    convert_excel_csv(header_record_length);
}

}  // namespace kalv::datamgmt
