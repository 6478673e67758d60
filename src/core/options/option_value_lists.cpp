// The list reader of the option parser: a number or variable list after a
// keyword's "=", with its ranges, separators, counts and colon blocks.
#include "core/options/option_scan.h"

#include "core/cases/field_values.h"
#include "core/options/lists.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace kalv::core::option_scan {
namespace {

using namespace resources;

constexpr std::string_view kRearrangedKeyword = "REN";

// Slot s_ holds the list's start and s_ + 1 its count, so the first counter stands at offset 2. An
// offset of 0 would hit the start slot, hence the callers test the bits first.
int colon_slot_offset(int bits) { return (bits & kColonPairs) != 0 ? 2 : 0; }
int slash_slot_offset(int bits) {
    if ((bits & (kSlashCounted | kSlashSeparates | kAsteriskSeparates)) == 0) return 0;
    return (bits & kColonPairs) != 0 ? 3 : 2;
}

}  // namespace

class ScanCursor::NumberList {
public:
    // Only a variable list takes its `third` field as separator bits; with bits_ at 0 a number
    // list refuses "/", "*" and ":" after an item. Variable lists share one table with places from
    // 1: with a capacity of 100 and a start at 91, ten entries remain, even if the keyword allows
    // more. A count of 0 sets no limit of its own.
    NumberList(ScanCursor& scanner, int k)
        : p_(scanner), k_(k), keyword_(scanner.spec(k)), s_(scanner.first_slot(k)),
          type_(keyword_.type), bits_(type_ == kVariableListKeyword ? keyword_.third : 0) {
        if (type_ == kVariableListKeyword) {
            const int capacity = p_.state_.VariableListCapacity;
            const int wanted = keyword_.count > 0 ? keyword_.count : capacity;
            limit_ = std::max(0, std::min(wanted, capacity - p_.slot(s_) + 1));
        } else {
            limit_ = keyword_.count;
        }
        // Entries already counted stay, and new ones are added behind them; the -1 that ALL leaves
        // as a count starts again from 0.
        stored_ = std::max(p_.slot(s_ + 1), 0);
    }

