// Recode constants, lists, tables and RECODE functions: value lists and
// bracket tables in the top region of the constant pool, TABLE definitions
// and RECODE-function tables in the bottom region, the named-table
// registry, and COMBINE.
#include "core/listing/listing.h"
#include "core/options/lists.h"
#include "core/session_settings.h"
#include "core/text/field_format.h"
#include "session/recode/statement_compilers.h"
#include "session/recode/statement_text.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace kalv::session {
namespace {

// The kind stored with a named table keeps one form from using a name that another form defined;
// each lookup by name compares it before it takes the table's position.
constexpr int kTableKindFunction = 15;
constexpr int kTableKindBracket = 1;
constexpr int kTableKindLookup = 2;
// Stored as the word of a lookup table. For function tables the same field holds the argument
// count, which is compared when the table is used again.
constexpr int kLookupTableWord = 16;
// The result for a value outside the brackets when no ELSE= is given; it is stored in the table
// itself.
constexpr double kBracketDefault = 99.0;
constexpr double kTableDefault = 99.0;
constexpr double kBracketLowest = -3e38;
constexpr double kBracketHighest = 3e38;
constexpr int kCombineMaxVariables = 12;
// The longest assignment text that COMBINE generates in one piece; a longer sum is split over
// several assignments.
constexpr std::size_t kCombineTextLimit = 559;
constexpr int kCombineListedCodes = 50;

// Reserves `count` words at the bottom of the top region; their first position, or 0.
int reserve_top(RecodeCompiler& c, int count) {
    // The top region grows downward towards the bottom one, and a request that would close the gap
    // between them is refused with nothing moved. With the top index at 100 and 90 words at the
    // bottom, 9 words are granted at position 91 and 10 are refused.
    RecodeCounters& n = c.counters;
    if (n.constant_top_index - count <= n.constant_bottom_count) {
        set_recode_error(c, kRecodeErrTooManyConstants);
        return 0;
    }
    n.constant_top_index -= count;
    return n.constant_top_index;
}

// Does no bounds check, so the position must already be reserved or added.
void put_constant(RecodeCompiler& c, int position, double value) {
    c.constants[static_cast<std::size_t>(position)] = value;
}

// Names are compared as exactly four characters: "AB" becomes "AB" and two blanks, and longer
// names that agree in their first four characters are the same table. Both registering and looking
// up must go through this key.
std::string table_key(std::string name) {
    name.resize(4, ' ');
    return name;
}

int find_named_table(const RecodeCompiler& c, const std::string& key) {
    // The count and not the vector's size bounds the search, as the vector may hold more entries
    // than are in use.
    for (int k = 0; k < c.counters.named_table_count; ++k)
        if (c.named_tables[static_cast<std::size_t>(k)].name == key) return k;
    return -1;
}

// Does not look for an existing entry with the same key; callers search first, because
// find_named_table would go on returning the older one.
void register_named_table(RecodeCompiler& c, const std::string& key, int start, int word,
                          int kind) {
    RecodeCounters& n = c.counters;
    if (n.named_table_count >= kRecodeMaxNamedTables) {
        set_recode_error(c, kRecodeErrNamedTables);
        return;
    }
    const auto entry = static_cast<std::size_t>(n.named_table_count++);
    if (c.named_tables.size() <= entry) c.named_tables.resize(entry + 1);
    c.named_tables[entry] = {key, start, word, kind};
}

// Reads a number filling exactly first..last.
bool read_whole_number(const RecodeCompiler& c, int first, int last, double& value) {
    // Whole refers to the range and not to the value: 1.5 is accepted, 1.5X is not.
    int next = first;
    return first <= last && read_recode_number(c, first, last, next, value) && next == last + 1;
}

// Numbers separated by ",", each "a-b" expanding to a, a+1, ..., b in
// increasing order; false when an item is not a number or a range.
bool read_expanded_numbers(const RecodeCompiler& c, int first, int last,
                           std::vector<double>& values) {
    // The items 3-5 and 5-3 both give 3, 4, 5, and 1.5-4 gives 1.5, 2.5, 3.5, since the steps are
    // counted from the lower end.
    for (const TextRange& item : split_items(c, first, last)) {
        double low = 0.0;
        int next = item.first;
        if (item.empty() || !read_recode_number(c, item.first, item.last, next, low)) return false;
        double high = low;
        if (next <= item.last) {
            if (statement_char(c, next) != '-' || !read_whole_number(c, next + 1, item.last, high))
                return false;
            if (high < low) std::swap(low, high);
        }
        for (double v = low; v <= high; v += 1.0) {
            // Ends a huge range early, as well as one whose values are so large that adding 1 no
            // longer changes them. The list then already holds more values than the whole constant
            // pool, so nothing is gained by going on.
            if (values.size() > static_cast<std::size_t>(kRecodeConstantPoolSize)) return true;
            values.push_back(v);
        }
    }
    return true;
}

// The listing of a TABLE definition asked for with PRINT.
std::string table_number(double x, int width) {
    // Integral values below 1e9 are printed without a decimal point; the rest go through the
    // general format.
    if (x == std::trunc(x) && std::fabs(x) < 1e9)
        return core::format_int(static_cast<long long>(x), width);
    return core::format_general(x, width, 4);
}

void print_lookup_table(const std::string& name, const std::vector<double>& keys,
                        const std::vector<std::vector<double>>& rows) {
    // The minimum of 80 keeps at least one column in each block. At 80 a block has (80 - 16) / 10
    // + 1 = 7 columns, which with the 6 characters in front of them makes lines of 76.
    const int page_width = std::max(core::session_settings().PageWidth, 80);
    const std::size_t per_block = static_cast<std::size_t>((page_width - 16) / 10 + 1);
    core::print_line("0TABLE " + name);
    for (std::size_t start = 0; start < keys.size(); start += per_block) {
        const std::size_t end = std::min(keys.size(), start + per_block);
        core::print_line("0                    COLUMN INDEX");
        std::string line = " " + core::blanks(5);
        for (std::size_t j = start; j < end; ++j) line += table_number(keys[j], 10);
        core::print_line(line);
        core::print_line("   ROW INDEX");
        for (const std::vector<double>& row : rows) {
            line = " " + table_number(row[0], 5);
            // Element 0 of a row is its key, so the value under column j is at 1 + j. Every row
            // must therefore hold one value more than there are columns.
            for (std::size_t j = start; j < end; ++j) line += table_number(row[1 + j], 10);
            core::print_line(line);
        }
    }
}

// The rules of a new RECODE-function table: R, M, then per tuple its M
// value-list positions and the rule's value. Gives the table's position.
int build_function_table(RecodeCompiler& c, const TextRange& rules, int arguments) {
    // The table's own words must follow one another in the bottom region. The value lists built
    // while reading the rules do not break that run, because build_value_list takes its space from
    // the top region. The row count comes first but is known last, so a 0 holds its place. With
    // two arguments, (1/2),(3/4)=5,(6/7)=8 gives 3 rows and 2 + 3 * 3 = 11 words.
    const int position = add_recode_constant(c, 0.0, false);
    add_recode_constant(c, arguments, false);
    if (recode_failed(c)) return 0;
    const auto refuse = [&c]() {
        set_recode_error(c, kRecodeErrParenthesizedTest);
        return 0;
    };
    int rows = 0;
    int p = rules.first;
    while (p <= rules.last) {
        // The value comes after the last tuple of a rule, so the tuples are collected first and
        // written once it has been read.
        std::vector<std::vector<int>> tuples;
        for (;;) {
            const int close =
                statement_char(c, p) == '(' ? closing_parenthesis(c, p, rules.last) : 0;
            if (close == 0) return refuse();
            // The slash separates the arguments and the comma the values within one: (1,2/5-7)
            // tests the first argument for 1 or 2 and the second for 5 to 7.
            const std::vector<TextRange> lists = split_items(c, p + 1, close - 1, '/');
            if (static_cast<int>(lists.size()) != arguments) return refuse();
            std::vector<int> positions;
            for (const TextRange& list : lists) {
                if (list.empty()) return refuse();
                positions.push_back(build_value_list(c, list.first, list.last));
                if (recode_failed(c)) return 0;
            }
            tuples.push_back(std::move(positions));
            p = close + 1;
            // A comma with another "(" behind it adds an alternative tuple to the same rule; after
            // the last one only "=" may follow.
            if (statement_char(c, p) == ',' && statement_char(c, p + 1) == '(' && p < rules.last) {
                ++p;
                continue;
            }
            if (statement_char(c, p) == '=' && p <= rules.last) break;
            return refuse();
        }
        double value = 0.0;
        int next = p + 1;
        if (!read_recode_number(c, p + 1, rules.last, next, value)) return refuse();
        for (const std::vector<int>& tuple : tuples) {
            // The positions of the value lists are themselves stored as numbers in the pool, one
            // for each argument.
            for (int list : tuple) add_recode_constant(c, list, false);
            add_recode_constant(c, value, false);
            if (recode_failed(c)) return 0;
            // Rows count tuples and not rules, so a rule with two tuples adds two rows with the
            // same value.
            ++rows;
        }
        p = next;
        if (p > rules.last) break;
        // A comma must be followed by another rule, so a trailing one is refused.
        if (statement_char(c, p) != ',' || p == rules.last) return refuse();
        ++p;
    }
    put_constant(c, position, rows);
    return position;
}

// Large weights switch to exponent form, because a product of many counts can exceed what a long
// long holds. Both forms can be read back by read_recode_number.
std::string weight_text(double weight) {
    if (weight < 1e15) return std::to_string(static_cast<long long>(weight));
    char text[32];
    std::snprintf(text, sizeof text, "%.15E", weight);
    return text;
}

void print_combination_table(const std::vector<std::int32_t>& variables,
                             const std::vector<long long>& counts) {
    core::print_line("0  COMBINATION VARIABLE CODE TABLE");
    std::string heading = " " + core::blanks(4) + "CODE";
    for (std::int32_t v : variables) heading += core::format_variable_number(v, 8, true);
    core::print_line(heading);
    // The product is kept as a double since up to twelve counts could overflow an integer; the
    // number of lines is cut to the limit before it is converted.
    double total = 1.0;
    for (long long n : counts) total *= static_cast<double>(n);
    const long long listed = total > kCombineListedCodes ? kCombineListedCodes
                                                         : static_cast<long long>(total);
    for (long long code = 0; code < listed; ++code) {
        std::string line = " " + core::format_int(code, 8);
        // Takes the code apart with the first variable varying fastest, the reverse of the sum
        // that compile_combine builds. With counts 3 and 2, code 4 gives 4 % 3 = 1 and then 1 % 2
        // = 1, and 1 + 3*1 is 4 again.
        long long rest = code;
        for (long long n : counts) {
            line += core::format_int(rest % n, 8);
            rest /= n;
        }
        core::print_line(line);
    }
    if (total > kCombineListedCodes) core::print_line("0        and so forth....");
    core::print_line(" ");
}

}  // namespace

