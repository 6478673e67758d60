#include "descriptive/ustats/ustats_zscores.h"

#include "core/cases/unit_sets.h"
#include "core/files/logical_files.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/lists.h"
#include "core/recode/generated_statements.h"
#include "core/recode/provenance_header.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"
#include "descriptive/ustats/ustats.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace kalv::descriptive {
namespace {

// The compiled recode format numbers variables in 16 bits.
constexpr int kLargestRecodeVariable = 32767;
constexpr int kSignificantDigits = 15;
constexpr int kNameLength = 24;

// Blocks written since the file was opened; "  END" separates them.
int blocks_written = 0;
// A failed write drops the file at its close, even when a later print_line
// has cleared AbortFlag.
bool write_failed = false;

void write_line(const std::string& line) {
    core::write_record(ustats_module_data().ZscoresFile, line, static_cast<int>(line.size()));
    if (core::run_status().IoStatus != 0) write_failed = true;
}

// The analysis variables that get a Z-score: 1-based positions in VariableList.
std::vector<int> recodable_positions() {
    const UstatsModuleData& data = ustats_module_data();
    std::vector<int> positions;
    for (int i = 1; i <= data.AnalysisCount; ++i)
        if (std::abs(data.VariableList[static_cast<std::size_t>(i - 1)]) <= kLargestRecodeVariable)
            positions.push_back(i);
    return positions;
}

int variable_at(int position) {
    return ustats_module_data().VariableList[static_cast<std::size_t>(position - 1)];
}

// The statements of a list, split as every generated recode file splits them.
void write_split_statements(std::string_view head, const std::vector<std::string>& items,
                            std::string_view separator, std::string_view tail) {
    for (const std::string& statement : core::split_statements(head, items, separator, tail)) {
        write_line(statement);
        if (core::aborted()) return;
    }
}

void write_missing_data_statements(const std::vector<int>& positions) {
    std::vector<std::string> items;
    for (int position : positions)
        items.push_back("R" + core::format_int(variable_at(position), 0));
    write_split_statements("  MDATA ", items, ",", "(9)");
}

// "R", the number, "'", the name with its blank runs squeezed, "-Z'".
std::string name_item(int position) {
    const std::vector<std::string>& names =
        core::unit_set(ustats_module_data().UnitSet).variables.names;
    const std::string name = position <= static_cast<int>(names.size())
                                 ? names[static_cast<std::size_t>(position - 1)]
                                 : std::string();
    std::string item = "R" + core::format_int(std::abs(variable_at(position)), 0) + " " +
                       core::format_text(name, kNameLength);
    core::squeeze_blanks(item, ' ');
    item = std::string(core::trim_right(item));
    const std::size_t blank = item.find(' ');
    if (blank != std::string::npos) {
        item[blank] = '\'';
    } else {
        item += '\'';
    }
    return item + "-Z'";
}

// The mean in 15 digits, or in the digits that read back as itself where it
// lies 100 deviations or more from 0: 15 digits leave a mean near 1E8 up to
// 5E-7 off, which moved every Z-score of data with a deviation of 0.3 by up
// to 2E-6. The deviation's own rounding moves a Z-score by 5E-15 of itself.
std::string mean_text(double mean, double deviation) {
    return core::with_round_trip_digits(mean, core::format_general(mean, 0, kSignificantDigits), kSignificantDigits,
                                        deviation > 0.0 ? 1.0 / deviation : 1.0);
}

std::string if_line(int v, double mean, double deviation) {
    const std::string number = core::format_int(v, 0);
    std::string line = "  IF MDATA(V" + number + ") THEN R" + number + "=9 ELSE R" + number +
                       "=(V" + number + "-" + mean_text(mean, deviation) + ")";
    if (deviation > 0.0) line += "/" + core::format_general(deviation, 0, kSignificantDigits);
    return line;
}

// Opens the file behind its header and starts the recode statements.
void open_zscore_file(const std::vector<int>& positions) {
    UstatsModuleData& data = ustats_module_data();
    core::open_file_with_provenance("ZSCORES", data.ZscoresFile, "ZSCORES");
    if (core::aborted()) return;
    data.ZscoresFileOpen = true;
    blocks_written = 0;
    write_failed = false;
    for (int i = 1; i <= data.AnalysisCount; ++i) {
        const int v = variable_at(i);
        if (std::abs(v) > kLargestRecodeVariable)
            core::print_line("0Note: " + core::format_variable_number(v, 0, false) +
                             " is left out of the ZSCORES file (recode variables go up to R32767)");
    }
    write_line("RECODE");
    if (core::aborted()) return;
    if (data.ColumnCount == 1) write_missing_data_statements(positions);
}

}  // namespace

void write_zscore_recodes(int column, std::span<const double> means,
                          std::span<const double> deviations, std::string_view title) {
    UstatsModuleData& data = ustats_module_data();
    const std::vector<int> positions = recodable_positions();
    if (!data.ZscoresFileOpen) {
        open_zscore_file(positions);
        if (core::aborted()) return;
    }

    if (data.ColumnCount > 1) {
        if (blocks_written > 0) write_line("  END");
        if (core::aborted()) return;
        write_line("  RECODE=" + core::format_int(column, 0));
        if (core::aborted()) return;
        const std::string_view comment = title.size() > 1 ? title.substr(1) : std::string_view();
        write_line("!" + std::string(core::trim(comment)));
        if (core::aborted()) return;
        write_missing_data_statements(positions);
        if (core::aborted()) return;
    }

    std::vector<std::string> items;
    for (int position : positions) {
        const auto i = static_cast<std::size_t>(position - 1);
        write_line(if_line(variable_at(position), means[i], deviations[i]));
        if (core::aborted()) return;
        items.push_back(name_item(position));
    }
    write_split_statements("  NAME ", items, ", ", "");
    ++blocks_written;
}

void close_zscore_file() {
    UstatsModuleData& data = ustats_module_data();
    if (!data.ZscoresFileOpen) return;
    const bool failed = core::aborted() || write_failed;
    if (!failed) write_line("END");
    core::close_logical_file(data.ZscoresFile, failed ? "DELETE" : "KEEP");
    data.ZscoresFileOpen = false;
}

}  // namespace kalv::descriptive
