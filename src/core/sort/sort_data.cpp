#include "core/sort/sort_data.h"

#include "core/cases/field_values.h"
#include "core/dialogs/options_dialog.h"
#include "core/dialogs/prompts.h"
#include "core/dialogs/variable_browser.h"
#include "core/dictionary/code_labels.h"
#include "core/dictionary/dictionary_records.h"
#include "core/files/file_assignment.h"
#include "core/files/logical_files.h"
#include "core/listing/command_heading.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/lists.h"
#include "core/options/option_parser.h"
#include "core/options/statement_log.h"
#include "core/options/statement_reader.h"
#include "core/session_settings.h"
#include "core/shared_text.h"
#include "core/sort/sort_on_workers.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"
#include "core/uninitialised_vector.h"
#include "core/user_stop.h"
#include "platform/dialogs/dialog.h"
#include "platform/os/files.h"
#include "platform/os/temporaries.h"
#include "platform/os/workers.h"
#include "platform/terminal/output_window.h"
#include "resources/common_controls.h"
#include "resources/core_controls.h"
#include "resources/sortdata_keywords.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace kalv::core {
namespace {

// Dialog 141 and its controls.
using resources::sortdata::kSortDialog;
constexpr int kIdField = resources::common::kVariablesField;
constexpr std::string_view kHelpTopic = "SORTDATA";

// A numeric key is its 8-byte real, re-encoded so that plain byte order is numeric order.
constexpr int kNumericKeyWidth = kNumericSortKeyWidth;
constexpr int kManyRecords = 1000;

struct SortKey {
    char storage_type = kNotFoundKey;
    int loc = 0;
    int width = 0;
    int input_decimals = 0;
    bool text = false;  // an A variable compared by its characters
    int key_width = 0;
    int key_start = 0;  // 0-based within the slot

