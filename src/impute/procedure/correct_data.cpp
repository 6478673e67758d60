/*
 * Merges one target's new values into the run's corrections, which are records keyed by case,
 * multiple and implicate. correct_data reads the draw file and the current merge file side by
 * side, lets target_value decide per case whether a value is drawn, marked as not applying or left
 * as observed, and writes the outcome to a second merge file. The two files then change roles in
 * the run state, so the next call can read what this one wrote. Both inputs must ascend by key for
 * the single pass to work. check_bounds_program stands apart: it validates the bounds section of
 * the control file.
 */
#include "impute/procedure/correct_data.h"

#include <cstdint>
#include <cstring>

#include "impute/models/draw_values.h"
#include "impute/models/model_workspace.h"
#include "impute/procedure/control_file.h"
#include "impute/procedure/merge_file.h"
#include "impute/procedure/run_state.h"
#include "impute/runtime/block_file.h"
#include "impute/runtime/engine_options.h"
#include "impute/runtime/log_file.h"
#include "impute/runtime/run_guard.h"
#include "impute/runtime/text.h"
#include "impute/runtime/tracked_memory.h"

namespace impute::procedure {
namespace {


// The key of the current case, compared with the merge record's: -1 when
// no record is left or the current key is smaller, 1 when greater, 0 equal.
int compare_merge_key(const MergeRecord& record, std::int32_t case_number, const RunParameters& p) {
    // With no record left the current key counts as smaller, so the remaining cases get new
    // records and the copy loop in correct_data stops.
    if (record.at_end()) return -1;
    const auto order = [](int a, int b) { return a < b ? -1 : a > b ? 1 : 0; };
    // The first part that differs decides. Case 7, multiple 1, implicate 0 against a record of
    // case 7, multiple 0, implicate 3 gives 1, because the multiple settles it before the
    // implicate is looked at.
    if (int c = order(case_number, record.case_number); c != 0) return c;
    if (int c = order(p.multiple, record.multiple); c != 0) return c;
    return order(p.implicate, record.implicate);
}

// The new value of the target in a case, as the 8 bytes of its entry.
struct TargetValue {
    int status = kTargetKnown;
    // A code fills only the first two bytes. The zero start value settles the others, so no stray
    // memory reaches the file.
    unsigned char bytes[kValueBytes] = {};
};

bool categorical_target(const ImputeRun& run) { return !holds_numbers(run.control.type_words[run.target]); }

// The drawn value or code (or the constant of a target without a model).
void new_value(ImputeRun& run, const unsigned char* record, TargetValue& value) {
    const models::ModelWorkspace& ws = models::model_workspace();
    // A width of 0 means that the target has no fitted model, and the run's constant code or
    // number is used instead of a draw.
    const bool drawn = ws.model_width > 0;
    if (categorical_target(run)) {
        int code = run.constant_code;
        if (drawn) code = run.target_type == kPolytomous ? models::draw_polytomous_code(record)
                                                         : models::draw_binary_code(record);
        const auto code16 = static_cast<std::int16_t>(code);
        std::memcpy(value.bytes, &code16, sizeof code16);
        return;
    }
    double number = run.constant_value;
    if (drawn) {
        switch (run.target_type) {
        case kMixed: number = models::draw_mixed_value(record); break;
        case kCount: number = models::draw_count_value(record); break;
        default: number = models::draw_linear_value(record); break;
        }
    }
    std::memcpy(value.bytes, &number, sizeof number);
}

// The case's status from its target slot in <base>.wk1, and its value.
TargetValue target_value(ImputeRun& run, const unsigned char* record) {
    TargetValue value;
    const std::int32_t slot = run.slot_offsets[run.target];
    // The implicate is negative while imputing and counts from 0 while synthesizing.
    const bool synthesizing = run.parameters.implicate >= 0;
    bool not_applying = false;
    bool to_impute = false;
    if (categorical_target(run)) {
        const int code = slot_code(record, slot);
        not_applying = code == kCodeNotApplying;
        to_impute = code == kCodeToImpute;
    } else {
        const double number = slot_number(record, slot);
        // The markers are particular double values stored in the slot itself, so an exact
        // comparison is meant here.
        not_applying = number == kRestrictedMarker;
        to_impute = number == kImputeMarker;
    }
    // Not applying is tested first and wins even while synthesizing, so no value is drawn where
    // the target does not apply. Synthesis replaces observed values as well, while imputation
    // leaves them.
    if (not_applying) {
        value.status = kTargetNotApplying;
    } else if (to_impute || synthesizing) {
        value.status = kTargetToDraw;
    } else {
        value.status = kTargetKnownAgain;
    }
    if (value.status == kTargetToDraw) {
        new_value(run, record, value);
    } else if (categorical_target(run)) {
        // A value that is known again gets the marker too, but it is never written: the writers
        // below skip that status.
        const std::int16_t code = kCodeNotApplying;
        std::memcpy(value.bytes, &code, sizeof code);
    } else {
        std::memcpy(value.bytes, &kRestrictedMarker, sizeof kRestrictedMarker);
    }
    return value;
}

void append_target_entry(RecordBuffer& out, int target, const TargetValue& value) {
    out.append_value(static_cast<std::int16_t>(target));
    out.append(value.bytes, kValueBytes);
}

// Every record starts with its own length, which is known only once the entries are in. The first
// four bytes are therefore reserved by the callers and overwritten here, and the length includes
// them.
void write_correction_record(runtime::biofile* file, RecordBuffer& out) {
    const auto length = static_cast<std::int32_t>(out.length);
    std::memcpy(out.bytes, &length, sizeof length);
    runtime::write_block_record(file, out.bytes, out.length);
}

// A new record of one entry for the case.
void write_new_merge_record(runtime::biofile* file, RecordBuffer& out, std::int32_t case_number,
                            const TargetValue& value) {
    const ImputeRun& run = impute_run();
    out.clear();
    out.append_value(std::int32_t{0});
    out.append_value(case_number);
    // These fields are present only when the run's merge records carry them. Their order and size
    // must agree with merge_header_bytes, which update_merge_record uses to find the entries.
    if (merge_records_have_multiple()) out.append_value(static_cast<std::int16_t>(run.parameters.multiple));
    if (merge_records_have_implicate()) out.append_value(static_cast<std::int16_t>(run.parameters.implicate));
    append_target_entry(out, run.target, value);
    write_correction_record(file, out);
}

// The record of the current key with the target's entry updated: given the
// new value, appended when it has none, left out when the observed value
// shows through again.
void update_merge_record(runtime::biofile* file, RecordBuffer& out, const MergeRecord& record,
                         const TargetValue& value) {
    const int target = impute_run().target;
    out.clear();
    // The key stays the same, so the header is copied whole. The old length in it is replaced when
    // the record is written.
    out.append(record.bytes, merge_header_bytes());
    bool found = false;
    for (int e = 0; e < record.entry_count; ++e) {
        if (record.entry_variable(e) != target) {
            out.append(record.bytes + merge_header_bytes() + e * kMergeEntryBytes, kMergeEntryBytes);
            continue;
        }
        // Noted even when the entry is left out. The new value takes the old entry's place, so
        // other entries keep their order, and the append below cannot add a second one.
        found = true;
        if (value.status != kTargetKnownAgain) append_target_entry(out, target, value);
    }
    if (!found && value.status != kTargetKnownAgain) append_target_entry(out, target, value);
    write_correction_record(file, out);
}

void copy_merge_record(runtime::biofile* file, const MergeRecord& record) {
    runtime::write_block_record(file, record.bytes, record.length);
}

// A length word of 0 marks the end. It cannot be confused with a record, whose length covers at
// least its header.
void end_merge_file(runtime::biofile* file) {
    const std::int32_t end = 0;
    runtime::write_block_record(file, &end, sizeof end);
    runtime::close_block_file(file, runtime::BlockKeep);
}

// The file the merge writes: the spare, or a new one kept in memory until it
// outgrows its buffer.
runtime::biofile* open_new_merge_file(const ImputeRun& run) {
    // The first call finds neither file and creates wk3, and the second finds only a current file
    // and creates wk4. From the third on the spare is overwritten, so the two files alternate.
    if (run.spare_merge_file != nullptr) return runtime::bopen("", run.spare_merge_file, runtime::BlockWrite, 0, 0);
    const char* extension = run.merge_file != nullptr ? "wk4" : "wk3";
    return runtime::bopen(runtime::run_file_name(extension), nullptr, runtime::BlockWrite | runtime::BlockInMemory,
                          -1, 0);
}

}  // namespace

void correct_data() {
    stop_when_interrupted();
    runtime::write_log_line(false, "  Correct data");
    ImputeRun& run = impute_run();
    runtime::biofile* new_file = open_new_merge_file(run);
    MergeRecord old;
    // The first comparison uses this record before the loop has read any, so opening must leave it
    // at the first record or at the end.
    open_merge_file_for_reading(old);
    RecordBuffer out;

    while (const char* bytes = runtime::read_block_record(run.draw_file, nullptr, 0)) {
        const auto* record = reinterpret_cast<const unsigned char*>(bytes);
        const std::int32_t case_number = record_case(record);
        const TargetValue value = target_value(run, record);
        int order = compare_merge_key(old, case_number, run.parameters);
        // Records with smaller keys belong to cases or passes that this target does not touch now.
        // With records for cases 3, 5 and 9 and draw cases 5 and 7 of the same multiple and
        // implicate, 3 is copied, 5 updated, 7 inserted if it needs a value, and 9 copied by the
        // loop after this one.
        for (; order > 0; order = compare_merge_key(old, case_number, run.parameters)) {
            copy_merge_record(new_file, old);
            read_merge_record(old);
        }
        if (order == 0) {
            update_merge_record(new_file, out, old, value);
            // The old record has been rewritten, so it must be passed over or the next round would
            // copy it again.
            read_merge_record(old);
        } else if (value.status != kTargetKnownAgain) {
            write_new_merge_record(new_file, out, case_number, value);
        }
    }
    for (; !old.at_end(); read_merge_record(old)) copy_merge_record(new_file, old);

    runtime::close_block_file(run.draw_file, runtime::BlockKeep);
    runtime::close_block_file(run.merge_file, runtime::BlockKeep);
    end_merge_file(new_file);
    runtime::free_memory(out.bytes);
    runtime::free_memory(old.bytes);
    // The file just read becomes the next one to overwrite. This must come before merge_file is
    // replaced, or the old file would be lost.
    run.spare_merge_file = run.merge_file;
    run.merge_file = new_file;
}

// Walks each model variable's clauses as they are laid out: a word of 0 or more opens a clause,
// the next gives its number of terms, and each term is a pair of words. A negative word ends the
// list.
void check_bounds_program(const ImputeControlFile& control) {
    const WordSection& program = control.bounds;
    if (program.words == nullptr) return;
    const int models = control.model_variable_count();
    // abort_with_error does not return, so the walk never goes on with an index that failed.
    const auto fail = [&](int variable, const char* what) {
        runtime::abort_with_error(
            runtime::format_text("Invalid control file: bounds of %s: %s", control.name_of(variable), what));
    };
    for (int v = 0; v < models; ++v) {
        int at = control.bounds_start(v);
        if (at <= 0) continue;
        if (at >= program.count) fail(v, "start outside the section");
        while (program.words[at] >= 0) {
            if (at + 1 >= program.count) fail(v, "clause outside the section");
            const int terms = program.words[at + 1];
            const int end = at + 2 + 2 * terms;
            // A clause at word 10 with 2 terms ends at 16. That word must exist too, since it is
            // read next as the following clause or the end mark.
            if (terms < 0 || end >= program.count) fail(v, "clause outside the section");
            for (int t = at + 2; t < end; t += 2) {
                const int operand = program.words[t + 1];
                if (operand >= 0 && operand >= control.constant_count) fail(v, "constant index");
                // An operand of 0 or more is a constant's index. A negative one names a variable
                // as -1 - operand, so -1 is variable 0 and -4 is variable 3, which must be a model
                // variable that holds numbers.
                if (operand < 0 && (-1 - operand >= models || !holds_numbers(control.type_words[-1 - operand]))) {
                    fail(v, "variable");
                }
            }
            at = end;
        }
    }
}

}  // namespace impute::procedure
