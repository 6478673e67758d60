// Small text helpers that the dialog engine, the line reader, the file list
// and the output window share.
#pragma once

#include <cctype>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace kalv::platform {

inline std::string_view trim(std::string_view text) {
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

inline std::string lower(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

inline bool same_ignoring_case(std::string_view a, std::string_view b) { return lower(a) == lower(b); }

// A whole decimal integer; nullopt for anything else.
inline std::optional<int> parse_int(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The first blank-separated word and the rest after the blanks that follow it.
inline std::pair<std::string_view, std::string_view> split_word(std::string_view text) {
    text = trim(text);
    std::size_t end = 0;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
    return {text.substr(0, end), trim(text.substr(end))};
}

inline std::vector<std::string_view> split_words(std::string_view text) {
    std::vector<std::string_view> words;
    for (auto [word, rest] = split_word(text); !word.empty(); std::tie(word, rest) = split_word(rest)) {
        words.push_back(word);
    }
    return words;
}

// The text in lines of at most `width` characters, broken at blanks: a word
// is broken only when it is longer than a line. The first line keeps its
// leading blanks; the others start after `indent` blanks.
std::vector<std::string> folded(std::string_view text, std::size_t width, std::size_t indent = 0);

}  // namespace kalv::platform