    static constexpr char kNotFoundKey = '*';
};

std::vector<SortKey>& sort_key_table() {
    static std::vector<SortKey> table;
    return table;
}

// Lines written straight to the print output unit, outside the pagination.
void write_print_unit(std::string_view line) {
    if (listing_state().OutputUnit == kPrintFileUnit) {
        write_print_file_line(line);
    } else {
        platform::output_window().write_line(line);
    }
}

// Big-endian bytes of the IEEE bits, the sign bit flipped for positive values
// and every bit for negative ones: unsigned byte order is then numeric order.
void encode_real_key(double value, char* out) {
    std::uint64_t bits = std::bit_cast<std::uint64_t>(value + 0.0);  // -0 becomes +0
    bits = (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
    for (int i = kNumericKeyWidth - 1; i >= 0; --i) {
        out[i] = static_cast<char>(bits & 0xFFu);
        bits >>= 8;
    }
}

// An unreadable field: after every valid value.
void encode_invalid_key(char* out) { std::memset(out, '\xFF', kNumericKeyWidth); }

// ---- the keys ----

bool ask_keys_in_dialog(SortModuleData& data) {
    platform::Dialog dialog(kSortDialog);
    dialog.set_text(kIdField, "");
    dialog.on(kIdField, browse_dictionary_variables);
    for (;;) {
        const int code = dialog.show();
        if (code == platform::kCancel) {
            set_cancelled();
            return false;
        }
        if (code == resources::common::kHelpButton) {
            show_command_help(kHelpTopic);
            continue;
        }
        if (code != platform::kOk) continue;
        const std::string text(trim(dialog.text(kIdField)));
        std::vector<int> keys;
        bool error = false;
        const int count = parse_variable_list(keys, text, kMaxSortKeys, error);
        if (error) {
            refuse_field(dialog, kIdField);
            beep();
            continue;
        }
        if (count < 1) continue;  // none, or ALL
        data.key_count = count;
        std::copy_n(keys.begin(), count, data.keys.begin());
        shared_text().StatementLogLine = "ID=" + text;
        log_statement();
        return true;
    }
}

// The keys a statement names; none for no ID list, or ALL, after which the
// next statement is read.
int key_count_named(const OptionValues& values) { return values.slot(resources::kSortdataIdSlot + 1); }

bool read_keys_from_run_file(SortModuleData& data) {
    OptionValues values;  // the defaults are filled by the first parse only
    for (;;) {
        parse_option_statement(resources::SortdataKeywordTable, values);
        if (values.Cancelled || values.InputEnded || aborted()) {
            set_abort_flag();
            return false;
        }
        const int count = key_count_named(values);
        if (count < 1) continue;
        const int start = values.slot(resources::kSortdataIdSlot);
        data.key_count = std::min(count, kMaxSortKeys);
        for (int i = 0; i < data.key_count; ++i)
            data.keys[static_cast<std::size_t>(i)] = values.variable_at(start + i);
        return true;
    }
}

void fail(std::string_view message) {
    report_error(message);
    set_abort_flag();
}

void read_sortdata_options(int key_count) {
    SortModuleData& data = sort_module_data();
    const bool command = key_count == 0;
    if (command) {
        print_command_header("SORTS DATA FILES");
        begin_option_parse(kMaxSortKeys);
        const bool found = is_dialog_mode() ? ask_keys_in_dialog(data) : read_keys_from_run_file(data);
        if (!found) return;
    }

    LogicalFile file;
    int record_length = 0;
    int recfm = 0;
    open_logical_file("DICTIN", file, record_length, recfm, kReadMode);
    if (aborted()) return;
    std::string record(kDictionaryRecordLength, ' ');
    int length = 0;
    if (read_record(file, record, length) != 0) {
        close_logical_file(file, "KEEP");
        fail("Dictionary file is empty");
        return;
    }
    data.dictionary_record_length = check_dictionary_descriptor(record, find_assigned_file("DICTIN"));
    if (aborted()) {
        close_logical_file(file, "KEEP");
        return;
    }
    set_listing_title("0SORT VARIABLES");

    std::vector<SortKey>& table = sort_key_table();
    table.assign(static_cast<std::size_t>(data.key_count), SortKey{});
    data.longest_record_end = 0;
    data.key_length = 0;
    for (;;) {
        record.assign(kDictionaryRecordLength, ' ');
        const int status = read_record(file, record, length);
        if (status != 0) {
            if (aborted()) {
                close_logical_file(file, "KEEP");
                set_abort_flag();
                return;
            }
            break;
        }
        if (record.empty() || record[0] != 'T') continue;
        dictionary_record_text() = record.substr(0, kDictionaryRecordLength);
        DictionaryVariable variable;
        decode_dictionary_record(variable);
        if (!has_valid_field_position(variable)) continue;  // reported as an invalid record
        if (!check_field_in_record(variable.number, variable.loc, variable.width)) {
            close_logical_file(file, "KEEP");
            return;
        }
        data.longest_record_end = std::max(data.longest_record_end, variable.loc + variable.width - 1);
        for (int i = 0; i < data.key_count; ++i) {
            if (data.keys[static_cast<std::size_t>(i)] != variable.number) continue;
            SortKey& key = table[static_cast<std::size_t>(i)];
            key.storage_type = variable.type;
            key.loc = variable.loc;
            key.width = variable.width;
            key.input_decimals = variable.type == kBinaryReal ? 0 : variable.ndec;
            key.text = variable.type == kAlphabetic && variable.ndec <= 0;
            key.key_width = key.text ? variable.width : kNumericKeyWidth;
            if (command) {
                print_dictionary_record();
                if (run_status().CancelFlag) {
                    close_logical_file(file, "KEEP");
                    set_abort_flag();
                    return;
                }
            }
        }
    }
    close_logical_file(file, "KEEP");

    for (int i = 0; i < data.key_count; ++i) {
        SortKey& key = table[static_cast<std::size_t>(i)];
        if (key.storage_type == SortKey::kNotFoundKey) {
            fail("Variable V" + format_int(data.keys[static_cast<std::size_t>(i)], 0) +
                 " is not in the dictionary");
            return;
        }
        key.key_start = data.key_length;
        data.key_length += key.key_width;
    }
}

// ---- loading, sorting, writing ----

// The records to sort, each in a slot after its key.
using SlotBlock = UninitialisedVector<char>;

// The common case of a character integer field, read without the general
// converter: blanks around an optionally signed run of digits. False for
// anything else, which the converter then decides.
bool plain_integer_value(std::string_view field, int decimals, double& value) {
    static constexpr std::array<double, 10> kScale = {1e0, 1e1, 1e2, 1e3, 1e4,
                                                      1e5, 1e6, 1e7, 1e8, 1e9};
    const std::string_view text = trim(field);
    if (text.empty() || text.size() > 15 || decimals < 0 || decimals > 9) return false;
    std::int64_t integer = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), integer);
    if (error != std::errc() || end != text.data() + text.size()) return false;
    value = static_cast<double>(integer) / kScale[static_cast<std::size_t>(decimals)];
    return true;
}

