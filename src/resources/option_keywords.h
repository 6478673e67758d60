// The shape of an option statement's keyword table: each command declares as
// data the keywords it takes, what each one takes and its value words.
#pragma once

#include <bit>
#include <cstddef>
#include <span>
#include <string_view>

namespace kalv::resources {

// What a keyword takes (the type of its spec); count and third as noted.
enum OptionKeywordType : int {
    kTextKeyword = 1,          // count: field width in the text buffer
    kAlternativeKeyword = 2,   // count != 0 opens a group, 0 shares the slot before; third: code
    kWordKeyword = 3,          // one of count words from word `third`
    kIntegerListKeyword = 4,   // at most count integers; third: their default
    kRealListKeyword = 5,      // at most count reals; third: the default's 4-byte real bits
    kWordSetKeyword = 6,       // any of count words from word `third`, one slot each
    kVariableListKeyword = 7,  // at most count entries (0: the list capacity); third: option bits
    kFlagKeyword = 8,          // count: the scope of following keywords "=" may open
    kCategoryListKeyword = 9,  // a parenthesised group definition
};

// Option bits (the third) of a variable-list keyword.
inline constexpr int kDashSeparates = 1;      // "-" separates instead of forming a range
inline constexpr int kPeriodEndsItem = 2;     // "." directly after an item ends it
inline constexpr int kColonPairs = 4;         // ":" between items, counted
inline constexpr int kSlashCounted = 8;       // "/" between items, counted only
inline constexpr int kSlashSeparates = 16;    // "/" counted and stored as a 0 entry
inline constexpr int kAsteriskSeparates = 32; // as 16, and "*" acts like "/"

struct OptionKeywordSpec {
    int type;
    int count;
    int third;
};

// Names and words are the shortest forms users may type, at most 4
// characters; word and code indexes (the third of types 3 and 6) count from 1.
struct OptionKeywordTable {
    std::span<const OptionKeywordSpec> specs;
    std::span<const std::string_view> names;
    std::span<const std::string_view> words;
    std::span<const int> codes;
};

// True when every name and word fits in 4 characters, every type is 1-9 and
// every word group lies inside the word list (tables check it at compile time).
constexpr bool is_well_formed(const OptionKeywordTable& table) {
    if (table.specs.size() != table.names.size() || table.words.size() != table.codes.size())
        return false;
    for (std::size_t k = 0; k < table.specs.size(); ++k) {
        const OptionKeywordSpec& spec = table.specs[k];
        if (table.names[k].empty() || table.names[k].size() > 4) return false;
        if (spec.type < kTextKeyword || spec.type > kCategoryListKeyword) return false;
        if (spec.type == kWordKeyword || spec.type == kWordSetKeyword) {
            if (spec.count < 1 || spec.third < 1) return false;
            if (static_cast<std::size_t>(spec.third + spec.count - 1) > table.words.size()) return false;
        }
    }
    for (std::string_view word : table.words)
        if (word.size() > 4) return false;
    return true;
}

// The third of a real-list keyword whose default is `value`.
constexpr int real_keyword_default(float value) { return std::bit_cast<int>(value); }

}  // namespace kalv::resources