    // Takes one item a turn. In V3-V5 the first turn keeps 3 in range_from and steps over the
    // dash, and the second reads 5 and stores 3, 4, 5. An item is read before its delimiter is
    // acted on, because the delimiter decides whether the item stands alone or opens a range.
    void parse() {
        ScanCursor& p = p_;
        parenthesised_ = p.s_[p.pos_] == '(';
        if (parenthesised_) ++p.pos_;
        bool first = true;
        bool range_open = false;
        std::int64_t range_from = 0;
        while (!p.full_) {
            p.skip_blanks();
            // Commas in a row count as one, so 1,,3 stores just 1 and 3.
            while (!p.at_end() && p.s_[p.pos_] == ',') {
                ++p.pos_;
                p.skip_blanks();
            }
            // The end of the statement closes an open parenthesis too, but not a list without an
            // item or a range without its end.
            if (p.at_end()) {
                if (first || range_open) {
                    p.value_missing(k_);
                    discard();
                    return;
                }
                finish();
                return;
            }
            const char c = p.s_[p.pos_];
            if (c == ')' && !first && !range_open) {
                // In a bare list the ")" belongs to whatever encloses the option, so it stays
                // unread.
                if (parenthesised_) ++p.pos_;
                finish();
                return;
            }
            // A list of sub-lists may open with its separator: an empty
            // first sub-list (V=/V1), which the command itself judges.
            if (first && c == '/' && (bits_ & kSlashSeparates) != 0) {
                if (!after_item(c)) return;
                continue;
            }
            // A "." or "-" may begin a number such as .5 or -3, so these two are let through,
            // except a "." in a variable list and a "-" with nothing behind it.
            const bool dash_last = c == '-' && p.pos_ + 1 == p.len_;
            const bool period_refused = c == '.' && type_ == kVariableListKeyword;
            if (dash_last || period_refused || (is_delimiter(c) && c != '.' && c != '-')) {
                fail(p.pos_);
                return;
            }
            if (!first && !range_open && ends_bare_list()) {
                finish();
                return;
            }
            const Item item = p.read_item(type_ != kVariableListKeyword, type_ == kRealListKeyword);
            std::string_view text = p.text_of(item);
            // ALL stores no entries: the count -1 stands for it. It is taken only as the first
            // item of a bare list, and its first three letters decide.
            if (type_ == kVariableListKeyword && first && !parenthesised_ && text.size() >= 3 &&
                upper_cut(text, 3) == "ALL") {
                p.slot(s_ + 1) = -1;
                p.pos_ = item.end;
                return;
            }
            first = false;
            bool error = false;
            std::int64_t value = 0;
            double real = 0.0;
            if (type_ == kRealListKeyword) {
                real = parse_real_text(text, error);
            } else {
                if (!text.empty() && (text[0] == 'G' || text[0] == 'g')) text.remove_prefix(1);
                value = parse_variable_number(text, error);
            }
            if (error || text.empty()) {
                fail(item.delimiter_at);
                return;
            }

            const char d = item.delimiter;
            if (range_open) {
                range_open = false;
                // A range through 0 would pass the sub-list separator.
                if (type_ == kVariableListKeyword && (range_from < 0) != (value < 0)) {
                    fail(item.delimiter_at);
                    return;
                }
                if (!store_range(range_from, value)) return;
            } else if (d == '-' && (bits_ & kDashSeparates) == 0) {
                if (type_ == kRealListKeyword) {
                    p.add_message(p.state_.KeywordText + " may not have a range,", Fragment::Squeezed);
                    p.skip_rest_of_list(parenthesised_);
                    return;
                }
                range_from = value;
                range_open = true;
                ++p.pos_;
                continue;
            } else if (type_ == kRealListKeyword) {
                if (!store_real(real)) return;
            } else {
                if (!store_range(value, value)) return;
            }
            if (!after_item(d)) return;
        }
    }

private:
    // A bare list ends before an item followed by "=" or one that is no
    // value of the list (COMM=(SMR,CONV=0.001,MAXC=25,HSQ)): that item is
    // the next keyword.
    bool ends_bare_list() {
        ScanCursor& p = p_;
        if (parenthesised_) return false;
        // The item is only looked at: pos_ goes back, so that parse() can read it again or leave
        // it as the next keyword.
        const std::size_t start = p.pos_;
        const Item item = p.read_item(type_ != kVariableListKeyword, type_ == kRealListKeyword);
        p.pos_ = start;
        const std::size_t after = p.next_non_blank(item.end);
        if (after < p.len_ && p.s_[after] == '=') return true;
        std::string_view text = p.text_of(item);
        // An empty item counts as part of the list, so that parse() reports it as an error instead
        // of taking it for a keyword.
        if (text.empty()) return false;
        bool error = false;
        if (type_ == kRealListKeyword) {
            parse_real_text(text, error);
        } else {
            // ALL is a value of a variable list, if only as its first.
            if (type_ == kVariableListKeyword && text.size() >= 3 && upper_cut(text, 3) == "ALL") return false;
            if (text[0] == 'G' || text[0] == 'g') text.remove_prefix(1);
            parse_variable_number(text, error);
            error = error || text.empty();
        }
        return error;
    }

