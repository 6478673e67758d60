/*
 * Keeps numbered matrices in memory for the session and moves them to and from comma-separated
 * text files. read_matrix_file decides whether the assigned file or the stored copy is current,
 * converts the file into a copy when needed, and picks the requested rows and columns out of the
 * copy by variable number. write_matrix goes the other way: it builds a copy and, when its mode
 * asks, a text file from the same values. The two meet in one static table of copies. Failures
 * travel as a reported message and the abort flag, which also decides whether a text file being
 * written is kept.
 */
#include "core/matrix/matrix_files.h"

#include "core/cases/field_values.h"
#include "core/files/file_assignment.h"
#include "core/files/logical_files.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/matrix/numerics.h"
#include "core/options/lists.h"
#include "core/session_settings.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <unordered_map>

namespace kalv::core {
namespace {

constexpr std::string_view kMatinUnit = "MATIN";
constexpr int kTextRecordLength = 1024;
constexpr int kValueWidth = 15;  // G15.8
constexpr int kValueDigits = 8;

// ---- session copies -----------------------------------------------------------

struct MatrixLabel {
    // 0 in the MEANS and STD records, which belong to no single variable.
    int number = 0;
    std::string name;  // 24 characters
};

// A row record, or the MEANS and STD records after the rows.
struct MatrixRecord {
    MatrixLabel label;
    // As many as the line or the writer gave; in a lower triangle the lengths grow from record to
    // record.
    std::vector<double> values;
};

// The session copy of one matrix. A failed conversion leaves the records it
// got to, so a later read finds the copy incomplete.
struct SessionCopy {
    int cases = 0;
    // The rows the matrix should have. records may hold fewer after a failure, and holds two more
    // when there are means.
    int rows = 0;
    int columns = 0;
    bool lower_triangle = false;
    std::string title;  // 100 characters
    // Set once the NAMES labels are stored; read_matrix_file refuses a copy without it.
    bool has_names = false;
    std::vector<MatrixLabel> names;
    // The rows in file order, then the means at index rows and the standard deviations at rows +
    // 1.
    std::vector<MatrixRecord> records;
    // The file assigned to MATIN when write_matrix stored the copy: while that
    // assignment lasts the copy is newer than the file.
    std::string matin_file_at_write;
};

std::array<std::unique_ptr<SessionCopy>, kMaxMatrixNumber>& session_copies() {
    // Matrix n lives in slot n - 1, and a null pointer there means that no such matrix is stored.
    static std::array<std::unique_ptr<SessionCopy>, kMaxMatrixNumber> copies;
    return copies;
}

// The table keeps ownership. The pointer is good until the number is stored again or the matrices
// are cleared.
SessionCopy* find_session_copy(int number) {
    if (number < 1 || number > kMaxMatrixNumber) return nullptr;
    return session_copies()[static_cast<std::size_t>(number - 1)].get();
}

// An earlier copy of the number is replaced.
SessionCopy& new_session_copy(int number) {
    // The index is not tested here: the number must already lie in 1 to kMaxMatrixNumber, which
    // both callers check first.
    auto& slot = session_copies()[static_cast<std::size_t>(number - 1)];
    slot = std::make_unique<SessionCopy>();
    return *slot;
}

// Once MATIN's assignment is consumed, a later assignment of the same file is
// a new one that the copies must not outrank.
void forget_matin_stamps() {
    for (auto& copy : session_copies())
        if (copy) copy->matin_file_at_write.clear();
}

// Labels from text files and from callers both pass through here, so stored names share one form.
MatrixLabel make_label(int number, std::string_view name) {
    return {number, format_text(name, kMatrixNameLength)};
}

// ---- small helpers ------------------------------------------------------------

std::string number_text(long long value) {
    return std::to_string(value);
}

char option_char(std::string_view options, std::size_t index) {
    // Option strings may stop early. A missing position reads as a blank, which equals none of the
    // characters tested for and so selects the default.
    return index < options.size() ? options[index] : ' ';
}

template <typename T>
T element_or(const std::vector<T>& list, std::size_t index, T fallback) {
    // Lists may be shorter than the counts given with them; the gap takes the fallback instead of
    // a read past the end.
    return index < list.size() ? list[index] : fallback;
}

void fail(std::string_view message) {
    // The flag is as important as the message: it ends the row loops of write_matrix and makes
    // MatrixTextWriter delete its file.
    report_error(message);
    set_abort_flag();
}

// The text with runs of blanks shrunk to one and no blank at either end.
std::string squeezed(std::string_view text) {
    std::string work(text);
    // squeeze_blanks works in place and returns the length that is left, so the resize cuts off
    // the stale tail.
    work.resize(static_cast<std::size_t>(squeeze_blanks(work, ' ')));
    return std::string(trim(work));
}

// Variable numbers to their first position (1-based) in a list.
class PositionIndex {
public:
    explicit PositionIndex(const std::vector<int>& list) {
        positions_.reserve(list.size());
        // try_emplace leaves an entry that exists alone: in the list 5, 7, 5 the number 5 stays at
        // position 1. Counting from 1 leaves 0 free to mean that the number is not there.
        for (std::size_t i = 0; i < list.size(); ++i)
            positions_.try_emplace(list[i], static_cast<int>(i) + 1);
    }
    // find_variable_in_list: the first entry holding the signed number, or 0.
    int find_variable_in_list(int number) const {
        const auto found = positions_.find(number);
        return found == positions_.end() ? 0 : found->second;
    }

private:
    std::unordered_map<int, int> positions_;
};

// ---- reading text lines -------------------------------------------------------

// One prepared line of a matrix text file.
struct MatrixTextRecord {
    std::string line;                 // blank-squeezed
    std::string rest;                 // after the first comma: the text of a TITLE line
    std::vector<std::string> fields;  // trailing empty fields dropped
    std::string keyword;              // first 6 characters of field 1, upper case
};

// Reads and prepares the next line; false at the end of the file. A line is
// taken whole: an empty field between two others stays, empty fields at the
// end go (spreadsheets pad lower triangles with them).
bool read_matrix_text_record(LogicalFile& file, std::string& buffer, MatrixTextRecord& record) {
    int length = 0;
    if (read_record(file, buffer, length) != 0) return false;
    std::string line = buffer.substr(0, static_cast<std::size_t>(length));
    line.resize(static_cast<std::size_t>(squeeze_blanks(line, ' ')));

    // Taken from the unsplit line, so that commas in a title survive: TITLE,Sales, second half
    // gives "Sales, second half".
    record.rest.clear();
    if (const std::size_t comma = line.find(','); comma != std::string::npos)
        record.rest = std::string(trim(std::string_view(line).substr(comma + 1)));

    // The split works on a copy, and the line itself stays whole for the error messages that quote
    // it.
    std::string work = line;
    const std::vector<DelimitedField> found =
        split_delimited_fields(work, std::numeric_limits<int>::max(), '\'', ",");
    record.fields.clear();
    record.fields.reserve(found.size());
    // Field starts count from 1, hence the subtraction.
    for (const DelimitedField& field : found)
        record.fields.emplace_back(std::string_view(work).substr(static_cast<std::size_t>(field.start - 1),
                                                                 static_cast<std::size_t>(field.length)));
    while (!record.fields.empty() && record.fields.back().empty()) record.fields.pop_back();

    // Six characters hold MATRIX, the longest keyword looked for. A field such as "NAMES of items"
    // is cut to "NAMES " and still matches once the blank is trimmed.
    record.keyword = record.fields.empty() ? std::string() : record.fields.front().substr(0, 6);
    uppercase_outside_quotes(record.keyword);
    record.keyword = std::string(trim_right(record.keyword));
    record.line = std::move(line);
    return true;
}

// A NAMES field or row label: the number before the first blank, the name after it.
bool parse_matrix_label(std::string_view text, MatrixLabel& label) {
    if (text.empty()) return false;
    // Runs of blanks are already squeezed, so "12 Net income" splits into 12 and "Net income".
    // Without a blank the whole text is the number and the name is empty. label is set on success
    // only.
    const std::size_t blank = text.find(' ');
    bool error = false;
    const int number = parse_variable_number(text.substr(0, blank), error);
    if (error) return false;
    label = make_label(number, blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1));
    return true;
}

// The values of fields 2..count + 1 of a MEANS or STD line.
bool parse_summary_values(const MatrixTextRecord& record, int count, std::vector<double>& values) {
    // Field 1 is the keyword, so 4 columns need at least 5 fields. Fields beyond those are
    // ignored.
    if (static_cast<int>(record.fields.size()) - 1 < count) return false;
    values.assign(static_cast<std::size_t>(count), 0.0);
    for (int k = 0; k < count; ++k) {
        const std::string& text = record.fields[static_cast<std::size_t>(k) + 1];
        // An empty field is an error and does not stand for 0.
        bool error = text.empty();
        if (!error) values[static_cast<std::size_t>(k)] = parse_real_text(text, error);
        if (error) return false;
    }
    return true;
}

// Parses the unit's text file into the session copy of the matrix its MATRIX
// line names (1 without one). Returns that number, or 0 after a failure
// (reported, AbortFlag set).
int convert_matrix_text_to_scratch(std::string_view unit_name, std::string& title) {
    LogicalFile file;
    int record_length = 0;
    int recfm = kTextRecords;
    open_logical_file(unit_name, file, record_length, recfm, kReadMode);
    if (aborted()) return 0;
    // The whole file is held before anything is parsed, because the row count and the shape of the
    // matrix must be known before its first row is stored.
    std::vector<MatrixTextRecord> lines;
    {
        // Room for the longest line, kept from file to file (only the part a line fills is read).
        static std::string buffer(static_cast<std::size_t>(kMaxRecordLength), ' ');
        MatrixTextRecord record;
        while (read_matrix_text_record(file, buffer, record)) {
            lines.push_back(std::move(record));
            // The move leaves the record's contents unspecified, so the next line starts from a
            // fresh one.
            record = MatrixTextRecord{};
        }
    }
    // Closed before the parsing, so the failures below have no file to look after.
    close_logical_file(file, "KEEP");

    // A position past the last line matches no keyword, which spares the header tests below a
    // length check each.
    const auto is = [&lines](std::size_t at, std::string_view keyword) {
        return at < lines.size() && lines[at].keyword == keyword;
    };
    const auto failed = [](std::string_view message) {
        fail(message);
        return 0;
    };

    // The rows run from the NAMES line to the MEANS line or the end; a row
    // longer than the one before makes a lower triangle.
    std::size_t names_at = 0;
    while (names_at < lines.size() && !is(names_at, "NAMES")) ++names_at;
    if (names_at == lines.size()) return failed("Matrix incomplete");
    std::size_t rows_end = names_at + 1;
    // Rows of 2, 3 and 4 fields (a label and 1, 2 and 3 values) make a triangle. A single row has
    // none before it to compare with and counts as a full matrix.
    bool lower_triangle = false;
    for (; rows_end < lines.size() && !is(rows_end, "MEANS"); ++rows_end)
        if (rows_end > names_at + 1 && lines[rows_end].fields.size() > lines[rows_end - 1].fields.size())
            lower_triangle = true;

    // The header lines are optional but must come in this order. A line that fits none of them
    // stops the scan and fails the NAMES test below.
    std::size_t at = 0;
    int number = 1;
    if (is(at, "MATRIX")) {
        bool error = false;
        number = parse_variable_number(element_or(lines[at].fields, 1, std::string()), error);
        if (error || number < 1 || number > kMaxMatrixNumber)
            return failed("Matrix number must be in range 1 to 999");
        ++at;
    }
    title = format_text("", kMatrixTitleLength);
    if (is(at, "TITLE")) {
        title = format_text(lines[at].rest, kMatrixTitleLength);
        ++at;
    }
    int cases = 0;
    if (is(at, "CASES")) {
        bool error = false;
        cases = parse_variable_number(element_or(lines[at].fields, 1, std::string()), error);
        if (error) return failed("Invalid CASES value");
        ++at;
    }
    if (!is(at, "NAMES")) return failed("Matrix incomplete");

    // at has passed only lines with other keywords, so it now equals names_at, and rows_end, found
    // from there, gives the right row count.
    const MatrixTextRecord& names_line = lines[at];
    const int column_count = static_cast<int>(names_line.fields.size()) - 1;
    // Rows are bounded as columns are: a reader keeps rows * (rows + 1) / 2 values.
    const std::size_t row_count = rows_end - at - 1;
    // A negative setting turned into size_t would become a huge limit, so it is raised to 0 first.
    const auto most = static_cast<std::size_t>(std::max(session_settings().MaxMatrixDimension, 0));
    if (column_count > session_settings().MaxMatrixDimension || row_count > most)
        return failed("Matrix too big; set max number of variables higher");
    std::vector<MatrixLabel> names(static_cast<std::size_t>(column_count));
    for (int k = 0; k < column_count; ++k)
        if (!parse_matrix_label(names_line.fields[static_cast<std::size_t>(k) + 1],
                                names[static_cast<std::size_t>(k)]))
            return failed("Error in NAME record: " + names_line.line);

    // Failures up to here leave an earlier matrix of this number untouched; from here on it is
    // gone. matin_file_at_write stays empty, so a copy made from a file does not count as newer
    // than MATIN's.
    SessionCopy& copy = new_session_copy(number);
    copy.cases = cases;
    copy.rows = static_cast<int>(row_count);
    copy.columns = column_count;
    copy.lower_triangle = lower_triangle;
    copy.title = title;
    copy.names = std::move(names);
    copy.has_names = true;

    for (std::size_t line_at = at + 1; line_at < rows_end; ++line_at) {
        const MatrixTextRecord& line = lines[line_at];
        // The first line after NAMES is row 1.
        const int row = static_cast<int>(line_at - at);
        MatrixRecord record;
        if (!parse_matrix_label(element_or(line.fields, 0, std::string()), record.label))
            return failed("Error in NAME record: " + line.line);
        record.values.reserve(line.fields.size());
        for (std::size_t k = 1; k < line.fields.size(); ++k) {
            const std::string& text = line.fields[k];
            // Empty fields at the end of the line are already dropped, so one met here is a gap
            // between values and is refused.
            bool error = text.empty();
            const double value = error ? 0.0 : parse_real_text(text, error);
            // The column in the message counts the label as column 1: in 7,0.5,,0.2 the gap is at
            // k = 2 and is reported as column 3.
            if (error)
                return failed("Invalid number in matrix " + number_text(number) + " column " +
                              number_text(static_cast<long long>(k) + 1) + ", row " + number_text(row) +
                              ": " + text);
            record.values.push_back(value);
        }
        copy.records.push_back(std::move(record));
    }

    if (rows_end < lines.size()) {
        // The line after MEANS holds the standard deviations, whatever its keyword.
        for (std::size_t line_at = rows_end; line_at <= rows_end + 1; ++line_at) {
            // The MEANS line is known to exist, so this catches a file that ends without the line
            // after it.
            if (line_at == lines.size()) return failed("Matrix incomplete");
            MatrixRecord record;
            record.label = make_label(0, line_at == rows_end ? "MEANS" : "STD");
            if (!parse_summary_values(lines[line_at], column_count, record.values))
                return failed("Invalid or missing mean or standard deviation: " + lines[line_at].line);
            copy.records.push_back(std::move(record));
        }
    }
    return number;
}

// ---- writing ----------------------------------------------------------------

// The text file of write_matrix, when its mode asks for one.
class MatrixTextWriter {
public:
    // Opens the unit for writing; false (AbortFlag set) when that fails.
    // `replace` takes the place of an existing file without the question.
    bool open(std::string_view unit_name, bool replace) {
        int record_length = kTextRecordLength;
        int recfm = kTextRecords;
        open_logical_file(unit_name, file_, record_length, recfm,
                          kWriteMode | kReplaceOnKeepMode | (replace ? kReplaceMode : 0));
        // After a failed opening open_ stays false, and close then leaves the file alone.
        open_ = !aborted();
        return open_;
    }
    bool is_open() const { return open_; }
    void write_line(const std::string& line) {
        // Does nothing without an open file, so the functions below call it whether or not a text
        // file was asked for. After a failure no more lines go out.
        if (open_ && !aborted()) write_record(file_, line, static_cast<int>(line.size()));
    }
    // A failed matrix leaves the file as it was.
    void close() {
        if (open_) close_logical_file(file_, aborted() ? "DELETE" : "KEEP");
        // Makes a second call harmless: the destructor calls close again after write_matrix has
        // done so.
        open_ = false;
    }
    ~MatrixTextWriter() { close(); }

private:
    LogicalFile file_;
    bool open_ = false;
};

// The caller's name field as it goes into the files: at most 24 characters.
std::string file_name_field(const std::vector<std::string>& names, std::size_t index, int name_length) {
    const std::string field = format_text(element_or(names, index, std::string()), name_length);
    // A name_length above kMatrixNameLength is brought down to it, while one of 8 stays 8.
    return format_text(field, std::min(name_length, kMatrixNameLength));
}

std::string with_name(std::string label, const std::string& name_field) {
    const std::string name = squeezed(name_field);
    // The blank goes in only with a name. A bare number is the form parse_matrix_label takes as a
    // label with an empty name.
    if (!name.empty()) label += " " + name;
    return label;
}

// A value of a row line keeps one of its field's leading blanks.
std::string row_value_text(double value) {
    const std::string field = format_general(value, kValueWidth, kValueDigits);
    const std::string text(trim(field));
    return field.front() == ' ' ? " " + text : text;
}

void write_matrix_names(SessionCopy& copy, MatrixTextWriter& text, const std::vector<int>& numbers,
                        const std::vector<std::string>& names, int count, int name_length) {
    // Each label goes to the copy and to the line in the same pass, so the two agree. Lists
    // shorter than count give the number 0 and an empty name.
    std::string line = "NAMES";
    copy.names.clear();
    copy.names.reserve(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        const auto index = static_cast<std::size_t>(k);
        const int number = element_or(numbers, index, 0);
        const std::string name = file_name_field(names, index, name_length);
        copy.names.push_back(make_label(number, name));
        if (text.is_open()) {
            const std::string label = name_length == kMatrixNameLength
                                          ? format_variable_number(number, 0, false)
                                          : number_text(number);
            line += "," + with_name(label, name);
        }
    }
    // From here on read_matrix_file accepts the copy, though it still checks that the rows are all
    // there.
    copy.has_names = true;
    text.write_line(line);
}

void write_matrix_row(SessionCopy& copy, MatrixTextWriter& text, int number, const std::string& name,
                      std::vector<double> values, int name_length) {
    // The line has to be written first, because values is moved into the copy below.
    if (text.is_open()) {
        std::string line =
            with_name((name_length < kMatrixNameLength ? "" : "V") + number_text(number), name);
        for (double value : values) line += "," + row_value_text(value);
        text.write_line(line);
    }
    copy.records.push_back({make_label(number, name), std::move(values)});
}

void write_summary_record(SessionCopy& copy, MatrixTextWriter& text, std::string_view keyword,
                          const std::vector<double>& source, int count) {
    std::vector<double> values(static_cast<std::size_t>(count));
    std::string line(keyword);
    for (int k = 0; k < count; ++k) {
        // A list shorter than count is filled up with 0, so the record has a value for each of the
        // count variables.
        values[static_cast<std::size_t>(k)] = element_or(source, static_cast<std::size_t>(k), 0.0);
        line +=
            "," +
            std::string(trim(format_general(values[static_cast<std::size_t>(k)], kValueWidth, kValueDigits)));
    }
    text.write_line(line);
    copy.records.push_back({make_label(0, keyword), std::move(values)});
}

}  // namespace

