// TRANSFORM's entry, its options from a run file and the variable request.
#include "datamgmt/transform/transform.h"

#include "core/cases/case_reader.h"
#include "core/cases/getdic.h"
#include "core/cases/unit_sets.h"
#include "core/dictionary/dictionary_listing.h"
#include "core/dictionary/dictionary_records.h"
#include "core/files/file_assignment.h"
#include "core/files/logical_files.h"
#include "core/listing/command_heading.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/option_parser.h"
#include "core/session_settings.h"
#include "core/text/field_format.h"
#include "datamgmt/common/option_statements.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace kalv::datamgmt {
namespace {

using namespace resources;

// GETDIC: variable and label records copied, fields as stored.
constexpr std::string_view kGetdicFlags = "101010O";

char type_letter(const core::OptionValues& values, int keyword) {
    const int code = values.slot(values.first_slot(keyword));
    return kTransformTypeLetters[static_cast<std::size_t>(std::clamp(code, 1, 5) - 1)];
}

void read_options_from_run_file(TransformRequest& request) {
    TransformModuleData& data = transform_module_data();
    if (!read_title_before_options()) return;
    core::begin_option_parse(core::session_settings().MaxVariables);
    core::OptionValues values;
    const StatementRead options = parse_command_statement(TransformKeywordTable, values);
    if (options == StatementRead::Ended) report_no_options_statement();
    if (options != StatementRead::Read) return;
    request.VariableList = listed_variables(values, kTransformVarsKeyword, request.VariableCount);
    data.DefaultType = type_letter(values, kTransformTypeKeyword);
    const auto word = [&values](int w) { return values.slot(values.first_slot(kTransformPrintKeyword) + w) != 0; };
    data.InputListing = core::listing_level(word(0), word(1));
    data.OutputListing = core::listing_level(word(2), word(3));
    data.RecodeSet = values.integer_at(values.slot(values.first_slot(kTransformRecodeKeyword)));

    bool asked_again = false;
    for (;;) {
        if (!asked_again) core::begin_option_parse(core::session_settings().MaxVariables);
        asked_again = false;
        if (parse_command_statement(TransformSpecificationKeywordTable, values) != StatementRead::Read) return;
        int count = 0;
        const std::vector<int> variables = listed_variables(values, kTransformSpecVarsKeyword, count);
        const auto integer = [&values](int keyword) { return values.integer_at(values.slot(values.first_slot(keyword))); };
        const int width = integer(kTransformSpecWidthKeyword);
        const int ndec = integer(kTransformSpecNdecKeyword);
        std::string refusal = transform_specification_refusal(width, ndec);
        if (refusal.empty() && !add_transform_specification(request, count < 1 ? std::vector<int>{} : variables, width,
                                                            ndec, type_letter(values, kTransformSpecTypeKeyword)))
            refusal = "You need to specify a variable list";
        if (!refusal.empty()) {
            core::report_option_error(refusal);
            asked_again = true;
        }
    }
}

// The defaults that follow the options in both modes.
void settle_defaults(TransformRequest& request) {
    TransformModuleData& data = transform_module_data();
    if (request.VariableCount < 1) {
        request.VariableCount = -core::session_settings().MaxVariables;
        request.VariableList.clear();
    }
    data.DefaultWidth = data.DefaultType == 'I' ? 4 : data.DefaultType == 'F' ? 8 : 0;
    // By absolute number: a recode variable takes its place among the others.
    std::stable_sort(request.VariableList.begin(), request.VariableList.end(),
                     [](int a, int b) { return std::abs(a) < std::abs(b); });
}

// Two selected variables of one absolute number (V5 and R5) would both be
// written as variable 5.
bool refuse_duplicate_numbers(const TransformRequest& request) {
    const core::VariableTable& table = core::unit_set(request.Set).variables;
    std::vector<int> numbers;
    for (int i = 1; i <= request.VariableCount; ++i) numbers.push_back(std::abs(table.entry(i).number));
    std::sort(numbers.begin(), numbers.end());
    const auto twice = std::adjacent_find(numbers.begin(), numbers.end());
    if (twice == numbers.end()) return false;
    core::report_error("Duplicate variable number: V" + core::format_int(*twice, 0));
    core::set_abort_flag();
    return true;
}

void copy_cases(const TransformRequest& request, long long& cases) {
    core::LogicalFile file;
    int record_length = request.RecordLength;
    int recfm = core::kFixedRecords;
    core::open_logical_file("DATAOUT", file, record_length, recfm, core::kWriteMode | core::kHeldMode);
    while (!core::aborted()) {
        int end = 0;
        core::read_case(request.Set, end);
        if (core::aborted() || end != 0) break;
        ++cases;
        core::write_record(file, core::case_values().text(1, request.RecordLength), request.RecordLength);
    }
    core::close_logical_file(file, core::aborted() ? "DELETE" : "KEEP");
}

}  // namespace

TransformModuleData& transform_module_data() {
    static TransformModuleData data;
    return data;
}

std::string transform_specification_refusal(int width, int ndec) {
    if (width < 0 || width > core::kMaxDictionaryWidth) return "Improper WIDTH";
    if (ndec != kTransformKeepDecimals && (ndec < 0 || ndec > core::kMaxDictionaryDecimals)) return "Improper NDEC";
    return {};
}

bool add_transform_specification(TransformRequest& request, const std::vector<int>& variables, int width, int ndec,
                                 char type) {
    if (variables.empty()) return false;
    for (int number : variables) request.Specifications.push_back({number, width, ndec, type});
    return true;
}

void read_transform_options(TransformRequest& request) {
    TransformModuleData& data = transform_module_data();
    request = TransformRequest{};
    if (core::is_dialog_mode()) {
        read_transform_dialog(request);
    } else {
        read_options_from_run_file(request);
    }
    if (core::aborted()) return;
    settle_defaults(request);

    core::print_command_header("FILE TRANSFORMATIONS");
    switch (data.DefaultType) {
        case 'C': core::print_line("0Output variables are CHARACTER NUMERIC"); break;
        case 'I': core::print_line("0Output variables are INTEGER"); break;
        case 'F': core::print_line("0Output variables are FLOATING-POINT"); break;
        default: break;
    }
    core::print_run_conditions(0, data.RecodeSet);
    core::getdic(request.Set, "IN  ", kGetdicFlags, data.InputListing, request.VariableCount, request.VariableList,
                 core::kKeepMissingData, data.RecodeSet);
    if (core::aborted()) request.Set = 0;
}

void run_transform_command() {
    TransformRequest request;
    read_transform_options(request);
    if (core::aborted()) return;
    long long cases = 0;
    bool out_of_order = false;
    if (!refuse_duplicate_numbers(request)) {
        apply_transform_specs(request);
        if (!core::aborted()) write_transform_dictionary(request, out_of_order);
        if (!core::aborted()) copy_cases(request, cases);
    }
    const bool failed = core::aborted();
    core::end_data_pass(request.Set, 3);
    if (failed) {
        core::set_abort_flag();
        return;
    }
    if (out_of_order) core::sort_dictionary_file("DICTOUT");
    if (core::aborted()) return;
    core::list_dictionary_file("DICTOUT", "0OUTPUT DICTIONARY", transform_module_data().OutputListing);
    if (core::aborted()) return;
    core::print_line("-" + core::format_int(request.VariableCount, 0) + " Variables and " + core::format_int(cases, 0) +
                     " cases written; record length is " + core::format_int(request.RecordLength, 0));
    core::reassign_unit_file("DICTOUT", "DICTIN");
    core::reassign_unit_file("DATAOUT", "DATAIN");
}

}  // namespace kalv::datamgmt