    // Acts on the delimiter after a stored item; false when the list is done.
    bool after_item(char d) {
        ScanCursor& p = p_;
        switch (d) {
            case '-':
                // A separator only under bit 1; otherwise a second range mark.
                if ((bits_ & kDashSeparates) == 0) {
                    fail(p.pos_);
                    return false;
                }
                ++p.pos_;
                return true;
            case '/':
            case '*': {
                const int counted = d == '/' ? (kSlashCounted | kSlashSeparates | kAsteriskSeparates)
                                             : kAsteriskSeparates;
                if ((bits_ & counted) == 0) {
                    fail(p.pos_);
                    return false;
                }
                ++p.slot(s_ + slash_slot_offset(bits_));
                const bool separates = (bits_ & (kSlashSeparates | kAsteriskSeparates)) != 0;
                // A separator is stored as an entry of 0 and uses up one place of the limit: V1/V2
                // becomes 1, 0, 2 with a count of 3 and a "/" counter of 1. Under kSlashCounted
                // alone only the counter changes.
                if (separates && !store_range(0, 0)) return false;
                ++p.pos_;
                return true;
            }
            case ':':
                if ((bits_ & kColonPairs) == 0) {
                    improper_colon();
                    return false;
                }
                ++p.slot(s_ + colon_slot_offset(bits_));
                // V1,V2:V3,V4 records 2 here; finish() checks the block lengths from these marks.
                colon_marks_.push_back(stored_);
                ++p.pos_;
                return true;
            case '.':
                if ((bits_ & kPeriodEndsItem) == 0) {
                    fail(p.pos_);
                    return false;
                }
                ++p.pos_;
                return bare_list_goes_on();
            case '=':
            case '(':
                fail(p.pos_);
                return false;
            case ')':
                if (parenthesised_) ++p.pos_;
                finish();
                return false;
            case ',':
                ++p.pos_;
                return true;
            default:  // a blank or the end of the statement
                return bare_list_goes_on();
        }
    }

    // After a blank, a bare list goes on while a digit or a separator follows.
    bool bare_list_goes_on() {
        ScanCursor& p = p_;
        if (parenthesised_) return true;
        std::size_t j = p.next_non_blank(p.pos_);
        while (j < p.len_ && p.s_[j] == '*') j = p.next_non_blank(j + 1);
        if (j < p.len_ && goes_on(p.s_[j])) {
            p.pos_ = j;
            return true;
        }
        // pos_ is not moved on to what follows, so that text is left for the next keyword.
        finish();
        return false;
    }

    // The start slot counts places from 1: a start of 5 with 2 stored writes Reals[6]. Reals is
    // not grown here, so it must already reach that far.
    bool store_real(double value) {
        if (stored_ >= limit_) {
            overflow();
            return false;
        }
        p_.values_.Reals[static_cast<std::size_t>(p_.slot(s_) - 1 + stored_)] = value;
        p_.slot(s_ + 1) = ++stored_;
        return true;
    }

    // Stores from, from ± 1, ..., to, as far as the limit allows; a range
    // beyond the limit is reported without being counted out.
    bool store_range(std::int64_t from, std::int64_t to) {
        // Both ends count: 5-3 wants three entries and steps down through 5, 4, 3. With a limit of
        // 10 and 8 stored, 1-5 wants five, keeps 1 and 2, sets the count to 10 and then reports
        // the overflow.
        const std::int64_t wanted = std::llabs(to - from) + 1;
        const std::int64_t room = limit_ - stored_;
        const std::int64_t kept = std::min(wanted, room);
        const std::int64_t step = to >= from ? 1 : -1;
        std::vector<int>& list =
            type_ == kVariableListKeyword ? p_.values_.VariableList : p_.values_.Integers;
        const std::size_t start = static_cast<std::size_t>(p_.slot(s_) - 1 + stored_);
        if (list.size() < start + static_cast<std::size_t>(std::max<std::int64_t>(kept, 0)))
            list.resize(start + static_cast<std::size_t>(kept));
        for (std::int64_t i = 0; i < kept; ++i)
            list[start + static_cast<std::size_t>(i)] = static_cast<int>(from + i * step);
        stored_ += static_cast<int>(std::max<std::int64_t>(kept, 0));
        p_.slot(s_ + 1) = stored_;
        // The first free place for the next variable list: a start of 5 with 3 stored gives 8.
        if (type_ == kVariableListKeyword) p_.state_.VariableListPosition = p_.slot(s_) + stored_;
        if (wanted > room) {
            overflow();
            return false;
        }
        return true;
    }

