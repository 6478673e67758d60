// MERGE's output: the dictionary of the merged record (file 1's fields, then
// file 2's), the padding that stands in for a file without a partner, and
// the match pass over both files in ascending key order.
#include "datamgmt/merge/merge.h"

#include "core/cases/case_reader.h"
#include "core/cases/field_values.h"
#include "core/cases/unit_sets.h"
#include "core/dictionary/dictionary_records.h"
#include "core/files/logical_files.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/sort/sort_data.h"
#include "core/text/field_format.h"
#include "datamgmt/common/dictionary_output.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace kalv::datamgmt {
namespace {

constexpr std::string_view kNines = "999999999";
// Codes of this size or more (and the blank codes) pad with nines.
constexpr int kLargestPadCode = 999999999;
constexpr int kKeyBytes = core::kNumericSortKeyWidth;

// The numbers of a set's first `count` entries (its ascending fields).
std::vector<int> entry_numbers(int set, int count) {
    std::vector<int> numbers;
    const core::VariableTable& table = core::unit_set(set).variables;
    for (int i = 1; i <= count; ++i) numbers.push_back(table.entry(i).number);
    return numbers;
}

// Writes the variable records of one set's ascending fields, renumbered on
// request and placed `offset` bytes into the merged record, each followed by
// its label records. Records of other variables are left out.
void write_set_records(int set, int count, int offset, int& next_number, DictionaryOutput& output) {
    const int renumber = merge_module_data().RenumberStart;
    const std::vector<int> numbers = entry_numbers(set, count);
    const core::VariableTable& table = core::unit_set(set).variables;
    int written = 0;
    write_copied_variables(set, output, [&](core::DictionaryVariable& variable) {
        const auto found = std::find(numbers.begin(), numbers.end(), variable.number);
        if (written == count || found == numbers.end()) return false;
        const core::VariableEntry& entry = table.entry(static_cast<int>(found - numbers.begin()) + 1);
        variable.number = renumber != 0 ? next_number++ : variable.number;
        variable.loc = entry.output_loc + offset;
        variable.width = entry.output_width;
        ++written;
        return true;
    });
}

// The padding of one set's ascending fields: nines in a text field, else the
// chosen missing-data code, or nines when it has none or is too large.
std::string padding_record(int set, int count, int width) {
    const MergePad pad = merge_module_data().Pad;
    const core::VariableTable& table = core::unit_set(set).variables;
    std::string record(static_cast<std::size_t>(width), ' ');
    for (int i = 1; i <= count; ++i) {
        const core::VariableEntry& entry = table.entry(i);
        if (entry.output_type == core::kAlphabetic) {
            core::convert_field_value(kNines, 1, static_cast<int>(kNines.size()), 0, core::kAlphabetic, record,
                                      entry.output_loc, entry.output_width, 0, core::kAlphabetic);
            continue;
        }
        const core::MissingDataCodes& codes = table.codes(i);
        const int code = pad == MergePad::Md1 ? codes.md1 : codes.md2;
        if (pad != MergePad::Nines && code < kLargestPadCode) {
            const std::string integer = core::format_int(code, 11);
            if (core::convert_field_value(integer, 1, 11, 0, core::kCharacterInteger, record, entry.output_loc,
                                          entry.output_width, 0, entry.output_type) == 0)
                continue;
        }
        // As many nines as the field holds: its width in text, 9 for a
        // 4-byte field, twice the width otherwise; never more than 9.
        const bool text = entry.output_type == core::kCharacterInteger || entry.output_type == core::kCharacterReal;
        int digits = text ? entry.output_width : entry.output_width == 4 ? 9 : 2 * entry.output_width;
        digits = std::min(digits, static_cast<int>(kNines.size()));
        core::convert_field_value(kNines, 1, digits, 0, core::kCharacterInteger, record, entry.output_loc,
                                  entry.output_width, 0, entry.output_type);
    }
    return record;
}

// One input file of the pass: its current record (fields, then key), the
// key as text and as comparable bytes, and the key of the record before.
struct MergeInput {
    int number = 1;  // 1 or 2
    int set = 0;
    const core::UnitSetBlock* block = nullptr;  // the set's, for the record as read
    int fields = 0;  // L1 or L2
    int key_start = 0;  // in CaseValues
    std::vector<int> key_decimals;
    std::vector<core::VariableEntry> key_fields;  // as the data hold them
    std::string record;
    // The key of the current record and of the one before, in turns: each
    // record's is written whole, so the one before needs no copy.
    std::array<std::string, 2> keys;   // comparable: 8 bytes per ID
    std::array<std::string, 2> texts;  // as text
    int current = 0;
    bool has_previous = false;
    bool repeated = false;  // the key equals the key before it
    long long* read = nullptr;