// Reads all items before it reserves any space, so a malformed list uses up none of the pool. A
// result of 0 comes with an error set.
int build_value_list(RecodeCompiler& c, int first, int last) {
    if (first > last) {
        set_recode_error(c, kRecodeErrRange);
        return 0;
    }
    std::vector<double> singles;
    std::vector<std::pair<double, double>> ranges;
    for (const TextRange& item : split_items(c, first, last)) {
        if (item.empty()) {
            set_recode_error(c, kRecodeErrRange);
            return 0;
        }
        double low = 0.0;
        int next = item.first;
        if (!read_recode_number(c, item.first, item.last, next, low)) {
            set_recode_error(c, kRecodeErrList);
            return 0;
        }
        if (next > item.last) {
            singles.push_back(low);
            continue;
        }
        double high = 0.0;
        if (statement_char(c, next) != '-' || !read_whole_number(c, next + 1, item.last, high)) {
            set_recode_error(c, kRecodeErrList);
            return 0;
        }
        // The ends are put in order here, so a stored range has its low end first even when it was
        // written 5-3.
        ranges.emplace_back(std::min(low, high), std::max(low, high));
    }
    // Two counts, then the single values, then the ranges as pairs. The list 1,5-3,8 takes 2 + 2 +
    // 2 = 6 words: 2, 1, 1, 8, 3, 5. Singles move ahead of ranges, so the written order is not
    // kept.
    const int size = 2 + static_cast<int>(singles.size() + 2 * ranges.size());
    const int position = reserve_top(c, size);
    if (recode_failed(c)) return 0;
    int p = position;
    put_constant(c, p++, static_cast<double>(singles.size()));
    put_constant(c, p++, static_cast<double>(ranges.size()));
    for (double s : singles) put_constant(c, p++, s);
    for (const auto& [low, high] : ranges) {
        put_constant(c, p++, low);
        put_constant(c, p++, high);
    }
    return position;
}