// Builds the key of the record in the slot's first key-length bytes;
// returns how many of its key fields could not be read.
int build_key(std::string_view record, char* slot) {
    int invalid = 0;
    for (const SortKey& key : sort_key_table()) {
        char* out = slot + key.key_start;
        const bool inside = key.loc >= 1 && key.loc + key.width - 1 <= static_cast<int>(record.size());
        if (key.text) {
            if (inside) {
                std::memcpy(out, record.data() + key.loc - 1, static_cast<std::size_t>(key.width));
            } else {
                std::memset(out, ' ', static_cast<std::size_t>(key.width));
            }
            continue;
        }
        if (inside && key.storage_type == kCharacterInteger) {
            double value = 0.0;
            if (plain_integer_value(record.substr(static_cast<std::size_t>(key.loc - 1),
                                                  static_cast<std::size_t>(key.width)),
                                    key.input_decimals, value)) {
                encode_real_key(value, out);
                continue;
            }
        }
        std::array<char, kNumericKeyWidth> real{};
        const int status = inside ? convert_field_value(record, key.loc, key.width,
                                                        key.input_decimals, key.storage_type,
                                                        real, 1, kNumericKeyWidth, 0, kBinaryReal)
                                  : -1;
        std::uint64_t bits = 0;
        for (int i = kNumericKeyWidth - 1; i >= 0; --i)
            bits = (bits << 8) | static_cast<unsigned char>(real[static_cast<std::size_t>(i)]);
        const double value = std::bit_cast<double>(bits);
        if (status != 0 || std::isnan(value)) {
            encode_invalid_key(out);
            ++invalid;
        } else {
            encode_real_key(value, out);
        }
    }
    return invalid;
}

// Fills the block with the records, each after room for its key, then
// builds the keys, a range of slots per thread. The slots' pages are first
// touched a stretch ahead of the records, by all threads: a fresh page
// costs a fault, and a single thread taking them one by one would wait on
// hundreds of thousands. Only a stretch ahead: the estimate may be far more
// than the records need, and a touched page is memory taken.
bool load_sort_records(LogicalFile& input, SlotBlock& block, std::size_t slot_length,
                       long long estimated_records, bool command) {
    SortModuleData& data = sort_module_data();
    if (command) {
        write_print_unit("");
        write_print_unit(" Loading ID values...");
    }
    data.record_count = 0;
    data.invalid_key_count = 0;
    try {
        block.resize(static_cast<std::size_t>(estimated_records) * slot_length);
    } catch (const std::bad_alloc&) {
        fail("File too big; insufficent virtual memory to sort");
        return false;
    }
    constexpr std::size_t kPage = 4096;
    constexpr std::size_t kStretch = std::size_t{64} << 20;
    std::size_t touched = 0;  // the pages before it are taken
    const auto touch_stretch = [&] {
        const std::size_t from = touched;
        touched = std::min(block.size(), from + kStretch);
        platform::run_over_range((touched - from + kPage - 1) / kPage, 256, [&](std::size_t first, std::size_t last) {
            for (std::size_t page = first; page < last; ++page) block[from + page * kPage] = 0;
        });
    };
    const auto record_length = static_cast<std::size_t>(data.record_length);
    const auto key_length = static_cast<std::size_t>(data.key_length);
    std::string buffer;
    std::size_t used = 0;
    int length = 0;
    for (;;) {
        // Ctrl-C, or a stop asked of a batch run, ends the load as a failure would.
        if (stopped_by_user_at(data.record_count)) break;
        buffer.assign(record_length, ' ');
        if (read_record(input, buffer, length) != 0) break;
        if (used + slot_length > block.size()) {
            try {
                block.resize(std::max(block.size() * 2, used + slot_length));
            } catch (const std::bad_alloc&) {
                fail("File too big; insufficent virtual memory to sort");
                return false;
            }
            touched = used;  // a new block: its copy took only the pages in use
        }
        if (used + slot_length > touched) touch_stretch();
        std::memcpy(block.data() + used + key_length, buffer.data(), record_length);
        used += slot_length;
        ++data.record_count;
    }
    close_logical_file(input, "KEEP");
    if (aborted()) return false;
    block.resize(used);
    const auto records = static_cast<std::size_t>(data.record_count);
    const int parts = platform::parts_for(records, 1 << 14);
    std::vector<int> invalid(static_cast<std::size_t>(parts), 0);
    platform::run_parts(parts, [&](int part) {
        const platform::PartRange range = platform::part_range(records, parts, part);
        for (std::size_t r = range.first; r < range.last; ++r) {
            char* slot = block.data() + r * slot_length;
            invalid[static_cast<std::size_t>(part)] +=
                build_key(std::string_view(slot + key_length, record_length), slot);
        }
    });
    for (const int count : invalid) data.invalid_key_count += count;
    if (data.invalid_key_count > 0) {
        std::string message(1, ' ');
        message += std::to_string(data.invalid_key_count);
        message += " occurrences of invalid data found";
        report_error(message);
    }
    return true;
}

