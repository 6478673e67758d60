// TRANSFORM's new layout (the default type and the variable lines applied,
// the fields laid end to end) and its output dictionary.
#include "datamgmt/transform/transform.h"

#include "core/cases/field_values.h"
#include "core/cases/getdic.h"
#include "core/cases/unit_sets.h"
#include "core/dictionary/dictionary_records.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/text/field_format.h"
#include "datamgmt/common/dictionary_output.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace kalv::datamgmt {
namespace {

// Computes the layout of the output record and describes it in the new dictionary.
// apply_transform_specs works on copies of the set's entries: default type first, then the
// variable lines, then widths made legal and locations assigned, and only then are the results
// passed to updic and setdic. It leaves the types for the dictionary in request.DictionaryTypes,
// in table order, and write_transform_dictionary reads them together with the set's updated
// entries, so it has to run second.
constexpr int kWidestCharacterNumber = 16;
// The message naming unknown variables lists those that end before this column.
constexpr std::size_t kUnknownListEnd = 58;

bool is_number_type(char type) { return type != core::kAlphabetic; }

// A number retyped as text is delivered as a character real of the text
// width, so that its decimals survive.
char delivered_type(char dictionary_type, char input_type) {
    // The dictionary type itself stays alphabetic, as write_transform_dictionary takes it from
    // DictionaryTypes; only the type given to updic differs.
    return dictionary_type == core::kAlphabetic && is_number_type(input_type) ? core::kCharacterReal : dictionary_type;
}

// Forces the output width to one the type can have. A character integer is cut to 16 columns, a
// binary integer becomes 4 bytes without decimals, and a binary real gets 4 or 8 bytes: width 3
// becomes 4, width 5 becomes 8.
void normalise(core::VariableEntry& entry, char type) {
    switch (type) {
        case core::kCharacterInteger: entry.output_width = std::min(entry.output_width, kWidestCharacterNumber); break;
        case core::kBinaryInteger:
            entry.output_width = 4;
            entry.output_ndec = 0;
            break;
        case core::kBinaryReal: entry.output_width = entry.output_width > 4 ? 8 : 4; break;
        default: break;
    }
}

std::string variable_name(int number) { return (number < 0 ? "R" : "V") + core::format_int(std::abs(number), 0); }

// Lists names until one would pass the column limit, then stops. "Variables" takes 9 characters
// and " V1234" takes 6, so eight such names reach 57 and a ninth is left out.
void report_unknown(const std::vector<int>& numbers) {
    std::string message = "Variables";
    for (int number : numbers) {
        const std::string item = " " + variable_name(number);
        if (message.size() + item.size() > kUnknownListEnd) break;
        message += item;
    }
    core::report_error(message + " are not in the dictionary");
    core::set_abort_flag();
}

}  // namespace

