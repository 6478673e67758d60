/*
 * Prepares the data for fitting and drawing one target. Work records are overlaid with merge
 * entries, tested against restriction clauses, given their interaction slots, and then added to
 * the cross-products, written to the fit or draw file, or both. update_model_data makes one pass
 * when the implicate number is negative and two passes, with both inputs rewound between them,
 * when it is not. The helpers pass results on through the shared ImputeRun, mainly its record
 * buffer and case_status, so the order merge, restrictions, interactions, cross-products matters.
 * The merge file is read forward in step with the work file, which needs both in ascending case
 * order.
 */
#include "impute/procedure/model_data.h"

#include <cstdint>
#include <cstring>

#include "impute/models/model_design.h"
#include "impute/models/model_workspace.h"
#include "impute/procedure/code_tables.h"
#include "impute/procedure/control_file.h"
#include "impute/procedure/run_state.h"
#include "impute/runtime/block_file.h"
#include "impute/runtime/engine_options.h"
#include "impute/runtime/log_file.h"
#include "impute/runtime/run_guard.h"
#include "impute/runtime/text.h"
#include "impute/runtime/tracked_memory.h"

namespace impute::procedure {
namespace {

using runtime::format_text;

// Restriction operators: the value x of the restricting variable ...
enum RestrictionOperator : int {
    kEquals = 0,      // == a
    kBetween = 1,     // a <= x <= b
    kLessThan = 2,    // < a
    kAtMost = 3,      // <= a
    kGreaterThan = 4, // > a
    kAtLeast = 5,     // >= a
};
// check_restriction_program refuses operators above this one, so an operator added after kAtLeast
// has to move this constant as well.
constexpr int kLastOperator = kAtLeast;

// A condition is its operator followed by one constant index, or by two for kBetween. The words 1
// 4 7 0 2 are thus a range test at offset 0 and an equality test at offset 3.
int condition_words(int op) { return op == kBetween ? 3 : 2; }

// Decides how a variable's slot is read and copied: as an 8-byte double when true, as a 16-bit
// category index when false.
bool is_numeric(int variable) { return holds_numbers(impute_run().control.type_words[variable]); }

// Tests for the exact to-impute marker; a slot marked as not applying does not count as missing
// here.
bool target_is_missing(const ImputeRun& run) {
    const std::int32_t slot = run.slot_offsets[run.target];
    if (is_numeric(run.target)) return slot_number(run.record, slot) == kImputeMarker;
    return slot_code(run.record, slot) == kCodeToImpute;
}

// -1, 0 or 1 as value compares with the constant, as 8 unsigned bytes or as doubles.
int compare_value(const CodeValue& value, double constant, bool character) {
    if (character) {
        // The constant of a character variable carries its text in the double's own bytes, so the
        // order is byte order: 'A' (65) comes before 'a' (97).
        const int order = std::memcmp(value.bytes, &constant, sizeof constant);
        return order < 0 ? -1 : order > 0 ? 1 : 0;
    }
    const double x = value.number();
    return x < constant ? -1 : x > constant ? 1 : 0;
}

bool condition_holds(const CodeValue& value, bool character, const std::int16_t* words) {
    const double* constants = impute_run().control.constants;
    // words[1] and words[2] are indexes into the constants, not values. With words 1 4 7,
    // constants[4] = 18 and constants[7] = 65, the value 30 gives a = 1 and then -1 against 65, so
    // the range holds.
    const int a = compare_value(value, constants[words[1]], character);
    switch (words[0]) {
    case kEquals: return a == 0;
    case kBetween: return a >= 0 && compare_value(value, constants[words[2]], character) <= 0;
    case kLessThan: return a < 0;
    case kAtMost: return a <= 0;
    case kGreaterThan: return a > 0;
    case kAtLeast: return a >= 0;
    default: return false;  // the control-file check refuses other operators
    }
}

// A clause holds when any of its conditions holds for the restricting
// variable's value; a variable still to impute, or not applying, fails it.
bool clause_holds(const ImputeRun& run, int restricting, const std::int16_t* conditions, int length) {
    const std::int32_t slot = run.slot_offsets[restricting];
    CodeValue value;
    bool character = false;
    if (is_numeric(restricting)) {
        const double x = slot_number(run.record, slot);
        // The markers lie at or below kImputeMarker, so this one test covers both of them; real
        // values have to lie above it.
        if (x <= kImputeMarker) return false;
        value = CodeValue::of_number(x);
    } else {
        const int code = slot_code(run.record, slot);
        if (code < 0) return false;
        // Constants are compared with the code itself, not with its position among the variable's
        // categories.
        value = code_of(restricting, code);
        character = has_character_codes(restricting);
    }
    // Conditions differ in length, so the step depends on the operator at hand. A clause of length
    // 0 never enters the loop and fails.
    for (int at = 0; at < length; at += condition_words(conditions[at])) {
        if (condition_holds(value, character, conditions + at)) return true;
    }
    return false;
}

// Every clause of variable's restriction holds in the current case.
bool variable_applies(const ImputeRun& run, int variable) {
    const WordSection& program = run.control.restrictions;
    int at = run.control.restriction_start(variable);
    // Each clause is the restricting variable, the length of its condition list in words, and the
    // list; a negative word ends the program. The words 3 2 0 5 -1 say that variable 3 must equal
    // constants[5].
    while (program.words[at] >= 0) {
        const int length = program.words[at + 1];
        if (!clause_holds(run, program.words[at], program.words + at + 2, length)) return false;
        at += 2 + length;
    }
    return true;
}

// Variables from model_variable_count on are interactions and carry no restriction; testing that
// first keeps them out of restriction_start. A start of 0 means the variable is unrestricted.
bool has_restriction(const ImputeRun& run, int variable) {
    return variable < run.parameters.model_variable_count && run.control.restriction_start(variable) > 0;
}

// A restricted variable that does not apply to the case as a predictor:
// 0.0, or its restricted code (its last).
void set_not_applying_predictor(ImputeRun& run, int variable) {
    const std::int32_t slot = run.slot_offsets[variable];
    if (is_numeric(variable)) {
        set_slot_number(run.record, slot, 0.0);
    } else {
        set_slot_code(run.record, slot, run.category_counts[variable] - 1);
    }
}

// A value that does not apply, from a merge record, enters a model as 0.0 or
// as the restricted code.
void settle_not_applying_marker(ImputeRun& run, int variable) {
    // Replaces nothing but the not-applying marker; observed values and the to-impute marker stay
    // as they are.
    const std::int32_t slot = run.slot_offsets[variable];
    if (is_numeric(variable)) {
        if (slot_number(run.record, slot) == kRestrictedMarker) set_slot_number(run.record, slot, 0.0);
    } else if (slot_code(run.record, slot) == kCodeNotApplying) {
        set_slot_code(run.record, slot, run.category_counts[variable] - 1);
    }
}

bool entry_marks_not_applying(int variable, const unsigned char* value) {
    if (is_numeric(variable)) {
        // Entry values stand in the merge record without alignment, so they are copied out instead
        // of being read through a cast pointer.
        double number;
        std::memcpy(&number, value, sizeof number);
        return number == kRestrictedMarker;
    }
    std::int16_t code;
    std::memcpy(&code, value, sizeof code);
    return code == kCodeNotApplying;
}

void apply_merge_entries(ImputeRun& run, const MergeRecord& merge) {
    // A non-negative implicate means synthesis, where entries overwrite the record whatever the
    // variable's role. While imputing, the role decides what happens to an entry.
    const bool synthesizing = run.parameters.implicate >= 0;
    for (int e = 0; e < merge.entry_count; ++e) {
        const int variable = merge.entry_variable(e);
        if (variable < 0 || variable >= run.parameters.model_variable_count) continue;
        const unsigned char* value = merge.entry_value(e);
        const int role = run.roles[variable];
        if (role == kPredictorRole || synthesizing) {
            std::memcpy(run.record + run.slot_offsets[variable], value, is_numeric(variable) ? 8 : 2);
        } else if (role == kOffsetRole) {
            // Kept aside: a fit case keeps its observed exposure.
            std::memcpy(&run.merged_offset, value, sizeof run.merged_offset);
        } else if (run.restriction_flag && role == kTargetRole && entry_marks_not_applying(variable, value)) {
            // The merge file holds a not-applying entry for the target. If the work record has a
            // known value and the restriction now holds, this status sends the case to the draw
            // file as well as into the fit.
            run.case_status = kTargetKnownAgain;
        }
    }
}

void read_work_record(ImputeRun& run, bool& more) {
    more = runtime::read_block_record(run.work_file, run.record, run.record_length) != nullptr;
}

void write_record(runtime::biofile* file, const ImputeRun& run) {
    runtime::write_block_record(file, run.record, run.record_length);
}

// Steps 4 and 5 of a case that is not restricted: its interactions, then, as
// a fit case, its cross-products and <base>.wk2.
void take_fit_case(ImputeRun& run) {
    // Interactions are computed before the return below because cases to draw need their predictor
    // slots filled too.
    if (run.interaction_flag) compute_interaction_values();
    // A target still to be drawn has no known value and must stay out of the cross-products and
    // the fit file.
    if (run.case_status == kTargetToDraw) return;
    const std::int32_t slot = run.slot_offsets[run.target];
    if (run.target_type == kMixed && slot_number(run.record, slot) == 0.0) {
        // The zero-or-not indicator replaces the value's first 16 bits; the
        // cross-products describe the non-zero amounts only.
        run.zero_seen = true;
        set_slot_code(run.record, slot, 0);
    } else {
        models::model_workspace().record = run.record;
        // The amount has to be added before the indicator 1 overwrites part of it in the slot.
        models::add_case_to_crossproducts();
        if (run.target_type == kMixed) set_slot_code(run.record, slot, 1);
    }
    // A continuous target is fitted from the cross-products alone, so update_model_data opens no
    // fit file for it.
    if (run.target_type != kContinuous) write_record(run.fit_file, run);
}

// A count drawn for a case whose exposure is missing too takes the exposure
// imputed for the case (the offset variable is ordered before its count).
void take_imputed_offset(ImputeRun& run) {
    // merged_offset is reset to the marker for each case, so finding the marker here means that no
    // exposure was merged and the slot keeps its own.
    if (run.offset_variable < 0 || run.merged_offset == kImputeMarker) return;
    set_slot_number(run.record, run.slot_offsets[run.offset_variable], run.merged_offset);
}

void build_imputation_data(ImputeRun& run) {
    bool more = true;
    for (read_work_record(run, more); more; read_work_record(run, more)) {
        // Both fields may be changed by the merge step and would otherwise carry over from the
        // previous case.
        run.case_status = kTargetKnown;
        run.merged_offset = kImputeMarker;
        apply_merged_values(0);
        // Follows the merge step so that a target missing in the work record is drawn even if its
        // merge entry had set kTargetKnownAgain.
        if (target_is_missing(run)) run.case_status = kTargetToDraw;
        if (run.restriction_flag && apply_restrictions() == 1) {
            // The slot now holds the not-applying marker; the case skips the fit and its
            // interactions but still goes to the draw file.
            write_record(run.draw_file, run);
            continue;
        }
        take_fit_case(run);
        // The imputed exposure goes in after take_fit_case and for drawn cases alone, so
        // cross-products and fit records keep the observed one.
        if (run.case_status == kTargetToDraw) take_imputed_offset(run);
        if (run.case_status != kTargetKnown) write_record(run.draw_file, run);
    }
}

void rewind_merge_file(ImputeRun& run) {
    if (run.merge_file == nullptr) return;
    runtime::close_block_file(run.merge_file, runtime::BlockRewind);
    // apply_merged_values compares against a record already read, so the first one has to be
    // loaded again after the rewind.
    read_merge_record(run.merge);
}

// Every case gets a new value; the model is fitted on the completed data of
// the multiple (observed and imputed values), the new values drawn from the
// current implicate's values of the predictors.
void build_synthesis_data(ImputeRun& run) {
    bool more = true;
    for (read_work_record(run, more); more; read_work_record(run, more)) {
        apply_merged_values(1);
        bool restricted = false;
        if (run.restriction_flag) {
            // apply_restrictions returns 1 on a status left at kTargetNotApplying, so the status
            // is reset before the call.
            run.case_status = kTargetKnown;
            restricted = apply_restrictions() == 1;
        }
        if (run.interaction_flag && !restricted) compute_interaction_values();
        write_record(run.draw_file, run);
    }
    // The second pass starts again at the first case, so both inputs go back to their beginning.
    runtime::close_block_file(run.work_file, runtime::BlockRewind);
    rewind_merge_file(run);
    runtime::close_block_file(run.draw_file, runtime::BlockKeep);

    for (read_work_record(run, more); more; read_work_record(run, more)) {
        // Flag 0 leaves out synthesized values, so the fit sees observed and imputed values only.
        apply_merged_values(0);
        run.case_status = kTargetKnown;
        if (target_is_missing(run)) continue;
        if (run.restriction_flag && apply_restrictions() == 1) continue;
        take_fit_case(run);
    }
}

// The first call creates the run file with its record length; later calls reopen the same handle
// for the next target.
runtime::biofile* open_for_writing(runtime::biofile* file, const char* extension, std::int32_t record_length) {
    if (file == nullptr) {
        return runtime::bopen(runtime::run_file_name(extension), nullptr, runtime::BlockWrite, -1, record_length);
    }
    return runtime::bopen("", file, runtime::BlockWrite, 0, 0);
}

}  // namespace

void update_model_data() {
    stop_when_interrupted();
    runtime::write_log_line(false, "  Update data");
    ImputeRun& run = impute_run();
    const std::int64_t elements = numerics::packed_size(models::design_width());
    // Cases are accumulated into the matrix, so sums of the previous target must be cleared; just
    // the triangle used by this design is touched.
    std::memset(models::model_workspace().matrix, 0, static_cast<std::size_t>(elements) * sizeof(double));

    run.draw_file = open_for_writing(run.draw_file, "wk1", run.record_length);
    if (run.target_type != kContinuous) run.fit_file = open_for_writing(run.fit_file, "wk2", run.record_length);
    open_merge_file_for_reading(run.merge);
    if (run.record == nullptr) run.record = runtime::getmem_array<unsigned char>(run.record_length);
    // dispatch_mixed reads this after the pass to decide whether a zero-or-not model is needed.
    run.zero_seen = false;

    if (run.parameters.implicate >= 0) {
        build_synthesis_data(run);
    } else {
        build_imputation_data(run);
    }

    runtime::close_block_file(run.work_file, runtime::BlockRewind);
    runtime::close_block_file(run.merge_file, runtime::BlockKeep);
    runtime::close_block_file(run.draw_file, runtime::BlockKeep);
    if (run.target_type != kContinuous) runtime::close_block_file(run.fit_file, runtime::BlockKeep);
}

void apply_merged_values(int synthesis_flag) {
    ImputeRun& run = impute_run();
    MergeRecord& merge = run.merge;
    const std::int32_t case_number = record_case(run.record);
    const int multiple = run.parameters.multiple;
    const int implicate = run.parameters.implicate;
    // Stops at the first merge record beyond the current case, multiple and implicate and keeps it
    // for a later call. For case 5 and multiple 1, the records (4,0) and (5,0) are skipped, (5,1)
    // is applied and (6,0) stops the walk.
    while (!merge.at_end()) {
        if (case_number < merge.case_number) return;
        if (case_number == merge.case_number) {
            if (multiple < merge.multiple) return;
            if (multiple == merge.multiple) {
                if (implicate < merge.implicate) return;
                // Imputed values have a negative implicate and are always taken. For implicate 2
                // with flag 1, records -1 and 2 are applied while 0 and 1 are passed over; with
                // flag 0 just -1 is applied.
                const bool other_implicate =
                    merge.implicate >= 0 && (merge.implicate != implicate || synthesis_flag == 0);
                if (!other_implicate) apply_merge_entries(run, merge);
            }
        }
        read_merge_record(merge);
    }
}

int apply_restrictions() {
    ImputeRun& run = impute_run();
    // Predictors are handled in list order in the shared record, so a later test sees the slots an
    // earlier one has changed.
    for (int p = 0; p < run.predictor_count; ++p) {
        const int variable = run.predictor_list[p];
        if (has_restriction(run, variable) && !variable_applies(run, variable)) {
            set_not_applying_predictor(run, variable);
        }
    }
    if (has_restriction(run, run.target) && !variable_applies(run, run.target)) {
        run.case_status = kTargetNotApplying;
        const std::int32_t slot = run.slot_offsets[run.target];
        if (is_numeric(run.target)) {
            set_slot_number(run.record, slot, kRestrictedMarker);
        } else {
            set_slot_code(run.record, slot, kCodeNotApplying);
        }
    }
    if (run.case_status == kTargetNotApplying) return 1;
    const int models = run.parameters.model_variable_count;
    // Remaining markers are replaced after all the tests, because clause_holds must still see
    // them; a marker turned into 0.0 too early would pass for a real value.
    for (int p = 0; p < run.predictor_count; ++p) {
        if (run.predictor_list[p] < models) settle_not_applying_marker(run, run.predictor_list[p]);
    }
    settle_not_applying_marker(run, run.target);
    return 0;
}

void compute_interaction_values() {
    ImputeRun& run = impute_run();
    const ImputeControlFile& control = run.control;
    const int models = control.model_variable_count();
    for (int p = 0; p < run.predictor_count; ++p) {
        const int variable = run.predictor_list[p];
        if (variable < models) continue;
        const std::int16_t* definition = control.interactions.words + control.interaction_starts[variable - models];
        int combined = 0;
        double product = 1.0;
        for (int k = 1; k <= definition[0]; ++k) {
            const int component = definition[k];
            const std::int32_t slot = run.slot_offsets[component];
            if (!is_numeric(component)) {
                // Numbers the combinations with the last component running fastest. Components
                // with 3 and 4 categories at codes 2 and 1 give 2 and then 2 * 4 + 1 = 9.
                combined = combined * run.category_counts[component] + slot_code(run.record, slot);
            } else if (const double value = slot_number(run.record, slot); value == 0.0) {
                // After a factor of 0.0 the product is fixed at 0.0 and later factors are not
                // multiplied in.
                product = 0.0;
            } else if (product != 0.0) {
                product *= value;
            }
        }
        const std::int32_t slot = run.slot_offsets[variable];
        const std::uint16_t type_word = control.type_words[variable];
        // The type chooses the slot's layout: the combination alone, the combination followed by
        // the product, or the product alone.
        if (!holds_numbers(type_word)) {
            set_slot_code(run.record, slot, combined);
        } else if (model_type_of(type_word) == kNumericInteraction) {
            set_slot_code(run.record, slot, combined);
            set_slot_number(run.record, slot + kInteractionProductOffset, product);
        } else {
            // With more than one combination, combination 0 contributes nothing. For a product of
            // 3.5 and a count of 2, combination 0 stores 0.0 and combination 1 stores 3.5.
            const bool counts = run.category_counts[variable] == 1 || combined != 0;
            set_slot_number(run.record, slot, counts ? product : 0.0);
        }
    }
}

void check_restriction_program(const ImputeControlFile& control) {
    const WordSection& program = control.restrictions;
    if (program.words == nullptr) return;
    const int models = control.model_variable_count();
    // The tests below go on to use the words they have just checked, so they rely on this call not
    // coming back.
    const auto fail = [&](int variable, const char* what) {
        runtime::abort_with_error(format_text("Invalid control file: restriction of %s: %s", control.name_of(variable), what));
    };
    for (int v = 0; v < models; ++v) {
        int at = control.restriction_start(v);
        if (at <= 0) continue;
        if (at >= program.count) fail(v, "start outside the section");
        while (program.words[at] >= 0) {
            if (program.words[at] >= models) fail(v, "restricting variable");
            if (at + 1 >= program.count) fail(v, "clause outside the section");
            const int length = program.words[at + 1];
            const int end = at + 2 + length;
            // The word at end is read next as a clause or terminator, so it must lie inside too.
            // With 10 words, a clause at 5 of length 3 ends at 10 and is refused.
            if (length < 0 || end >= program.count) fail(v, "clause outside the section");
            for (int c = at + 2; c < end;) {
                const int op = program.words[c];
                if (op < 0 || op > kLastOperator) fail(v, "operator");
                const int words = condition_words(op);
                // Keeps a condition from running into the next clause: a kBetween in a list of
                // length 2 needs 3 words and is refused.
                if (c + words > end) fail(v, "condition list length");
                for (int k = 1; k < words; ++k) {
                    const int index = program.words[c + k];
                    if (index < 0 || index >= control.constant_count) fail(v, "constant index");
                }
                c += words;
            }
            at = end;
        }
    }
}

}  // namespace impute::procedure
