/*
 * Builds the variable table of one of two unit sets from a dictionary file and gives the variables
 * their places in the output record. getdic takes a free set, loads its recode set, opens the
 * dictionary and lets a Selection read it; missing-data codes and the output layout follow. The
 * calls go in the order getdic, updic for single fields, setdic: setdic accepts only a set that
 * getdic left in state -1, and it settles the final positions. Entry numbers start at 1
 * throughout, with the requested variables first and any entries added for the filter or the
 * recode set after them.
 */
#include "core/cases/getdic.h"

#include "core/batch_stop.h"
#include "core/cases/case_access.h"
#include "core/cases/case_filter.h"
#include "core/cases/case_reader.h"
#include "core/cases/field_values.h"
#include "core/cases/unit_sets.h"
#include "core/dictionary/code_labels.h"
#include "core/dictionary/dictionary_records.h"
#include "core/dictionary/scratch_copy.h"
#include "core/files/file_assignment.h"
#include "core/files/logical_files.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/filter_and_title.h"
#include "core/options/lists.h"
#include "core/options/statement_reader.h"
#include "core/recode/recode_set.h"
#include "core/session_settings.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <utility>

namespace kalv::core {
namespace {

// As md2 of a recode record, this value means that none was given, and the code already in force
// stays.
constexpr int kInvalidCode = 1600000000;
constexpr int kNameLength = 24;
constexpr std::size_t kSuffixLength = 4;
// Label records gathered for one variable of the listing: 64000 bytes.
constexpr std::size_t kMaxListedLabelRecords = 64000 / kDictionaryRecordLength;

// Positions count from 1, and a flag beyond the end of a short text counts as off.
bool flag_set(std::string_view flags, std::size_t position) {
    return flags.size() >= position && flags[position - 1] == '1';
}

// The seventh flag picks the output layout; without it 'O' applies, which keeps each variable's
// input type, width and decimals.
char output_type_letter(std::string_view flags) { return flags.size() >= 7 ? flags[6] : 'O'; }

std::string variable_label(int number) { return format_variable_number(number, 0, false); }

// "Variable V7 not defined in dictionary", "Variable R4 not defined".
void report_not_defined(int number) {
    std::string message = "Variable " + variable_label(number) + " not defined";
    if (number >= 0) message += " in dictionary";
    report_error(message);
    set_abort_flag();
}

// "V7 City", as the dictionary listing names it; "V7" without a name.
std::string named_variable(const DictionaryVariable& variable) {
    const std::string_view name = trim(variable.name);
    return variable_label(variable.number) + (name.empty() ? "" : " " + std::string(name));
}

void report_and_abort(std::string_view message) {
    report_error(message);
    set_abort_flag();
}

std::string padded_name(std::string_view name) { return format_text(name, kNameLength); }

// Entry indexes by variable number: every dictionary record is looked up
// once instead of being compared with every entry.
class EntryIndex {
public:
    // Only the first `count` entries are indexed, so a caller can limit a search to the requested
    // variables. The numbers are copied, so the index holds even when the entry vector grows
    // later.
    EntryIndex(const std::vector<VariableEntry>& entries, int count) {
        pairs_.reserve(static_cast<std::size_t>(count));
        for (int i = 1; i <= count; ++i)
            pairs_.emplace_back(entries[static_cast<std::size_t>(i - 1)].number, i);
        // Pairs sort by number and then by index, which gives find its ascending order and makes
        // the front match the lowest entry.
        std::sort(pairs_.begin(), pairs_.end());
    }
    // The entries with this number, in ascending index order.
    std::span<const std::pair<int, int>> find(int number) const {
        // Indexes start at 1, so the pair (number, 0) sorts before every entry of that number.
        // With (5,2), (7,1), (7,3), a search for 7 begins at (7,1) and ends after (7,3).
        const auto first = std::lower_bound(pairs_.begin(), pairs_.end(), std::pair<int, int>(number, 0));
        auto last = first;
        while (last != pairs_.end() && last->first == number) ++last;
        // The span points into pairs_, so it must not outlive the index.
        return {first, last};
    }

private:
    std::vector<std::pair<int, int>> pairs_;
};

// One run of select_dictionary_variables.
class Selection {
public:
    // The sign of variable_count chooses the mode: 3 asks for the first three numbers of the list,
    // while -500 takes the whole dictionary, up to 500 variables.
    Selection(int set, std::string_view flags, int listing_level, int variable_count,
              std::vector<int>& list)
        : set_(set),
          block_(unit_set(set)),
          table_(block_.variables),
          keep_names_(flag_set(flags, 2)),
          copy_records_(flag_set(flags, 3)),
          copy_followers_(flag_set(flags, 5)),
          output_type_(output_type_letter(flags)),
          listing_level_(listing_level),
          all_(variable_count < 0),
          limit_(std::abs(variable_count)),
          list_(list) {
        // Only set 1 can have a recode set. For set 2 recode_ stays null and recode_list_ empty,
        // so recode_count() is 0.
        if (set == 1 && block_.recode_set_number != 0) recode_ = &block_.recode_set;
        if (recode_ != nullptr) {
            recode_list_.assign(recode_->variables.begin(), recode_->variables.end());
            // recode_list_ keeps the order of the set, because appended entries and recode rows
            // are matched to it by position; the sorted copy serves only the binary search.
            sorted_recode_list_ = recode_list_;
            std::sort(sorted_recode_list_.begin(), sorted_recode_list_.end());
        }
        const std::span<const int> filter = filter_variables();
        filter_.assign(filter.begin(), filter.end());
    }

