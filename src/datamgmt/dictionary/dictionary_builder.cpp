// DICTIONARY's output: one forward pass over DICTIN's records, merged with
// the variable statements in ascending order. Transfer variables are copied,
// changed when a statement names them and renumbered on request; statement
// variables not in the input are created; the trailer is copied at the end.
#include "datamgmt/dictionary/dictionary_command.h"

#include "core/cases/field_values.h"
#include "core/files/file_assignment.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/lists.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace kalv::datamgmt {
namespace {

// Merges two ascending streams: input records, held one at a time in pending_ with their class in
// pending_class_, and the statements handed to apply. The calls must come as start, then apply for
// each accepted statement, then finish and keep, because the input is read forward only. Values
// that later statements fall back on travel in carried_, and next_transfer_ marks how far the
// transfer list has been used up. Failures are signalled through the abort flag, which the loops
// test before going on.
constexpr int kNoCode1 = static_cast<int>(core::MissingValue);
constexpr int kNoCode2 = static_cast<int>(core::InvalidValue);
// Cutting the base to 22 characters leaves a name with a two-digit position at 24.
constexpr int kLongestSuffixedName = 22;

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Yields exactly five digits, which the in-place replacement in write_as_is relies on. The count
// wraps: 99990 is followed by 00000.
std::string five_digits(int sequence) {
    std::string digits = std::to_string(sequence % 100000);
    return std::string(5 - digits.size(), '0') + digits;
}

bool fits_type(char type, int width) {
    if (width < 1) return false;
    switch (type) {
        case core::kBinaryInteger: return width == 4;
        case core::kBinaryReal: return width == 4 || width == 8;
        case core::kCharacterInteger: return width <= 16;
        default: return width <= core::kMaxDictionaryWidth;
    }
}

// Zero or negative digits give 1, so a code check for width 1 gets a lower bound of -1.
long long power_of_ten(int digits) {
    long long value = 1;
    for (int i = 0; i < digits; ++i) value *= 10;
    return value;
}

// A missing-data code from a statement's text: NONE, NINES, a number, or
// blank for the code the variable has. A code that does not read or does
// not fit a C field is reported and becomes none.
void check_missing_data_code(const std::string& text, const core::DictionaryVariable& variable, int which,
                             int& code) {
    // The text as typed is kept for the message; only the comparisons use the upper-case copy.
    const std::string typed(core::trim(text));
    const std::string word = upper(typed);
    const int none = which == 1 ? kNoCode1 : kNoCode2;
    if (word.empty()) return;
    if (word.starts_with("NO")) {
        code = none;
        return;
    }
    bool error = false;
    long long value = 0;
    // NINES fills the digits before the decimals: width 5 with 2 decimals gives 10^3 - 1 = 999. If
    // the decimals take up the whole width, the code is 0.
    if (word.starts_with("NINE")) {
        value = power_of_ten(std::clamp(variable.width - variable.ndec, 0, 9)) - 1;
    } else {
        value = core::parse_int64_text(word, error);
    }
    // A minus sign takes one column of the field, so the negative side has one digit less: width 3
    // admits -99 to 999, width 1 admits 0 to 9. Widths above 9 are checked as 9.
    if (!error && variable.type == core::kCharacterInteger) {
        const int w = std::min(variable.width, 9);
        error = !(-power_of_ten(w - 1) < value && value < power_of_ten(w));
    }
    // This range holds for every type, and it keeps the narrowing to int at the end from changing
    // the value.
    if (!error && (value < -99999999 || value > 999999999)) error = true;
    if (error) {
        core::print_line("0V" + core::format_int(variable.number, 0) + " has an illegal MD" + std::to_string(which) +
                         " value: " + typed + "; SET TO NONE");
        code = none;
        return;
    }
    code = static_cast<int>(value);
}

// The name of the statement's variable at `position` (1-based) of `count`.
std::string statement_name(const std::string& name, int position, int count) {
    // One variable keeps the name untouched. Several get their position appended: INCOME over
    // three variables becomes INCOME1, INCOME2, INCOME3.
    if (count < 2) return name;
    std::string base(core::trim_right(name));
    if (base.size() > static_cast<std::size_t>(kLongestSuffixedName)) base.resize(kLongestSuffixedName);
    return base + std::to_string(position);
}

}  // namespace

// The options are held by reference, so the block must outlive the builder and stay unchanged
// during the pass. A list of one number is a start value; with pairs next_number_ is not used.
DictionaryBuilder::DictionaryBuilder(const DictionaryModuleData& options)
    : options_(options), next_number_(options.Renumber.size() == 1 ? options.Renumber.front() : 0) {}

