#include "core/listing/csv_copy.h"

#include "core/cases/field_values.h"
#include "core/files/file_assignment.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/session_state.h"
#include "core/text/text_utils.h"
#include "platform/os/system_info.h"

#include <algorithm>
#include <climits>

namespace kalv::core {
namespace {

constexpr std::string_view kBlankCell = " ";
constexpr std::string_view kProductName = "Kalvenstat";
constexpr std::string_view kPlotStart = "[PLOT]";
constexpr std::string_view kPlotEnd = "[END]";
constexpr std::string_view kNumberCharacters = "0123456789+-.";

// Stands for the delimiter while a record is built, so that under ';' the
// commas of the listing's own text stay commas.
constexpr char kDelimiterMark = '\x1f';

CsvOutputState& state() {
    static CsvOutputState csv;
    return csv;
}

void write_csv_record(std::string_view record) {
    CsvOutputState& csv = state();
    if (!csv.open) {
        set_abort_flag();
        return;
    }
    write_record(csv.file, record, static_cast<int>(record.size()));
}

// Writes the record being built, if any, and empties it.
void flush_csv_line() {
    std::string& line = state().line;
    if (line.empty()) return;
    if (line.back() == kDelimiterMark) line.pop_back();
    if (state().open) {
        for (char& c : line)
            if (c == kDelimiterMark) c = session_state().CsvDelimiter;
        write_csv_record(trim_right(line));
    } else {
        set_abort_flag();
    }
    line.clear();
}

// Page headers, the product line above them and the citation are not part
// of the output; the copy gets its own citation when it is closed.
bool is_page_line(std::string_view line) {
    if (is_page_header_line(line)) return true;
    const std::string_view header = trim_right(listing_state().PageHeaderLine);
    // Before the first heading the header holds only its carriage control.
    const bool built = header.size() > 1 && !trim(header.substr(1)).empty();
    if (built && trim_right(line) == header) return true;
    return line.find(kProductName) != std::string_view::npos ||
           equal_ignoring_case(trim(line), kProductName);
}

// 'N' for a field written as a bare number cell, 'A' for text.
char field_kind(std::string_view text) {
    if (!text.empty() && !text.starts_with("--") &&
        text.find_first_not_of(kNumberCharacters) == std::string_view::npos)
        return 'N';
    // Variable identifiers such as V12 or R3.
    if (text.size() >= 2 && (text[0] == 'V' || text[0] == 'R') && is_digit(text[1])) return 'N';
    bool error = false;
    if (text != "." && !text.empty()) {
        parse_real_text(text, error);
        if (!error) return 'N';
    }
    return 'A';
}

// Marks the cells of a listing line: '?' an empty quoted cell, '|' and '`'
// borders, runs of blanks cell breaks when there are no borders.
std::string mark_cells(std::string_view line) {
    std::string work;
    work.reserve(line.size() * 2);
    for (char c : line) {
        if (c == '?')
            work += " \" \" ";
        else if (c == '|' || c == '`')
            work += " | ";
        else
            work += c;
    }
    collapse_blanks_in_quotes(work, "\"");
    work.erase(0, std::min(work.find_first_not_of(' '), work.size()));
    work.resize(trim_right(work).size());

    if (work.find('|') == std::string::npos) {
        std::string broken;
        broken.reserve(work.size() + 16);
        for (std::size_t i = 0; i < work.size();) {
            if (work[i] == ' ' && i + 1 < work.size() && work[i + 1] == ' ') {
                broken += " ~ ";
                while (i < work.size() && work[i] == ' ') ++i;
            } else {
                broken += work[i++];
            }
        }
        work = std::move(broken);
    }
    work.resize(static_cast<std::size_t>(squeeze_blanks(work, ' ')));
    return work;
}

// Builds one record from the fields of a marked line, left to right.
class RecordBuilder {
public:
    void add(std::string_view text, bool quoted) {
        if (bordered_) {
            if (!quoted && text == "|") {
                record_ += '"';
                record_ += kDelimiterMark;
                record_ += '"';
                fresh_cell_ = true;
            } else {
                if (!fresh_cell_) record_ += ' ';
                record_ += text;
                fresh_cell_ = false;
            }
            return;
        }
        if (!quoted && text.starts_with('~')) {
            close_text_cell();
            previous_ = 'N';
            if (text.size() > 1) add(text.substr(1), false);
            return;
        }
        if (!quoted && text == "|") {
            if (quote_open_) {
                record_.resize(trim_right(record_).size());
                record_ += '"';
                quote_open_ = false;
            }
            record_ += kDelimiterMark;
            record_ += '"';
            bordered_ = true;
            fresh_cell_ = true;
            return;
        }
        if (quoted || field_kind(text) == 'A') {
            if (record_.empty()) {
                record_ += '"';
            } else if (previous_ == 'A') {
                record_ += ' ';
            } else {
                record_ += kDelimiterMark;
                record_ += '"';
            }
            // The blank stays inside the cell: a closing quote comes after it.
            record_ += text;
            record_ += ' ';
            quote_open_ = true;
            previous_ = 'A';
        } else {
            if (!record_.empty()) {
                close_text_cell();
                record_ += kDelimiterMark;
            }
            record_ += text;
            previous_ = 'N';
        }
    }