// The slots in ascending unsigned byte order of the whole slot. The first
// eight bytes ride along with each index, so most comparisons stay in cache.
// The sort is spread over the threads; slots that compare equal are equal
// byte for byte, so the records come out the same whatever the split.
std::vector<std::uint32_t> sorted_slot_order(const SlotBlock& block, std::size_t slot_length,
                                             int count) {
    struct Entry {
        std::uint64_t prefix;
        std::uint32_t index;
    };
    constexpr std::size_t kLeastPerPart = 1 << 14;
    const std::size_t length = slot_length;
    const std::size_t prefix_length = std::min<std::size_t>(8, length);
    UninitialisedVector<Entry> entries(static_cast<std::size_t>(count));
    platform::run_over_range(entries.size(), kLeastPerPart, [&](std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < last; ++i) {
            const auto* slot = reinterpret_cast<const unsigned char*>(block.data() + i * length);
            std::uint64_t prefix = 0;
            for (std::size_t b = 0; b < 8; ++b)
                prefix = (prefix << 8) | (b < prefix_length ? slot[b] : 0u);
            entries[i] = {prefix, static_cast<std::uint32_t>(i)};
        }
    });
    const char* base = block.data();
    const auto less = [&](const Entry& a, const Entry& b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        if (length <= prefix_length) return false;
        return std::memcmp(base + a.index * length + prefix_length,
                           base + b.index * length + prefix_length, length - prefix_length) < 0;
    };
    sort_on_workers(std::span<Entry>(entries), less, kLeastPerPart);
    std::vector<std::uint32_t> order(entries.size());
    platform::run_over_range(entries.size(), kLeastPerPart, [&](std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < last; ++i) order[i] = entries[i].index;
    });
    return order;
}

void write_sorted_records(LogicalFile& output, const SlotBlock& block, std::size_t slot_length,
                          const std::vector<std::uint32_t>& order) {
    const SortModuleData& data = sort_module_data();
    const std::size_t length = slot_length;
    const auto key_length = static_cast<std::size_t>(data.key_length);
    // The slots come in scattered order: ask for a few records ahead.
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (stopped_by_user_at(static_cast<long long>(i))) return;
        if (i + kAhead < order.size()) {
            const char* ahead = block.data() + order[i + kAhead] * length + key_length;
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + data.record_length - 1);
        }
        const char* record = block.data() + order[i] * length + key_length;
        write_record(output, std::string_view(record, static_cast<std::size_t>(data.record_length)),
                     data.record_length);
        if (aborted()) return;
    }
}

// The scratch file a guard holds: its guard restores it, unless the run
// ends at once.
bool& scratch_in_use() {
    static bool in_use = false;
    return in_use;
}

}  // namespace

SortModuleData& sort_module_data() {
    static SortModuleData data;
    return data;
}

void look_over_sortdata_lines() {
    for (;;) {
        const Statement read = read_statement();
        OptionValues values;
        // A statement the parser refuses is asked for again, not read: the
        // keys are then the answer's.
        if (read.end || !read_option_text_quietly(resources::SortdataKeywordTable, read.text, values, kMaxSortKeys) ||
            key_count_named(values) > 0)
            return;
    }
}