// Returns 1, or 2 when means were read, plus 4 for a lower triangle. A failure returns 1 as well,
// so the abort flag has to be asked. matrix is changed only after the last check, so a failed read
// leaves the caller's request as it was.
int read_matrix_file(std::string_view unit_name, int matrix_number, std::string_view options,
                     MatrixContents& matrix, bool with_means) {
    const std::string matrix_text = number_text(matrix_number);
    // Looked up before the assignment is cleared below, since the choice between file and copy
    // depends on it.
    const std::string matin_file = find_assigned_file(kMatinUnit);
    SessionCopy* copy = find_session_copy(matrix_number);

    // A file assigned to MATIN is parsed, unless the copy was stored while that
    // very assignment stood: the correlation engine writes matrix 999 inside the
    // command whose statement assigned MATIN, and the command reads it back.
    const bool copy_is_newer =
        copy != nullptr && !copy->matin_file_at_write.empty() && copy->matin_file_at_write == matin_file;
    // The fourth option asks for the file assigned to the unit itself, over
    // any session copy of the number.
    const bool convert_assigned = option_char(options, 3) == 'F' && !find_assigned_file(unit_name).empty();
    int converted = 0;
    if (copy == nullptr || (!matin_file.empty() && !copy_is_newer) || convert_assigned) {
        std::string title;
        converted = convert_matrix_text_to_scratch(unit_name, title);
        if (converted == 0) {
            if (!run_status().CancelFlag) report_error("Can't find matrix " + matrix_text);
            set_abort_flag();
            return 1;
        }
    }
    // An assignment serves one read and is cleared even when the session copy was used. This has
    // to follow the conversion, which opens the file through it. A later read of the same number
    // then finds the copy.
    if (!find_assigned_file(unit_name).empty()) {
        assign_file(unit_name, "");
        if (trim_right(unit_name) == kMatinUnit) forget_matin_stamps();
    }
    // The converted matrix stays stored under its own number; just this request fails.
    if (converted != 0 && converted != matrix_number) {
        fail("File holds matrix " + number_text(converted) + ", not " + matrix_text);
        return 1;
    }

    // Looked up again because a conversion replaces the object in the slot, and the earlier
    // pointer would then refer to a deleted copy.
    copy = find_session_copy(matrix_number);
    if (copy == nullptr) {
        fail("Can't find matrix " + matrix_text);
        return 1;
    }
    if (option_char(options, 0) != 'N') print_line("0Using matrix " + matrix_text + "  " + copy->title);
    // write_matrix stores a copy without testing its size, so the limit is applied here too.
    if (copy->columns > session_settings().MaxMatrixDimension ||
        copy->rows > session_settings().MaxMatrixDimension) {
        fail("Matrix too big; set max number of variables higher");
        return 1;
    }
    if (!copy->has_names) {
        fail("Matrix incomplete");
        return 1;
    }

    // Selection lists.
    const bool all_rows = matrix.row_count <= 0;
    const bool square = !all_rows && matrix.column_count <= 0;
    const bool all_columns = all_rows && matrix.column_count <= 0;
    std::vector<int> rows;
    if (all_rows) {
        rows.reserve(static_cast<std::size_t>(copy->rows));
        for (int r = 0; r < copy->rows && r < static_cast<int>(copy->records.size()); ++r)
            rows.push_back(copy->records[static_cast<std::size_t>(r)].label.number);
        // Rows missing from an incomplete copy are padded with 0, which keeps the list at its full
        // length until the row loop below reports them.
        rows.resize(static_cast<std::size_t>(copy->rows), 0);
    } else {
        rows = matrix.row_numbers;
        rows.resize(static_cast<std::size_t>(matrix.row_count), 0);
    }
    std::vector<int> columns;
    if (all_columns) {
        for (const MatrixLabel& name : copy->names) columns.push_back(name.number);
    } else if (square) {
        columns = rows;
    } else {
        columns = matrix.column_numbers;
        columns.resize(static_cast<std::size_t>(matrix.column_count), 0);
    }
    const PositionIndex row_index(rows);
    const PositionIndex column_index(columns);
    // For each column of the file, the position from 1 at which it was requested; 0 means that
    // nobody asked for it.
    std::vector<int> name_column(copy->names.size());
    if (option_char(options, 2) == '1') {
        // A number asked for more than once takes the file's columns with
        // that number in order: the first request the first, and so on.
        std::unordered_map<int, std::vector<int>> requests;
        // Filled from the last request to the first, so that back() is the earliest one left. With
        // 5 requested at positions 1 and 2 the list is 2, 1, and the file's first column 5 goes to
        // position 1, its second to position 2.
        for (int q = static_cast<int>(columns.size()); q >= 1; --q)
            requests[columns[static_cast<std::size_t>(q - 1)]].push_back(q);
        for (std::size_t k = 0; k < copy->names.size(); ++k) {
            const auto found = requests.find(copy->names[k].number);
            // More columns of a number than requests for it: the extra ones keep 0 and are passed
            // over.
            if (found == requests.end() || found->second.empty()) continue;
            name_column[k] = found->second.back();
            found->second.pop_back();
        }
    } else {
        // Here a number leads to its first position only, so a second request for it stays
        // unfilled and is reported as not in the matrix.
        for (std::size_t k = 0; k < copy->names.size(); ++k)
            name_column[k] = column_index.find_variable_in_list(copy->names[k].number);
    }

    const int row_count = static_cast<int>(rows.size());
    const int column_count = static_cast<int>(columns.size());
    const bool packed = copy->lower_triangle && option_char(options, 1) != '2';
    // Only a lower triangle has an upper one to fill; a full matrix is read as it stands.
    const bool mirror = copy->lower_triangle && option_char(options, 1) == '2';
    const auto cells = static_cast<std::size_t>(row_count);
    // Packed storage takes 10 values for 4 rows, full storage rows times columns. Cells that no
    // value reaches stay 0.
    std::vector<double> values(
        packed ? cells * (cells + 1) / 2 : cells * static_cast<std::size_t>(column_count), 0.0);
    const auto store = [&](int p, int q, double value) {
        if (packed) {
            // The packed triangle has room for row_count variables, so a column past them is
            // dropped.
            if (q <= row_count) values[static_cast<std::size_t>(get_packed_index(p, q) - 1)] = value;
            return;
        }
        // Stored column by column, with p and q from 1: of 3 rows, the value at p = 2, q = 3 goes
        // to index 7.
        values[static_cast<std::size_t>((q - 1) * row_count + p - 1)] = value;
        // The mirrored cell exists only where both positions fit the other dimension. Without the
        // test a selection that is not square would write outside its cells.
        if (mirror && q <= row_count && p <= column_count)
            values[static_cast<std::size_t>((p - 1) * row_count + q - 1)] = value;
    };

    const std::string blank_name = format_text("", matrix.name_length);
    std::vector<std::string> row_names(cells, blank_name);
    std::vector<std::string> column_names(static_cast<std::size_t>(column_count), blank_name);
    std::vector<bool> row_found(cells, false);
    std::vector<bool> column_found(static_cast<std::size_t>(column_count), false);
    for (int r = 0; r < copy->rows; ++r) {
        // rows is what the matrix should have, records what was stored before a failure.
        if (r >= static_cast<int>(copy->records.size())) {
            fail("Matrix incomplete");
            return 1;
        }
        const MatrixRecord& record = copy->records[static_cast<std::size_t>(r)];
        const int p = row_index.find_variable_in_list(record.label.number);
        if (p == 0) continue;
        row_names[static_cast<std::size_t>(p - 1)] = format_text(record.label.name, matrix.name_length);
        row_found[static_cast<std::size_t>(p - 1)] = true;
        // The shorter length rules: a triangle's early rows end before the last name, and values
        // beyond the named columns have no number to go by.
        const std::size_t count = std::min(record.values.size(), name_column.size());
        for (std::size_t k = 0; k < count; ++k) {
            const int q = name_column[k];
            if (q == 0) continue;
            // A column counts as found only when a requested row holds a value for it; its name in
            // the NAMES line is not enough.
            column_found[static_cast<std::size_t>(q - 1)] = true;
            column_names[static_cast<std::size_t>(q - 1)] =
                format_text(copy->names[k].name, matrix.name_length);
            store(p, q, record.values[k]);
        }
    }

    for (int q = 0; q < column_count; ++q) {
        if (!column_found[static_cast<std::size_t>(q)]) {
            fail("Variable " + number_text(columns[static_cast<std::size_t>(q)]) + " not in matrix");
            return 1;
        }
    }
    // A lower triangle gives its last requested row no say.
    const int rows_checked = copy->lower_triangle && !all_rows ? row_count - 1 : row_count;
    for (int p = 0; p < rows_checked; ++p) {
        if (!row_found[static_cast<std::size_t>(p)]) {
            fail("Variable " + number_text(rows[static_cast<std::size_t>(p)]) + " not in matrix");
            return 1;
        }
    }

    int result = 1;
    // Records beyond the rows are the means followed by the deviations, and one without the other
    // is refused.
    if (with_means && copy->records.size() > static_cast<std::size_t>(copy->rows)) {
        if (copy->records.size() < static_cast<std::size_t>(copy->rows) + 2) {
            fail("Matrix incomplete");
            return 1;
        }
        // Sized by the requested rows, since these results follow the rows' order.
        std::vector<double> means(cells, 0.0);
        std::vector<double> deviations(cells, 0.0);
        for (int part = 0; part < 2; ++part) {
            const MatrixRecord& record = copy->records[static_cast<std::size_t>(copy->rows + part)];
            std::vector<double>& target = part == 0 ? means : deviations;
            const std::size_t count = std::min(record.values.size(), copy->names.size());
            for (std::size_t k = 0; k < count; ++k) {
                // The values stand in the order of the file's columns, so each finds its place by
                // the variable number of its column. A requested row without such a column keeps
                // 0.
                const int p = row_index.find_variable_in_list(copy->names[k].number);
                if (p != 0) target[static_cast<std::size_t>(p - 1)] = record.values[k];
            }
        }
        matrix.means = std::move(means);
        matrix.deviations = std::move(deviations);
        result = 2;
    }

    matrix.row_count = row_count;
    matrix.row_numbers = rows;
    matrix.row_names = std::move(row_names);
    // With listed rows and no columns the count stays at 0 or less, which is how write_matrix
    // recognizes a symmetric matrix. A listed selection already has its count.
    if (all_columns) matrix.column_count = column_count;
    matrix.column_numbers = std::move(columns);
    matrix.column_names = std::move(column_names);
    matrix.values = std::move(values);
    matrix.cases = copy->cases;
    matrix.title = copy->title;
    return copy->lower_triangle ? result + 4 : result;
}