// Closes the input when the pass stops before its end. At the end read_input has closed it already
// and cleared the flag.
DictionaryBuilder::~DictionaryBuilder() {
    if (input_open_) core::close_logical_file(input_, "KEEP");
}

bool DictionaryBuilder::start() {
    output_.emplace();
    if (core::aborted()) return false;
    // Without transfer variables pending_class_ stays 2, so apply and finish find no input and
    // every statement variable is created.
    if (!transfers()) return true;
    int record_length = core::kDictionaryRecordLength;
    int recfm = core::kFixedRecords;
    core::open_logical_file("DICTIN", input_, record_length, recfm, core::kReadMode);
    if (core::aborted()) return false;
    input_open_ = true;
    // A false return without the abort flag means the end came at the very first read.
    if (!read_input()) {
        if (!core::aborted()) {
            core::report_error("Input dictionary is empty!");
            core::set_abort_flag();
        }
        return false;
    }
    // The first record is only checked. The next read replaces it, so it is not copied from here.
    core::check_dictionary_descriptor(pending_, core::find_assigned_file("DICTIN"));
    if (core::aborted()) return false;
    read_input();
    while (pending_class_ == 1 && !core::aborted()) {
        write_as_is(pending_);
        read_input();
    }
    return !core::aborted();
}

// The class is set to end before anything can fail, so callers may test pending_class_ and ignore
// the result. pending_number_ is renewed only by a variable record and means nothing for the other
// classes.
bool DictionaryBuilder::read_input() {
    pending_class_ = 2;
    if (!input_open_) return false;
    pending_.assign(core::kDictionaryRecordLength, ' ');
    int length = 0;
    const int status = core::read_record(input_, pending_, length);
    if (status != 0) {
        // In a text file a negative status counts as a plain end of input; for other record
        // formats it aborts the run.
        if (status < 0 && input_.recfm != core::kTextRecords) {
            core::report_io_error(core::find_assigned_file("DICTIN"));
            core::set_abort_flag();
        }
        core::close_logical_file(input_, "KEEP");
        input_open_ = false;
        return false;
    }
    pending_.resize(core::kDictionaryRecordLength, ' ');
    switch (pending_[0]) {
        case 'T': {
            pending_class_ = 0;
            // The decoder is given no record, only the variable to fill, so the text has to be
            // placed in the shared record buffer first.
            core::dictionary_record_text() = pending_;
            core::DictionaryVariable variable;
            core::decode_dictionary_record(variable);
            pending_number_ = variable.number;
            break;
        }
        case 'M': pending_class_ = -1; break;
        default: pending_class_ = 1; break;
    }
    return true;
}

// Looks only at the next unused list entry. The answer is right only if numbers are asked in
// ascending order and next_transfer_ is advanced after each match: with the list 3, 7, asking for
// 7 gives false until 3 has been transferred.
bool DictionaryBuilder::is_transfer(int number) const {
    if (options_.TransferCount < 0) return true;
    return next_transfer_ < options_.Transfer.size() && options_.Transfer[next_transfer_] == number;
}

// A transfer variable below `number` was never found: the input has passed it.
bool DictionaryBuilder::check_missing(int number) {
    // With 3 next in the list and the input at 5, 3 can no longer turn up and the run aborts. An
    // equal number passes, since it is about to be used.
    if (options_.TransferCount < 0 || next_transfer_ >= options_.Transfer.size()) return true;
    const int wanted = options_.Transfer[next_transfer_];
    if (wanted >= number) return true;
    core::report_error((wanted < 0 ? "R" : "V") + core::format_int(std::abs(wanted), 0) +
                       " is not in the input dictionary");
    core::set_abort_flag();
    return false;
}

void DictionaryBuilder::advance_to(int number) {
    while (pending_variable() && !core::aborted()) {
        const int input = pending_number_;
        if (!check_missing(input)) return;
        // Stops on a record above the target, or on the target itself if it is to be transferred,
        // leaving it pending for apply to change. A target not in the transfer list falls through
        // and is skipped, so the statement then creates that variable anew.
        if (input > number || (input == number && is_transfer(input))) return;
        if (is_transfer(input)) {
            transfer_pending();
        } else {
            skip_pending();
        }
    }
}

void DictionaryBuilder::transfer_pending() {
    core::dictionary_record_text() = pending_;
    core::DictionaryVariable variable;
    core::decode_dictionary_record(variable);
    // Must precede the renumbering: the reference takes the input number, not the new one.
    if (options_.UpdateReferences) variable.ref = variable.number;
    variable.number = renumber(variable.number);
    write_variable(variable);
    // A variable created next without a location of its own starts right behind this one.
    carried_.loc = variable.loc + variable.width;
    if (options_.TransferCount > 0) ++next_transfer_;
    copy_followers(true);
}