    // Unlike fail(), this keeps the entries that fitted.
    void overflow() {
        p_.count_error(limit_);
        p_.skip_rest_of_list(parenthesised_);
    }

    // A syntax error: the rest of the list goes, and so do the entries of a variable list.
    void fail(std::size_t at) {
        p_.syntax_error(at);
        p_.skip_rest_of_list(parenthesised_);
        discard();
    }

    void improper_colon() {
        p_.add_message("Improper use of \":\",", Fragment::Plain);
        p_.skip_rest_of_list(parenthesised_);
        discard();
    }

    // A variable list gives its places back by moving VariableListPosition to its own start; the
    // entries stay in the table until others overwrite them. Number lists are left as they are.
    void discard() {
        if (type_ != kVariableListKeyword) return;
        ScanCursor& p = p_;
        p.state_.VariableListPosition = p.slot(s_);
        std::fill_n(p.values_.Slots.begin() + s_, variable_list_slots(bits_) - 1, 0);
        stored_ = 0;
    }

    // The end of the list: blocks around ":" must be equal.
    void finish() {
        if ((bits_ & kColonPairs) == 0 || (bits_ & (kSlashSeparates | kAsteriskSeparates)) != 0 ||
            colon_marks_.empty())
            return;
        // The first mark gives the block length. V1,V2:V3,V4 has a mark of 2 and 4 entries, so two
        // stand on each side.
        const int block = colon_marks_.front();
        bool proper = block > 0 && stored_ - colon_marks_.back() == block;
        // Between two colons lie the right block of one pair and the left block of the next, hence
        // twice the length: V1:V2,V3:V4 has marks 1 and 3.
        for (std::size_t i = 1; i < colon_marks_.size(); ++i)
            proper = proper && colon_marks_[i] - colon_marks_[i - 1] == 2 * block;
        const std::string_view name = p_.table_.names[static_cast<std::size_t>(k_ - 1)];
        const bool rearranged = trim_right(name) == kRearrangedKeyword;
        if (rearranged && block > 1 && colon_marks_.size() > 1) proper = false;
        if (!proper) {
            p_.add_message("Improper use of \":\",", Fragment::Plain);
            discard();
            return;
        }
        if (rearranged && block > 1) {
            // One block on each side becomes pairs a1, b1, a2, b2, ...
            std::vector<int>& list = p_.values_.VariableList;
            const auto start = static_cast<std::size_t>(p_.slot(s_) - 1);
            // A separate vector, because writing in place would overwrite entries still to be
            // read. The entries 1, 2, 3, 4 of V1,V2:V3,V4 become 1, 3, 2, 4, as V1:V3,V2:V4 would
            // give.
            std::vector<int> pairs;
            for (int i = 0; i < block; ++i) {
                pairs.push_back(list[start + static_cast<std::size_t>(i)]);
                pairs.push_back(list[start + static_cast<std::size_t>(block + i)]);
            }
            std::copy(pairs.begin(), pairs.end(), list.begin() + static_cast<std::ptrdiff_t>(start));
            // The counter now tells the number of pairs instead of the one colon written.
            p_.slot(s_ + colon_slot_offset(bits_)) = block;
        }
    }

    ScanCursor& p_;
    int k_;
    const OptionKeywordSpec& keyword_;
    int s_;
    int type_;
    int bits_;
    int limit_ = 0;
    int stored_ = 0;
    bool parenthesised_ = false;
    std::vector<int> colon_marks_;  // entries stored before each ":"
};

void ScanCursor::number_list(int k) {
    NumberList list(*this, k);
    list.parse();
}

}  // namespace kalv::core::option_scan
