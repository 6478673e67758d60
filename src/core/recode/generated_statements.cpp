#include "core/recode/generated_statements.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kalv::core {

std::string format_recode_constant(double value, double scale) {
    if (value == 0.0) value = 0.0;  // no "-0"
    char text[40];
    std::snprintf(text, sizeof text, "%.9G", value);
    // Nine digits leave a term of 100 or more an error above 5E-8 (a
    // coefficient of data near 1E6 moved the residuals in their fifth
    // decimal): it gets the digits that read back as the value itself.
    return with_round_trip_digits(value, text, 9, scale);
}

std::string with_round_trip_digits(double value, std::string text, int digits, double scale) {
    if (!(std::fabs(value) * std::fabs(scale) >= 1e2) || !std::isfinite(value)) return text;
    char more[40];
    for (++digits; digits <= 17 && std::strtod(text.c_str(), nullptr) != value; ++digits) {
        std::snprintf(more, sizeof more, "%.*G", digits, value);
        text = more;
    }
    return text;
}

std::vector<std::string> split_statements(std::string_view head, const std::vector<std::string>& items,
                                          std::string_view separator, std::string_view tail) {
    std::vector<std::string> statements;
    std::string statement;
    const auto flush = [&]() {
        if (statement.empty()) return;
        statements.push_back(std::string(head) + statement + std::string(tail));
        statement.clear();
    };
    for (const std::string& item : items) {
        if (!statement.empty() &&
            head.size() + statement.size() + separator.size() + item.size() + tail.size() >
                kGeneratedStatementLength)
            flush();
        if (!statement.empty()) statement += separator;
        statement += item;
    }
    flush();
    return statements;
}

}  // namespace kalv::core