void DictionaryBuilder::skip_pending() { copy_followers(false); }

// The first read replaces the variable's own record, so callers must have decoded it before.
// Dropped followers are still read, which leaves the next variable, the trailer or the end
// pending.
void DictionaryBuilder::copy_followers(bool keep) {
    read_input();
    while (pending_class_ == 1 && !core::aborted()) {
        if (keep) write_follower(pending_);
        read_input();
    }
}

// With a start value each call uses up a number, so it must be called once per variable written:
// start 101 gives 101, 102, 103. With pairs 5, 105, 6, 106, variable 5 becomes 105 and 7 stays 7.
int DictionaryBuilder::renumber(int number) {
    const std::vector<int>& list = options_.Renumber;
    if (list.size() == 1) return next_number_++;
    for (std::size_t i = 0; i + 1 < list.size(); i += 2)
        if (list[i] == number) return list[i + 1];
    return number;
}

// Sets the number, reference and sequence that the followers take, so it must run before they are
// written. Renumbering can break the order: if 5 becomes 105 and 6 stays 6, then 6 <= 105 asks for
// a sort.
void DictionaryBuilder::write_variable(const core::DictionaryVariable& variable) {
    if (any_written_ && variable.number <= last_written_) sort_needed_ = true;
    any_written_ = true;
    last_written_ = variable.number;
    written_.push_back(variable.number);
    current_number_ = variable.number;
    current_ref_ = variable.ref;
    sequence_ = 0;
    write_as_is(core::format_dictionary_variable_record(variable));
}

// A label record keeps its variable's new number, so that a sort keeps it
// after its variable.
void DictionaryBuilder::write_follower(const std::string& record) {
    output_->write(renumbered_follower(record, current_number_, current_ref_, sequence_));
    sequence_ += 10;
}

void DictionaryBuilder::write_as_is(const std::string& record) {
    std::string text = core::format_text(record, core::kDictionaryRecordLength);
    // Numbering restarts at each variable and at the trailer; the records behind them count on in
    // tens.
    if (text[0] == 'T' || text[0] == 'M') sequence_ = 0;
    text.replace(75, 5, five_digits(sequence_));
    sequence_ += 10;
    output_->write(text);
}

std::string DictionaryBuilder::refusal(const VariableStatement& statement) const {
    if (statement.variables.empty()) return "You haven't specified any variable numbers.";
    if (statement.loc && (*statement.loc < 1 || *statement.loc > core::kMaxRecordLength))
        return "Invalid LOC or REC number";
    const char type = statement.type != 'X' ? statement.type : carried_.type;
    // The width is tested against the type given, or the carried one when nothing is transferred.
    // With transfers and no type given, the type may come from an input record not yet reached.
    if ((statement.type != 'X' || !transfers()) && !fits_type(type, statement.width.value_or(carried_.width)))
        return "Improper WIDTH";
    if (statement.ndec && (*statement.ndec < 0 || *statement.ndec > core::kMaxDictionaryDecimals))
        return "Improper NDEC";
    // The pass cannot go back, so the lowest number must lie above the previous statement's
    // highest: after 5 to 9, a statement for 8 and 12 is refused. The order within a statement is
    // free, since apply sorts it.
    if (*std::min_element(statement.variables.begin(), statement.variables.end()) <= carried_.previous_last)
        return "Variables are not in ascending order";
    return {};
}