void apply_transform_specs(TransformRequest& request) {
    const TransformModuleData& data = transform_module_data();
    core::VariableTable& table = core::unit_set(request.Set).variables;
    const int count = request.VariableCount;
    // Copies, so that a refused specification or a record that is too long returns with the set's
    // table unchanged.
    std::vector<core::VariableEntry> entries;
    std::vector<char>& types = request.DictionaryTypes;
    types.clear();
    for (int i = 1; i <= count; ++i) {
        entries.push_back(table.entry(i));
        types.push_back(table.entry(i).input_type);
    }

    if (data.DefaultType != 'O') {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            core::VariableEntry& entry = entries[i];
            if (!is_number_type(types[i])) continue;  // text is never retyped
            // Binary widths count bytes, not columns, so they need converting when no default
            // width is set: a 4-byte integer gets 2 * 4 + 2 = 10 columns, a 2-byte one 6, a real
            // 10. The test needs the old type, so it precedes the assignment to types[i].
            if (data.DefaultWidth == 0 && data.DefaultType == core::kCharacterInteger &&
                (types[i] == core::kBinaryInteger || types[i] == core::kBinaryReal))
                entry.output_width = types[i] == core::kBinaryInteger ? 2 * entry.output_width + 2 : 10;
            if (data.DefaultWidth != 0) entry.output_width = data.DefaultWidth;
            types[i] = data.DefaultType;
        }
    }

    // Gathered over all the lines so that one message can name several variables, each once even
    // if it was named twice.
    std::vector<int> unknown;
    for (const TransformSpecification& spec : request.Specifications) {
        std::size_t i = 0;
        while (i < entries.size() && entries[i].number != spec.number) ++i;
        if (i == entries.size()) {
            if (std::find(unknown.begin(), unknown.end(), spec.number) == unknown.end()) unknown.push_back(spec.number);
            continue;
        }
        core::VariableEntry& entry = entries[i];
        // Tests the type in the input, not the one set so far: text cannot become a number, though
        // a number may become text.
        if (spec.type != 'O' && spec.type != core::kAlphabetic && !is_number_type(entry.input_type)) {
            core::report_error("Alphabetic variable " + variable_name(spec.number) + " cannot take TYPE=" + spec.type);
            core::set_abort_flag();
            return;
        }
        // Lines apply in order on top of the default, so a later line for the same variable
        // overrides only what it gives.
        if (spec.width != 0) entry.output_width = spec.width;
        if (spec.ndec != resources::kTransformKeepDecimals) entry.output_ndec = spec.ndec;
        if (spec.type != 'O') {
            // types[i] may already hold the default type. If that made the variable a character
            // integer, its width is in columns and is kept; only a type that is still binary gets
            // 10.
            if (spec.width == 0 && spec.type == core::kCharacterInteger &&
                (types[i] == core::kBinaryInteger || types[i] == core::kBinaryReal))
                entry.output_width = 10;
            types[i] = spec.type;
        }
    }
    if (!unknown.empty()) {
        report_unknown(unknown);
        return;
    }

    // End to end, summed in 64 bits so that no run of wide fields can wrap.
    long long loc = entries.empty() ? 1 : entries.front().output_loc;
    long long end = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        core::VariableEntry& entry = entries[i];
        // Has to come before the width is used, as it may change it. Widths 4, 8 and 3 starting at
        // 1 then give locations 1, 5 and 13 and a record length of 15.
        normalise(entry, types[i]);
        // The clamp only keeps the cast to int in range; the length check below uses the unclamped
        // end.
        entry.output_loc = static_cast<int>(std::min<long long>(loc, core::kMaxRecordLength + 1));
        end = std::max(end, loc + entry.output_width - 1);
        loc += entry.output_width;
    }
    if (!record_length_fits(end)) return;
    request.RecordLength = static_cast<int>(end);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const core::VariableEntry& entry = entries[i];
        // Table positions count from 1, the vectors from 0.
        core::updic(request.Set, entry.output_loc, entry.output_width, entry.output_ndec,
                    delivered_type(types[i], entry.input_type), static_cast<int>(i) + 1);
    }
    core::setdic(request.Set);
}

void write_transform_dictionary(const TransformRequest& request, bool& out_of_order) {
    const core::VariableTable& table = core::unit_set(request.Set).variables;
    DictionaryOutput output;
    out_of_order = false;
    bool first = true;
    int previous = 0;
    write_copied_variables(request.Set, output, [&](core::DictionaryVariable& variable) {
        int index = 0;
        // Matches on the signed number, so this lookup has to precede the abs below; afterwards a
        // recode variable would no longer be found under its negative number.
        for (int i = 1; i <= request.VariableCount && index == 0; ++i)
            if (table.entry(i).number == variable.number) index = i;
        if (index == 0) return false;
        const core::VariableEntry& entry = table.entry(index);
        variable.number = std::abs(variable.number);  // a recode variable becomes a dictionary variable
        // Equal numbers count as out of order too: 3, 7, -5 is written as 3, 7, 5, and V5 followed
        // by R5 as 5, 5; both set the flag.
        if (!first && variable.number <= previous) out_of_order = true;
        first = false;
        previous = variable.number;
        variable.loc = entry.output_loc;
        variable.width = entry.output_width;
        variable.ndec = entry.output_ndec;
        variable.type = request.DictionaryTypes[static_cast<std::size_t>(index - 1)];
        return true;
    });
    if (!core::aborted()) output.keep();
}

}  // namespace kalv::datamgmt
