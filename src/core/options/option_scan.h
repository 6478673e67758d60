// Inside the option parser: the scan of one statement, shared by the keyword
// reader (option_parser.cpp) and the list reader (option_value_lists.cpp).
#pragma once

#include "core/options/option_parser.h"
#include "core/text/text_utils.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace kalv::core::option_scan {

inline constexpr std::size_t kMessageBufferLength = 256;
inline constexpr int kMessageLimit = 225;       // a fragment is added only up to here
inline constexpr int kCountMessageLimit = 174;  // ... and up to here for "can have only"
inline constexpr std::string_view kDelimiters = " ,:.=-()/*";
inline constexpr std::string_view kBareListGoesOn = ",:/-";

// How a message fragment moves the next message position.
enum class Fragment { Plain, Squeezed, CountLimit };

inline bool is_delimiter(char c) { return kDelimiters.find(c) != std::string_view::npos; }
// A bare list goes on when its next character is one of these.
inline bool goes_on(char c) { return is_digit(c) || kBareListGoesOn.find(c) != std::string_view::npos; }

inline std::string upper_cut(std::string_view text, std::size_t length) {
    std::string cut(text.substr(0, length));
    uppercase_outside_quotes(cut);
    return cut;
}

// The slots a variable-list keyword reserves, by its option bits.
inline int variable_list_slots(int bits) {
    if (bits < 4) return 2;
    if (bits < 12) return 3;
    if (bits < 16) return 4;
    if (bits == 16) return 3;
    return 4;
}

// One pass over a statement (or its replacement): the scan position, the
// items read, the message buffer and the slots the values go to.
class ScanCursor {
protected:
    ScanCursor(const OptionKeywordTable& table, OptionValues& values)
        : table_(table), values_(values), state_(option_parser_state()) {}

    struct Item {
        std::size_t start = 0;
        std::size_t end = 0;
        char delimiter = '\0';        // '\0' at the end of the statement
        std::size_t delimiter_at = 0;
    };

    // A value being read: when it fails, a line says what the keyword takes.
    struct ValueBeingRead {
        int keyword = 0;     // 0: none
        std::string typed;   // the keyword as typed, whole
        std::size_t start = 0;
        bool failed = false;
    };

    int keyword_count() const { return static_cast<int>(table_.specs.size()); }
    const OptionKeywordSpec& spec(int k) const { return table_.specs[static_cast<std::size_t>(k - 1)]; }
    int& slot(int number) { return values_.Slots[static_cast<std::size_t>(number - 1)]; }
    int first_slot(int k) const { return values_.SlotIndex[static_cast<std::size_t>(k - 1)]; }

    bool at_end() const { return pos_ >= len_; }
    void skip_blanks() {
        while (pos_ < len_ && s_[pos_] == ' ') ++pos_;
    }
    std::size_t next_non_blank(std::size_t from) const {
        while (from < len_ && s_[from] == ' ') ++from;
        return from;
    }
    // Consumes blanks and one "=" when an "=" follows.
    bool take_equals() {
        const std::size_t at = next_non_blank(pos_);
        if (at >= len_ || s_[at] != '=') return false;
        pos_ = at + 1;
        return true;
    }

    // The item from the scan position up to its delimiter. A leading "." or
    // "-" belongs to the item; a blank followed by "-", "/" or ":" counts as
    // that separator.
    // `exponents`: a '-' right after the E of a number is its exponent's sign.
    Item read_item(bool periods_continue, bool exponents = false) {
        Item item;
        item.start = pos_;
        std::size_t i = pos_;
        if (i < len_ && (s_[i] == '.' || s_[i] == '-')) ++i;
        for (;;) {
            while (i < len_ && !is_delimiter(s_[i])) ++i;
            if (periods_continue && i < len_ && s_[i] == '.') {
                ++i;
                continue;
            }
            if (exponents && i < len_ && s_[i] == '-' && i > item.start + 1 && (s_[i - 1] == 'E' || s_[i - 1] == 'e') &&
                (std::isdigit(static_cast<unsigned char>(s_[i - 2])) || s_[i - 2] == '.')) {
                ++i;
                continue;
            }
            break;
        }
        item.end = i;
        item.delimiter_at = i;
        if (i < len_) {
            item.delimiter = s_[i];
            if (item.delimiter == ' ') {
                const std::size_t j = next_non_blank(i);
                if (j < len_ && (s_[j] == '-' || s_[j] == '/' || s_[j] == ':')) {
                    item.delimiter = s_[j];
                    item.delimiter_at = j;
                }
            }
        }
        pos_ = item.delimiter_at;
        return item;
    }
    std::string_view text_of(const Item& item) const { return s_.substr(item.start, item.end - item.start); }

