/*
 * Turns the data set into fixed-length work records, with numbers stored as doubles and categories
 * as 16-bit code indexes. The layout step must run first, because reading relies on its slot
 * offsets and record length. In a single pass over the cases, each value is checked, counted and
 * stored, while statistics and chains of distinct codes build up in the shared run. Codes are
 * numbered in order of first appearance, so the same cases in another order can get other indexes.
 */
#include "impute/procedure/input_data.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "impute/procedure/run_state.h"
#include "impute/runtime/block_file.h"
#include "impute/runtime/engine_options.h"
#include "impute/runtime/log_file.h"
#include "impute/runtime/run_guard.h"
#include "impute/runtime/text.h"
#include "impute/runtime/tracked_memory.h"

namespace impute::procedure {
namespace {

using runtime::abort_with_error;

// Keeps bits 0, 1, 2, 3, 5 and 8 of an interaction's type word: 0x0153 would become 0x0103.
constexpr std::uint16_t kInteractionTypeMask = 0x012F;
// Code indexes are 16-bit in the work record and the merge file.
constexpr std::int32_t kMostCodes = 32767;
// Filler for the head of a chain without codes. Emptiness is told by the link of -1, so a real
// code equal to this number is not confused with it.
constexpr double kEmptyHead = 2.2250738585072014e-308;

[[noreturn]] void imputation_too_big() {
    abort_with_error("Imputation too big - possibly continuous variable specified as categorical");
}

bool is_blank(const unsigned char* value) {
    for (int i = 0; i < kValueBytes; ++i) {
        if (value[i] != ' ') return false;
    }
    return true;
}

// The chains of all variables share one pool of parallel arrays. Node v is the fixed head of
// variable v, and later codes take nodes from models upward: with 3 variables the capacity is 15
// and the first appended code goes to node 3. A link of -1 means an empty chain, 0 the last node,
// anything else the next node. 0 can mark the end because node 0 is a head and never follows
// another node.
void reset_chains(ImputeRun& run) {
    const int models = run.parameters.model_variable_count;
    CodeChains& chains = run.chains;
    chains.capacity = 5 * models;
    chains.values = runtime::getmem_array<CodeValue>(chains.capacity);
    chains.frequencies = runtime::getmem_array<std::int32_t>(chains.capacity);
    chains.links = runtime::getmem_array<std::int32_t>(chains.capacity);
    chains.lengths = runtime::getmem_array<std::int32_t>(models);
    for (int v = 0; v < models; ++v) {
        chains.values[v] = CodeValue::of_number(kEmptyHead);
        chains.frequencies[v] = 0;
        chains.links[v] = -1;
        chains.lengths[v] = 0;
    }
    chains.used = models;
}

// Doubles in 64 bits, so that the limit is tested before the result is narrowed to 32. The arrays
// may move, so code that adds to a chain must hold node indexes across this call, not pointers.
void grow_chains(CodeChains& chains) {
    const std::int64_t capacity = std::int64_t{chains.capacity} * 2;
    if (capacity > std::numeric_limits<std::int32_t>::max()) imputation_too_big();
    chains.values = static_cast<CodeValue*>(runtime::realmem(chains.values, capacity * sizeof(CodeValue)));
    chains.frequencies =
        static_cast<std::int32_t*>(runtime::realmem(chains.frequencies, capacity * sizeof(std::int32_t)));
    chains.links = static_cast<std::int32_t*>(runtime::realmem(chains.links, capacity * sizeof(std::int32_t)));
    chains.capacity = static_cast<std::int32_t>(capacity);
}

// Numbers are compared by value, so 0.0 and -0.0 are one code although their bytes differ;
// character codes must match byte for byte.
bool same_code(const CodeValue& code, const unsigned char* value, bool character) {
    if (character) return code.same_bytes(value);
    double number;
    std::memcpy(&number, value, sizeof number);
    return code.number() == number;
}

// The 0-based position of value in variable's chain, appended when new.
int look_up_code(ImputeRun& run, int variable, const unsigned char* value, bool character) {
    // Example for variable 1 of 3, with no other variable adding codes: 5, 7, 5, 9 return 0, 1, 0,
    // 2. The 5 fills head node 1, the 7 goes to node 3, the second 5 only raises a frequency, and
    // the 9 goes to node 4.
    CodeChains& chains = run.chains;
    CodeValue code;
    std::memcpy(code.bytes, value, sizeof code.bytes);
    if (chains.links[variable] == -1) {
        chains.values[variable] = code;
        chains.frequencies[variable] = 1;
        chains.links[variable] = 0;
        chains.lengths[variable] = 1;
        return 0;
    }
    // position counts steps along this chain and is the code index returned; node is the place in
    // the shared pool. The two differ as soon as a chain has more than its head.
    int position = 0;
    std::int32_t node = variable;
    while (true) {
        if (same_code(chains.values[node], value, character)) {
            ++chains.frequencies[node];
            return position;
        }
        if (chains.links[node] == 0) break;
        node = chains.links[node];
        ++position;
    }
    // A variable with this many codes is no categorical variable: stop before
    // its code indexes overflow, and before its lookups take forever.
    if (chains.lengths[variable] >= kMostCodes) imputation_too_big();
    if (chains.used == chains.capacity) grow_chains(chains);
    const std::int32_t added = chains.used++;
    chains.values[added] = code;
    chains.frequencies[added] = 1;
    chains.links[added] = 0;
    chains.links[node] = added;
    // The new length less one is the new code's position. At the limit of 32767 codes the highest
    // index is 32766, which still fits in 16 bits.
    return ++chains.lengths[variable] - 1;
}

// A NaN is what many programs write for a missing value: the line says what
// this data set's missing value is, after the words readers look for.
[[noreturn]] void invalid_value(const ImputeRun& run, int variable, int case_number) {
    const char* missing = runtime::engine_options().sas ? "the data set's first 8 bytes" : "-DBL_MAX";
    abort_with_error(runtime::format_text("Invalid data value for %s in case %d (the missing value is %s)",
                                          run.control.name_of(variable), case_number, missing));
}

// A number the engine would take for one of its markers, or that would
// spread NaN through the models.
bool unusable_number(double value) { return !std::isfinite(value) || value <= kImputeMarker; }

// One value of the data set into the work record.
void take_value(ImputeRun& run, int variable, const unsigned char* value, int case_number, unsigned char* record) {
    VariableStatistics& counts = run.statistics[variable];
    const std::uint16_t type_word = run.control.type_words[variable];
    const std::int32_t slot = run.slot_offsets[variable];
    // Compared as raw bytes and before any check of the number, so a missing code that is itself a
    // NaN is recognized instead of stopping the run as invalid.
    const bool missing = std::memcmp(value, &run.missing_code, kValueBytes) == 0;

    if (holds_numbers(type_word)) {
        double number;
        std::memcpy(&number, value, sizeof number);
        // A count below 0, or not a number, is missing; +infinity is no count.
        const bool missing_count_value =
            model_type_of(type_word) == kCount && (std::isnan(number) || number < 0.0);
        // A count of -3 is stored as missing here, while in another numeric variable it goes on to
        // the validity check below.
        if (missing || missing_count_value) {
            set_slot_number(record, slot, kImputeMarker);
            ++counts.missing_count;
            return;
        }
        if (unusable_number(number)) invalid_value(run, variable, case_number);
        // The first valid value becomes the origin, and sums are taken of deviations from it,
        // which loses less precision when values are large and close together. For 1000001,
        // 1000003, 1000002 the deviations are 0, 2, 1, with sum 3 and squares 5: the mean is the
        // origin plus 3/3, and the squares about the mean are 5 - 9/3 = 2.
        if (counts.valid_count++ == 0) counts.origin = number;
        if (number < counts.minimum) counts.minimum = number;
        if (number > counts.maximum) counts.maximum = number;
        const double deviation = number - counts.origin;
        counts.deviation_sum += deviation;
        counts.deviation_squares += deviation * deviation;
        set_slot_number(record, slot, number);
        return;
    }

    const bool character = (type_word & kCharacterBit) != 0;
    // Character values are missing when they are all spaces; the data set's missing code applies
    // to numeric categories only.
    if (character ? is_blank(value) : missing) {
        set_slot_code(record, slot, kCodeToImpute);
        ++counts.missing_count;
        return;
    }
    // Numeric categories are checked too: a NaN equals nothing, itself included, so the look-up
    // would add a new code for it in every case.
    if (!character) {
        double number;
        std::memcpy(&number, value, sizeof number);
        if (unusable_number(number)) invalid_value(run, variable, case_number);
    }
    // Raised together with one code frequency, so a categorical variable's frequencies add up to
    // its valid count.
    ++counts.valid_count;
    set_slot_code(record, slot, look_up_code(run, variable, value, character));
}

runtime::biofile* open_data_set(ImputeRun& run) {
    const std::int64_t record_bytes = std::int64_t{run.parameters.input_variable_count} * kValueBytes;
    runtime::biofile* data = runtime::bopen(run.data_set_path, nullptr, runtime::BlockRead, -1, record_bytes);
    run.missing_code = kDefaultMissingCode;
    if (runtime::engine_options().sas) {
        // The driver's SAS export puts its missing value first.
        if (data->file_size < kValueBytes) abort_with_error("Can't read SAS data file");
        // Reading the missing code also moves the file past it, so the next read starts at the
        // first case.
        if (runtime::read_block_record(data, &run.missing_code, kValueBytes) == nullptr) {
            abort_with_error("Can't read SAS data file");
        }
    }
    return data;
}

}  // namespace

// Slots follow the case number with the 8- and 16-byte ones first and the 2-byte codes after them.
// Counted from kCaseNumberBytes, two numeric variables take 0 and 8, an interaction of numbers
// with categories takes 16, and two categorical variables take 32 and 34.
void lay_out_work_record() {
    ImputeRun& run = impute_run();
    ImputeControlFile& control = run.control;
    const int models = control.model_variable_count();
    const int variables = control.variable_count();
    // Must precede the placing below, where the masked word decides both the group and the size of
    // an interaction's slot.
    for (int v = models; v < variables; ++v) control.type_words[v] &= kInteractionTypeMask;

    run.slot_offsets = runtime::getmem_array<std::int32_t>(variables);
    std::int64_t offset = kCaseNumberBytes;
    const auto place = [&](int v, int bytes) {
        run.slot_offsets[v] = static_cast<std::int32_t>(offset);
        offset += bytes;
    };
    for (int v = 0; v < models; ++v) {
        if (holds_numbers(control.type_words[v])) place(v, 8);
    }
    for (int v = models; v < variables; ++v) {
        // A product of numbers alone takes 8 bytes; one with categories also its code.
        if (holds_numbers(control.type_words[v])) place(v, control.type_words[v] > 1 ? 16 : 8);
    }
    for (int v = 0; v < models; ++v) {
        if (!holds_numbers(control.type_words[v])) place(v, 2);
    }
    for (int v = models; v < variables; ++v) {
        if (!holds_numbers(control.type_words[v])) place(v, 2);
    }
    // At most 32767 variables of at most 16 bytes: the length fits easily.
    run.record_length = static_cast<std::int32_t>(offset);

    // Only the model variables count here; interactions do not set either flag.
    run.has_numeric_variables = false;
    run.has_categorical_variables = false;
    for (int v = 0; v < models; ++v) {
        if (holds_numbers(control.type_words[v])) {
            run.has_numeric_variables = true;
        } else {
            run.has_categorical_variables = true;
        }
    }
}

void read_input_data() {
    stop_when_interrupted();
    runtime::write_log_line(false, "  Read data");
    ImputeRun& run = impute_run();
    RunParameters& p = run.parameters;
    const int limit = p.case_limit == 0 ? std::numeric_limits<std::int32_t>::max() : p.case_limit;

    runtime::biofile* data = open_data_set(run);
    run.work_file = runtime::bopen(runtime::run_file_name("wk0"), nullptr, runtime::BlockWrite, -1, run.record_length);
    // Must come before the first value is taken, since each look-up starts from a head set here.
    reset_chains(run);

    const std::int64_t input_bytes = std::int64_t{p.input_variable_count} * kValueBytes;
    auto* input = runtime::getmem_array<unsigned char>(input_bytes);
    auto* record = runtime::getmem_array<unsigned char>(run.record_length);
    // One buffer serves every case. Each model variable's slot is overwritten whether its value is
    // present or missing, and the interaction slots are written out as these zeros.
    std::memset(record, 0, static_cast<std::size_t>(run.record_length));
    int cases = 0;
    while (cases < limit) {
        // Running out of records is the normal end of the data, not an error. The limit is tested
        // first, so no case beyond it is read.
        if (runtime::read_block_record(data, input, input_bytes) == nullptr) break;
        const int case_number = ++cases;
        set_record_case(record, case_number);
        for (int v = 0; v < p.model_variable_count; ++v) {
            // The data set keeps its own column order: a variable whose input_of_model is 4 is
            // read from byte 4 * kValueBytes.
            const unsigned char* value = input + std::int64_t{run.control.input_of_model[v]} * kValueBytes;
            take_value(run, v, value, case_number, record);
        }
        runtime::write_block_record(run.work_file, record, run.record_length);
    }
    run.case_count = cases;
    // From here on the limit is the actual number of cases: a limit of 500 over 320 records
    // becomes 320, and a 0 that meant no limit is replaced as well.
    p.case_limit = cases;
    runtime::free_memory(record);
    runtime::free_memory(input);
    runtime::close_block_file(data, runtime::BlockRelease);
    runtime::close_block_file(run.work_file, runtime::BlockKeep);
}

}  // namespace impute::procedure
