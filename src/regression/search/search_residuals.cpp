// SEARCH's residual file: recode statements that route every case down the
// tree into its final group, stored in the group variable, and put in the
// residual variables the case's deviation from its final group's prediction.
#include "regression/search/search.h"

#include "core/recode/generated_statements.h"
#include "core/recode/provenance_header.h"

namespace kalv::regression {
namespace {

constexpr int kLabelWidth = 4;

// A statement with its label in columns 1-4 (none for 0).
std::string labelled(int label, const std::string& text) {
    std::string line = label > 0 ? std::to_string(label) : std::string();
    line.resize(kLabelWidth, ' ');
    return line + text;
}

std::string variable(int number) { return search_variable_label(number); }
// `scale`, the size of what the value multiplies, decides its digits.
std::string number(double value, double scale = 1.0) { return core::format_recode_constant(value, scale); }

}  // namespace

std::vector<std::string> search_residual_statements() {
    const SearchState& state = search_state();
    const SearchOptions& o = state.Options;
    const int S = state.SplitsMade;
    const std::string G = variable(o.GroupVariable);
    std::vector<std::string> lines = {"RECODE", labelled(0, "RECODE=1")};

    // Routing: split s applies to the cases of the group it divided.
    for (int s = 1; s <= S; ++s) {
        const SearchSplitRecord& split = state.split(s);
        if (s >= 2)
            lines.push_back(labelled(s == 2 ? 0 : s, "IF " + G + " NE " + std::to_string(split.Group) +
                                                         " THEN GO TO " + std::to_string(s + 1)));
        // A code counts by its integer part, as in the analysis.
        std::string codes;
        for (int i = 1; i <= split.FirstCount; ++i)
            codes += (i > 1 ? "," : "") + std::to_string(state.code_at(split.Codes[static_cast<std::size_t>(i)]));
        const int predictor = state.variable_at(state.predictor(split.Predictor).ListPosition);
        lines.push_back(labelled(0, "IF TRUNC(" + variable(predictor) + ") IN(" + codes + ") THEN " + G + "=" +
                                        std::to_string(split.FirstChild) + " ELSE " + G + "=" +
                                        std::to_string(split.SecondChild)));
    }

    // The target of the last test line; a case whose dependent is missing
    // goes on past the residuals.
    const int target = S >= 2 ? S + 1 : 0;
    const std::vector<int>& r = o.ResidualVariables;
    const auto skip_missing = [&](const std::vector<int>& variables) {
        std::string list;
        for (int v : variables) list += (list.empty() ? "" : ",") + variable(v);
        lines.push_back(labelled(target, "IF MDATA(" + list + ") THEN GO TO " + std::to_string(S + 2)));
    };
    const auto final_groups = [&state](auto&& each) {
        for (int g = 1; g <= state.GroupCount; ++g)
            if (state.is_final(g)) each(g, state.group_row(g));
    };
    const auto share = [](const double* row, int k) { return row[kGroupSw] != 0.0 ? row[1 + k] / row[kGroupSw] : 0.0; };
    const std::string in_group = "IF " + G + " EQ ";
    const int d = state.variable_at(1);

    if (r.empty()) {
        lines.push_back(labelled(S + 1, "CONTINUE"));
    } else if (o.Analysis == SearchAnalysis::Means) {
        skip_missing({d});
        lines.push_back(labelled(0, variable(r[0]) + "= " + variable(d)));
        final_groups([&](int g, const double* row) {
            lines.push_back(labelled(0, in_group + std::to_string(g) + " THEN " + variable(r[0]) + " = " + variable(d) +
                                            " -" + number(search_shown_value(row, 2))));
        });
        lines.push_back(labelled(S + 2, "CONTINUE"));
    } else if (o.Analysis == SearchAnalysis::Regression) {
        const int z = o.CovariateVariable;
        skip_missing({d, z});
        lines.push_back(labelled(0, variable(r[0]) + "=" + variable(d)));
        final_groups([&](int g, const double* row) {
            lines.push_back(labelled(0, in_group + std::to_string(g) + " THEN " + variable(r[0]) + " = " + variable(d) +
                                            " - " + variable(z) + "*" +
                                            number(row[6], search_shown_value(row, 4)) + " - " +
                                            number(search_shown_value(row, 7))));
        });
        lines.push_back(labelled(S + 2, "CONTINUE"));
    } else if (o.DependentCount == 1) {
        // Indicators of the dependent codes, less each code's share in the final group.
        for (std::size_t i = 0; i < r.size(); ++i)
            lines.push_back(labelled(i == 0 ? target : 0, "IF TRUNC(" + variable(d) + ") EQ " +
                                                              std::to_string(state.code_at(static_cast<int>(i) + 1)) +
                                                              " THEN " + variable(r[i]) + "=1 ELSE " + variable(r[i]) + "=0"));
        for (std::size_t i = 0; i < r.size(); ++i)
            final_groups([&](int g, const double* row) {
                lines.push_back(labelled(0, in_group + std::to_string(g) + " THEN " + variable(r[i]) + "=" +
                                                variable(r[i]) + "-" + number(share(row, static_cast<int>(i) + 1))));
            });
    } else {
        // Each dependent's part of the case's total, less its share in the final group.
        const std::vector<int> dependents(state.VariableList.begin(), state.VariableList.begin() + o.DependentCount);
        skip_missing(dependents);
        const std::string total = variable(r.back());
        std::string sum;
        for (int v : dependents) sum += (sum.empty() ? "" : "+") + variable(v);
        lines.push_back(labelled(0, total + "=" + sum));
        for (std::size_t i = 0; i < r.size(); ++i)
            for (int g = 1; g <= state.GroupCount; ++g) {
                std::string line = in_group + std::to_string(g) + " THEN " + variable(r[i]) + "=" +
                                   variable(dependents[i]) + "/" + total;
                if (state.is_final(g)) line += "-" + number(share(state.group_row(g), static_cast<int>(i) + 1));
                lines.push_back(labelled(0, line));
            }
        lines.push_back(labelled(S + 2, "CONTINUE"));
    }
    lines.push_back("END");
    return lines;
}

void write_search_residual_recodes() {
    core::write_file_with_provenance("RESIDUAL", "RESIDUAL", search_residual_statements());
}

}  // namespace kalv::regression
