/*
 * Collects the labels of category codes and prints variable records with their labels on the
 * listing. A request to get_code_labels becomes a LabelSearch, which is fed code and label pairs
 * from the dictionary copy and then from LABEL statements until it has enough. The LABEL
 * statements are reached through pointers that set_code_label_recode_set must have stored
 * beforehand. The listing side takes its variable record from the shared dictionary_record_text
 * and prints the title ahead of it while the title is marked pending.
 */
#include "core/dictionary/code_labels.h"

#include "core/cases/field_values.h"
#include "core/dialogs/prompts.h"
#include "core/dictionary/dictionary_records.h"
#include "core/dictionary/scratch_copy.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/lists.h"
#include "core/recode/recode_set.h"
#include "core/session_settings.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"
#include "platform/dialogs/dialog.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>

namespace kalv::core {
namespace {

constexpr int kLabelLength = 16;
constexpr int kTitleLength = 20;
constexpr int kListIndent = 9;        // label lines start in column 10
constexpr std::size_t kWideLineEnd = 72;
// With a PageLength of 60, a pending title moves to a new page once LineCount reaches 50.
constexpr int kTitleLinesNeeded = 10;
// The '?' marks hold the number and name fields of the CSV copy.
constexpr std::string_view kColumnHeading =
    "0  ?         ?                  TYPE  LOC  WID  DEC      MD1       MD2   REF  ID";

// Both pointers start as null and own nothing, so an entry must be cleared or replaced before its
// recode set goes away.
std::array<const LoadedRecodeSet*, 2>& recode_sets() {
    static std::array<const LoadedRecodeSet*, 2> sets{};
    return sets;
}

const LoadedRecodeSet* recode_set_of(int set) {
    if (set != 1 && set != 2) return nullptr;
    return recode_sets()[static_cast<std::size_t>(set - 1)];
}

// The labels collected for one request: appended (count < 0) or matched to
// the codes asked for (count > 0).
class LabelSearch {
public:
    // The count is widened before it is negated, since the negative of the lowest int does not fit
    // in an int. A count of 0 gives a matching search that is complete from the start. When codes
    // has fewer entries than count, the surplus labels stay blank and complete() stays false, so
    // both sources are read through.
    LabelSearch(int count, const std::vector<int>& codes) : listing_(count < 0) {
        if (listing_) {
            limit_ = static_cast<std::size_t>(-static_cast<long long>(count));
        } else {
            wanted_.assign(codes.begin(),
                           codes.begin() + static_cast<std::ptrdiff_t>(
                                               std::min(codes.size(), static_cast<std::size_t>(count))));
            labels_.assign(static_cast<std::size_t>(count), blanks(kLabelLength));
            filled_.assign(static_cast<std::size_t>(count), false);
        }
    }

    // Until the search is complete, a later pair for the same code replaces the label in matching
    // mode and adds another entry in listing mode.
    void take(int code, std::string_view label) {
        if (complete()) return;
        const std::string text = format_text(label, kLabelLength);
        if (listing_) {
            codes_.push_back(code);
            labels_.push_back(text);
            return;
        }
        // The loop goes on after a match because a code may be asked for twice: with codes 1, 2, 1
        // a pair for 1 fills slots 0 and 2 and raises filled_count_ to 2.
        for (std::size_t i = 0; i < wanted_.size(); ++i) {
            if (wanted_[i] != code) continue;
            labels_[i] = text;
            if (!filled_[i]) {
                filled_[i] = true;
                ++filled_count_;
            }
        }
    }

    bool complete() const {
        return listing_ ? codes_.size() >= limit_ : filled_count_ >= labels_.size();
    }

