/*
 * Turns the merge file into the run's output file and gathers statistics per group and variable on
 * the way. observed_groups fills group 0 from the run's observed statistics, write_correction_file
 * adds merge entries to their groups while decoding them, and the warnings and tables read the
 * same StatisticGroups. print_tables folds the observed data into the imputed groups as it goes,
 * so warn_single_codes has to come before it. The merge file is deleted once decoded, so its
 * contents cannot be read again afterwards.
 */
#include "impute/procedure/output_data.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstring>

#include "impute/procedure/code_tables.h"
#include "impute/procedure/merge_file.h"
#include "impute/procedure/run_state.h"
#include "impute/procedure/summary_tables.h"
#include "impute/runtime/block_file.h"
#include "impute/runtime/engine_options.h"
#include "impute/runtime/log_file.h"
#include "impute/runtime/tracked_memory.h"

namespace impute::procedure {
namespace {

// The groups: 0 the observed data; with multiples, per multiple its imputed
// values, then each synthetic implicate's values; in a synthesis-only run
// each implicate's.
int group_count(const RunParameters& p) {
    // With 5 multiples and 2 implicates this is 3 * 5 + 1 = 16 groups; with no multiples and 4
    // implicates it is 5.
    return p.multiples > 0 ? (p.implicates + 1) * p.multiples + 1 : p.implicates + 1;
}

int group_of(const RunParameters& p, int multiple, int implicate) {
    if (p.multiples == 0) return implicate + 1;
    if (!merge_records_have_implicate()) return multiple + 1;
    // Must stay in step with group_count. With 2 implicates, multiple 1 has its imputed values
    // (implicate -1) in group 3 - 1 + 2 = 4 and its implicates 0 and 1 in groups 5 and 6.
    return multiple * (p.implicates + 1) + implicate + 2;
}

StatisticGroups observed_groups(const ImputeRun& run) {
    StatisticGroups g;
    g.groups = group_count(run.parameters);
    g.variables = run.parameters.model_variable_count;
    g.codes = run.code_count;
    const std::int64_t cells = std::int64_t{g.groups} * g.variables;
    g.counts = runtime::getmem_array<long>(cells);
    g.minimum = runtime::getmem_array<double>(cells);
    g.maximum = runtime::getmem_array<double>(cells);
    g.origin = runtime::getmem_array<double>(cells);
    g.deviation_sum = runtime::getmem_array<double>(cells);
    g.deviation_squares = runtime::getmem_array<double>(cells);
    // Asks for at least one cell per group, so a run without categorical codes does not request an
    // empty array.
    g.frequencies = runtime::getmem_array<long>(std::int64_t{g.groups} * std::max(g.codes, 1));
    for (int group = 0; group < g.groups; ++group) {
        for (int v = 0; v < g.variables; ++v) {
            const std::int64_t at = g.at(group, v);
            const VariableStatistics& observed = run.statistics[v];
            const bool first = group == 0;
            g.counts[at] = first ? observed.valid_count : 0;
            // The extreme starting values make the first number added replace both limits; a group
            // that gets no number keeps its minimum above its maximum.
            g.minimum[at] = first ? observed.minimum : DBL_MAX;
            g.maximum[at] = first ? observed.maximum : -DBL_MAX;
            g.origin[at] = first ? observed.origin : 0.0;
            g.deviation_sum[at] = first ? observed.deviation_sum : 0.0;
            g.deviation_squares[at] = first ? observed.deviation_squares : 0.0;
        }
        for (int code = 0; code < g.codes; ++code) {
            g.frequencies[g.code_at(group, code)] = group == 0 ? run.code_frequencies[code] : 0;
        }
    }
    return g;
}

// One merge entry into the output record and its group's statistics: a
// numeric value that does not apply is 0.0, a code index becomes its code.
void take_entry(const ImputeRun& run, StatisticGroups& g, int group, const unsigned char* entry, RecordBuffer& out) {
    std::int16_t variable;
    std::memcpy(&variable, entry, sizeof variable);
    out.append(entry, sizeof variable);
    const unsigned char* value = entry + sizeof variable;
    // An entry outside the model variables is passed on unchanged and takes no part in the
    // statistics.
    if (variable < 0 || variable >= g.variables) {
        out.append(value, kValueBytes);
        return;
    }
    const std::int64_t at = g.at(group, variable);
    ++g.counts[at];
    if (holds_numbers(run.control.type_words[variable])) {
        double number;
        std::memcpy(&number, value, sizeof number);
        // Both markers become 0.0 before the statistics are updated, so such a value counts as a
        // real 0 in the minimum, maximum and moments.
        if (number <= kImputeMarker) number = 0.0;
        g.minimum[at] = std::min(g.minimum[at], number);
        g.maximum[at] = std::max(g.maximum[at], number);
        g.add_number(at, number);
        out.append_value(number);
        return;
    }
    std::int16_t code;
    std::memcpy(&code, value, sizeof code);
    if (code < 0) code = static_cast<std::int16_t>(run.category_counts[variable] - 1);  // the restricted code
    // The codes of all variables lie end to end within a group: a variable starting at 7 with code
    // 2 uses cell 9 of the group.
    ++g.frequencies[g.code_at(group, run.code_offsets[variable] + code)];
    // A categorical value grows from a 2-byte index to its 8-byte code, so output entries all have
    // the same size.
    out.append(code_of(variable, code).bytes, kValueBytes);
}

// The merge file into <base>.cor: 8-byte length and case, 1-based multiple
// and implicate, entries decoded.
void write_correction_file(ImputeRun& run, StatisticGroups& g, runtime::biofile* output) {
    const RunParameters& p = run.parameters;
    MergeRecord record;
    run.merge_file = runtime::bopen("", run.merge_file, runtime::BlockRead, 0, 0);
    RecordBuffer out;
    for (read_merge_record(record, "Can't read merge file"); !record.at_end();
         read_merge_record(record, "Can't read merge file")) {
        out.clear();
        out.append_value(std::int64_t{record.length} + 8);
        out.append_value(std::int64_t{record.case_number});
        if (merge_records_have_multiple()) out.append_value(static_cast<std::int16_t>(record.multiple + 1));
        // The imputed values, with implicate -1 in the merge file, are written as implicate 0.
        if (merge_records_have_implicate()) out.append_value(static_cast<std::int16_t>(record.implicate + 1));
        const int group = group_of(p, record.multiple, record.implicate);
        for (int e = 0; e < record.entry_count; ++e) {
            // Entries have a fixed size, so entry e starts e * kMergeEntryBytes after the header.
            take_entry(run, g, group, record.bytes + merge_header_bytes() + e * kMergeEntryBytes, out);
        }
        runtime::write_block_record(output, out.bytes, out.length);
    }
    runtime::free_memory(out.bytes);
    runtime::free_memory(record.bytes);
    runtime::close_block_file(run.merge_file, runtime::BlockDelete);
    // The handle is no longer valid after the delete; null tells later code that there is no merge
    // file.
    run.merge_file = nullptr;
}

// A categorical variable given one code in every imputation of the first
// group is worth a look.
void warn_single_codes(const ImputeRun& run, const StatisticGroups& g) {
    // Group 1 exists only if something was imputed or synthesized.
    if (g.groups < 2) return;
    for (int v = 0; v < g.variables; ++v) {
        const std::uint16_t type_word = run.control.type_words[v];
        // With fewer than 2 values a single code is unavoidable and tells nothing.
        if (holds_numbers(type_word) || (type_word & kTransferBit) != 0 || g.counts[g.at(1, v)] < 2) continue;
        int used = 0;
        for (int k = 0; k < run.category_counts[v]; ++k) {
            if (g.frequencies[g.code_at(1, run.code_offsets[v] + k)] > 0) ++used;
        }
        if (used == 1) runtime::write_log_line(false, std::string("  Warning: Only one code imputed for ") + run.control.name_of(v));
    }
}

// The imputed group of a multiple becomes its completed data: every case,
// observed and imputed together.
void complete_group(const ImputeRun& run, StatisticGroups& g, int group) {
    // To be called once per multiple, since a second call would add the observed data again.
    for (int v = 0; v < g.variables; ++v) {
        const std::int64_t at = g.at(group, v);
        const std::int64_t observed = g.at(0, v);
        // The two groups may measure their deviations from different origins, so their sums cannot
        // simply be added.
        const MomentSums both = merge_moment_sums(g.moments(at), g.moments(observed));
        // The completed data covers all cases, so the count is set rather than summed.
        g.counts[at] = run.case_count;
        g.minimum[at] = std::min(g.minimum[at], g.minimum[observed]);
        g.maximum[at] = std::max(g.maximum[at], g.maximum[observed]);
        g.origin[at] = both.origin;
        g.deviation_sum[at] = both.deviation_sum;
        g.deviation_squares[at] = both.deviation_squares;
    }
    // The plain index on the right addresses group 0, the observed data.
    for (int code = 0; code < g.codes; ++code) g.frequencies[g.code_at(group, code)] += g.frequencies[code];
}

void print_tables(const ImputeRun& run, StatisticGroups& g) {
    const RunParameters& p = run.parameters;
    if (!p.prints_listing()) return;
    if (p.multiples == 0) {
        // Without multiples there is no completed data, so each implicate is set against the
        // observed group.
        for (int s = 0; s < p.implicates; ++s) print_summary_tables(g, 0, group_of(p, -1, s), -1, s);
        return;
    }
    for (int m = 0; m < p.multiples; ++m) {
        const int imputed = group_of(p, m, -1);
        // Must be printed before complete_group, which overwrites the imputed group with the
        // completed data that the implicates are then compared with.
        print_summary_tables(g, 0, imputed, m, -1);
        if (p.implicates == 0) continue;
        complete_group(run, g, imputed);
        for (int s = 0; s < p.implicates; ++s) print_summary_tables(g, imputed, group_of(p, m, s), m, s);
    }
}

}  // namespace

void write_output_data() {
    stop_when_interrupted();
    runtime::write_log_line(true, "  Output data");
    ImputeRun& run = impute_run();
    StatisticGroups groups = observed_groups(run);
    // Staged: a run that ends early leaves the earlier output as it was.
    runtime::biofile* output =
        runtime::bopen(runtime::run_file_name("cor"), nullptr, runtime::BlockWrite | runtime::BlockStaged, -1, 0);
    if (run.merge_file != nullptr) {
        write_correction_file(run, groups, output);
    } else {
        // No model ran (nothing could be ordered, or no cycle and no synthesis).
        runtime::write_log_line(false, "  Warning: Nothing was imputed or synthesized");
    }
    // Eight zero bytes stand where the next record's length would be and mark the end of the
    // output, also when nothing was imputed.
    runtime::write_block_record(output, "\0\0\0\0\0\0\0\0", kValueBytes);
    runtime::close_block_file(output, runtime::BlockRelease);
    warn_single_codes(run, groups);
    print_tables(run, groups);
}

}  // namespace impute::procedure
