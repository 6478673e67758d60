#include "core/recode/generated_statements.h"

#include <cstdio>

namespace kalv::core {

std::string format_recode_constant(double value) {
    if (value == 0.0) value = 0.0;  // no "-0"
    char text[40];
    std::snprintf(text, sizeof text, "%.9G", value);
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