// An empty range gives an empty list without an error, and so does a failure with one; callers
// must test recode_failed before they judge the size.
std::vector<PackedOperand> parse_operand_list(RecodeCompiler& c, int first, int last,
                                              int capacity) {
    std::vector<PackedOperand> operands;
    if (first > last) return operands;
    const auto add = [&](PackedOperand operand) {
        if (static_cast<int>(operands.size()) >= capacity) {
            set_recode_error(c, kRecodeErrListTooLong);
            return false;
        }
        operands.push_back(operand);
        return true;
    };
    const auto defined = [&c](PackedOperand operand) {
        // The index of an R variable is negative in an operand, R5 being -5, and is negated to get
        // the plain number.
        if (operand_type(operand) == core::kOperandRecodeVariable &&
            !r_variable_defined(c, -operand_index(operand))) {
            set_recode_error(c, kRecodeErrUndefinedRInExpression);
            return false;
        }
        return true;
    };
    for (const TextRange& item : split_items(c, first, last)) {
        if (item.empty()) {
            set_recode_error(c, kRecodeErrRange);
            return {};
        }
        const char letter = statement_char(c, item.first);
        // Whatever does not start with V or R is read as a constant, and it must fill its item.
        if (letter != 'V' && letter != 'R') {
            int next = item.first;
            const double value = parse_recode_number(c, item.first, item.last, next);
            if (recode_failed(c)) return {};
            if (next != item.last + 1) {
                set_recode_error(c, kRecodeErrRange);
                return {};
            }
            const int position = add_recode_constant(c, value, true);
            if (recode_failed(c) || !add(pack_operand(position, core::kOperandConstant))) return {};
            continue;
        }
        int next = item.first;
        const PackedOperand from = parse_variable_reference(c, item.first, item.last, next);
        if (recode_failed(c)) return {};
        PackedOperand to = from;
        if (next <= item.last) {
            if (statement_char(c, next) != '-') {
                set_recode_error(c, kRecodeErrRange);
                return {};
            }
            to = parse_variable_reference(c, next + 1, item.last, next);
            if (recode_failed(c)) return {};
            // Both ends of a range must be of the same type, so V1-R3 is refused.
            if (next != item.last + 1 || operand_type(to) != operand_type(from)) {
                set_recode_error(c, kRecodeErrRange);
                return {};
            }
        }
        const int type = operand_type(from);
        const int low = operand_index(from);
        const int high = operand_index(to);
        // The range is expanded in the order written: V5-V3 gives V5, V4, V3. R1-R3 also runs with
        // step -1, since its indexes go from -1 to -3.
        const int step = high >= low ? 1 : -1;
        for (int v = low;; v += step) {
            const PackedOperand operand = pack_operand(v, type);
            if (!defined(operand) || !add(operand)) return {};
            // Tested after the operand is added, so the far end is included and a single variable
            // passes through once.
            if (v == high) break;
        }
    }
    return operands;
}