void sort_data_file(std::span<const int> keys, int key_count) {
    SortModuleData& data = sort_module_data();
    const bool command = key_count == 0;
    if (!command) {
        data.key_count = std::min({key_count, kMaxSortKeys, static_cast<int>(keys.size())});
        std::copy_n(keys.begin(), data.key_count, data.keys.begin());
    }
    read_sortdata_options(key_count);
    if (aborted()) return;

    LogicalFile input;
    int record_length = data.dictionary_record_length;
    int recfm = data.dictionary_record_length > 0 ? kFixedRecordsWithoutHeader : kTextRecords;
    open_logical_file("DATAIN", input, record_length, recfm, kReadMode);
    if (aborted()) return;
    const long long size = platform::file_size(find_assigned_file("DATAIN"));
    data.record_length = input.recfm == kTextRecords ? data.longest_record_end : input.record_length;
    if (command) print_line("0Record length is " + format_int(data.record_length, 0));

    // A first estimate only: short text lines can hold more records, and the block grows.
    const std::size_t slot_length =
        static_cast<std::size_t>(data.record_length) + static_cast<std::size_t>(data.key_length);
    const long long estimate = std::max(size, 0LL) / std::max(data.record_length, 1) + 1;
    SlotBlock block;
    if (!load_sort_records(input, block, slot_length, estimate, command)) {
        if (!aborted()) set_abort_flag();
        return;
    }

    LogicalFile output;
    int out_length = data.record_length;
    int out_recfm = data.dictionary_record_length > 0 ? kFixedRecordsWithoutHeader : input.recfm;
    if (out_recfm == kTextRecords) out_length = data.record_length;
    // Sorted beside DATAOUT, which the sorted file replaces only when it is
    // complete: DATAOUT may be DATAIN itself, or an earlier sorted file.
    // A command's sort writes the scratch file "-ZRX02", never through a link.
    open_logical_file("DATAOUT", output, out_length, out_recfm,
                      kWriteMode | kReplaceOnKeepMode | (command ? 0 : kScratchMode));
    if (aborted()) return;

    print_line("0Sorting " + format_int(data.record_count, 0) + " records...");
    const std::vector<std::uint32_t> order = sorted_slot_order(block, slot_length, data.record_count);
    if (stopped_by_user()) {
        close_logical_file(output, "DELETE");
        return;
    }
    if (command && data.record_count > kManyRecords) write_print_unit(" SORT done; writing data...");
    write_sorted_records(output, block, slot_length, order);
    close_logical_file(output, aborted() ? "DELETE" : "KEEP");
}

void encode_numeric_sort_key(double value, char* out) {
    if (std::isnan(value)) {
        encode_invalid_key(out);
    } else {
        encode_real_key(value, out);
    }
}

void encode_unreadable_sort_key(char* out) { encode_invalid_key(out); }

namespace {

std::string sort_scratch_path() {
    const std::string& directory = session_settings().DataDirectory;
    const std::string name(kSortScratchFile);
    return directory.empty() ? name : directory + name;
}

}  // namespace

void delete_sort_scratch_file() {
    const std::string path = sort_scratch_path();
    platform::delete_matching_files(path);
    // A link planted at the name goes too (the file it points at stays).
    platform::remove_file_quietly(path);
}

void delete_sort_scratch_in_use() {
    if (!scratch_in_use()) return;
    scratch_in_use() = false;
    delete_sort_scratch_file();
}

bool SortScratchGuard::sort(std::span<const int> keys, int key_count) {
    restore();
    datain_ = get_unit_file("DATAIN");
    if (aborted()) return false;
    dataout_ = find_assigned_file("DATAOUT");
    // From here on the units and the scratch file are put right on every exit.
    active_ = true;
    scratch_in_use() = true;
    delete_sort_scratch_file();  // a stale one would stop the sort as "already exists"
    // A stop that ends the program at once removes it too.
    platform::note_temporary(sort_scratch_path());
    assign_file("DATAOUT", kSortScratchFile);
    if (!aborted()) sort_data_file(keys, key_count);
    if (!aborted()) assign_file("DATAIN", kSortScratchFile);
    if (aborted()) {
        restore();
        return false;
    }
    return true;
}

void SortScratchGuard::restore() {
    if (!active_) return;
    active_ = false;
    scratch_in_use() = false;
    // The sorted file may still be open after a failure; unlinking it is safe
    // and the statement loop's end of the pass closes it without a report.
    delete_sort_scratch_file();
    restore_file_assignment("DATAIN", datain_);
    restore_file_assignment("DATAOUT", dataout_);
}

}  // namespace kalv::core