    // ---- messages ----

    bool add_message(std::string_view fragment, Fragment kind) {
        if (value_.keyword != 0) value_.failed = true;
        const int limit = kind == Fragment::CountLimit ? kCountMessageLimit : kMessageLimit;
        int& next = state_.NextMessagePosition;
        if (next > limit) {
            full_ = true;
            return false;
        }
        std::string& buffer = state_.MessageBuffer;
        const auto at = static_cast<std::size_t>(next);
        buffer.replace(at, std::min(fragment.size(), kMessageBufferLength - at),
                       fragment.substr(0, kMessageBufferLength - at));
        if (kind == Fragment::Plain) {
            next = static_cast<int>(buffer.find_last_not_of(' ')) + 2;
        } else {
            next = squeeze_blanks(buffer, ' ') + 2;
        }
        return true;
    }

    // "Option keyword error near:" and the characters from 3 before to 2
    // after the scan position.
    void syntax_error(std::size_t at) {
        const std::size_t first = at >= 3 ? at - 3 : 0;
        const std::size_t last = std::min(at + 3, len_);
        std::string fragment = "Option keyword error near: \"";
        if (first < last) fragment += s_.substr(first, last - first);
        fragment += "\",";
        add_message(fragment, Fragment::Plain);
    }

    void value_missing(int k) {
        syntax_error(len_);
        state_.ValueExpectedFor = k;
    }

    void count_error(int limit) {
        add_message(state_.KeywordText + " can have only " + std::to_string(limit) + " items,",
                    Fragment::CountLimit);
    }

    // Type 4, 5 and 7 values: one value, a bare list or a parenthesised list.
    void number_list(int k);

    // ---- skipping ----

    std::size_t closing_parenthesis(std::size_t from) const {
        bool quoted = false;
        for (std::size_t i = from; i < len_; ++i) {
            if (s_[i] == '\'') quoted = !quoted;
            if (s_[i] == ')' && !quoted) return i;
        }
        return len_;
    }

    void skip_rest_of_list(bool parenthesised) {
        if (parenthesised) {
            pos_ = std::min(closing_parenthesis(pos_) + 1, len_);
            return;
        }
        for (;;) {
            while (pos_ < len_ && s_[pos_] != ' ') ++pos_;
            std::size_t j = next_non_blank(pos_);
            while (j < len_ && s_[j] == '*') j = next_non_blank(j + 1);
            if (j < len_ && goes_on(s_[j])) {
                pos_ = j;
                continue;
            }
            return;
        }
    }

    // The values of an unknown keyword, up to the end of its list.
    void skip_value() {
        skip_blanks();
        if (at_end()) return;
        if (s_[pos_] == '(') {
            pos_ = std::min(closing_parenthesis(pos_ + 1) + 1, len_);
            return;
        }
        if (s_[pos_] == '\'') {
            const std::size_t close = s_.find('\'', pos_ + 1);
            pos_ = close == std::string_view::npos || close >= len_ ? len_ : close + 1;
            return;
        }
        skip_rest_of_list(false);
    }

    const OptionKeywordTable& table_;
    OptionValues& values_;
    OptionParserState& state_;
    ValueBeingRead value_;
    std::string_view s_;
    std::size_t len_ = 0;
    std::size_t pos_ = 0;
    bool full_ = false;         // the message buffer is full: prompt at once

private:
    class NumberList;
};

}  // namespace kalv::core::option_scan