// The layout is BRAC's variable, then TAB= and ELSE=, then the rules. The rules become a table in
// the top region, or a named table is taken over, and one instruction applies it to the variable
// and leaves the value in a new temporary.
PackedOperand compile_bracket_function(RecodeCompiler& c, int first, int last) {
    const std::vector<TextRange> items = split_items(c, first, last);
    const TextRange& head = items.front();
    const char letter = statement_char(c, head.first);
    // A digit must follow the letter, so a word that merely begins with V or R is refused before
    // it is parsed as a reference.
    const char digit = statement_char(c, head.first + 1);
    if (head.empty() || (letter != 'V' && letter != 'R') || digit < '0' || digit > '9') {
        set_recode_error(c, kRecodeErrWordTOrE);
        return 0;
    }
    int next = head.first;
    const PackedOperand value = parse_variable_reference(c, head.first, head.last, next);
    if (recode_failed(c)) return 0;
    if (next <= head.last) {
        set_recode_error(c, kRecodeErrComma);
        return 0;
    }
    if (operand_type(value) == core::kOperandRecodeVariable &&
        !r_variable_defined(c, -operand_index(value))) {
        set_recode_error(c, kRecodeErrUndefinedRInExpression);
        return 0;
    }

    std::string name;
    double default_value = kBracketDefault;
    bool has_else = false;
    std::size_t k = 1;
    // Options are accepted in either order but must stand before the first rule, as the first item
    // that is neither ends the loop and everything from there on is a rule.
    for (; k < items.size(); ++k) {
        const TextRange& item = items[k];
        if (text_at(c, item.first, "TAB=")) {
            name = statement_text(c, item.first + 4, item.last).substr(0, 4);
            if (name.empty()) {
                set_recode_error(c, kRecodeErrTableNameMissing);
                return 0;
            }
        } else if (text_at(c, item.first, "ELSE=")) {
            int end = item.first + 5;
            if (!read_recode_number(c, item.first + 5, item.last, end, default_value)) {
                set_recode_error(c, kRecodeErrConstant);
                return 0;
            }
            if (end <= item.last) {
                set_recode_error(c, kRecodeErrComma);
                return 0;
            }
            has_else = true;
        } else {
            break;
        }
    }
    const std::vector<TextRange> rules(items.begin() + static_cast<std::ptrdiff_t>(k), items.end());

    int position = 0;
    const int registered = name.empty() ? -1 : find_named_table(c, table_key(name));
    if (registered >= 0) {
        const RecodeNamedTable& table = c.named_tables[static_cast<std::size_t>(registered)];
        if (table.kind != kTableKindBracket) {
            set_recode_error(c, kRecodeErrTableDimension);
            return 0;
        }
        // A name is defined once, with its rules, and used afterwards without any. Giving rules
        // for a known name is refused here, and an unknown name without rules is refused further
        // down.
        if (!rules.empty()) {
            set_recode_error(c, kRecodeErrTableDefined);
            return 0;
        }
        // The stored words are used as they are, including the default that was given when the
        // table was defined.
        position = table.start;
    } else {
        if (!name.empty() && rules.empty()) {
            set_recode_error(c, kRecodeErrTableNotDefined);
            return 0;
        }
        struct Bracket {
            double low, high, value;
        };
        std::vector<Bracket> brackets;
        for (const TextRange& rule : rules) {
            const int equals = rule.empty() ? 0 : find_word(c, rule.first, rule.last, "=");
            Bracket b{};
            double a = 0.0;
            // An "=" in the first position means there is nothing to test, so it fails like a
            // missing one.
            bool ok = equals > rule.first && read_whole_number(c, equals + 1, rule.last, b.value);
            const char sign = statement_char(c, rule.first);
            if (ok && (sign == '<' || sign == '>')) {
                ok = read_whole_number(c, rule.first + 1, equals - 1, a);
                // Open brackets stop just short of their bound.
                const double margin = std::fabs(a) / 1000000.0;
                if (sign == '<') {
                    b.low = kBracketLowest;
                    b.high = a == 0.0 ? -1e-7 : a - margin;
                } else {
                    b.low = a == 0.0 ? 1e-7 : a + margin;
                    b.high = kBracketHighest;
                }
            } else if (ok) {
                int end = rule.first;
                ok = read_recode_number(c, rule.first, equals - 1, end, b.low);
                // A single value is stored as a bracket with equal ends; for 1-5=2 the text left
                // before the "=" then supplies the high end.
                b.high = b.low;
                if (ok && end < equals)
                    ok = statement_char(c, end) == '-' &&
                         read_whole_number(c, end + 1, equals - 1, b.high);
                if (b.high < b.low) std::swap(b.low, b.high);
            }
            if (!ok) {
                set_recode_error(c, kRecodeErrBracketRule);
                return 0;
            }
            brackets.push_back(b);
        }
        // All words are reserved in one step because the table must be contiguous and the region
        // grows downward. Three leading words hold the default, the number of brackets and whether
        // ELSE= was given, so two brackets take 3 + 3 * 2 = 9 words in all.
        position = reserve_top(c, 3 + 3 * static_cast<int>(brackets.size()));
        if (recode_failed(c)) return 0;
        int p = position;
        put_constant(c, p++, default_value);
        put_constant(c, p++, static_cast<double>(brackets.size()));
        put_constant(c, p++, has_else ? 1.0 : 0.0);
        for (const Bracket& b : brackets) {
            put_constant(c, p++, b.low);
            put_constant(c, p++, b.high);
            put_constant(c, p++, b.value);
        }
        // Registered after the words are filled in, so that the entry holds the final position.
        // Unnamed tables are not entered and serve this one call.
        if (!name.empty()) {
            register_named_table(c, table_key(name), position, 0, kTableKindBracket);
            if (recode_failed(c)) return 0;
        }
    }
    const PackedOperand result = new_temporary(c);
    if (append_instruction(c, pack_operand(position, core::kOperandConstant), value, result,
                           core::kRecodeBrac) < 0)
        return 0;
    return result;
}