    bool run();

private:
    bool in_recode_list(int number) const {
        return std::binary_search(sorted_recode_list_.begin(), sorted_recode_list_.end(), number);
    }
    int filter_count() const { return static_cast<int>(filter_.size()); }
    int recode_count() const { return static_cast<int>(recode_list_.size()); }

    void prepare_list_request();
    bool read_record(std::string& record);
    bool take_for_list(const DictionaryVariable& variable, bool& requested);
    bool take_for_all(const DictionaryVariable& variable);
    void fill_entry(VariableEntry& entry, MissingDataCodes& codes, const DictionaryVariable& variable);
    bool check_taken(const DictionaryVariable& variable, bool requested);
    void copy_record(const std::string& record) { dictionary_scratch_copy(set_).records.push_back(record); }
    bool end_followers();
    bool append_recode_entries_after_all();
    bool create_recode_variables();
    void apply_recode_declarations();
    bool locate_filter_variables();
    bool build_recode_rows();
    bool check_entries();

    int set_;
    UnitSetBlock& block_;
    VariableTable& table_;
    bool keep_names_;
    bool copy_records_;
    bool copy_followers_;
    char output_type_;
    int listing_level_;
    bool all_;
    int limit_;
    // The caller's vector: filled with the numbers found when all variables are taken, otherwise
    // read and, if too short, lengthened.
    std::vector<int>& list_;
    const LoadedRecodeSet* recode_ = nullptr;
    std::vector<int> recode_list_;
    std::vector<int> sorted_recode_list_;
    std::vector<int> filter_;

