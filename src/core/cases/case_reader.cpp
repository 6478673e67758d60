#include "core/cases/case_reader.h"

#include "core/cases/case_filter.h"
#include "core/cases/field_copy.h"
#include "core/cases/field_values.h"
#include "core/cases/little_endian.h"
#include "core/cases/unit_sets.h"
#include "core/cases/usual_fields.h"
#include "core/dictionary/code_labels.h"
#include "core/dictionary/scratch_copy.h"
#include "core/files/data_files.h"
#include "core/files/file_assignment.h"
#include "core/files/logical_files.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/recode/recode_executor.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "core/shared_text.h"
#include "core/text/text_utils.h"
#include "core/user_stop.h"
#include "platform/os/files.h"
#include "platform/os/scratch_records.h"
#include "platform/terminal/output_window.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>

namespace kalv::core {
namespace {

constexpr int kEndOfData = -1;
constexpr int kCaseDelivered = 0;
constexpr int kRetryWidth = 10;  // a failed C output is tried again this wide
constexpr std::string_view kMissingText = "1500000000";
constexpr std::string_view kInvalidText = "1600000000";
// Beside this name a pass keeps the cases of a pipe: in the data directory,
// or in the session's own folder where the data directory takes no file.
constexpr std::string_view kKeptCasesFile = "-ZRX03";
constexpr std::string_view kMaxCasesLine = "-***** USER-DEFINED MAX CASES REACHED *****\\";
// A pass of kept cases reads about this many bytes of them at a time.
constexpr std::size_t kKeptBlockBytes = std::size_t{1} << 20;

std::uint64_t load_le64(const char* bytes) { return load_little_endian<std::uint64_t>(bytes); }
std::uint32_t load_le32(const char* bytes) { return load_little_endian<std::uint32_t>(bytes); }
void store_le64(char* bytes, std::uint64_t value) { store_little_endian(bytes, value); }
void store_le32(char* bytes, std::uint32_t value) { store_little_endian(bytes, value); }

bool fits(std::size_t size, long long loc, long long width) {
    return loc >= 1 && width >= 1 && loc - 1 + width <= static_cast<long long>(size);
}


// A requested entry as missing-data replacement tests it: where and as it is
// delivered, with its codes.
struct MissingDataStep {
    std::size_t offset = 0;  // in CaseValues
    char type = ' ';         // output type and width: 'F' 8, 'S' F 4, 'I' 4
    MissingDataCodes codes;
};

// What the reader keeps per set besides its UnitSetBlock: work areas sized
// once per pass, so that a case allocates nothing.
struct PassWork {
    std::vector<char> scratch;  // one output field, for conversions that must not touch CaseValues
    std::vector<ConversionStep> steps;  // the requested entries to convert, in order
    std::vector<MissingDataStep> missing;  // the requested entries missing-data codes apply to
    std::array<double, kMaxFilterGroups> filter_values{};
    bool show_progress = false;
    std::string data_unit;  // the unit the pass reads
    bool plain_file = false;  // the data file can be read again from its start
    bool replaying = false;   // a pass read again shows and reports nothing
    // The data file as the pass found it: a pass read again must find the
    // same file, unchanged, or its cases are another file's.
    std::optional<platform::FileVersion> version;
    // Under keep_cases_for_replay, the delivered cases of a pass that cannot
    // be read again, as CaseValues held them (the first case_bytes bytes).
    platform::ScratchRecords kept_cases;
    int kept_error = 0;  // why they could not be kept: their replay must fail, not be skipped
    std::size_t case_bytes = 0;
    // The kept cases are a whole pass, read to its end, with what that pass
    // reported at its end, which a later pass of them reports again.
    bool kept_whole = false, max_cases_reached = false;
    int kept_invalid = 0, kept_incomplete_bytes = 0;
    WideRealCounts kept_wide_reals;
    // The current pass gives the kept cases, not the data file: the next
    // one, and a block of them read ahead.
    bool from_kept = false;
    long long next_kept = 0, kept_block_first = 0, kept_block_count = 0;
    std::vector<char> kept_block;
    // The recode set's state as the pass began, where a pass read again begins.
    RecodeCarriedState recode_start;
};

PassWork& pass_work(int set) {
    static std::array<PassWork, kUnitSetCount> work;
    return work[set == 2 ? 1 : 0];
}

// "DATA" and the set's suffix: DATAIN, DATAIN1, DATAIN2.
std::string data_unit(const UnitSetBlock& block) {
    std::string unit = "DATA";
    unit += trim(block.suffix);
    return unit;
}

std::string_view record_view(const UnitSetBlock& block) {
    return std::string_view(block.record.data(), static_cast<std::size_t>(block.record_length));
}

// The field of an entry as an 8-byte value: a number, or an alphabetic
// field's first 8 characters. False when it cannot be read.
bool field_as_real(std::string_view record, const VariableEntry& entry, double& value) {
    std::array<char, 8> bytes;
    if (entry.input_type == kAlphabetic) {
        if (convert_field_value(record, entry.input_loc, entry.input_width, entry.input_ndec,
                                kAlphabetic, bytes, 1, 8, 0, kAlphabetic) != 0)
            return false;
        value = std::bit_cast<double>(bytes);
        return true;
    }
    if (convert_field_value(record, entry.input_loc, entry.input_width, entry.input_ndec,
                            entry.input_type, bytes, 1, 8, 0, kBinaryReal) != 0)
        return false;
    value = std::bit_cast<double>(load_le64(bytes.data()));
    return true;
}

void blank_field(std::span<char> out, const VariableEntry& entry) {
    if (fits(out.size(), entry.output_loc, entry.output_width))
        std::memset(out.data() + entry.output_loc - 1, ' ', static_cast<std::size_t>(entry.output_width));
}

// A failed C output tried again 10 wide: the text of a sentinel blanks the
// field and counts as converted.
bool sentinel_text(std::string_view record, const VariableEntry& entry, PassWork& work) {
    if (work.scratch.size() < static_cast<std::size_t>(kRetryWidth)) return false;
    if (convert_field_value(record, entry.input_loc, entry.input_width, entry.input_ndec,
                            entry.input_type, work.scratch, 1, kRetryWidth, entry.output_ndec,
                            entry.output_type) != 0)
        return false;
    const std::string_view text(work.scratch.data(), kRetryWidth);
    return text == kMissingText || text == kInvalidText;
}

// An entry whose field failed to convert: blank text, InvalidValue numbers.
void store_invalid(std::span<char> out, const VariableEntry& entry) {
    if (!fits(out.size(), entry.output_loc, entry.output_width)) return;
    char* field = out.data() + entry.output_loc - 1;
    if (entry.output_type == kBinaryReal && entry.output_width == 8) {
        store_le64(field, std::bit_cast<std::uint64_t>(InvalidValue));
    } else if (entry.output_type == kBinaryReal && entry.output_width == 4) {
        store_le32(field, std::bit_cast<std::uint32_t>(static_cast<float>(InvalidValue)));
    } else if (entry.output_type == kBinaryInteger && entry.output_width == 4) {
        store_le32(field, static_cast<std::uint32_t>(static_cast<std::int32_t>(InvalidValue)));
    } else {
        blank_field(out, entry);
    }
}

// The field's own characters, left-adjusted in the output; the part beyond a
// short record reads as blanks.
void store_field_text(std::span<char> out, const VariableEntry& entry, std::string_view record) {
    if (!fits(out.size(), entry.output_loc, entry.output_width)) return;
    char* field = out.data() + entry.output_loc - 1;
    std::memset(field, ' ', static_cast<std::size_t>(entry.output_width));
    const auto start = static_cast<std::size_t>(std::max(entry.input_loc - 1, 0));
    if (start >= record.size()) return;
    const std::size_t length = std::min({record.size() - start, static_cast<std::size_t>(std::max(entry.input_width, 0)),
                                         static_cast<std::size_t>(entry.output_width)});
    std::memcpy(field, record.data() + start, length);
}

// A D output written as asterisks (its integer part too wide for the
// fixed-point form) goes in exponent form when the set asks for it; it is
// counted by how it went.
void write_wide_real(UnitSetBlock& block, const VariableEntry& entry, double value) {
    char* const field = case_values().bytes().data() + entry.output_loc - 1;
    switch (write_real_in_exponent_form(value, field, entry.output_width)) {
        case ExponentForm::Whole: ++block.reals_in_exponent_form; break;
        case ExponentForm::Rounded: ++block.reals_rounded; break;
        case ExponentForm::NotWritten: ++block.reals_not_written; break;
    }
}

bool came_out_as_asterisks(const UnitSetBlock& block, const VariableEntry& entry) {
    return block.wide_reals_in_exponent_form && entry.output_type == kCharacterReal &&
           fits(case_values().size(), entry.output_loc, entry.output_width) &&
           case_values().bytes()[static_cast<std::size_t>(entry.output_loc - 1)] == '*';
}

// One requested entry through the general converter: a failed C output is
// tried again 10 wide, any other failure counts as invalid data.
void convert_entry(UnitSetBlock& block, PassWork& work, std::string_view record,
                   const VariableEntry& entry) {
    const std::span<char> out = case_values().bytes();
    if (convert_field_value(record, entry.input_loc, entry.input_width, entry.input_ndec,
                            entry.input_type, out, entry.output_loc, entry.output_width,
                            entry.output_ndec, entry.output_type) == 0) {
        // The field was read once already: it is there and holds a number.
        if (double value = 0.0;
            came_out_as_asterisks(block, entry) &&
            read_field_number(record.substr(static_cast<std::size_t>(entry.input_loc - 1),
                                            static_cast<std::size_t>(entry.input_width)),
                              entry.input_ndec, entry.input_type, value))
            write_wide_real(block, entry, value);
        return;
    }
    if (entry.output_type == kCharacterInteger && sentinel_text(record, entry, work)) {
        blank_field(out, entry);
        return;
    }
    ++block.invalid_count;
    if (block.keep_unconverted_text && entry.output_type == kCharacterReal) {
        store_field_text(out, entry, record);
        return;
    }
    store_invalid(out, entry);
}

// The conversion steps of a pass: every requested dictionary variable (the
// recode set's own are left to it), copied where it keeps its layout,
// re-laid where a character number becomes a character real, direct where
// the usual reader may take it.
void plan_conversion(const UnitSetBlock& block, PassWork& work) {
    work.steps.clear();
    const std::size_t out_size = case_values().size();
    for (int i = 1; i <= block.variable_count && i <= block.variables.size(); ++i) {
        const VariableEntry& entry = block.variables.entry(i);
        if (entry.number <= 0) continue;
        ConversionStep step;
        step.entry = i;
        const bool number_field = entry.input_type == kCharacterInteger || entry.input_type == kCharacterReal ||
                                  (entry.input_type == kBinaryReal && entry.input_width == 8);
        step.integer = entry.output_type == kBinaryInteger && entry.output_width == 4 && entry.output_ndec == 0;
        const bool real = entry.output_type == kBinaryReal && entry.output_width == 8;
        const bool placed = fits(out_size, entry.output_loc, entry.output_width) && entry.input_loc >= 1 &&
                            entry.input_width >= 1;
        const bool same_layout = placed && entry.output_type == entry.input_type &&
                                 entry.output_width == entry.input_width && entry.output_ndec == entry.input_ndec;
        step.direct = !same_layout && number_field && (real || step.integer) && placed;
        const bool relaid = placed && !same_layout && entry.output_type == kCharacterReal &&
                            (entry.input_type == kCharacterReal ||
                             (entry.input_type == kCharacterInteger && entry.input_ndec >= 0 &&
                              entry.input_ndec <= kMaxScaleDecimals)) &&
                            entry.output_ndec >= 0 && entry.output_ndec <= kMostRealDigits;
        if (same_layout || step.direct || relaid) {
            step.input_offset = static_cast<std::size_t>(entry.input_loc - 1);
            step.input_end = step.input_offset + static_cast<std::size_t>(entry.input_width);
            step.output_offset = static_cast<std::size_t>(entry.output_loc - 1);
            step.decimals = entry.input_ndec;
            step.type = entry.input_type;
        }
        if (same_layout) step.copy = copy_check(step, entry.input_width);
        if (relaid) {
            step.copy = CopyCheck::Relaid;
            step.output_width = static_cast<std::size_t>(entry.output_width);
            step.output_decimals = entry.output_ndec;
        }
        work.steps.push_back(step);
    }
}

// Each requested dictionary variable into its output columns.
void convert_requested(UnitSetBlock& block, PassWork& work, std::string_view record) {
    char* const out = case_values().bytes().data();
    for (const ConversionStep& step : work.steps) {
        if (step.copy != CopyCheck::None && step.input_end <= record.size()) {
            const char* const field = record.data() + step.input_offset;
            if (step.copy == CopyCheck::Relaid) {
                if (relay_number(step, field, out + step.output_offset)) continue;
            } else if (converts_to_itself(step, field)) {
                copy_field(out + step.output_offset, field, step.input_end - step.input_offset);
                continue;
            }
        }
        if (step.direct && step.input_end <= record.size()) {
            const std::string_view field(record.data() + step.input_offset, step.input_end - step.input_offset);
            double value = 0.0;
            if (read_usual_field(field, step.decimals, step.type, value)) {
                if (!step.integer) {
                    store_le64(out + step.output_offset, std::bit_cast<std::uint64_t>(value));
                    continue;
                }
                if (std::int32_t integer = 0; integer_output_value(value, integer)) {
                    store_le32(out + step.output_offset, static_cast<std::uint32_t>(integer));
                    continue;
                }
            }
        }
        convert_entry(block, work, record, block.variables.entry(step.entry));
    }
}

// The filter's verdict on the record.
bool record_passes_filter(UnitSetBlock& block, PassWork& work, std::string_view record) {
    const CaseFilter& filter = case_filter();
    if (filter.GroupCount == 0) return true;
    for (int g = 0; g < filter.GroupCount; ++g) {
        const auto group = static_cast<std::size_t>(g);
        const int position = filter.Position[group];
        double& value = work.filter_values[group];
        if (position < 1 || position > block.variables.size()) {
            value = InvalidValue;
            continue;
        }
        const VariableEntry& entry = block.variables.entry(position);
        if (!field_as_real(record, entry, value)) {
            ++block.invalid_count;
            value = entry.input_type == kAlphabetic ? filter_text_value("") : InvalidValue;
        }
    }
    return passes_filter(std::span<const double>(work.filter_values.data(),
                                                 static_cast<std::size_t>(filter.GroupCount)));
}

// A recoded value into its requested entry; false when it cannot be written
// (the field then keeps what it held).
bool write_recoded_value(double value, const VariableEntry& entry, PassWork& work) {
    const std::span<char> out = case_values().bytes();
    if (!fits(out.size(), entry.output_loc, entry.output_width)) return false;
    char* field = out.data() + entry.output_loc - 1;
    if (entry.output_type == kAlphabetic) {
        const auto bytes = std::bit_cast<std::array<char, 8>>(value);
        const std::size_t used = std::min<std::size_t>(8, static_cast<std::size_t>(entry.output_width));
        std::memcpy(field, bytes.data(), used);
        std::memset(field + used, ' ', static_cast<std::size_t>(entry.output_width) - used);
        return true;
    }
    std::array<char, 8> source;
    store_le64(source.data(), std::bit_cast<std::uint64_t>(value));
    const bool sentinel = value == MissingValue || value == InvalidValue;
    const std::string_view record(source.data(), source.size());
    const VariableEntry as_real{entry.number, kBinaryReal, 1, 8, 0, entry.output_type, 1,
                                entry.output_width, sentinel ? 0 : entry.output_ndec};
    if (convert_field_value(record, 1, 8, 0, kBinaryReal, work.scratch, 1, entry.output_width,
                            as_real.output_ndec, entry.output_type) == 0) {
        std::memcpy(field, work.scratch.data(), static_cast<std::size_t>(entry.output_width));
        return true;
    }
    if (entry.output_type == kCharacterInteger && sentinel_text(record, as_real, work)) {
        blank_field(out, entry);
        return true;
    }
    return false;
}

// Before the recode run: each row's value for this case.
void load_recode_rows(UnitSetBlock& block, std::string_view record) {
    for (RecodeVariableEntry& row : block.recode_variables) {
        if (row.source == 0) {
            row.value = MissingValue;
        } else if (row.source > 0) {
            // A field that cannot be read is invalid for this case, never the
            // value the previous case left in the row.
            double value = 0.0;
            if (field_as_real(record, block.variables.entry(row.source), value)) {
                row.value = value;
            } else {
                row.value = InvalidValue;
                ++block.invalid_count;
            }
        }
    }
}

// After the recode run: the recoded values into CaseValues.
void store_recode_rows(UnitSetBlock& block, PassWork& work) {
    for (RecodeVariableEntry& row : block.recode_variables) {
        if (row.destination <= 0) continue;
        const VariableEntry& entry = block.variables.entry(row.destination);
        if (!write_recoded_value(row.value, entry, work)) {
            ++block.invalid_count;
            row.value = InvalidValue;
        } else if (came_out_as_asterisks(block, entry)) {
            write_wide_real(block, entry, row.value);
        }
    }
}

// The entries missing-data replacement tests, planned once per pass: every
// requested entry that fits CaseValues, by its own output type and width.
void plan_missing_data(const UnitSetBlock& block, PassWork& work) {
    work.missing.clear();
    if (block.missing_data_option != 1) return;
    if (block.output_type != kBinaryReal && block.output_type != kBinaryInteger) return;
    const std::size_t out_size = case_values().size();
    const VariableTable& table = block.variables;
    for (int i = 1; i <= block.variable_count; ++i) {
        const VariableEntry& entry = table.entry(i);
        if (!fits(out_size, entry.output_loc, entry.output_width)) continue;
        MissingDataStep step;
        if (entry.output_type == kBinaryReal && entry.output_width == 8) {
            step.type = 'F';
        } else if (entry.output_type == kBinaryReal && entry.output_width == 4) {
            step.type = 'S';
        } else if (entry.output_type == kBinaryInteger && entry.output_width == 4) {
            step.type = 'I';
        } else {
            continue;
        }
        step.offset = static_cast<std::size_t>(entry.output_loc - 1);
        step.codes = table.codes(i);
        work.missing.push_back(step);
    }
}

// Codes that mark missing data become MissingValue, each entry
// tested where and as it is delivered.
void replace_missing_data(const PassWork& work) {
    char* const out = case_values().bytes().data();
    for (const MissingDataStep& step : work.missing) {
        const MissingDataCodes& codes = step.codes;
        char* field = out + step.offset;
        if (step.type == 'F') {
            const double value = std::bit_cast<double>(load_le64(field));
            if (is_md_missing(value, codes.md1_real, codes.md2_real))
                store_le64(field, std::bit_cast<std::uint64_t>(MissingValue));
        } else if (step.type == 'S') {
            // The codes as the entry holds its values, or 9.9 never meets 9.9f.
            const float value = std::bit_cast<float>(load_le32(field));
            if (is_md_missing(value, static_cast<float>(codes.md1_real),
                              static_cast<float>(codes.md2_real)))
                store_le32(field, std::bit_cast<std::uint32_t>(static_cast<float>(MissingValue)));
        } else {
            const auto value = static_cast<std::int32_t>(load_le32(field));
            if (is_md_missing(value, codes.md1, codes.md2))
                store_le32(field, static_cast<std::uint32_t>(static_cast<std::int32_t>(MissingValue)));
        }
    }
}

// The last byte any requested entry writes.
std::size_t layout_end(const UnitSetBlock& block) {
    long long end = 0;
    for (int i = 1; i <= block.variable_count && i <= block.variables.size(); ++i) {
        const VariableEntry& entry = block.variables.entry(i);
        end = std::max(end, static_cast<long long>(entry.output_loc) + entry.output_width - 1);
    }
    return static_cast<std::size_t>(std::max(end, 0LL));
}

bool has_recode_set(int set, const UnitSetBlock& block) {
    return set == 1 && block.recode_set_number != 0;
}

void report_data_file_changed(const UnitSetBlock& block) {
    report_error(data_unit(block) + " FILE " + find_assigned_file(data_unit(block)) + " changed while it was read");
    set_abort_flag();
}

// The kept cases of the pass are not to be had: the command fails.
void report_cases_lost(const PassWork& work, int error) {
    report_error(work.data_unit + " FILE " + find_assigned_file(work.data_unit) +
                 ": its cases could not be read again (" + platform::error_text(error) + ")");
    set_abort_flag();
}

// The pass starts to keep its cases; where neither folder takes them, the
// pass goes on and their replay fails with the data directory's reason.
void start_keeping_cases(PassWork& work) {
    const std::string name(kKeptCasesFile);
    if (work.kept_cases.create(session_settings().DataDirectory + name, work.case_bytes)) return;
    work.kept_error = work.kept_cases.error();
    if (work.kept_cases.create(platform::session_temp_directory() + name, work.case_bytes)) work.kept_error = 0;
}

bool shows_progress(const PassWork& work) {
    return !work.replaying && !session_state().BatchModeFlag && trim(session_state().CurrentCommandName) != "LISTDATA";
}

void clear_pass_counts(UnitSetBlock& block) {
    block.cases_delivered = block.invalid_count = 0;
    block.reals_in_exponent_form = block.reals_rounded = block.reals_not_written = 0;
}

// Data a pass read once cannot give more cases than it kept.
void refuse_second_read(const PassWork& work) {
    report_error(work.data_unit + " FILE " + find_assigned_file(work.data_unit) +
                 " is not a regular file; its cases cannot be read a second time from a pipe");
    set_abort_flag();
}

// A later pass over data a pass read once (a pipe is spent, a FIFO would
// wait for a writer that is gone): the cases that pass kept, or a refusal
// before anything is opened.
void start_kept_pass(UnitSetBlock& block, PassWork& work) {
    if (work.kept_error != 0) {
        report_cases_lost(work, work.kept_error);
        return;
    }
    if (!work.kept_cases.is_open()) {
        refuse_second_read(work);
        return;
    }
    clear_pass_counts(block);
    block.state = 1;
    work.from_kept = true;
    work.next_kept = work.kept_block_first = work.kept_block_count = 0;
    work.show_progress = shows_progress(work);
}

// State 0: opens the data file and starts a pass.
void start_pass(int set, UnitSetBlock& block) {
    int record_length = block.header_record_length;
    int recfm = block.header_record_length > 0 ? kFixedRecordsWithoutHeader : -1;
    PassWork& work = pass_work(set);
    work.data_unit = data_unit(block);
    if (block.read_once) {
        start_kept_pass(block, work);
        return;
    }
    open_logical_file(work.data_unit, block.file, record_length, recfm, kReadMode);
    if (aborted()) return;
    const auto buffer_size = static_cast<std::size_t>(std::max(kMaxRecordLength, block.file.record_length));
    if (block.record.size() < buffer_size) block.record.resize(buffer_size, ' ');
    block.record_length = 0;
    clear_pass_counts(block);
    block.record_state = 0;
    block.recode_set.header.RecodeEndOfFileFlag = 0;
    block.recode_set.release_count = 0;  // a pass cut short after a RELEASE starts afresh
    block.state = 1;

    case_values().require(layout_end(block));
    plan_conversion(block, work);
    plan_missing_data(block, work);
    std::size_t widest = kRetryWidth;
    for (const VariableEntry& entry : block.variables.entries)
        widest = std::max(widest, static_cast<std::size_t>(std::max(entry.output_width, 0)));
    if (work.scratch.size() < widest) work.scratch.resize(widest, ' ');
    work.show_progress = shows_progress(work);
    work.plain_file = reads_plain_file(block.file);
    if (!work.replaying) {
        work.version = opened_file_version(block.file);
        work.kept_cases.close();
        work.kept_error = 0;
        work.kept_whole = false;
        work.max_cases_reached = false;
        work.case_bytes = layout_end(block);
        block.read_once = !work.plain_file;
        if (block.keep_cases_for_replay && !work.plain_file) start_keeping_cases(work);
    } else if (!work.plain_file || !work.version || opened_file_version(block.file) != work.version) {
        report_data_file_changed(block);
        return;
    }
    if (has_recode_set(set, block) && !work.replaying)
        work.recode_start = save_recode_state(block.recode_set, block.recode_variables);
}

// The blank line that ends the progress line, straight to the output unit.
void write_end_of_data_line() {
    if (listing_state().OutputUnit == kPrintFileUnit) {
        write_print_file_line(" ");
    } else {
        platform::output_window().write_line(" ");
        ++listing_state().LineCount;
    }
}

void end_of_data(int set, int& end_flag) {
    PassWork& work = pass_work(set);
    end_flag = kEndOfData;
    if (!work.replaying) write_end_of_data_line();
    // Kept to their end, the cases can stand for the file in a later pass.
    if (work.kept_cases.is_open() && !work.replaying && !work.from_kept) {
        const UnitSetBlock& block = unit_set(set);
        work.kept_whole = true;
        work.kept_invalid = block.invalid_count;
        work.kept_incomplete_bytes = block.record_state == 1 ? block.file.incomplete_bytes : 0;
        work.kept_wide_reals = {block.reals_in_exponent_form, block.reals_rounded, block.reals_not_written};
    }
    end_data_pass(set, 0);
}

// MessageText for a data record that could not be read.
void set_read_failure_message(const UnitSetBlock& block) {
    std::string message = std::generic_category().message(run_status().IoStatus);
    if (!message.empty()) message[0] = to_upper(message.substr(0, 1))[0];
    message += ' ';
    message += find_assigned_file(data_unit(block));
    shared_text().MessageText = message;
    set_abort_flag();
}

void fetch_next_case(int set, UnitSetBlock& block, int& end_flag) {
    PassWork& work = pass_work(set);
    const bool recode = has_recode_set(set, block);
    for (;;) {
        if (block.record_state == -1) {
            block.record_state = 0;  // a released record builds one more case
        } else if (block.record_state == 1) {
            end_of_data(set, end_flag);
            return;
        } else {
            int length = 0;
            if (read_record(block.file, block.record, length) != 0) {
                if (run_status().IoStatus > 0) {
                    set_read_failure_message(block);
                    return;
                }
                block.record_state = 1;
                if (!recode || block.recode_set.header.tests_end_of_file == 0) {
                    end_of_data(set, end_flag);
                    return;
                }
                // One more run of the recode set on the last record, unfiltered.
            } else {
                block.record_length = std::min(length, static_cast<int>(block.record.size()));
                if (block.file.recfm == kTextRecords && refuse_cr_line_ends(record_view(block), work.data_unit)) {
                    shared_text().MessageText.clear();  // reported in full
                    return;
                }
                // The view ends with the record read, so a field beyond it
                // fails whatever its type; no padding is needed.
                if (!record_passes_filter(block, work, record_view(block))) continue;
            }
        }

        const std::string_view record = record_view(block);
        convert_requested(block, work, record);

        if (recode) {
            load_recode_rows(block, record);
            block.recode_set.header.RecodeEndOfFileFlag = block.record_state == 1 ? -1 : 0;
            const RecodeRunFlags flags = run_recode_program(block.recode_set, block.recode_variables);
            if (aborted()) return;
            if (flags.reject) continue;
            if (flags.end_of_file) {
                end_of_data(set, end_flag);
                return;
            }
            if (flags.release) block.record_state = -1;
            store_recode_rows(block, work);
        }

        replace_missing_data(work);

        const int max_cases = session_settings().MaxCases;
        if (max_cases >= 0 && block.cases_delivered >= max_cases) {
            if (!work.replaying) print_line(kMaxCasesLine);
            work.max_cases_reached = true;
            end_of_data(set, end_flag);
            return;
        }
        if (work.show_progress) report_read_progress(block.cases_delivered);
        if (work.kept_cases.is_open() && !work.replaying && !work.kept_cases.append(case_values().bytes().data())) {
            work.kept_error = work.kept_cases.error();
            work.kept_cases.close();
        }
        end_flag = kCaseDelivered;
        ++block.cases_delivered;
        return;
    }
}

// The next kept case into CaseValues, read a block ahead; false when the
// read fails.
bool load_next_kept_case(PassWork& work) {
    if (work.next_kept >= work.kept_block_first + work.kept_block_count) {
        const std::size_t record_bytes = std::max<std::size_t>(work.case_bytes, 1);
        const auto per_block = static_cast<long long>(std::max<std::size_t>(kKeptBlockBytes / record_bytes, 1));
        const long long count = std::min(per_block, work.kept_cases.count() - work.next_kept);
        work.kept_block.resize(static_cast<std::size_t>(count) * work.case_bytes);
        char* into = work.kept_block.data();
        const bool read = work.kept_cases.read(work.next_kept, count, [&](const char* record) {
            std::copy(record, record + work.case_bytes, into);
            into += work.case_bytes;
            return true;
        });
        if (!read) return false;
        work.kept_block_first = work.next_kept;
        work.kept_block_count = count;
    }
    const char* record = work.kept_block.data() +
                         static_cast<std::size_t>(work.next_kept - work.kept_block_first) * work.case_bytes;
    const std::span<char> values = case_values().bytes();
    std::copy(record, record + std::min(work.case_bytes, values.size()), values.data());
    ++work.next_kept;
    return true;
}

// The next case of a pass of kept cases, and at their end what the pass
// that kept them reported there.
void deliver_kept_case(int set, UnitSetBlock& block, int& end_flag) {
    PassWork& work = pass_work(set);
    if (work.next_kept >= work.kept_cases.count()) {
        // A pass cut short kept only the cases it read.
        if (!work.kept_whole) {
            shared_text().MessageText.clear();  // reported in full
            refuse_second_read(work);
            return;
        }
        if (work.kept_incomplete_bytes > 0) report_incomplete_record(work.kept_incomplete_bytes);
        if (work.max_cases_reached) print_line(kMaxCasesLine);
        block.invalid_count = work.kept_invalid;
        block.reals_in_exponent_form = work.kept_wide_reals.exponent_form;
        block.reals_rounded = work.kept_wide_reals.rounded;
        block.reals_not_written = work.kept_wide_reals.not_written;
        end_of_data(set, end_flag);
        return;
    }
    if (!load_next_kept_case(work)) {
        shared_text().MessageText.clear();  // reported in full
        report_cases_lost(work, work.kept_cases.error());
        return;
    }
    if (work.show_progress) report_read_progress(block.cases_delivered);
    end_flag = kCaseDelivered;
    ++block.cases_delivered;
}

// replay_cases for a pass whose cases were kept: CaseValues as it was after.
bool replay_kept_cases(PassWork& work, int first, int count, const std::function<void()>& visit) {
    platform::ScratchRecords& kept = work.kept_cases;
    if (!kept.is_open() && work.kept_error != 0) {
        report_cases_lost(work, work.kept_error);
        return false;
    }
    if (!kept.is_open() || first + count > kept.count()) return false;
    const std::span<char> values = case_values().bytes();
    const std::size_t bytes = std::min(work.case_bytes, values.size());
    const std::vector<char> current(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(bytes));
    long long k = 0;
    const bool read = kept.read(first, count, [&](const char* record) {
        if (stopped_by_user_at(k++)) return false;
        std::copy(record, record + bytes, values.data());
        visit();
        return !aborted();
    });
    std::copy(current.begin(), current.end(), values.data());
    if (!read && !aborted()) report_cases_lost(work, kept.error());
    return !aborted();
}

}  // namespace

void CaseValuesBuffer::require(std::size_t size) {
    if (bytes_.size() < size) bytes_.resize(size, ' ');
}

void CaseValuesBuffer::set_real_at(int loc, double value) {
    require(static_cast<std::size_t>(loc) + 7);
    store_le64(bytes_.data() + loc - 1, std::bit_cast<std::uint64_t>(value));
}

float CaseValuesBuffer::single_at(int loc) const {
    if (!fits(bytes_.size(), loc, 4)) return static_cast<float>(InvalidValue);
    return std::bit_cast<float>(load_le32(bytes_.data() + loc - 1));
}

std::int32_t CaseValuesBuffer::integer_at(int loc) const {
    if (!fits(bytes_.size(), loc, 4)) return static_cast<std::int32_t>(InvalidValue);
    return static_cast<std::int32_t>(load_le32(bytes_.data() + loc - 1));
}

void read_case(int set, int& end_flag) {
    end_flag = kEndOfData;
    UnitSetBlock& block = unit_set(set);
    // An open pass is never free: its suffix need not be tested for every case.
    if (block.state != 1 && (block.state == -1 || unit_set_is_free(block))) {
        report_error("SETDIC NOT CALLED");
        set_abort_flag();
        return;
    }
    // Ctrl-C ends the pass as a failure would.
    if (stopped_by_user()) return;
    if (block.state == 0) {
        start_pass(set, block);
        if (aborted()) return;
    } else {
        block.recode_set.header.RecodeEndOfFileFlag = block.record_state == 1 ? -1 : 0;
    }
    if (pass_work(set).from_kept) {
        deliver_kept_case(set, block, end_flag);
    } else {
        fetch_next_case(set, block, end_flag);
    }
    if (aborted()) {
        end_flag = kEndOfData;
        std::string message(trim_right(shared_text().MessageText));
        if (!message.empty()) report_error(message + " at record " + std::to_string(block.cases_delivered + 1));
        set_abort_flag();
    }
}

int delivered_case_count(int set) { return unit_set(set).cases_delivered; }

bool replay_cases(int set, int first, int count, const std::function<void()>& visit) {
    UnitSetBlock& block = unit_set(set);
    PassWork& work = pass_work(set);
    const int delivered = block.cases_delivered;
    if (block.state < 0 || first < 0 || count < 0 || first + count > delivered) return false;
    if (!work.plain_file) return replay_kept_cases(work, first, count, visit);
    const bool open = block.state == 1;
    const int invalid = block.invalid_count;
    const bool recode = has_recode_set(set, block);
    RecodeCarriedState now;
    if (recode) now = save_recode_state(block.recode_set, block.recode_variables);
    if (open) {
        close_logical_file(block.file, "KEEP");
        block.state = 0;
    }
    if (recode) restore_recode_state(work.recode_start, block.recode_set, block.recode_variables);
    work.replaying = true;
    // An open pass is read up to the case it stands at, which leaves its
    // file, its record and CaseValues where they were.
    const int last = open ? delivered : first + count;
    int end_flag = kCaseDelivered;
    int k = 0;
    for (; k < last; ++k) {
        read_case(set, end_flag);
        if (aborted() || end_flag == kEndOfData) break;
        if (k >= first && k < first + count) visit();
    }
    // Written over in place while it was read again: its cases are not all the pass's.
    if (!aborted() && (k < last || (block.state == 1 && current_file_version(block.file) != work.version)))
        report_data_file_changed(block);
    if (!open && block.state == 1) end_data_pass(set, 0);
    work.replaying = false;
    block.invalid_count = invalid;
    if (recode) restore_recode_state(now, block.recode_set, block.recode_variables);
    return !aborted();
}

bool refuse_second_read(int set) {
    if (unit_set(set).read_once) refuse_second_read(pass_work(set));
    return unit_set(set).read_once;
}

void keep_cases_for_replay(int set) {
    if (set == 1 || set == 2) unit_set(set).keep_cases_for_replay = true;
}

void keep_unconverted_text(int set) {
    if (set == 1 || set == 2) unit_set(set).keep_unconverted_text = true;
}

void write_wide_reals_in_exponent_form(int set) {
    if (set == 1 || set == 2) unit_set(set).wide_reals_in_exponent_form = true;
}

WideRealCounts wide_real_counts(int set) {
    const UnitSetBlock& block = unit_set(set);
    return {block.reals_in_exponent_form, block.reals_rounded, block.reals_not_written};
}

void end_data_pass(int set, int level) {
    if (set != 1 && set != 2) return;
    UnitSetBlock& block = unit_set(set);
    if (block.state == 1) {
        if (block.invalid_count > 0 && !aborted() && !pass_work(set).replaying) {
            std::string message(1, ' ');
            message += std::to_string(block.invalid_count);
            message += " occurrences of invalid data found";
            report_error(message);
        }
        close_logical_file(block.file, "KEEP");
        block.state = 0;
        pass_work(set).from_kept = false;
    }
    if (level >= 1) {
        pass_work(set).kept_cases.close();
        pass_work(set).kept_error = 0;
        pass_work(set).kept_whole = false;
        pass_work(set).kept_block = {};
        block.read_once = false;
        block.variables.entries = {};
        if (set == 1) {
            block.recode_set = LoadedRecodeSet{};
            block.recode_variables = {};
            block.recode_set_number = 0;
            set_code_label_recode_set(set, nullptr);
        }
    }
    if (level >= 2) block.variables.missing = {};
    if (level >= 3) {
        block.variables.names = {};
        dictionary_scratch_copy(set) = DictionaryScratchCopy{};
        block.variable_count = 0;
        block.state = 0;
        block.suffix = "    ";
    }
}

void release_unit_set(int& set) {
    if (set != 0) {
        const bool abort = aborted();
        end_data_pass(set, 3);
        if (abort) set_abort_flag();
    }
    set = 0;
}

}  // namespace kalv::core