// Looks up a table defined by an earlier TABLE statement with two operands and gives a temporary
// for the result. TAB= and ELSE= may stand anywhere among the arguments; the remaining items are
// the operands.
PackedOperand compile_table_function(RecodeCompiler& c, int first, int last) {
    std::string name;
    TextRange else_range;
    bool has_else = false;
    std::vector<TextRange> keys;
    for (const TextRange& item : split_items(c, first, last)) {
        if (text_at(c, item.first, "TAB=")) {
            name = statement_text(c, item.first + 4, item.last);
        } else if (text_at(c, item.first, "ELSE=")) {
            else_range = {item.first + 5, item.last};
            has_else = true;
        } else {
            keys.push_back(item);
        }
    }
    // A name of more than four characters is an error here, whereas a TABLE statement cuts its
    // name to four: a table defined as AGEGRP is reached by TAB=AGEG.
    if (name.empty() || name.size() > 4 || (has_else && else_range.empty())) {
        set_recode_error(c, kRecodeErrSyntax);
        return 0;
    }
    // The registry is filled as statements are compiled, so the TABLE statement must come before
    // the first use of its name.
    const int registered = find_named_table(c, table_key(name));
    if (registered < 0 ||
        c.named_tables[static_cast<std::size_t>(registered)].kind != kTableKindLookup ||
        keys.empty()) {
        set_recode_error(c, kRecodeErrTableNotDefined);
        return 0;
    }
    const int start = c.named_tables[static_cast<std::size_t>(registered)].start;
    PackedOperand default_value = 0;
    if (has_else) {
        // ELSE= may be any expression here, not just a number as in BRAC. It is compiled now so
        // that its instructions stand before the lookup that uses its value.
        default_value = compile_expression(c, else_range.first, else_range.last);
    } else {
        default_value =
            pack_operand(add_recode_constant(c, kTableDefault, true), core::kOperandConstant);
    }
    if (recode_failed(c)) return 0;
    std::vector<PackedOperand> operands;
    for (const TextRange& key : keys) {
        if (key.empty()) {
            set_recode_error(c, kRecodeErrTableDimension);
            return 0;
        }
        // The limit is above the two operands needed so that a list of three gets the dimension
        // error below instead of the one for an overlong list. A range counts by its variables,
        // which makes V1-V2 a complete pair.
        const std::vector<PackedOperand> part = parse_operand_list(c, key.first, key.last, 3);
        if (recode_failed(c)) return 0;
        operands.insert(operands.end(), part.begin(), part.end());
    }
    if (operands.size() != 2) {
        set_recode_error(c, kRecodeErrTableDimension);
        return 0;
    }
    // The lookup takes two instructions. The first has both operands and, in its result slot, the
    // table's start, which leaves no room for the default and the temporary; these go into the
    // addition appended right after it.
    if (add_arith_instruction(c, operands[0], 0, operands[1], 0,
                              pack_operand(start, core::kOperandConstant), 0, core::kRecodeTabl, 0,
                              0) < 0)
        return 0;
    const PackedOperand result = new_temporary(c);
    if (append_instruction(c, default_value, 0, result, core::kRecodeAdd) < 0) return 0;
    return result;
}