    int requested_ = 0;  // entries 1..requested_ are the requested variables
    // Built before reading for a list request. When all variables are taken it is built only after
    // the recode entries are appended, and only if there is a recode set.
    std::unique_ptr<EntryIndex> index_;
    int unfound_ = 0;             // list request: entries no record supplied yet
    bool taking_followers_ = false;  // the records after a taken 'T' record belong to it
    std::vector<std::string> label_records_;
    std::string buffer_;
};

// Lays out the whole table before reading: requested variables, then filter variables, then recode
// variables. With 3, 2 and 1 of them, the entries are 1-3, 4-5 and 6. Later methods compute
// positions from this order.
void Selection::prepare_list_request() {
    requested_ = limit_;
    // A list shorter than the count is filled up with variable 0, so the loop below can read
    // requested_ numbers.
    if (static_cast<int>(list_.size()) < requested_) list_.resize(static_cast<std::size_t>(requested_), 0);
    const int total = requested_ + filter_count() + recode_count();
    table_.entries.assign(static_cast<std::size_t>(total), VariableEntry{});
    table_.missing.assign(static_cast<std::size_t>(total), MissingDataCodes{});
    int index = 0;
    for (int i = 0; i < requested_; ++i) table_.entries[static_cast<std::size_t>(index++)].number = list_[static_cast<std::size_t>(i)];
    for (int number : filter_) table_.entries[static_cast<std::size_t>(index++)].number = number;
    for (int number : recode_list_) table_.entries[static_cast<std::size_t>(index++)].number = number;
    // Names exist only for requested entries, so every use of names[index - 1] must first make
    // sure that index is at most requested_.
    if (keep_names_) table_.names.assign(static_cast<std::size_t>(requested_), padded_name(""));
    index_ = std::make_unique<EntryIndex>(table_.entries, total);
    // Counts entries, not different numbers: a variable that is both requested and in the filter
    // counts twice, and its one record lowers the count by two.
    unfound_ = total;
}

// The next dictionary record, blank-padded to 80 columns; false at the end.
bool Selection::read_record(std::string& record) {
    // Blanked before each read, so that nothing of the previous record stays in the buffer.
    buffer_.assign(kDictionaryRecordLength, ' ');
    int length = 0;
    // The qualified name is needed because the member of the same name hides the free function.
    if (kalv::core::read_record(block_.file, buffer_, length) != 0) {
        // A nonzero result covers both the end of the file and a read error. Only the error sets
        // the abort flag, so after false the caller must test aborted() to tell them apart.
        if (run_status().IoStatus > 0) {
            report_io_error(find_assigned_file("DICT" + std::string(trim(block_.suffix))));
            set_abort_flag();
        }
        return false;
    }
    record.assign(buffer_, 0, kDictionaryRecordLength);
    return true;
}

// Setting input_type also closes the entry, since an entry counts as open while its type is
// kNotFoundType.
void Selection::fill_entry(VariableEntry& entry, MissingDataCodes& codes,
                           const DictionaryVariable& variable) {
    entry.number = variable.number;
    entry.input_type = variable.type;
    entry.input_loc = variable.loc;
    entry.input_width = variable.width;
    entry.input_ndec = variable.ndec;
    codes.md1 = variable.md1;
    codes.md2 = variable.md2;
}

// Every entry with the record's number that is still open takes it; an
// earlier copy of the number stays in force. `requested` tells whether a
// requested entry took it.
bool Selection::take_for_list(const DictionaryVariable& variable, bool& requested) {
    bool taken = false;
    requested = false;
    for (const auto& [number, index] : index_->find(variable.number)) {
        VariableEntry& entry = table_.entry(index);
        if (entry.input_type != kNotFoundType) continue;
        fill_entry(entry, table_.codes(index), variable);
        // Filter and recode entries take the record too, but they have no name and do not make the
        // variable a requested one.
        if (index <= requested_) {
            requested = true;
            if (keep_names_) table_.names[static_cast<std::size_t>(index - 1)] = padded_name(variable.name);
        }
        // At zero, run() stops reading at the next 'T' record.
        --unfound_;
        taken = true;
    }
    return taken;
}

// Adds the record as a new requested entry. False means either that the variable is passed over
// or, with the abort flag set, that the limit is exceeded.
bool Selection::take_for_all(const DictionaryVariable& variable) {
    if (variable.number < 0 && recode_ == nullptr) return false;
    // An alphabetic variable has no place in purely numeric output, so it is passed over here
    // unless the recode set uses it. In a list request the same case is an error, raised by
    // check_taken.
    if ((output_type_ == 'F' || output_type_ == 'I') && variable.type == kAlphabetic &&
        !in_recode_list(variable.number))
        return false;
    // Tested after the two cases above, so variables passed over do not count towards the limit.
    if (requested_ >= limit_) {
        report_and_abort("Too many variables.");
        return false;
    }
    // Entries and missing codes grow together because both are reached by the same index.
    table_.entries.emplace_back();
    table_.missing.emplace_back();
    fill_entry(table_.entries.back(), table_.missing.back(), variable);
    if (keep_names_) table_.names.push_back(padded_name(variable.name));
    ++requested_;
    list_.push_back(variable.number);
    return true;
}

// The tests after a record was taken, and its listing.
bool Selection::check_taken(const DictionaryVariable& variable, bool requested) {
    // Numbers below 1 are accepted only for variables that the recode set names.
    if (variable.number < 1 && !in_recode_list(variable.number)) {
        report_not_defined(variable.number);
        return false;
    }
    // `requested` matters here: an alphabetic variable wanted only by the filter is not written
    // out, so it may pass.
    if ((output_type_ == 'F' || output_type_ == 'I') && variable.type == kAlphabetic && requested &&
        (recode_ == nullptr || !in_recode_list(variable.number))) {
        report_and_abort("Non-numeric variable requested: " + named_variable(variable));
        return false;
    }
    if (listing_level_ >= kListRecords) {
        print_dictionary_record();
        if (run_status().CancelFlag) {
            set_abort_flag();
            return false;
        }
    }
    return true;
}

// The records after a taken 'T' record end: its labels are listed.
bool Selection::end_followers() {
    if (taking_followers_ && listing_level_ >= kListRecordsAndLabels) {
        print_label_list(label_records_, static_cast<int>(label_records_.size()));
        if (run_status().CancelFlag) {
            set_abort_flag();
            return false;
        }
    }
    taking_followers_ = false;
    label_records_.clear();
    return true;
}

// Adds one entry per recode variable, in the set's order, as prepare_list_request does for a list
// request. A number already read copies that entry and its codes; any other stays open for
// create_recode_variables.
bool Selection::append_recode_entries_after_all() {
    // The limit covers both groups: with a limit of 500, 498 variables read and 3 recode variables
    // make 501 and are refused.
    if (requested_ + recode_count() > limit_) {
        report_and_abort("Too many variables.");
        return false;
    }
    const EntryIndex found(table_.entries, requested_);
    for (int number : recode_list_) {
        VariableEntry entry;
        MissingDataCodes codes;
        entry.number = number;
        const auto match = found.find(number);
        if (!match.empty()) {
            // Copied by value, because push_back may move the vector and leave a reference into it
            // dangling.
            entry = table_.entry(match.front().second);
            codes = table_.codes(match.front().second);
        }
        table_.entries.push_back(entry);
        table_.missing.push_back(codes);
    }
    return true;
}

// Recode variables that no dictionary record supplied are created by the set.
bool Selection::create_recode_variables() {
    // Positive numbers must come from the dictionary. Negative ones still open get an entry from
    // the set's defaults and declarations; where several records name the same variable, the last
    // one counts.
    for (int number : recode_list_) {
        if (number >= 0) continue;
        int decimals = recode_->header.default_decimals;
        for (const RecodeDecimalsRecord& record : recode_->decimals)
            if (record.variable == number) decimals = record.decimals;
        int md1 = kMissingCode;
        int md2 = kInvalidCode;
        for (const RecodeMissingDataRecord& record : recode_->missing_data) {
            if (record.variable != number) continue;
            // Each code is taken only if given, so a record with md1 alone leaves md2 from an
            // earlier record or the default.
            if (record.md1 != kMissingCode) md1 = record.md1;
            if (record.md2 != kInvalidCode) md2 = record.md2;
        }
        std::string name = padded_name("Recode variable " + variable_label(number));
        for (const RecodeNameRecord& record : recode_->names)
            if (record.variable == number) name = padded_name(record.name);

        bool created = false;
        bool requested = false;
        for (const auto& [unused, index] : index_->find(number)) {
            VariableEntry& entry = table_.entry(index);
            // A variable the dictionary supplied keeps its field there and is not created again.
            if (entry.input_type != kNotFoundType) continue;
            entry.input_type = kBinaryReal;
            // Location 0 marks a value that is not in the input record; check_entries relies on it
            // to skip the field test.
            entry.input_loc = 0;
            entry.input_width = 8;
            entry.input_ndec = decimals;
            table_.codes(index).md1 = md1;
            table_.codes(index).md2 = md2;
            created = true;
            if (index <= requested_) {
                requested = true;
                if (keep_names_) table_.names[static_cast<std::size_t>(index - 1)] = name;
            }
        }
        // Only requested variables get a listing line and a copied record. When all variables are
        // taken, created entries lie after the requested ones, so this point always ends the step
        // for them.
        if (!created || !requested) continue;

        DictionaryVariable variable;
        // The record carries the number without its sign, and the 'R' put in column 1 below tells
        // it from a dictionary variable: -4 becomes an 'R' record with number 4.
        variable.number = -number;
        variable.ref = -number;
        variable.loc = 0;
        variable.width = 8;
        variable.ndec = decimals;
        variable.type = kBinaryReal;
        variable.md1 = md1;
        variable.md2 = md2;
        variable.id = "REC";
        variable.name = name;
        std::string record = format_dictionary_variable_record(variable);
        record[0] = 'R';
        if (listing_level_ >= kListRecords) {
            dictionary_record_text() = record;
            print_dictionary_record();
            for (const RecodeCategoryLabelRecord& label : recode_->labels) {
                if (label.variable != number) continue;
                const std::string text = label.text;
                print_label_list(std::span<const std::string>(&text, 1), -1);
                // Only the first label record of the variable is listed.
                break;
            }
            if (run_status().CancelFlag) {
                set_abort_flag();
                return false;
            }
        }
        if (copy_records_) copy_record(record);
    }
    return true;
}

// NAME and NDEC records of the set for the requested entries.
void Selection::apply_recode_declarations() {
    // Covers requested entries only, including those read from the dictionary. The appended
    // entries, which build_recode_rows uses as sources, keep the decimals their input field was
    // read with.
    const EntryIndex requested(table_.entries, requested_);
    if (keep_names_) {
        for (const RecodeNameRecord& record : recode_->names)
            for (const auto& [unused, index] : requested.find(record.variable))
                table_.names[static_cast<std::size_t>(index - 1)] = padded_name(record.name);
    }
    for (const RecodeDecimalsRecord& record : recode_->decimals)
        for (const auto& [unused, index] : requested.find(record.variable))
            table_.entry(index).input_ndec = record.decimals;
}

// The filter reads its variables from the record through these entries.
bool Selection::locate_filter_variables() {
    // Stores in the filter the entry index of each of its variables, or 0 if it was not found. The
    // loop goes on after a miss, so every undefined variable is reported.
    CaseFilter& filter = case_filter();
    const EntryIndex found(table_.entries, requested_);
    bool ok = true;
    for (int g = 0; g < filter_count(); ++g) {
        int position = 0;
        if (all_) {
            const auto match = found.find(filter_[static_cast<std::size_t>(g)]);
            if (!match.empty()) position = match.front().second;
        } else {
            // The filter entries follow the requested ones: with 3 requested variables, the second
            // filter variable (g = 1) is entry 5.
            position = requested_ + g + 1;
            if (table_.entry(position).input_type == kNotFoundType) position = 0;
        }
        if (position == 0) {
            report_not_defined(filter_[static_cast<std::size_t>(g)]);
            ok = false;
        }
        filter.Position[static_cast<std::size_t>(g)] = position;
    }
    return ok;
}

bool Selection::build_recode_rows() {
    // Makes one row per recode variable, in the order of recode_list_: the source is the entry its
    // value is read through, the destination the requested entry that receives it, or 0 if it was
    // not requested.
    std::vector<RecodeVariableEntry>& rows = block_.recode_variables;
    rows.assign(static_cast<std::size_t>(recode_count()), RecodeVariableEntry{});
    const EntryIndex requested(table_.entries, requested_);
    // The number of entries before the recode group, which is always last. With 6 entries and 1
    // recode variable it is 5, so row k = 0 has source entry 6.
    const int first_appended = table_.size() - recode_count();
    bool ok = true;
    for (int k = 0; k < recode_count(); ++k) {
        const int number = recode_list_[static_cast<std::size_t>(k)];
        RecodeVariableEntry& row = rows[static_cast<std::size_t>(k)];
        const auto destinations = requested.find(number);
        // A row holds a single destination, so a recoded variable may be requested only once.
        if (destinations.size() > 1) {
            report_and_abort("Can't have more than one copy of a recoded variable");
            ok = false;
        }
        row.destination = destinations.empty() ? 0 : destinations.front().second;
        if (number > 0) {
            row.source = first_appended + k + 1;
        } else {
            // A number that is not positive has no source entry; -1 marks those in the set's carry
            // list and 0 the others.
            const bool carried = std::find(recode_->carry.begin(), recode_->carry.end(), number) !=
                                 recode_->carry.end();
            row.source = carried ? -1 : 0;
        }
        row.value = MissingValue;
    }
    return ok;
}

// Entries nothing supplied, and fields no record of 64000 bytes can hold.
bool Selection::check_entries() {
    bool ok = true;
    // When all variables are taken there is no separate filter group, and the range 0 to -1
    // excludes nothing.
    const int filter_first = all_ ? 0 : requested_ + 1;
    const int filter_last = all_ ? -1 : requested_ + filter_count();
    for (int i = 1; i <= table_.size(); ++i) {
        if (i >= filter_first && i <= filter_last) continue;  // reported with the filter
        const VariableEntry& entry = table_.entry(i);
        if (entry.input_type == kNotFoundType) {
            report_not_defined(entry.number);
            ok = false;
        }
    }
    for (int i = 1; i <= table_.size() && ok; ++i) {
        const VariableEntry& entry = table_.entry(i);
        // Still needed although ok is true: an open filter entry was skipped by the first loop.
        if (entry.input_type == kNotFoundType) continue;
        // The recode set's own variables (negative, at LOC 0) are not in the record.
        if (entry.number < 0 && entry.input_loc == 0) continue;
        if (!check_field_in_record(entry.number, entry.input_loc, entry.input_width)) ok = false;
    }
    return ok;
}

// Reads the descriptor, then the variables, and only then resolves recode and filter entries,
// which need the complete table. False means that the abort flag was set along the way.
bool Selection::run() {
    table_ = VariableTable{};
    if (all_) {
        table_.entries.reserve(static_cast<std::size_t>(limit_));
        table_.missing.reserve(static_cast<std::size_t>(limit_));
        list_.clear();
    } else {
        prepare_list_request();
    }

    std::string record;
    // An empty dictionary goes on with a blank descriptor, so the descriptor check decides what to
    // make of it; a read error ends the run here.
    if (!read_record(record)) {
        if (aborted()) return false;
        record.assign(kDictionaryRecordLength, ' ');
    }
    block_.header_record_length =
        check_dictionary_descriptor(record, find_assigned_file("DICT" + std::string(trim(block_.suffix))));
    if (aborted()) return false;

    bool previous_seen = false;
    int previous_number = 0;
    bool stop_at_next_variable = false;
    while (read_record(record)) {
        if (record[0] != 'T') {
            // Records after a 'T' record that was not taken are dropped.
            if (!taking_followers_) continue;
            if (copy_followers_) copy_record(record);
            if (listing_level_ >= kListRecordsAndLabels && (record[0] == 'L' || record[0] == 'K') &&
                label_records_.size() < kMaxListedLabelRecords)
                label_records_.push_back(record);
            continue;
        }
        // Must come before the break and the skips below: it lists the labels of the variable just
        // finished and stops further records from being added to it.
        if (!end_followers()) return false;
        // Reading stops here and not as soon as the last entry is filled, because the records
        // following that variable still have to be read.
        if (stop_at_next_variable) break;

        dictionary_record_text() = record;
        DictionaryVariable variable;
        decode_dictionary_record(variable);  // a bad record is reported; its values are used,
        if (!has_valid_field_position(variable)) continue;  // unless no record holds its field
        // Only neighbouring records are compared. In a list request the second copy and its
        // followers are skipped; when all variables are taken it becomes an entry of its own.
        if (previous_seen && variable.number == previous_number) {
            print_line("0     Duplicate variable number in dictionary.");
            if (!all_) {
                print_line("      First copy used.");
                continue;
            }
        }
        previous_seen = true;
        previous_number = variable.number;

        bool requested = false;
        const bool taken = all_ ? take_for_all(variable) : take_for_list(variable, requested);
        if (aborted()) return false;
        if (!taken) continue;
        if (all_) requested = true;
        // Variables read only for the filter or as recode sources are not copied.
        if (copy_records_ && requested) copy_record(record);
        dictionary_record_text() = record;
        if (!check_taken(variable, requested)) return false;
        taking_followers_ = true;
        if (!all_ && unfound_ == 0) stop_at_next_variable = true;
    }
    if (aborted()) return false;
    if (!end_followers()) return false;

    if (all_ && recode_ != nullptr && !append_recode_entries_after_all()) return false;
    if (recode_ != nullptr) {
        // For a list request the earlier index still fits, since taking a record changes neither
        // the number nor the place of an entry.
        if (!index_) index_ = std::make_unique<EntryIndex>(table_.entries, table_.size());
        // Creation comes before the declarations and before check_entries, which would otherwise
        // report the set's own variables as not defined.
        if (!create_recode_variables()) return false;
        apply_recode_declarations();
    }

    // The three checks all run before the result is tested, so one run reports the problems of
    // each.
    bool ok = locate_filter_variables();
    if (recode_ != nullptr && !build_recode_rows()) ok = false;
    if (!check_entries()) ok = false;
    if (!ok) return false;

    if (requested_ + recode_count() == 0) {
        std::string message = "No variables found in dictionary";
        // An empty option line after an empty title line: the title was most
        // likely left out and the option line taken for it.
        if (trim(last_statement_text()).empty())
            if (const std::string hint = empty_title_line_hint(); !hint.empty()) message += "\n" + hint;
        report_and_abort(message);
        return false;
    }
    // Counts the requested variables alone; the filter and recode entries after them get no place
    // in the output.
    block_.variable_count = requested_;
    dictionary_scratch_copy(set_).next = 0;
    return true;
}

// Frees the set after a failed GETDIC.
void release_set(int set) {
    UnitSetBlock& block = unit_set(set);
    close_logical_file(block.file, "KEEP");
    block.state = 0;
    // The flag is saved and set again, so the caller still sees the failure whatever end_data_pass
    // does to it.
    const bool abort = aborted();
    end_data_pass(set, 3);
    if (abort) set_abort_flag();
}

// Keeps a capital only at the start: "CITY SIZE" becomes "City size".
std::string name_in_lower_case(std::string name) {
    lowercase_text(name);
    if (!name.empty()) name[0] = to_upper(name.substr(0, 1))[0];
    return name;
}

}  // namespace

bool select_dictionary_variables(int set, std::string_view flags, int listing_level,
                                 int variable_count, std::vector<int>& variable_list) {
    Selection selection(set, flags, listing_level, variable_count, variable_list);
    return selection.run();
}

// Packs the requested variables without gaps from column 1: widths 4 and 8 give locations 1 and 5,
// and the next field starts at 13. updic and setdic may change this afterwards.
void assign_output_layout(int set) {
    UnitSetBlock& block = unit_set(set);
    int position = 1;
    for (int i = 1; i <= block.variable_count; ++i) {
        VariableEntry& entry = block.variables.entry(i);
        switch (block.output_type) {
            case 'O':
                entry.output_type = entry.input_type;
                entry.output_width = entry.input_width;
                entry.output_ndec = entry.input_ndec;
                break;
            case 'F':
                entry.output_type = kBinaryReal;
                entry.output_width = 8;
                entry.output_ndec = 0;
                break;
            case 'D':
                entry.output_type = kCharacterReal;
                // Binary fields need more columns as text: a 4-byte integer gets 2 * 4 + 2 = 10, a
                // 2-byte one 6, and a real 10. Character fields keep their width.
                entry.output_width = entry.input_type == kBinaryReal      ? 10
                                     : entry.input_type == kBinaryInteger ? 2 * entry.input_width + 2
                                                                          : entry.input_width;
                // Decimals cost one more column, so a 4-byte integer with 2 decimals is 11 wide.
                if (entry.input_ndec > 0) ++entry.output_width;
                entry.output_ndec = entry.input_ndec;
                break;
            // Any other flag letter becomes the output type itself, 4 wide and without decimals.
            default:
                entry.output_type = block.output_type;
                entry.output_width = 4;
                entry.output_ndec = 0;
                break;
        }
        entry.output_loc = position;
        position += entry.output_width;
    }
}

// On success `set` is 1 or 2 and variable_count the number of variables selected, replacing the
// request. `set` is 0 only when neither set was free; after other failures it keeps its number, so
// callers must test the abort flag.
void getdic(int& set, std::string_view suffix, std::string_view flags, int listing_level,
            int& variable_count, std::vector<int>& variable_list, int missing_data_option,
            int recode_set_number) {
    set = unit_set_is_free(unit_set(1)) ? 1 : unit_set_is_free(unit_set(2)) ? 2 : 0;
    if (set == 0) {
        report_and_abort("GETDIC UNIT ERROR");
        return;
    }
    UnitSetBlock& block = unit_set(set);
    // The record buffer is carried over the reset; everything else in the block starts afresh.
    std::string record_buffer = std::move(block.record);
    block = UnitSetBlock{};
    block.record = std::move(record_buffer);
    block.suffix = format_text(suffix, static_cast<int>(kSuffixLength));
    block.output_type = output_type_letter(flags);
    block.missing_data_option = missing_data_option;
    // A recode set number given when set 2 is chosen is dropped without a message.
    block.recode_set_number = set == 1 ? recode_set_number : 0;
    block.state = -1;
    const std::string units = std::string(trim(block.suffix));

    if (block.recode_set_number != 0) {
        const int n = block.recode_set_number;
        if (!recode_set_defined(n) || !load_recode_set(n, block.recode_set)) {
            report_and_abort("RECODE " + std::to_string(n) + " not defined");
            release_set(set);
            return;
        }
    }
    // Hands over a pointer into the block, or null without a recode set, so the block's recode set
    // must stay in place while the labels use it.
    set_code_label_recode_set(set, block.recode_set_number != 0 ? &block.recode_set : nullptr);

    DictionaryScratchCopy& copy = dictionary_scratch_copy(set);
    copy = DictionaryScratchCopy{};
    copy.exists = flag_set(flags, 3) || flag_set(flags, 5);

    int record_length = 0;
    int recfm = kTextRecords;
    open_logical_file("DICT" + units, block.file, record_length, recfm, kReadMode);
    if (aborted()) {
        release_set(set);
        return;
    }
    const bool selected =
        select_dictionary_variables(set, flags, listing_level, variable_count, variable_list);
    close_logical_file(block.file, "KEEP");
    if (!selected) {
        release_set(set);
        return;
    }

    variable_count = block.variable_count;
    VariableTable& table = block.variables;
    // Done after the selection, so the dictionary records already copied keep their names as read.
    if (session_settings().LowerCaseNames)
        for (std::string& name : table.names) name = name_in_lower_case(std::move(name));

    if (block.recode_set_number != 0) {
        // Indexes all entries, unlike apply_recode_declarations, so the codes also reach the
        // appended entries from which the recode rows are filled below.
        const EntryIndex index(table.entries, table.size());
        for (const RecodeMissingDataRecord& record : block.recode_set.missing_data) {
            for (const auto& [unused, i] : index.find(record.variable)) {
                if (record.md1 != kMissingCode) table.codes(i).md1 = record.md1;
                if (record.md2 != kInvalidCode) table.codes(i).md2 = record.md2;
            }
        }
    }
    // The real copies are made only now, after the recode set's codes have replaced those of the
    // dictionary.
    for (MissingDataCodes& codes : table.missing) {
        codes.md1_real = codes.md1;
        codes.md2_real = codes.md2;
    }
    // The rows take the codes after the set's MDATA records, which the
    // executor's =MD tests then see.
    const int first_appended = table.size() - static_cast<int>(block.recode_variables.size());
    for (std::size_t k = 0; k < block.recode_variables.size(); ++k) {
        const MissingDataCodes& codes = table.codes(first_appended + static_cast<int>(k) + 1);
        block.recode_variables[k].md1 = codes.md1_real;
        block.recode_variables[k].md2 = codes.md2_real;
    }

    assign_output_layout(set);
    block.state = -1;
}

// Changes single output properties between getdic and setdic. A location or width of 0 or less,
// negative decimals and type 'X' each leave the present value alone.
void updic(int set, int output_loc, int output_width, int output_ndec, char output_type,
           int index) {
    // Tested before the set number, so an index below 1 returns quietly whatever the set.
    if (index < 1) return;
    if (set != 1 && set != 2) {
        print_line(" UPDIC UNIT NUMBER ERROR");
        stop_batch_run(kStopAbnormalEnd);
    }
    UnitSetBlock& block = unit_set(set);
    // Only requested variables can be changed; a higher index is ignored.
    if (index > block.variable_count || index > block.variables.size()) return;
    VariableEntry& entry = block.variables.entry(index);
    if (output_loc > 0) entry.output_loc = output_loc;
    if (output_width > 0) entry.output_width = output_width;
    if (output_ndec >= 0) entry.output_ndec = output_ndec;
    if (output_type != 'X') entry.output_type = output_type;
}

// Closes the definition of a set: resolves overlaps, finds the input length needed and makes room
// for the output values. It works once per getdic, since it leaves state 0 and requires -1.
void setdic(int set) {
    const bool known = set == 1 || set == 2;
    if (known) unit_set(set).required_input_length = 0;
    // `known` is tested first, so unit_set is not called with a number other than 1 or 2.
    if (!known || unit_set(set).state != -1 || unit_set_is_free(unit_set(set))) {
        report_and_abort("INVALID SETDIC CALL");
        if (known) unit_set(set).state = 0;
        return;
    }
    UnitSetBlock& block = unit_set(set);
    long long layout_end = 0;
    int required = 0;
    for (int i = 1; i <= block.variable_count; ++i) {
        VariableEntry& entry = block.variables.entry(i);
        if (i > 1) {
            const VariableEntry& previous = block.variables.entry(i - 1);
            // A field may leave a gap but not start inside the one before it. After a field at 5
            // with width 8, location 9 moves to 13 while 20 stays. Going in order, a widened field
            // pushes the later ones along as needed.
            entry.output_loc = std::max(entry.output_loc, previous.output_loc + previous.output_width);
        }
        // Added as long long, so a large location given through updic does not overflow this sum.
        layout_end = std::max(layout_end, static_cast<long long>(entry.output_loc) + entry.output_width - 1);
        // The last column any variable reads: location 11 with width 4 needs a record of at least
        // 14.
        required = std::max(required, entry.input_loc + entry.input_width - 1);
    }
    block.required_input_length = required;
    case_values().require(static_cast<std::size_t>(layout_end));
    block.state = 0;
}

}  // namespace kalv::core
