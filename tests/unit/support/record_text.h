// Raw record text for the tests of the file and dictionary layers.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

namespace kalv::test_support {

// An 80-column record, blank but for each text at its 1-based column.
inline std::string at_columns(std::initializer_list<std::pair<int, std::string>> fields) {
    std::string record(80, ' ');
    for (const auto& [column, text] : fields) record.replace(static_cast<std::size_t>(column - 1), text.size(), text);
    return record;
}

// The bytes of the given values, in order.
inline std::string bytes(std::initializer_list<int> values) {
    std::string text;
    for (int v : values) text += static_cast<char>(v);
    return text;
}

}  // namespace kalv::test_support