// Reads the whole definition into keys and rows and writes to the constant pool once everything
// has been accepted, so a malformed table takes up no space there. For
// AGE,COLS=1-3,ROWS=(1,10,20,30),(2,40,50,60) the keys are 1, 2, 3 and each row has its key and
// three values.
void compile_table_statement(RecodeCompiler& c, int first, int last) {
    if (!text_at(c, first, "TABLE")) {
        set_recode_error(c, kRecodeErrTableKeyword);
        return;
    }
    const int endtab = find_word(c, first + 5, last, "ENDTAB");
    std::string definition = statement_text(c, first + 5, endtab != 0 ? endtab - 1 : last);
    bool print = false;
    // The option is cut out wherever it stands, together with its comma, so the steps below need
    // not expect it between the parts.
    for (std::size_t at; (at = definition.find("PRINT,")) != std::string::npos;) {
        definition.erase(at, 6);
        print = true;
    }
    // The definition is read as a statement of its own.
    std::string saved = std::exchange(c.statement, definition);
    // Every return from here on must go through finish or fail, or the caller would be left with
    // the definition in place of its statement. Positions from here to there count from the start
    // of the definition.
    const auto finish = [&c, &saved]() { c.statement = std::move(saved); };
    const int end = statement_length(c);
    const auto fail = [&](int code) {
        set_recode_error(c, code);
        finish();
    };

    const int comma = find_word(c, 1, end, ",");
    if (comma == 0) return fail(kRecodeErrTableKeyword);
    if (comma == 1) return fail(kRecodeErrTableNameMissing);
    const std::string name = statement_text(c, 1, comma - 1).substr(0, 4);
    // This and the check for a full registry come before any constants are added, so a table that
    // cannot be registered takes no words from the pool.
    if (find_named_table(c, table_key(name)) >= 0) return fail(kRecodeErrTableDefined);
    if (c.counters.named_table_count >= kRecodeMaxNamedTables) return fail(kRecodeErrNamedTables);

    int p = comma + 1;
    bool has_pad = false;
    double pad = 0.0;
    if (text_at(c, p, "PAD=")) {
        int next = p + 4;
        if (!read_recode_number(c, p + 4, end, next, pad)) return fail(kRecodeErrConstant);
        has_pad = true;
        p = next;
        if (statement_char(c, p) == ',') ++p;
    }
    if (!text_at(c, p, "COLS")) return fail(kRecodeErrTableKeyword);
    p += 4;
    if (statement_char(c, p) == '=') ++p;
    const int rows_at = find_word(c, p, end, "ROWS");
    if (rows_at == 0) return fail(kRecodeErrTableKeyword);
    // The comma before ROWS is optional; when present it is left out of the key list, where it
    // would make an empty last item.
    const int keys_last = statement_char(c, rows_at - 1) == ',' ? rows_at - 2 : rows_at - 1;
    std::vector<double> keys;
    if (keys_last < p || !read_expanded_numbers(c, p, keys_last, keys) || keys.empty())
        return fail(kRecodeErrIncompleteTable);
    const std::size_t columns = keys.size();

    p = rows_at + 4;
    if (statement_char(c, p) == '=') ++p;
    if (p > end) return fail(kRecodeErrIncompleteTable);
    std::vector<std::vector<double>> rows;
    while (p <= end) {
        if (statement_char(c, p) != '(') return fail(kRecodeErrRowLength);
        const int close = closing_parenthesis(c, p, end);
        if (close == 0) return fail(kRecodeErrParenthesis);
        std::vector<double> row;
        // Ranges expand within rows too, so (1,4-6) is key 1 with the values 4, 5, 6. A row may
        // hold at most one number more than there are columns.
        if (close == p + 1 || !read_expanded_numbers(c, p + 1, close - 1, row) ||
            row.size() > columns + 1)
            return fail(kRecodeErrRowLength);
        if (row.size() < columns + 1) {
            // Short rows are filled at the end when PAD= was given. Without it a row must have
            // exactly the key and one value per column.
            if (!has_pad) return fail(kRecodeErrRowLength);
            row.resize(columns + 1, pad);
        }
        rows.push_back(std::move(row));
        p = close + 1;
        if (p <= end) {
            if (statement_char(c, p) != ',') return fail(kRecodeErrRowLength);
            if (++p > end) return fail(kRecodeErrIncompleteTable);
        }
    }

    // The table goes to the bottom region: the packed counts, the column
    // keys, then each row's key and values.
    const int start = add_recode_constant(c, 0.0, false);
    for (double key : keys) add_recode_constant(c, key, false);
    for (const std::vector<double>& row : rows)
        for (double v : row) add_recode_constant(c, v, false);
    if (recode_failed(c)) return finish();
    // The row count goes into the low 32 bits and the column count into the high 32. The word is a
    // bit pattern and not a number: two rows and three columns give 0x0000000300000002, which must
    // be read back by the same bit cast.
    const std::uint64_t counts =
        static_cast<std::uint32_t>(rows.size()) |
        (static_cast<std::uint64_t>(static_cast<std::uint32_t>(columns)) << 32);
    put_constant(c, start, std::bit_cast<double>(counts));
    register_named_table(c, table_key(name), start, kLookupTableWord, kTableKindLookup);
    finish();
    // Printed after the definition has been entered, so a table that did not fit is not listed.
    // The name, keys and rows are copies and do not depend on the statement just restored.
    if (!recode_failed(c) && print) print_lookup_table(name, keys, rows);
}

