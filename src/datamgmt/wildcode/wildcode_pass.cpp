// WILDCODE's checking pass: every record once, each variable a rule
// covers tested against it, each wild code reported under a line that
// identifies its record, and the summary counts.
#include "datamgmt/wildcode/wildcode.h"

#include "core/cases/case_access.h"
#include "core/cases/case_reader.h"
#include "core/cases/field_values.h"
#include "core/cases/unit_sets.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

namespace kalv::datamgmt {
namespace {

// Counts the leading carriage character too: the line is padded to six characters, so the
// identification starts at the seventh.
constexpr int kIdColumn = 7;
// Also the number of asterisks that stand for a binary field holding no finite number.
constexpr std::size_t kBadValueShown = 16;

// Holds no counters of its own: they live in the module data, so check_wild_codes can print them
// after the checker has stopped.
class WildCodeCheck {
public:
    explicit WildCodeCheck(WildcodeModuleData& data)
        : data_(data), block_(core::unit_set(data.UnitSet)), table_(block_.variables) {}

    // Tests the current record; false when the check must stop.
    bool check_record();
    // False once the maximum of errors is passed.
    bool report(int position, std::string_view message);

private:
    // Uses the output location and width, where the reader has put the converted field; real_value
    // goes back to the input location only when that conversion failed.
    std::string_view field(int position) const {
        const core::VariableEntry& entry = table_.entry(position);
        return core::case_values().text(entry.output_loc, entry.output_width);
    }
    // The value of a field delivered as text; false when it is not a
    // number, which is then reported (`stop` when that ends the check).
    bool text_value(int position, double& value, bool& stop);
    // The same for a field delivered as an 8-byte real.
    bool real_value(int position, double& value, bool& stop);
    // Same result as report, and a bad value counts as a wild code towards the maximum.
    bool report_bad_value(int position, std::string_view text);
    void identify_record();

