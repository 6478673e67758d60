// Readers of the files the data-management commands write: the fixed
// records after a data-file header, the variable records of a dictionary
// written so, and the numbers inside a record.
#pragma once

#include "core/dictionary/dictionary_records.h"

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace kalv::datamgmt::written {

// The record length in a data-file header.
inline int header_length(const std::string& bytes) {
    std::uint32_t length = 0;
    for (int i = 8; i >= 5; --i) length = (length << 8) | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
    return static_cast<int>(length);
}

// The records of a file written with a data-file header.
inline std::vector<std::string> fixed_records(const std::string& bytes) {
    std::vector<std::string> result;
    if (bytes.size() < 10) return result;
    const auto length = static_cast<std::size_t>(header_length(bytes));
    for (std::size_t at = 10; length > 0 && at + length <= bytes.size(); at += length)
        result.push_back(bytes.substr(at, length));
    return result;
}

// The variable records of a dictionary written with a data-file header.
inline std::vector<core::DictionaryVariable> dictionary_variables(const std::string& bytes) {
    std::vector<core::DictionaryVariable> result;
    for (const std::string& record : fixed_records(bytes)) {
        if (record[0] != 'T') continue;
        core::dictionary_record_text() = record;
        core::DictionaryVariable variable;
        core::decode_dictionary_record(variable);
        result.push_back(variable);
    }
    return result;
}

// The little-endian 8-byte real at byte `loc` (1-based) of a record.
inline double real_at(const std::string& record, int loc) {
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | static_cast<unsigned char>(record[static_cast<std::size_t>(loc - 1 + i)]);
    return std::bit_cast<double>(bits);
}

}  // namespace kalv::datamgmt::written