    const std::string& key() const { return keys[static_cast<std::size_t>(current)]; }
    const std::string& key_text() const { return texts[static_cast<std::size_t>(current)]; }
    const std::string& previous_key() const { return keys[static_cast<std::size_t>(1 - current)]; }
    const std::string& previous_text() const { return texts[static_cast<std::size_t>(1 - current)]; }
};

// 8 key bytes as a number that orders as their bytes do.
std::uint64_t key_word(const char* bytes) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    return word;
}

// Two comparable keys of the same length: below 0, 0 or above 0 as memcmp
// orders them, a word at a time instead of a call per comparison.
int compare(const std::string& a, const std::string& b) {
    static_assert(kKeyBytes == sizeof(std::uint64_t));
    for (std::size_t at = 0; at + kKeyBytes <= a.size(); at += kKeyBytes) {
        const std::uint64_t x = key_word(a.data() + at);
        const std::uint64_t y = key_word(b.data() + at);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

class MergePass {
public:
    MergePass(const MergeLayout& layout, const std::string& padding_one, const std::string& padding_two,
              MergeCounts& counts)
        : layout_(layout), data_(merge_module_data()), padding_one_(padding_one), padding_two_(padding_two),
          counts_(counts) {
        prepare(one_, 1, layout.SetOne, layout.WidthOne, layout.CountOne, &counts.ReadOne);
        prepare(two_, 2, layout.SetTwo, layout.WidthTwo, layout.CountTwo, &counts.ReadTwo);
        output_.assign(one_width_ + two_width_, ' ');
    }
    ~MergePass() { core::close_logical_file(file_, "DELETE"); }  // a kept file is closed already
    MergePass(const MergePass&) = delete;
    MergePass& operator=(const MergePass&) = delete;

    void run() {
        int record_length = data_.Stacking ? layout_.WidthOne : layout_.WidthOne + layout_.WidthTwo;
        int recfm = core::kFixedRecords;
        core::open_logical_file("DATAOUT", file_, record_length, recfm, core::kWriteMode | core::kHeldMode);
        if (core::aborted()) return;
        if (data_.Stacking) {
            stack(one_);
            if (!core::aborted()) stack(two_);
        } else {
            match();
        }
        if (!core::aborted()) core::close_logical_file(file_, "KEEP");
    }

private:
    void prepare(MergeInput& input, int number, int set, int fields, int count, long long* read) {
        input.number = number;
        input.set = set;
        input.block = &core::unit_set(set);
        input.fields = fields;
        input.read = read;
        const core::VariableTable& table = input.block->variables;
        input.key_start = table.entry(count + 1).output_loc;
        for (std::size_t k = 0; k < layout_.KeyWidths.size(); ++k) {
            input.key_decimals.push_back(table.entry(count + static_cast<int>(k) + 1).output_ndec);
            input.key_fields.push_back(table.entry(count + static_cast<int>(k) + 1));
        }
        for (std::string& key : input.keys) key.resize(kKeyBytes * layout_.KeyWidths.size());
    }

    void write(std::string_view record) {
        core::write_record(file_, record, static_cast<int>(record.size()));
        if (!core::aborted()) ++counts_.Written;
    }

    void stack(MergeInput& input) {
        for (;;) {
            int end = 0;
            core::read_case(input.set, end);
            if (core::aborted() || end != 0) return;
            ++*input.read;
            write(core::case_values().text(1, layout_.WidthOne));
            if (core::aborted()) return;
        }
    }

    // Reads the file's next record; false at its end or after a failure
    // (AbortFlag), among them a key below the key before it.
    bool read(MergeInput& input) {
        int end = 0;
        core::read_case(input.set, end);
        if (core::aborted() || end != 0) return false;
        ++*input.read;
        input.current = 1 - input.current;
        std::string& key = input.keys[static_cast<std::size_t>(input.current)];
        std::string& key_text = input.texts[static_cast<std::size_t>(input.current)];
        const core::CaseValuesBuffer& values = core::case_values();
        // Same sizes on every record: assign copies into the room it has.
        input.record.assign(values.text(1, input.fields));
        key_text.assign(values.text(input.key_start, layout_.KeyWidth));
        // The comparable key comes from the fields as the data hold them: one
        // that is no number (the reader blanks its text) sorts last and
        // shows as it stands.
        const core::UnitSetBlock& block = *input.block;
        const std::string_view raw(block.record.data(),
                                   std::min(block.record.size(), static_cast<std::size_t>(block.record_length)));
        int at = 1;
        for (std::size_t k = 0; k < layout_.KeyWidths.size(); ++k) {
            const core::VariableEntry& field = input.key_fields[k];
            char* out = key.data() + kKeyBytes * k;
            // The field read as a number, as the converter reads it into an 8-byte real.
            const bool inside = field.input_loc >= 1 && field.input_width >= 1 &&
                                static_cast<std::size_t>(field.input_loc - 1) + static_cast<std::size_t>(field.input_width) <=
                                    raw.size();
            double value = 0.0;
            if (inside && core::read_field_number(raw.substr(static_cast<std::size_t>(field.input_loc - 1),
                                                             static_cast<std::size_t>(field.input_width)),
                                                  field.input_ndec, field.input_type, value)) {
                core::encode_numeric_sort_key(value, out);
            } else {
                core::encode_unreadable_sort_key(out);
                const std::size_t start = static_cast<std::size_t>(std::max(field.input_loc - 1, 0));
                const std::string_view shown = start < raw.size() ? raw.substr(start, static_cast<std::size_t>(field.input_width)) : std::string_view();
                key_text.replace(static_cast<std::size_t>(at - 1), static_cast<std::size_t>(layout_.KeyWidths[k]),
                                       core::format_text(shown, layout_.KeyWidths[k]));
            }
            at += layout_.KeyWidths[k];
        }
        const int order = input.has_previous ? compare(key, input.previous_key()) : 1;
        if (order < 0) {
            report_order_error(input);
            return false;
        }
        input.repeated = order == 0;
        input.has_previous = true;
        return true;
    }

    void report_order_error(const MergeInput& input) {
        core::print_line("-***** File " + core::format_int(input.number, 0) +
                         " IDs not ascending or ID negative.\\0Last ID was " + input.previous_text() +
                         "\\0    Current ID=\"" + input.key_text() + "\"\\0File 1 record number " +
                         core::format_int(counts_.ReadOne, 0) + " File 2 Record number " +
                         core::format_int(counts_.ReadTwo, 0));
        core::set_abort_flag();
    }

    // The merged record's part of file 1 (its first L1 bytes) or of file 2
    // (the L2 bytes after them) from `part`, whose size it is.
    void place_one(const std::string& part) {
        std::memcpy(output_.data(), part.data(), std::min(part.size(), one_width_));
    }
    void place_two(const std::string& part) {
        std::memcpy(output_.data() + one_width_, part.data(), std::min(part.size(), two_width_));
    }

    void matched() {
        place_one(one_.record);
        place_two(two_.record);
        write(output_);
    }

    void unmatched_one() {
        ++counts_.UnmatchedOne;
        if (data_.PrintUnmatched) core::print_line("0File 1: No match for ID = " + one_.key_text());
        if (data_.Match == MergeMatch::Intersection) return;
        place_one(one_.record);
        place_two(padding_two_);
        write(output_);
    }

    // File 1's padding with its ID fields taken from file 2's key.
    void unmatched_two() {
        if (data_.PrintUnmatched) core::print_line("0File 2: No match for ID = " + two_.key_text());
        ++counts_.UnmatchedTwo;
        if (data_.Match != MergeMatch::Union) return;
        place_one(padding_one_);
        const core::VariableTable& table = one_.block->variables;
        int at = 1;
        for (std::size_t k = 0; k < layout_.KeyWidths.size(); ++k) {
            const core::VariableEntry& id = table.entry(layout_.IdPositions[k]);
            core::convert_field_value(two_.key_text(), at, layout_.KeyWidths[k], two_.key_decimals[k],
                                      core::kCharacterInteger, output_, id.output_loc, id.output_width, id.output_ndec,
                                      id.output_type);
            at += layout_.KeyWidths[k];
        }
        place_two(two_.record);
        write(output_);
    }

    // Both files in ascending key order, record against record. Without
    // many-to-one, equal keys pair off one by one; with it, every file-1
    // record of a key matches the same file-2 record.
    void match() {
        bool have_two = false;  // file 2's current record
        for (;;) {
            if (!read(one_)) {
                if (!core::aborted()) rest_of_two(false);
                return;
            }
            if (!(data_.ManyToOne && one_.repeated && have_two)) {
                if (!read(two_)) {
                    if (!core::aborted()) rest_of_one(true);
                    return;
                }
                have_two = true;
            }
            for (;;) {
                const int order = compare(one_.key(), two_.key());
                if (order == 0) {
                    matched();
                    break;
                }
                if (order < 0) {
                    unmatched_one();
                    if (!read(one_)) {
                        if (!core::aborted()) rest_of_two(true);
                        return;
                    }
                } else {
                    unmatched_two();
                    if (!read(two_)) {
                        if (!core::aborted()) rest_of_one(true);
                        return;
                    }
                }
            }
        }
    }

    // File 1 has ended: file 2's current record (when it waits) and the rest.
    void rest_of_two(bool pending) {
        if (pending) unmatched_two();
        while (!core::aborted() && read(two_)) unmatched_two();
    }

    // File 2 has ended: file 1's current record (when it waits) and the rest.
    void rest_of_one(bool pending) {
        if (pending) unmatched_one();
        while (!core::aborted() && read(one_)) unmatched_one();
    }

    const MergeLayout& layout_;
    const MergeModuleData& data_;
    const std::string& padding_one_;
    const std::string& padding_two_;
    MergeCounts& counts_;
    MergeInput one_;
    MergeInput two_;
    std::size_t one_width_ = static_cast<std::size_t>(layout_.WidthOne);
    std::size_t two_width_ = static_cast<std::size_t>(layout_.WidthTwo);
    std::string output_;
    core::LogicalFile file_;
};

}  // namespace

void write_merge_dictionary(const MergeLayout& layout, std::string& padding_one, std::string& padding_two) {
    const MergeModuleData& data = merge_module_data();
    DictionaryOutput output;
    if (core::aborted()) return;
    int next_number = data.RenumberStart;
    write_set_records(layout.SetOne, layout.CountOne, 0, next_number, output);
    if (!data.Stacking) write_set_records(layout.SetTwo, layout.CountTwo, layout.WidthOne, next_number, output);
    if (core::aborted()) return;
    output.keep();
    if (core::aborted()) return;
    padding_one = padding_record(layout.SetOne, layout.CountOne, layout.WidthOne);
    padding_two = padding_record(layout.SetTwo, layout.CountTwo, layout.WidthTwo);
}

void merge_cases(const MergeLayout& layout, const std::string& padding_one, const std::string& padding_two,
                 MergeCounts& counts) {
    MergePass(layout, padding_one, padding_two, counts).run();
}

}  // namespace kalv::datamgmt
