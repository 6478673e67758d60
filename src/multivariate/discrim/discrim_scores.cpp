// DISCRIM's SCORES file: recode statements that compute the raw score of the
// first discriminant function as R1000.
#include "multivariate/discrim/discrim.h"
#include "multivariate/discrim/discrim_analysis.h"

#include "core/recode/generated_statements.h"
#include "core/recode/provenance_header.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kalv::multivariate {
namespace {

std::string variable_name(int number) { return (number < 0 ? "R" : "V") + std::to_string(std::abs(number)); }

}  // namespace

std::string format_score_coefficient(double value) {
    // Below 1E-99 C would write a three-digit exponent.
    if (std::abs(value) < 1e-99) return "0";
    char text[40];
    std::snprintf(text, sizeof text, "%.15G", value);
    return text;
}

std::vector<std::string> discrim_score_statements(std::span<const int> variables, std::span<const double> coefficients) {
    std::vector<std::string> names;
    for (int number : variables) names.push_back(variable_name(number));
    std::vector<std::string> lines = {"RECODE", " RECODE=1"};
    for (std::string& line : core::split_statements(" IF MDATA(", names, ",", ") THEN GO TO DONE"))
        lines.push_back(std::move(line));
    // One statement per term keeps every statement short, whatever the model size.
    for (std::size_t l = 0; l < names.size(); ++l) {
        std::string term = format_score_coefficient(coefficients[l]) + "*" + names[l];
        if (l == 0) {
            lines.push_back("  R1000=" + term);
        } else {
            lines.push_back(term.starts_with("-") ? "  R1000=R1000" + term : "  R1000=R1000+" + term);
        }
    }
    lines.insert(lines.end(), {"DONE CONTINUE", "  NAME R1000'Raw Score'", "END"});
    return lines;
}

void write_discrim_scores(const DiscrimModuleData& data) {
    std::vector<int> variables;
    for (int position : data.FinalModel) variables.push_back(data.VariableList[static_cast<std::size_t>(position)]);
    core::write_file_with_provenance("SCORES", "SCORES", discrim_score_statements(variables, data.FirstFunction));
}

}  // namespace kalv::multivariate