// Compiles target=RECODE(arguments) with options and rules into one instruction that names the
// table, the ELSE value and the target, followed by carriers for the arguments. The rules go into
// a table of their own unless TAB= names one that already exists.
void compile_recode_function(RecodeCompiler& c, int first, int last) {
    c.counters.define_labels_pending = true;
    int next = first;
    const PackedOperand target = parse_variable_reference(c, first, last, next);
    if (recode_failed(c)) return;
    // An R target is defined at this point, before the ELSE expression and the arguments are
    // checked.
    if (operand_type(target) == core::kOperandRecodeVariable) {
        define_r_variable(c, -operand_index(target));
        if (recode_failed(c)) return;
    }
    if (statement_char(c, next) != '=' || !text_at(c, next + 1, "RECODE(")) {
        set_recode_error(c, kRecodeErrSyntax);
        return;
    }
    // With "=" at next, the six letters of RECODE end at next + 6 and the parenthesis is at next +
    // 7.
    const int open = next + 7;
    const int close = closing_parenthesis(c, open, last);
    if (close == 0) {
        set_recode_error(c, kRecodeErrParenthesis);
        return;
    }

    // TAB= and ELSE= stand among the arguments or right after them.
    std::string name;
    bool named = false;
    TextRange else_range;
    bool has_else = false;
    // Records TAB= or ELSE= and tells whether the item was one of them. The flags are kept apart
    // from the values so that TAB= or ELSE= with nothing behind it can be told from a missing
    // option and refused.
    const auto option = [&](const TextRange& item) {
        if (text_at(c, item.first, "TAB=")) {
            name = statement_text(c, item.first + 4, item.last).substr(0, 4);
            named = true;
            return true;
        }
        if (text_at(c, item.first, "ELSE=")) {
            else_range = {item.first + 5, item.last};
            has_else = true;
            return true;
        }
        return false;
    };
    std::vector<TextRange> argument_items;
    for (const TextRange& item : split_items(c, open + 1, close - 1))
        if (!option(item)) argument_items.push_back(item);
    int p = close + 1;
    // Takes options off the front of the rest, one per turn, until something else follows. In
    // V5=RECODE(V1,V2),TAB=AB,ELSE=9,(1/2)=3 two turns leave p at the comma before the rules.
    for (;;) {
        const int at = statement_char(c, p) == ',' ? p + 1 : p;
        if (!text_at(c, at, "TAB=") && !text_at(c, at, "ELSE=")) break;
        // The split serves to find where this option ends: its first item runs to the next comma
        // outside quotes and parentheses.
        const std::vector<TextRange> rest = split_items(c, at, last);
        option(rest.front());
        p = rest.front().last + 1;
    }
    if (statement_char(c, p) == ',' && p <= last) ++p;
    // Empty when nothing follows the options, which is how a call asks for a table defined
    // earlier.
    const TextRange rules{p, last};

    if (named && name.empty()) {
        set_recode_error(c, kRecodeErrTableNameMissing);
        return;
    }
    PackedOperand else_operand = 0;
    if (has_else) {
        if (else_range.empty()) {
            set_recode_error(c, kRecodeErrNullFunctionExpression);
            return;
        }
        // Compiled before the table instruction is appended, so the instructions that work out the
        // ELSE value come ahead of it.
        else_operand = compile_expression(c, else_range.first, else_range.last);
        if (recode_failed(c)) return;
    }
    std::vector<PackedOperand> arguments;
    for (const TextRange& item : argument_items) {
        if (item.empty()) {
            set_recode_error(c, kRecodeErrNullVariableList);
            return;
        }
        // The limit passed on shrinks by what has been collected, so it holds for all items
        // together and a range cannot exceed it.
        const std::vector<PackedOperand> part =
            parse_operand_list(c, item.first, item.last,
                               kRecodeMaxFunctionArguments - static_cast<int>(arguments.size()));
        if (recode_failed(c)) return;
        arguments.insert(arguments.end(), part.begin(), part.end());
    }
    if (arguments.empty()) {
        set_recode_error(c, kRecodeErrNullVariableList);
        return;
    }
    for (PackedOperand a : arguments) {
        if (operand_type(a) == core::kOperandConstant) {
            set_recode_error(c, kRecodeErrSyntax);
            return;
        }
    }
    const int count = static_cast<int>(arguments.size());

    int position = 0;
    const int registered = named ? find_named_table(c, table_key(name)) : -1;
    if (registered >= 0) {
        const RecodeNamedTable& table = c.named_tables[static_cast<std::size_t>(registered)];
        // A table can be used again just with the same number of arguments, since that number
        // fixes how many words each of its rows has.
        if (table.kind != kTableKindFunction || table.word != count || !rules.empty()) {
            set_recode_error(c, kRecodeErrDuplicateTable);
            return;
        }
        position = table.start;
    } else {
        if (rules.empty()) {
            set_recode_error(c, kRecodeErrFunctionTableUndefined);
            return;
        }
        position = build_function_table(c, rules, count);
        if (recode_failed(c)) return;
        if (named) {
            register_named_table(c, table_key(name), position, count, kTableKindFunction);
            if (recode_failed(c)) return;
        }
        // Reached for new tables alone, so a named table used by several statements is entered
        // once.
        RecodeCounters& n = c.counters;
        if (n.function_table_count >= kRecodeMaxFunctionTables) {
            set_recode_error(c, kRecodeErrFunctionTables);
            return;
        }
        const auto entry = static_cast<std::size_t>(n.function_table_count++);
        if (c.function_tables.size() <= entry) c.function_tables.resize(entry + 1);
        c.function_tables[entry] = position;
    }

    if (add_arith_instruction(c, pack_operand(position, core::kOperandConstant), 0, else_operand, 0,
                              target, 0, core::kRecodeReco, 0, -1) < 0)
        return;
    // The arguments ride three to an instruction that the executor never runs.
    const int carrier_opcode = has_else ? 1 : -1;
    const auto argument = [&arguments](int j) {
        return j < static_cast<int>(arguments.size()) ? arguments[static_cast<std::size_t>(j)] : 0;
    };
    // Five arguments need two carriers, the second holding the fourth, the fifth and a 0. They
    // must directly follow the table instruction and keep the order in which the arguments were
    // written.
    for (int j = 0; j < count; j += 3) {
        if (add_arith_instruction(c, argument(j), 0, argument(j + 1), 0, argument(j + 2), 0,
                                  carrier_opcode, 0, c.counters.instruction_count + 1) < 0)
            return;
    }
}

