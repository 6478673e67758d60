/*
 * Turns the codes collected from the input into compact tables and sizes the work arrays of the
 * model fits. The category counts come first, since they fix both the length of the code tables
 * and the model type of each variable. The linked chains are then copied into consecutive runs and
 * released, and the interactions get their counts from those of their components. From the counts
 * follows the widest possible design, which is checked against the limits before the shared arrays
 * are allocated in the run state.
 */
#include "impute/procedure/code_tables.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "impute/procedure/input_data.h"
#include "impute/procedure/run_state.h"
#include "impute/runtime/run_guard.h"
#include "impute/runtime/text.h"
#include "impute/runtime/tracked_memory.h"

namespace impute::procedure {
namespace {

// Category counts and code indexes are 16-bit.
constexpr std::int64_t kMostCategories = 32767;
constexpr std::int64_t kMostColumns = 32767;
constexpr std::int64_t kMostElements = 0x0FFFFFFF;
constexpr std::uint16_t kKeptTypeBits = 0x01F0;  // bits 4 to 8

[[noreturn]] void too_big() {
    runtime::abort_with_error("Imputation too big - possibly continuous variable specified as categorical");
}

// Keeps bits 4 to 8 and clears everything else, including the bits above 8, before the type is put
// in.
void set_model_type(std::uint16_t& type_word, int type) {
    type_word = static_cast<std::uint16_t>((type_word & kKeptTypeBits) | type);
}

// Unlike set_model_type, this replaces the model type bits alone and leaves all other bits as they
// were.
void set_interaction_type(std::uint16_t& type_word, int type) {
    type_word = static_cast<std::uint16_t>((type_word & ~kModelTypeBits) | type);
}

// Category counts of the model variables; returns the largest count among
// the variables that can be targets.
int count_model_categories(ImputeRun& run) {
    // Must run while the chains still exist, as it reads their lengths. A variable without codes
    // keeps its declared type and a count of 0.
    const int models = run.parameters.model_variable_count;
    int largest = 0;
    for (int v = 0; v < models; ++v) {
        std::uint16_t& type_word = run.control.type_words[v];
        if (holds_numbers(type_word)) {
            run.category_counts[v] = 1;
            continue;
        }
        const int codes = run.chains.lengths[v];
        int count = codes;
        if (codes > 0) {
            const bool target = run.statistics[v].missing_count > 0 || (type_word & kSynthesizeBit) != 0;
            // The restricted code is added further down and does not enter the largest count,
            // which build_code_tables uses to find the number of category models.
            if (target) largest = std::max(largest, codes);
            // The codes decide the model: one or two codes are binary, whatever was declared.
            set_model_type(type_word, codes > 2 ? kPolytomous : kBinary);
            if (run.control.restriction_start(v) > 0) ++count;  // its restricted code
        }
        // Checked before the cast, which would otherwise wrap a larger count in 16 bits.
        if (count > kMostCategories) too_big();
        run.category_counts[v] = static_cast<std::int16_t>(count);
    }
    return largest;
}

// The chains become one run of codes per categorical model variable, with
// its restricted code last.
void compact_code_chains(ImputeRun& run) {
    // The chain of variable v starts at node v, and a link of 0 ends it; node 0 is itself the head
    // of variable 0, so no chain needs to link to it. The tables are sized from the category
    // counts, which therefore have to agree with the chain lengths plus the restricted codes.
    const int models = run.parameters.model_variable_count;
    std::int64_t total = 0;
    for (int v = 0; v < models; ++v) {
        if (!holds_numbers(run.control.type_words[v])) total += run.category_counts[v];
    }
    run.code_count = static_cast<std::int32_t>(total);
    run.code_values = runtime::getmem_array<CodeValue>(total);
    run.code_frequencies = runtime::getmem_array<std::int32_t>(total);
    run.code_offsets = runtime::getmem_array<std::int32_t>(models);

    const CodeChains& chains = run.chains;
    std::int32_t at = 0;
    for (int v = 0; v < models; ++v) {
        const std::uint16_t type_word = run.control.type_words[v];
        if (holds_numbers(type_word)) {
            // Marks a variable without a run of codes; code_of must not be called for it.
            run.code_offsets[v] = -1;
            continue;
        }
        run.code_offsets[v] = at;
        if (run.category_counts[v] == 0) continue;
        const bool character = (type_word & kCharacterBit) != 0;
        const double first = chains.values[v].number();
        double largest = first;
        for (std::int32_t node = v;; node = chains.links[node]) {
            run.code_values[at] = chains.values[node];
            run.code_frequencies[at] = chains.frequencies[node];
            if (!character) largest = std::max(largest, chains.values[node].number());
            ++at;
            if (chains.links[node] == 0) break;
        }
        if (run.control.restriction_start(v) > 0) {
            if (character) {
                std::memcpy(run.code_values[at].bytes, "RESTRICT", 8);
            } else {
                // One above the largest real code, so it cannot coincide with one of ordinary
                // size: codes 1, 2 and 5 give 6.
                run.code_values[at] = CodeValue::of_number(largest + 1.0);
            }
            run.code_frequencies[at] = 0;
            ++at;
        }
    }
    // The reference still names run.chains, so its pointers are released first and the reset then
    // keeps the run from holding freed addresses.
    runtime::free_memory(chains.values);
    runtime::free_memory(chains.frequencies);
    runtime::free_memory(chains.links);
    runtime::free_memory(chains.lengths);
    run.chains = CodeChains{};
}

// An interaction's count is the product of its categorical components' counts: 3 and 4 codes give
// 12. Numeric components contribute no factor, and a component without codes makes the count 0.
// The model variables' counts must already be final, restricted codes included.
void count_interaction_categories(ImputeRun& run) {
    const ImputeControlFile& control = run.control;
    const int models = control.model_variable_count();
    for (int v = models; v < control.variable_count(); ++v) {
        std::uint16_t& type_word = run.control.type_words[v];
        if (type_word == kContinuous) {  // a product of numbers
            run.category_counts[v] = 1;
            continue;
        }
        // The word at start holds the number of components, and the components' variable indexes
        // follow it.
        const int start = control.interaction_starts[v - models];
        const int components = control.interactions.words[start];
        std::int64_t count = 1;
        for (int k = 1; k <= components; ++k) {
            const int component = control.interactions.words[start + k];
            if (holds_numbers(control.type_words[component])) continue;
            count *= run.category_counts[component];
            // Its code index is 16-bit.
            if (count > kMostCategories) too_big();
        }
        run.category_counts[v] = static_cast<std::int16_t>(count);
        // A number combined with fewer than 3 categories is treated as one continuous column. A
        // purely categorical interaction of at most 2 categories keeps its type.
        if (holds_numbers(type_word)) {
            set_interaction_type(type_word, count < 3 ? kContinuous : kNumericInteraction);
        } else if (count > 2) {
            set_interaction_type(type_word, kPolytomous);
        }
    }
}

// The design columns of the largest model the run can build: every variable
// that can be a target or a predictor. Synthesis passes also take the
// transfer variables as predictors.
std::int64_t largest_design_width(const ImputeRun& run) {
    const ImputeControlFile& control = run.control;
    const int models = control.model_variable_count();
    // Starts at 1 for the intercept. A continuous variable, a binary one and one of 5 codes then
    // give 1 + 1 + 1 + 5 = 8.
    std::int64_t width = 1;
    for (int v = 0; v < models; ++v) {
        if ((control.type_words[v] & kTransferBit) != 0 && !run.parameters.synthesizes()) continue;
        const int categories = run.category_counts[v];
        if (model_type_of(control.type_words[v]) == kMixed) {
            // A mixed variable takes two columns whatever its category count.
            width += 2;
        } else {
            width += categories > 2 ? categories : 1;
        }
    }
    for (int v = models; v < control.variable_count(); ++v) {
        const int categories = run.category_counts[v];
        width += categories < 3 ? 1 : categories;
    }
    return width;
}

}  // namespace

// The index counts from 0 within the variable's own run, and the restricted code, if there is one,
// is at the last index. Neither argument is range-checked.
const CodeValue& code_of(int variable, int index) {
    const ImputeRun& run = impute_run();
    return run.code_values[run.code_offsets[variable] + index];
}

bool has_character_codes(int variable) { return (impute_run().control.type_words[variable] & kCharacterBit) != 0; }

std::string code_text(int variable, int index, const char* numeric_format) {
    const CodeValue& code = code_of(variable, index);
    if (has_character_codes(variable)) {
        const char* text = reinterpret_cast<const char*>(code.bytes);
        // A code that fills its bytes, such as RESTRICT, has no terminating zero, so the length is
        // bounded by the field.
        return std::string(text, strnlen(text, sizeof code.bytes));
    }
    return runtime::format_text(numeric_format, code.number());
}

// Needs the control file, the statistics and the code chains in the run state, and can run once
// per set of chains because they are released on the way.
void build_code_tables() {
    ImputeRun& run = impute_run();
    const int variables = run.parameters.variable_count;
    run.category_counts = runtime::getmem_array<std::int16_t>(variables);
    const int largest_count = count_model_categories(run);
    compact_code_chains(run);
    count_interaction_categories(run);

    const std::int64_t width = largest_design_width(run);
    const std::int64_t triangle = width * (width + 1) / 2;
    // Room for the layouts of the fits: a block per category model of a
    // polytomous target, or the two parts of a mixed one.
    std::int64_t blocks = 1;
    if (largest_count > 2) {
        // One block per category but one. With 5 codes and a width of 20 there are 4 blocks: 80
        // columns and 4 * 210 = 840 matrix elements. This branch gives at least 2 blocks, so it
        // also covers a mixed variable in the same run.
        blocks = largest_count - 1;
    } else if (run.has_mixed_variable) {
        blocks = 2;
    }
    // The column arrays hold at least two entries per variable, even when the design is narrower
    // than that.
    const std::int64_t columns = std::max(width * blocks, std::int64_t{2} * variables);
    // Both products are formed in 64 bits and tested before any of the arrays below is allocated;
    // the column limit also keeps column numbers within the 16-bit column map.
    if (columns > kMostColumns || triangle * blocks > kMostElements) too_big();
    run.design_capacity = static_cast<int>(width);
    run.triangle_capacity = triangle;

    run.column_map = runtime::getmem_array<std::int16_t>(columns);
    run.column_flags = runtime::getmem_array<numerics::ColumnFlag>(columns);
    run.roles = runtime::getmem_array<std::int16_t>(variables);
    run.matrix = runtime::getmem_array<double>(triangle * blocks);
    run.coefficients = runtime::getmem_array<double>(width * blocks);
    run.origins = runtime::getmem_array<double>(width * blocks);
}

}  // namespace impute::procedure