// Expects a statement that refusal has passed; the closing back() needs at least one variable.
void DictionaryBuilder::apply(const VariableStatement& given) {
    VariableStatement statement = given;
    std::sort(statement.variables.begin(), statement.variables.end());
    std::optional<int> given_loc = statement.loc;  // advanced by each variable written
    const int count = static_cast<int>(statement.variables.size());
    for (int position = 1; position <= count && !core::aborted(); ++position) {
        const int number = statement.variables[static_cast<std::size_t>(position - 1)];
        advance_to(number);
        if (core::aborted()) return;
        const bool changing = pending_variable() && pending_number_ == number && is_transfer(number);
        core::DictionaryVariable variable;
        if (changing) {
            core::dictionary_record_text() = pending_;
            core::decode_dictionary_record(variable);
            // A changed variable keeps its input value for whatever the statement leaves out;
            // carried values are not used here.
            if (given_loc) variable.loc = *given_loc;
            if (statement.width) variable.width = *statement.width;
            if (statement.ndec) variable.ndec = *statement.ndec;
            if (statement.type != 'X') variable.type = statement.type;
            if (statement.ref) variable.ref = *statement.ref;
            if (statement.id) variable.id = *statement.id;
            if (statement.name) variable.name = statement_name(*statement.name, position, count);
            // The codes come after width, decimals and type because they are checked against the
            // new ones.
            if (statement.md1) check_missing_data_code(*statement.md1, variable, 1, variable.md1);
            if (statement.md2) check_missing_data_code(*statement.md2, variable, 2, variable.md2);
        } else {
            variable.number = number;
            variable.name = statement.name ? statement_name(*statement.name, position, count)
                                           : "Variable " + core::format_int(number, 0);
            variable.loc = given_loc.value_or(carried_.loc);
            variable.width = statement.width.value_or(carried_.width);
            variable.ndec = statement.ndec.value_or(carried_.ndec);
            variable.type = statement.type != 'X' ? statement.type : carried_.type;
            variable.id = statement.id.value_or(carried_.id);
            variable.ref = statement.ref.value_or(number);
            // Set to none first, since a blank text leaves the code as it stands. Carried codes
            // are kept as text and read for each variable, so NINES gives 99 at width 2 and 999 at
            // width 3.
            variable.md1 = kNoCode1;
            variable.md2 = kNoCode2;
            check_missing_data_code(statement.md1.value_or(carried_.md1), variable, 1, variable.md1);
            check_missing_data_code(statement.md2.value_or(carried_.md2), variable, 2, variable.md2);
        }
        if (options_.UpdateReferences) variable.ref = number;
        // The location runs on from variable to variable: its sum must stay a record's.
        if (!record_length_fits(static_cast<long long>(variable.loc) + variable.width - 1)) return;
        variable.number = renumber(number);
        write_variable(variable);
        carried_.loc = variable.loc + variable.width;
        // LOC 10 with width 3 places three variables at 10, 13 and 16. Without LOC, changed
        // variables keep their input locations.
        if (given_loc) given_loc = carried_.loc;

        std::string labels = statement.labels.value_or("");
        const std::string head = upper(labels.substr(0, 8));
        // NO drops the old labels and adds none, REPLACE: drops them and reads the rest of the
        // text, and other text is added behind the old labels.
        const bool replace = head.starts_with("NO") || head.starts_with("REPLACE:");
        // The changed variable's record is still pending here, so its list entry and followers
        // must be dealt with before the next variable, and before new labels are written.
        if (changing) {
            if (options_.TransferCount > 0) ++next_transfer_;
            copy_followers(!replace);
        }
        if (head.starts_with("NO") || core::trim(labels).empty()) continue;
        if (head.starts_with("REPLACE:")) labels.erase(0, 8);
        core::parse_labels_string(output_->file(), labels, variable.number, variable.ref, sequence_);
    }
    // Carried over only after the whole statement, and only what was given. Name, reference and
    // labels are not carried.
    if (statement.width) carried_.width = *statement.width;
    if (statement.ndec) carried_.ndec = *statement.ndec;
    if (statement.type != 'X') carried_.type = statement.type;
    if (statement.md1) carried_.md1 = *statement.md1;
    if (statement.md2) carried_.md2 = *statement.md2;
    if (statement.id) carried_.id = *statement.id;
    carried_.previous_last = statement.variables.back();
}

void DictionaryBuilder::finish() {
    while (pending_variable() && !core::aborted()) {
        if (!check_missing(pending_number_)) return;
        if (is_transfer(pending_number_)) {
            transfer_pending();
        } else {
            skip_pending();
        }
    }
    if (core::aborted()) return;
    // The largest int lies past every other number, so a list entry still unused is reported as
    // missing.
    if (!check_missing(std::numeric_limits<int>::max())) return;
    while (pending_class_ != 2 && !core::aborted()) {
        write_as_is(pending_);
        read_input();
    }
    if (core::aborted()) return;
    // Numbers can collide through renumbering, as when 5 becomes 7 while 7 is kept. A sorted copy
    // puts equal numbers side by side.
    std::vector<int> numbers = written_;
    std::sort(numbers.begin(), numbers.end());
    if (std::adjacent_find(numbers.begin(), numbers.end()) != numbers.end()) {
        core::report_error("Duplicate variable numbers in output dictionary; renumber before using.");
        core::set_abort_flag();
    }
}

void DictionaryBuilder::keep() {
    if (output_ && !core::aborted()) output_->keep();
}

}  // namespace kalv::datamgmt