// The characters of mode are, in order: 1 drops the totals, the storage of a symmetric matrix, 1
// writes the text file, 1 replaces an existing file without asking. The session copy is stored
// whatever the mode says.
void write_matrix(std::string_view unit_name, int matrix_number, std::string_view mode,
                  const MatrixContents& matrix) {
    const std::string title = format_text(matrix.title, kMatrixTitleLength);
    if (matrix_number < 1 || matrix_number > kMaxMatrixNumber) {
        fail("Matrix number must be in the range 1 to 999");
        return;
    }
    const bool symmetric = matrix.column_count <= 0;
    // Dropping the totals applies to rectangular input only.
    const int dropped = !symmetric && option_char(mode, 0) == '1' ? 1 : 0;
    // The totals are the last row and column, so a table of 5 rows by 4 columns is written as 4 by
    // 3.
    const int rows = std::max(matrix.row_count - dropped, 0);
    const int columns = symmetric ? rows : std::max(matrix.column_count - dropped, 0);

    // The earlier copy goes before the text file is opened. If the opening fails, the new copy has
    // no names, and a later read reports it as incomplete.
    SessionCopy& copy = new_session_copy(matrix_number);
    copy.cases = matrix.cases;
    copy.rows = rows;
    copy.columns = columns;
    copy.lower_triangle = symmetric;
    copy.title = title;
    copy.matin_file_at_write = find_assigned_file(kMatinUnit);

    MatrixTextWriter text;
    if (option_char(mode, 2) == '1') {
        if (!text.open(unit_name, option_char(mode, 3) == '1')) return;
        text.write_line("MATRIX," + number_text(matrix_number));
        text.write_line("TITLE," + title);
        text.write_line("CASES," + number_text(matrix.cases));
    }

    const auto value_at = [&matrix](long long index) {
        // The sign is tested before the conversion to size_t, where a negative index would wrap to
        // a huge one. Positions outside the list read as 0.
        return index >= 0 ? element_or(matrix.values, static_cast<std::size_t>(index), 0.0) : 0.0;
    };
    if (symmetric) {
        write_matrix_names(copy, text, matrix.row_numbers, matrix.row_names, rows, matrix.name_length);
        const char storage = option_char(mode, 1);
        // Unless the storage is 1, the caller's values leave the diagonal out, and it is filled in
        // here: 0 for storage 2, otherwise 1.
        const double diagonal = storage == '2' ? 0.0 : 1.0;
        for (int i = 1; i <= rows && !aborted(); ++i) {
            // Row i has i values, up to and including the diagonal. These growing lengths are what
            // marks a triangle when the text file is read back.
            std::vector<double> values(static_cast<std::size_t>(i));
            for (int j = 1; j <= i; ++j) {
                // Without its diagonal the triangle is packed as one with a row less, so the value
                // for (3, 2) lies where a packed triangle has (2, 2).
                double value = diagonal;
                if (storage == '1')
                    value = value_at(get_packed_index(i, j) - 1);
                else if (j < i)
                    value = value_at(get_packed_index(i - 1, j) - 1);
                values[static_cast<std::size_t>(j - 1)] = value;
            }
            const auto index = static_cast<std::size_t>(i - 1);
            write_matrix_row(copy, text, element_or(matrix.row_numbers, index, 0),
                             file_name_field(matrix.row_names, index, matrix.name_length), std::move(values),
                             matrix.name_length);
        }
        // Means and deviations go out together, as the reader expects two records after the rows
        // or none.
        if (!matrix.means.empty() && !aborted()) {
            write_summary_record(copy, text, "MEANS", matrix.means, rows);
            write_summary_record(copy, text, "STD", matrix.deviations, rows);
        }
    } else {
        write_matrix_names(copy, text, matrix.column_numbers, matrix.column_names, columns,
                           matrix.name_length);
        for (int i = 1; i <= rows && !aborted(); ++i) {
            std::vector<double> values(static_cast<std::size_t>(columns));
            // The step from column to column is the caller's row_count, not rows, because a
            // dropped totals row still takes up its place: with 3 rows stored and 2 written, row 1
            // of column 2 is at index 3.
            for (int j = 1; j <= columns; ++j)
                values[static_cast<std::size_t>(j - 1)] =
                    value_at(static_cast<long long>(j - 1) * matrix.row_count + i - 1);
            const auto index = static_cast<std::size_t>(i - 1);
            write_matrix_row(copy, text, element_or(matrix.row_numbers, index, 0),
                             file_name_field(matrix.row_names, index, matrix.name_length), std::move(values),
                             matrix.name_length);
        }
    }
    text.close();
}

// Also true of a copy that a failed conversion or write left incomplete.
bool has_session_matrix(int matrix_number) { return find_session_copy(matrix_number) != nullptr; }

void clear_session_matrices() {
    // The stamps in matin_file_at_write go with the copies, so the next read of a number has to
    // convert a file unless write_matrix stores it first.
    for (auto& copy : session_copies()) copy.reset();
}

}  // namespace kalv::core
