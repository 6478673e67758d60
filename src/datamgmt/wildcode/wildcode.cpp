// WILDCODE's entry, its general option statement, the code rule
// statements and the opening of the data.
#include "datamgmt/wildcode/wildcode.h"

#include "core/cases/case_reader.h"
#include "core/cases/field_values.h"
#include "core/cases/getdic.h"
#include "core/cases/unit_sets.h"
#include "core/listing/command_heading.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/filter_and_title.h"
#include "core/options/option_parser.h"
#include "core/options/statement_reader.h"
#include "core/session_settings.h"
#include "core/text/field_format.h"

#include <algorithm>
#include <string>
#include <vector>

namespace kalv::datamgmt {
namespace {

using namespace resources;

// GETDIC: names kept, every field delivered as characters.
constexpr std::string_view kGetdicFlags = "011000D";
constexpr int kBinaryFieldWidth = 24;
constexpr int kCheckedDecimals = 10;

std::vector<int> variables_of(const core::OptionValues& values, int keyword) {
    const int slot = values.first_slot(keyword);
    std::vector<int> list;
    for (int i = 0; i < values.slot(slot + 1); ++i) list.push_back(values.variable_at(values.slot(slot) + i));
    return list;
}

std::vector<int> integers_of(const core::OptionValues& values, int keyword) {
    const int slot = values.first_slot(keyword);
    std::vector<int> list;
    for (int i = 0; i < values.slot(slot + 1); ++i) list.push_back(values.integer_at(values.slot(slot) + i));
    return list;
}

// ALL or no variables: every variable, and the last rule.
bool is_last_code_rule(const core::OptionValues& values) {
    return variables_of(values, kWildcodeVarsKeyword).empty();
}

// The rule a statement gives, but for its variables.
CodeSpecification code_rule(const core::OptionValues& values) {
    CodeSpecification specification;
    specification.Codes = integers_of(values, kWildcodeCodesKeyword);
    specification.CodeCount =
        static_cast<int>(specification.Codes.size()) * values.slot(values.first_slot(kWildcodeValidKeyword));
    specification.Minimum = values.integer_at(values.slot(values.first_slot(kWildcodeMinKeyword)));
    specification.Maximum = values.integer_at(values.slot(values.first_slot(kWildcodeMaxKeyword)));
    return specification;
}

// A rule stored after `stored` entries of the list would not fit: the rules end at it.
bool overflows_code_rules(int stored, const CodeSpecification& specification) {
    return stored + specification.stored_size() > kCodeSpecificationCapacity;
}

void read_general_statement(WildcodeModuleData& data) {
    core::read_filter_and_title(1);
    if (core::aborted()) return;
    core::begin_option_parse(kWildcodeMaxIds);
    core::OptionValues values;
    core::parse_option_statement(WildcodeGeneralKeywordTable, values);
    if (values.Cancelled) core::set_cancelled();
    if (values.Cancelled || values.InputEnded || core::aborted()) {
        core::set_abort_flag();
        return;
    }
    data.RecodeSetNumber = values.integer_at(values.slot(values.first_slot(kWildcodeRecodeKeyword)));
    const int print = values.first_slot(kWildcodePrintKeyword);
    data.ListingLevel = core::listing_level(values.slot(print) != 0, values.slot(print + 1) != 0);
    data.IdVariables = variables_of(values, kWildcodeIdKeyword);
    data.MaxErrors = values.integer_at(values.slot(values.first_slot(kWildcodeMaxErrorsKeyword)));
}

void read_specification_statements(WildcodeModuleData& data) {
    core::OptionValues values;
    for (;;) {
        core::begin_option_parse(core::session_settings().MaxVariables);
        core::parse_option_statement(WildcodeSpecificationKeywordTable, values);
        if (values.Cancelled) {
            core::set_cancelled();
            return;
        }
        if (core::aborted() || values.InputEnded) return;
        CodeSpecification specification = code_rule(values);
        const std::vector<int> variables = variables_of(values, kWildcodeVarsKeyword);
        if (is_last_code_rule(values)) {
            // Every variable only as the first rule; after others it only
            // ends the statements.
            if (data.Specifications.empty()) append_code_specification(data, specification, variables);
            return;
        }
        if (!append_code_specification(data, specification, variables)) return;
    }
}

// The IDs after the rules' variables, the heading and the data.
void open_data(WildcodeModuleData& data) {
    const int capacity = core::session_settings().MaxVariables;
    if (data.VariableCount > 0) {
        data.VariableList.insert(data.VariableList.end(), data.IdVariables.begin(), data.IdVariables.end());
        data.VariableCount += static_cast<int>(data.IdVariables.size());
    } else {
        data.VariableList.clear();
        data.VariableCount = -capacity;
    }
    core::print_command_header("WILD CODE CHECKER");
    core::print_run_conditions(32767, data.RecodeSetNumber);
    const bool all = data.VariableCount < 0;
    core::getdic(data.UnitSet, "IN  ", kGetdicFlags, data.ListingLevel, data.VariableCount, data.VariableList,
                 core::kKeepMissingData, data.RecodeSetNumber);
    if (core::aborted()) return;
    // The data fields arrive as 8-byte reals, read from the field as it
    // stands (12.7 is 12.7, not rounded); the pass goes back to the field's
    // characters only for one that does not read. Variables the recode set
    // makes or changes have no such field: they arrive as characters with
    // decimals, and binary ones with room for any value.
    const core::UnitSetBlock& block = core::unit_set(data.UnitSet);
    const core::VariableTable& table = block.variables;
    for (int i = 1; i <= data.VariableCount; ++i) {
        const core::VariableEntry& entry = table.entry(i);
        // ID variables keep their layout: the identification shows their text.
        const bool id =
            std::find(data.IdVariables.begin(), data.IdVariables.end(), entry.number) != data.IdVariables.end();
        if (entry.input_type == core::kAlphabetic || id) continue;
        const bool recoded = entry.number < 0 || std::any_of(block.recode_variables.begin(), block.recode_variables.end(),
                                                             [i](const auto& row) { return row.destination == i; });
        if (!recoded) {
            core::updic(data.UnitSet, 0, 8, 0, core::kBinaryReal, i);
            continue;
        }
        const bool binary = entry.input_type == core::kBinaryInteger || entry.input_type == core::kBinaryReal;
        core::updic(data.UnitSet, 0, binary ? kBinaryFieldWidth : 0, kCheckedDecimals, 'X', i);
    }
    core::keep_unconverted_text(data.UnitSet);
    core::setdic(data.UnitSet);
    if (core::aborted()) return;
    for (int& id : data.IdVariables) {
        const auto end = data.VariableList.begin() + std::min<std::ptrdiff_t>(data.VariableCount, std::ssize(data.VariableList));
        const auto found = std::find(data.VariableList.begin(), end, id);
        if (all || found == end) {
            core::report_error("ID variable V" + core::format_int(id, 0) + " not in dictionary.");
            core::set_abort_flag();
            return;
        }
        id = static_cast<int>(found - data.VariableList.begin()) + 1;
    }
}

}  // namespace

WildcodeModuleData& wildcode_module_data() {
    static WildcodeModuleData data;
    return data;
}

bool append_code_specification(WildcodeModuleData& data, CodeSpecification specification,
                               const std::vector<int>& variables) {
    if (overflows_code_rules(data.StoredLength, specification)) {
        core::report_error(
            "Too many cumulative code lists to handle; ignoring current and subsequent code specification statements");
        return false;
    }
    specification.VariableCount = static_cast<int>(variables.size());
    data.StoredLength += specification.stored_size();
    data.VariableCount += specification.VariableCount;
    data.VariableList.insert(data.VariableList.end(), variables.begin(), variables.end());
    data.Specifications.push_back(std::move(specification));
    return true;
}

void look_over_wildcode_lines() {
    if (core::read_statement().end) return;  // the general statement
    int stored = 0;
    for (;;) {
        const core::Statement read = core::read_statement();
        if (read.end) return;
        core::OptionValues values;
        // A rule the parser refuses is asked for again, not read: what it
        // becomes is the answer's to say, and the rules read on.
        if (!core::read_option_text_quietly(WildcodeSpecificationKeywordTable, read.text, values,
                                            core::session_settings().MaxVariables))
            continue;
        const CodeSpecification specification = code_rule(values);
        if (is_last_code_rule(values) || overflows_code_rules(stored, specification)) return;
        stored += specification.stored_size();
    }
}

void read_wildcode_options() {
    WildcodeModuleData& data = wildcode_module_data();
    data = WildcodeModuleData{};
    if (core::is_dialog_mode()) {
        read_wildcode_dialog();
    } else {
        read_general_statement(data);
        if (!core::aborted()) read_specification_statements(data);
    }
    if (core::aborted()) return;
    open_data(data);
}

void run_wildcode_command() {
    read_wildcode_options();
    WildcodeModuleData& data = wildcode_module_data();
    if (!core::aborted()) check_wild_codes();
    const bool failed = core::aborted();
    core::end_data_pass(data.UnitSet, 3);
    if (failed) core::set_abort_flag();
}

}  // namespace kalv::datamgmt