    std::string finish() {
        if (bordered_) record_ += '"';
        record_.resize(static_cast<std::size_t>(squeeze_blanks(record_, ' ')));
        // As before a comma, no blank before a delimiter.
        std::string record;
        record.reserve(record_.size());
        for (char c : record_) {
            if (c == kDelimiterMark && !record.empty() && record.back() == ' ') record.pop_back();
            record += c;
        }
        const std::string empty_last_cell = std::string(1, kDelimiterMark) + "\"\"";
        if (record.size() > 3 && record.ends_with(empty_last_cell)) {
            record.resize(record.size() - 3);
        } else if (!bordered_ && quote_open_) {
            record += '"';
        }
        return record;
    }

private:
    void close_text_cell() {
        if (previous_ == 'A' && quote_open_) record_ += '"';
        quote_open_ = false;
    }

    std::string record_;
    char previous_ = 'A';      // the kind of the previous field
    bool quote_open_ = false;  // a text cell waits for its closing quote
    bool bordered_ = false;    // inside a cell opened by a border
    bool fresh_cell_ = false;  // the bordered cell has no field yet
};

}  // namespace

const CsvOutputState& csv_output_state() { return state(); }

void open_csv_output(std::string_view unit_name) {
    CsvOutputState& csv = state();
    if (!csv.open) {
        int record_length = 1024;
        int recfm = kTextRecords;
        // An earlier file is replaced only by a complete copy.
        open_logical_file(unit_name, csv.file, record_length, recfm, kWriteMode | kReplaceOnKeepMode);
        if (aborted()) return;
        csv.open = true;
        csv.line.clear();

        const SessionState& session = session_state();
        write_csv_quoted_line(kBlankCell);
        std::string heading = "Kalvenstat " + session.CurrentCommandName + " Output " +
                              platform::date_time_text(platform::current_date_time());
        heading.resize(static_cast<std::size_t>(squeeze_blanks(heading, ' ')));
        write_csv_quoted_line(heading);
        write_csv_quoted_line(kBlankCell);
        if (!trim(session.JobTitle).empty()) {
            write_csv_quoted_line(session.JobTitle);
            write_csv_quoted_line(kBlankCell);
        }
        if (trim(unit_name) == "CSV FILE") {
            std::string source = find_assigned_file("DATAIN");
            if (source.empty()) source = find_assigned_file("MATIN");
            if (!source.empty()) {
                write_csv_quoted_line("Source: " + source);
                write_csv_quoted_line(kBlankCell);
            }
        }
    }
    csv.in_plot = false;
}

void convert_listing_line_to_csv(std::string_view text) {
    CsvOutputState& csv = state();
    std::string_view line = trim_right(text);
    if (line.size() > 1 && line.back() == '_') line.remove_suffix(1);
    if (trim(line).empty()) {
        write_csv_quoted_line(kBlankCell);
        return;
    }
    if (is_page_line(line)) return;

    if (line.starts_with(kPlotStart)) {
        csv.in_plot = true;
        write_csv_quoted_line(kBlankCell);
        write_csv_quoted_line("[Change to monospace font, like Consolas, for plot]");
        write_csv_quoted_line(kBlankCell);
        return;
    }
    if (line.starts_with(kPlotEnd)) {
        csv.in_plot = false;
        write_csv_quoted_line(kBlankCell);
        write_csv_quoted_line("[End use of monospace font]");
        return;
    }
    if (csv.in_plot) {
        write_csv_quoted_line(line);
        return;
    }

    std::string work = mark_cells(line);
    if (work.find("----") != std::string::npos || work.find("____") != std::string::npos) return;

    const std::vector<DelimitedField> fields = split_delimited_fields(work, INT_MAX, '"', " ");
    RecordBuilder builder;
    for (const DelimitedField& field : fields) {
        const auto start = static_cast<std::size_t>(field.start - 1);
        // A quoted field begins after an opening quote that follows a blank.
        const bool quoted = field.kind == 'A' && start >= 1 && work[start - 1] == '"' &&
                            (start == 1 || work[start - 2] == ' ');
        builder.add(std::string_view(work).substr(start, static_cast<std::size_t>(field.length)),
                    quoted);
    }
    csv.line = builder.finish();
    flush_csv_line();
}

void write_csv_quoted_line(std::string_view text) {
    std::string_view body = trim_right(text);
    if (!body.empty() && body.back() == '_') body.remove_suffix(1);
    if (trim(body).empty()) body = kBlankCell;
    std::string record;
    record.reserve(body.size() + 2);
    record += '"';
    record += body;
    record += '"';
    write_csv_record(record);
}

void write_csv_raw_line(std::string_view text) {
    std::string_view body = trim_right(text);
    if (body.size() > 1 && body.back() == '_') body.remove_suffix(1);
    write_csv_record(body);
}

void close_csv_output() {
    CsvOutputState& csv = state();
    if (!csv.open) return;
    write_csv_quoted_line(kBlankCell);
    write_csv_quoted_line(session_state().CitationLine);
    close_logical_file(csv.file, "KEEP");
    csv.open = false;
    csv.in_plot = false;
    csv.line.clear();
}

}  // namespace kalv::core