    // Moves the results out, so the search is spent afterwards. In matching mode count and codes
    // keep the caller's values.
    void deliver(int& count, std::vector<int>& codes, std::vector<std::string>& labels) {
        if (listing_) {
            count = static_cast<int>(codes_.size());
            codes = std::move(codes_);
        }
        labels = std::move(labels_);
    }

private:
    bool listing_;
    std::size_t limit_ = 0;
    std::vector<int> wanted_;
    std::vector<int> codes_;
    std::vector<std::string> labels_;
    // Keeps a repeated pair from raising filled_count_ twice for one slot.
    std::vector<bool> filled_;
    std::size_t filled_count_ = 0;
};

// The label records of a dictionary variable in the set's copy, which is
// sorted by variable number.
void search_dictionary_copy(int set, int variable, LabelSearch& search) {
    DictionaryScratchCopy& copy = dictionary_scratch_copy(set);
    if (!copy.exists) return;
    copy.next = 0;  // read from its start here, and left rewound
    if (variable <= 0) return;  // a recode variable has no labels in the dictionary
    // A 'K' record continues the record before it, so it counts as labels only when the chain
    // leads back to an 'L'.
    bool after_label = false;
    for (const std::string& record : copy.records) {
        if (search.complete() || record.empty() || record[0] == 'M') break;
        const bool label_record = record[0] == 'L' || (record[0] == 'K' && after_label);
        after_label = label_record;
        if (!label_record) continue;
        bool bad = false;
        const int number = parse_variable_number(trim(std::string_view(record).substr(1, 5)), bad);
        // Lower numbers are passed over, and the sort order lets the first higher one end the
        // search.
        if (bad || number < variable) continue;
        if (number > variable) break;
        // pair_error is not consulted: the decoder drops a pair whose code does not read and still
        // returns the others.
        bool pair_error = false;
        for (const DictionaryLabel& pair : decode_dictionary_label_pairs(record, pair_error))
            search.take(pair.code, pair.label);
    }
}

// The pairs of one LABEL statement text; false when a code does not convert.
bool take_label_statement(std::string& text, LabelSearch& search) {
    const int max_fields = 2 * session_settings().MaxVariables;
    const std::vector<DelimitedField> fields = split_delimited_fields(text, max_fields, '"', "=,");
    auto field_text = [&](std::size_t i) {
        return std::string_view(text).substr(static_cast<std::size_t>(fields[i].start - 1),
                                             static_cast<std::size_t>(fields[i].length));
    };
    // Fields alternate between code and label; a last code without a label gets a blank one. Pairs
    // ahead of a bad code have already been taken when this returns false, so the caller must
    // restore the search before a retry.
    for (std::size_t i = 0; i < fields.size() && !search.complete(); i += 2) {
        bool bad = false;
        const int code = parse_variable_number(trim(field_text(i)), bad);
        if (bad) return false;
        search.take(code, i + 1 < fields.size() ? field_text(i + 1) : std::string_view());
    }
    return true;
}

void search_recode_labels(int set, int variable, LabelSearch& search) {
    const LoadedRecodeSet* recode = recode_set_of(set);
    if (recode == nullptr) return;
    for (const RecodeCategoryLabelRecord& record : recode->labels) {
        if (search.complete()) return;
        if (record.variable != variable) continue;
        std::string text = record.text;
        // A corrected text is read again from its start, so its pairs count once.
        const LabelSearch before = search;
        while (!take_label_statement(text, search)) {
            std::string answer(trim_right(text));
            const std::string message = "Error in LABELS string: " +
                                        format_variable_number(variable, 0, false) + " " + answer;
            const int button =
                prompt_replacement(message, "Enter replacement or CANCEL to ignore:", answer, "");
            // An unchanged answer would fail the same way again, so it ends the loop as CANCEL
            // does, and the pairs ahead of the bad code stay in the search. A correction changes
            // the local text, not the recode set's record.
            if (button == platform::kCancel || answer == trim_right(text)) break;
            search = before;
            text = answer;
        }
    }
}

// Prints a line of the listing as it stands: a '\' in a name or label starts
// no new line.
void print_text_line(std::string_view line) {
    const std::string_view text = trim_right(line);
    if (text.empty()) {
        print_line(" ");
        return;
    }
    print_line(std::string(text) + "_");
}

// An MD code; the sentinels show as a '?' field of the CSV copy.
std::string missing_data_column(int code, double sentinel) {
    constexpr int kWidth = 10;
    // decode_dictionary_record stores the same int cast of the sentinel for blank columns, so the
    // comparison is exact. Both results are 10 columns wide.
    if (code == static_cast<int>(sentinel)) return " ?" + blanks(kWidth - 2);
    return format_int(code, kWidth);
}

// The pending line of wide label pairs, from column 10, led by a comma.
void print_wide_pairs(std::string& pairs) {
    // Does nothing when no pair is pending, so it can be called before each narrow record and
    // again at the end.
    if (pairs.empty()) return;
    print_text_line(blanks(kListIndent) + pairs.substr(1));
    pairs.clear();
}

void append_wide_pairs(std::string_view record, std::string& pairs) {
    bool error = false;
    for (const DictionaryLabel& pair : decode_dictionary_label_pairs(record, error)) {
        // The code's leading blanks squeeze to the one blank after the comma.
        pairs += "," + format_int(pair.code, 11) + "=" + pair.label;
        pairs.resize(static_cast<std::size_t>(squeeze_blanks(pairs, ' ')));
        // The test follows the append, so a pair is not split between lines. At 64 pending
        // characters, 9 + 64 = 73 passes the limit; without the leading comma the printed text
        // then ends in column 72.
        if (kListIndent + pairs.size() > kWideLineEnd) print_wide_pairs(pairs);
    }
}

// The cuts fall right after each code, which puts a blank between a code and its label: the code
// in columns 16-20, then the label from column 21. The record must be padded, since a substr that
// starts past its end throws.
void print_narrow_pairs(std::string_view record) {
    std::string line = blanks(kListIndent);
    line += record.substr(15, 5);
    line += ' ';
    line += record.substr(20, 14);
    line += ' ';
    line += record.substr(34, 14);
    line += ' ';
    line += record.substr(48, 22);
    print_text_line(line);
}

}  // namespace

ListingTitle& listing_title() {
    static ListingTitle title;
    return title;
}

void set_code_label_recode_set(int set, const LoadedRecodeSet* recode) {
    if (set != 1 && set != 2) return;
    recode_sets()[static_cast<std::size_t>(set - 1)] = recode;
}

void get_code_labels(int set, int variable, int& count, std::vector<int>& codes,
                     std::vector<std::string>& labels) {
    LabelSearch search(count, codes);
    search_dictionary_copy(set, variable, search);
    // LABEL statements are read only while codes or list room remain, so in listing mode their
    // codes follow the dictionary's.
    if (!search.complete()) search_recode_labels(set, variable, search);
    search.deliver(count, codes, labels);
}

void print_dictionary_record() {
    ListingTitle& title = listing_title();
    const ListingState& listing = listing_state();
    const SessionSettings& settings = session_settings();
    const int page_length = settings.PageLength;
    // With a PageLength of 60, a plain record starts a new page from LineCount 59, and only if
    // PageBreaks is set; a pending title does so from 50 regardless. A PageLength of 0 turns both
    // off.
    if (page_length > 0 &&
        ((title.pending && listing.LineCount + kTitleLinesNeeded >= page_length) ||
         (listing.LineCount + 1 >= page_length && settings.PageBreaks))) {
        start_new_page();
        if (run_status().CancelFlag) return;
        // Repeats the title and column heading on the page just started.
        title.pending = true;
    }
    if (title.pending) {
        print_line(std::string(trim_right(title.text)) + "\\" + std::string(kColumnHeading));
        title.pending = false;
    }

    const std::string record = dictionary_record_text();
    if (record.empty() || (record[0] != 'T' && record[0] != 'R')) {
        print_label_list(std::span<const std::string>(&record, 1), 1);
        return;
    }
    DictionaryVariable variable;
    if (decode_dictionary_record(variable) == 0) return;

    // An 'R' record carries the magnitude of its recode variable's number.
    const int number = record[0] == 'R' ? -std::abs(variable.number) : variable.number;
    std::string line = " " + format_variable_number(number, 6, true);
    line += " \"" + std::string(trim(variable.name)) + "\"";
    // One blank, a 6-column number, a blank and the quoted 24-character name end at column 34, so
    // 36 columns cut nothing and the type lands in column 37.
    line = format_text(line, 36);
    line += variable.type;
    line += format_int(variable.loc, 6);
    line += format_int(variable.width, 4);
    line += format_int(variable.ndec, 5);
    line += missing_data_column(variable.md1, MissingValue);
    line += missing_data_column(variable.md2, InvalidValue);
    line += format_int(variable.ref, 6);
    line += blanks(2) + format_text(variable.id, 3);
    print_text_line(line);
}

void print_label_list(std::span<const std::string> records, int count) {
    if (count < 0 && !records.empty()) {
        std::string line = blanks(kListIndent);
        for (char c : trim_right(std::string_view(records[0]).substr(0, kDictionaryRecordLength))) {
            line += c;
            if (c == ',') line += ' ';
        }
        print_text_line(line);
    } else if (count > 0) {
        std::string pairs;
        const std::size_t n = std::min(records.size(), static_cast<std::size_t>(count));
        for (std::size_t i = 0; i < n; ++i) {
            // Padding to 80 columns keeps record[14] and the narrow column cuts within the string.
            const std::string record = format_text(records[i], kDictionaryRecordLength);
            if (record[14] == '*') {
                append_wide_pairs(record, pairs);
            } else {
                print_wide_pairs(pairs);  // keeps the records' order
                print_narrow_pairs(record);
            }
        }
        print_wide_pairs(pairs);
    }
    // Printed for every count, so a variable without labels is still followed by an empty line.
    print_line(" ");
}

void set_listing_title(std::string_view title) {
    ListingTitle& state = listing_title();
    state.text = format_text(title, kTitleLength);
    state.pending = true;
}

}  // namespace kalv::core