    WildcodeModuleData& data_;
    // Must stay declared before table_: members are initialized in declaration order, and table_
    // is bound to a part of block_.
    const core::UnitSetBlock& block_;
    const core::VariableTable& table_;
};

// The limits are tested first, so a code outside Minimum to Maximum is wild even when it is
// listed.
bool is_wild(const CodeSpecification& specification, int code) {
    if (code < specification.Minimum || code > specification.Maximum) return true;
    if (specification.CodeCount == 0) return false;
    const bool listed = std::find(specification.Codes.begin(), specification.Codes.end(), code) != specification.Codes.end();
    // The sign of CodeCount chooses the meaning of the list. With limits 1 to 5 and codes 1, 2 and
    // 5, a positive count makes 3 wild and 2 valid; a negative count makes 2 wild and 3 valid.
    return specification.CodeCount > 0 ? !listed : listed;
}

void WildCodeCheck::identify_record() {
    std::string line = "0ID =";
    line.resize(kIdColumn - 1, ' ');
    if (data_.IdVariables.empty()) {
        // Without ID variables the record's sequence number identifies it, which is why
        // RecordsRead is raised before the record is checked.
        line += core::format_int(data_.RecordsRead, 0);
    } else {
        for (int position : data_.IdVariables) {
            line += field(position);
            line += ' ';
        }
        core::squeeze_blanks(line, ' ');
    }
    core::print_line(core::trim_right(line));
}

bool WildCodeCheck::report(int position, std::string_view message) {
    // Tested before anything is printed or counted, so exactly MaxErrors codes are listed. With a
    // maximum of 2, the third wild code prints this message and ends the pass.
    if (data_.WildCodesFound >= data_.MaxErrors) {
        core::print_line("0***** Max errors exceeded.");
        return false;
    }
    // Only the first report of a record gets here, so its identification is printed once and
    // RecordsWithWildCodes counts records, not codes.
    if (data_.RecordsRead != data_.LastReportedRecord) {
        ++data_.RecordsWithWildCodes;
        data_.LastReportedRecord = data_.RecordsRead;
        identify_record();
        if (core::aborted()) return false;
    }
    const int number = table_.entry(position).number;
    // Positions are 1-based and the name list may be shorter than the table; 24 blanks then stand
    // in for the name instead of an index past its end.
    const std::string name = static_cast<std::size_t>(position) <= table_.names.size()
                                 ? table_.names[static_cast<std::size_t>(position - 1)]
                                 : std::string(24, ' ');
    // A negative number marks an R variable and is shown without its sign: -12 gives R12, 12 gives
    // V12.
    std::string line = std::string(number < 0 ? "    R" : "    V") + core::format_int(std::abs(number), 0) + "  " + name +
                       "  " + std::string(message);
    core::print_line(core::trim_right(line));
    ++data_.WildCodesFound;
    return !core::aborted();
}

bool WildCodeCheck::report_bad_value(int position, std::string_view text) {
    // Cut first and trimmed afterwards, so leading blanks use up part of the 16 characters: ten
    // blanks before ABCDEFGH leave ABCDEF.
    const std::string shown(core::trim(text.substr(0, std::min(text.size(), kBadValueShown))));
    return report(position, " Bad or missing value: \"" + shown + "\"");
}

bool WildCodeCheck::text_value(int position, double& value, bool& stop) {
    const std::string_view text = field(position);
    const std::string_view number = core::trim(text);
    bool error = false;
    // A blank field is not an error but counts as 0, and is then tested like a punched 0.
    value = number.empty() ? 0.0 : core::parse_real_text(number, error);
    if (!error) return true;
    // The result false has two meanings for the caller: with stop unset only this variable is
    // skipped, with stop set the whole check ends.
    stop = !report_bad_value(position, text);
    return false;
}

bool WildCodeCheck::real_value(int position, double& value, bool& stop) {
    const core::VariableEntry& entry = table_.entry(position);
    value = core::case_values().real_at(entry.output_loc);
    // Must come before the conversion to an integer code, for which NaN and infinity have no
    // value.
    if (std::isnan(value) || std::isinf(value)) {
        // A binary field beyond any number: its characters would be asterisks.
        stop = !report_bad_value(position, std::string(kBadValueShown, '*'));
        return false;
    }
    if (value != core::InvalidValue) return true;
    // The reader's mark of a field that does not read, unless the field
    // holds that very number: the field itself tells.
    const std::string_view record(block_.record.data(), static_cast<std::size_t>(block_.record_length));
    const auto start = static_cast<std::size_t>(std::max(entry.input_loc - 1, 0));
    const auto width = static_cast<std::size_t>(std::max(entry.input_width, 0));
    // A field that reads after all keeps the number just read. One that runs past the record is
    // not tried: at column 79 with width 4 in an 80-byte record, 78 + 4 exceeds 80 and the two
    // remaining bytes are reported.
    if (start + width <= record.size() &&
        core::read_field_number(record.substr(start, width), entry.input_ndec, entry.input_type, value))
        return true;
    // What reached the end of the record, the rest blank.
    const std::string_view text = start < record.size() ? record.substr(start, std::min(width, record.size() - start))
                                                        : std::string_view();
    stop = !report_bad_value(position, text);
    return false;
}

bool WildCodeCheck::check_record() {
    int position = 1;
    const int selected = data_.VariableCount;
    for (const CodeSpecification& specification : data_.Specifications) {
        // The position runs on from one specification to the next: counts of 3 and 2 cover
        // positions 1 to 3 and 4 to 5. A count of zero or less stands for all selected variables.
        const int count = specification.VariableCount > 0 ? specification.VariableCount : selected;
        for (int k = 0; k < count; ++k, ++position) {
            // Rules reaching past the table end the record's check without an error, and the pass
            // goes on.
            if (position > table_.size()) return true;
            const core::VariableEntry& entry = table_.entry(position);
            // Alphabetic fields have no code to test, but still use up a position of their
            // specification.
            if (entry.input_type == core::kAlphabetic) continue;
            double value = 0.0;
            bool stop = false;
            const bool number = entry.output_type == core::kBinaryReal && entry.output_width == 8
                                    ? real_value(position, value, stop)
                                    : text_value(position, value, stop);
            if (stop) return false;
            if (!number) continue;
            const int code = core::truncated_code(value);
            if (is_wild(specification, code) && !report(position, " Wild code: " + core::format_int(code, 0)))
                return false;
        }
    }
    return true;
}

}  // namespace

void check_wild_codes() {
    WildcodeModuleData& data = wildcode_module_data();
    data.RecordsRead = 0;
    data.WildCodesFound = 0;
    data.RecordsWithWildCodes = 0;
    // No record has this number, so the first record with a wild code is always identified.
    data.LastReportedRecord = -1;
    data.CoveredPositions = 0;
    for (const CodeSpecification& specification : data.Specifications)
        data.CoveredPositions += specification.VariableCount > 0 ? specification.VariableCount : data.VariableCount;

    WildCodeCheck check(data);
    for (;;) {
        int end = 0;
        core::read_case(data.UnitSet, end);
        if (core::aborted()) return;
        if (end != 0) break;
        ++data.RecordsRead;
        if (!check.check_record()) {
            // check_record returns false both for an abort and for the maximum of errors; only the
            // abort leaves without the summary.
            if (core::aborted()) return;
            break;  // the maximum of errors ends the pass, not the run
        }
    }
    core::print_line("0Records: " + core::format_int(data.RecordsRead, 0) + "\\ Variables checked: " +
                     core::format_int(data.CoveredPositions, 0) + "\\ Wild codes found: " +
                     core::format_int(data.WildCodesFound, 0) + "\\ Records with wild codes: " +
                     core::format_int(data.RecordsWithWildCodes, 0));
}

}  // namespace kalv::datamgmt