// Turns target=COMBINE V1(3),V2(2) into the text of an ordinary assignment and has that compiled,
// so no instruction is built here. Each count is the number of codes of its variable, taken to run
// from 0.
void compile_combine(RecodeCompiler& c, int first, int last) {
    c.counters.define_labels_pending = true;
    const auto refuse = [&c](int code) { set_recode_error(c, code); };
    const char letter = statement_char(c, first);
    if (letter != 'V' && letter != 'R') return refuse(kRecodeErrCombine);
    int next = first;
    // Called for its checks and for the position where the reference ends; the target's text is
    // copied into the generated assignments.
    parse_variable_reference(c, first, last, next);
    if (recode_failed(c)) return;
    if (statement_char(c, next) != '=' || !text_at(c, next + 1, "COMBINE"))
        return refuse(kRecodeErrCombine);
    const std::string target = statement_text(c, first, next - 1);

    std::vector<std::int32_t> variables;
    std::vector<long long> counts;
    // Skips the "=" and the seven letters of COMBINE, which puts p on the first variable.
    int p = next + 8;
    for (;;) {
        // Tested before a further variable is read, so twelve are accepted and the thirteenth is
        // refused.
        if (static_cast<int>(variables.size()) == kCombineMaxVariables)
            return refuse(kRecodeErrCombineCount);
        const PackedOperand v = parse_variable_reference(c, p, last, p);
        if (recode_failed(c)) return;
        if (statement_char(c, p) != '(') return refuse(kRecodeErrParenthesis);
        double n = 0.0;
        int end = p + 1;
        // A count must be a positive whole number, because a zero would wipe out all later
        // weights.
        if (!read_recode_number(c, p + 1, last, end, n) || n <= 0.0 || n != std::trunc(n))
            return refuse(kRecodeErrCombine);
        if (statement_char(c, end) != ')' || end > last) return refuse(kRecodeErrParenthesis);
        // The index keeps its sign, negative for an R variable, and variable_text turns it back
        // into the matching name.
        variables.push_back(operand_index(v));
        counts.push_back(static_cast<long long>(n));
        p = end + 1;
        if (p > last) break;
        if (statement_char(c, p) != ',' || p == last) return refuse(kRecodeErrCombine);
        ++p;
    }

    // target = v1 + n1*v2 + n1*n2*v3 + ..., in several assignments when long.
    std::vector<std::string> terms{variable_text(variables[0])};
    double weight = 1.0;
    for (std::size_t k = 1; k < variables.size(); ++k) {
        // Each weight is the product of the counts before it: counts 3, 2 and 4 give the weights
        // 1, 3 and 6. The last count therefore has no effect on the sum, just on the listing.
        weight *= static_cast<double>(counts[k - 1]);
        terms.push_back(weight_text(weight) + "*" + variable_text(variables[k]));
    }
    std::string text = target + "=" + terms[0];
    for (std::size_t k = 1; k < terms.size(); ++k) {
        const std::string term = "+" + terms[k];
        // When the next term no longer fits, the sum so far is compiled and a new assignment
        // starts as target=target, which carries the partial sum on. The pieces must be compiled
        // in this order.
        if (text.size() + term.size() > kCombineTextLimit) {
            compile_generated_statement(c, text);
            if (recode_failed(c)) return;
            text = target + "=" + target;
        }
        text += term;
    }
    compile_generated_statement(c, text);
    if (recode_failed(c)) return;
    // The listing comes after the last assignment, so a statement that failed prints no table.
    print_combination_table(variables, counts);
}

}  // namespace kalv::session
