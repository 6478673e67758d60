// CORRELATIONS' printed figures where the sums of doubles cannot hold them
// by themselves, against their exact values (rational arithmetic of the
// decimals as written, correlations_exact_fixture/SOURCE.md): the constant
// terms of values far from 0, the part-whole t near r = +-1, t past a
// double's digits, and an F of ordinary data that keeps every digit its sums
// hold.
#include "correlations_test_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace kalv::descriptive {
namespace {

// A decimal of `places` places given in units of its last one, right in `width`.
std::string fixed_decimal(long long units, int places, int width) {
    long long power = 1;
    for (int k = 0; k < places; ++k) power *= 10;
    const long long size = units < 0 ? -units : units;
    char text[64];
    if (places == 0)
        std::snprintf(text, sizeof text, "%lld", units);
    else
        std::snprintf(text, sizeof text, "%s%lld.%0*lld", units < 0 ? "-" : "", size / power, places, size % power);
    char field[80];
    std::snprintf(field, sizeof field, "%*s", width, text);
    return field;
}

long long power_of_ten(int places) {
    long long power = 1;
    for (int k = 0; k < places; ++k) power *= 10;
    return power;
}

// A value as written ("3.9") in units of `places` decimals.
long long decimal_units(const std::string& text, int places) {
    const std::size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    fraction.resize(static_cast<std::size_t>(places), '0');
    return std::atoll(whole.c_str()) * power_of_ten(places) + std::atoll(fraction.c_str());
}

// mpg, disp, hp, drat, wt and qsec of the 32 cars of Motor Trend 1974 (R's
// mtcars), as R prints them, and the decimals each is written with.
const char* const kCars[] = {
    "21 160 110 3.9 2.62 16.46",     "21 160 110 3.9 2.875 17.02",    "22.8 108 93 3.85 2.32 18.61",
    "21.4 258 110 3.08 3.215 19.44", "18.7 360 175 3.15 3.44 17.02",  "18.1 225 105 2.76 3.46 20.22",
    "14.3 360 245 3.21 3.57 15.84",  "24.4 146.7 62 3.69 3.19 20",    "22.8 140.8 95 3.92 3.15 22.9",
    "19.2 167.6 123 3.92 3.44 18.3", "17.8 167.6 123 3.92 3.44 18.9", "16.4 275.8 180 3.07 4.07 17.4",
    "17.3 275.8 180 3.07 3.73 17.6", "15.2 275.8 180 3.07 3.78 18",   "10.4 472 205 2.93 5.25 17.98",
    "10.4 460 215 3 5.424 17.82",    "14.7 440 230 3.23 5.345 17.42", "32.4 78.7 66 4.08 2.2 19.47",
    "30.4 75.7 52 4.93 1.615 18.52", "33.9 71.1 65 4.22 1.835 19.9",  "21.5 120.1 97 3.7 2.465 20.01",
    "15.5 318 150 2.76 3.52 16.87",  "15.2 304 150 3.15 3.435 17.3",  "13.3 350 245 3.73 3.84 15.41",
    "19.2 400 175 3.08 3.845 17.05", "27.3 79 66 4.08 1.935 18.9",    "26 120.3 91 4.43 2.14 16.7",
    "30.4 95.1 113 3.77 1.513 16.9", "15.8 351 264 4.22 3.17 14.5",   "19.7 145 175 3.62 2.77 15.5",
    "15 301 335 3.54 3.57 14.6",     "21.4 121 109 4.11 2.78 18.6"};
constexpr int kCarPlaces[] = {1, 1, 0, 2, 3, 2};

// How a printed figure must agree with its exact value.
enum class Agreement {
    Held,   // to its last non-zero digit (zeros after it stand for digits not held)
    Every,  // to its last digit: the figure keeps every digit it prints
};

// One printed figure: in the table under `section`, the line that starts
// with `key`, its field `column` after the key.
struct Figure {
    const char* section;
    std::string key;
    int column;
    long double exact;
};

// A dictionary and its data.
struct Data {
    std::vector<core::TestVariable> variables;
    std::vector<std::string> lines;
};

struct Row {
    std::string what;
    std::function<Data()> data;
    std::string options;
    Agreement agreement;
    std::vector<Figure> figures;
};

constexpr const char* kEquations = "REGRESSION EQUATIONS FOR RAW SCORES";
constexpr const char* kPaired = "PAIRED STATISTICS";
constexpr const char* kPartWhole = "PART-WHOLE CORRELATIONS";
constexpr const char* kSignificant = "were significant";

std::string equation_key(int dependent, int independent) {
    return "         V" + std::to_string(dependent) + "         V" + std::to_string(independent);
}

// Cars' variables `columns` (0-based, of kCars) plus `shift`, as V1, V2, ...
Data cars(const std::vector<int>& columns, long long shift) {
    constexpr int kWidth = 16;
    Data data;
    for (std::size_t v = 0; v < columns.size(); ++v)
        data.variables.emplace_back(static_cast<int>(v) + 1, 'D', static_cast<int>(v) * kWidth + 1, kWidth,
                                    kCarPlaces[columns[v]]);
    for (const char* car : kCars) {
        std::vector<std::string> values;
        for (const char* at = car; *at != '\0';) {
            const char* end = std::strchr(at, ' ');
            values.emplace_back(at, end == nullptr ? std::strlen(at) : static_cast<std::size_t>(end - at));
            at = end == nullptr ? at + std::strlen(at) : end + 1;
        }
        std::string line;
        for (const int column : columns) {
            const int places = kCarPlaces[column];
            line += fixed_decimal(decimal_units(values[static_cast<std::size_t>(column)], places) +
                                      shift * power_of_ten(places),
                                  places, kWidth);
        }
        data.lines.push_back(line);
    }
    return data;
}

// Three items of 1,000 cases whose sum is 1000 +- 10^-places: x1 = i/10,
// x2 = (37 i mod 1009)/100, x3 = 1000 - x1 - x2 + e, e = +10^-places when
// floor(i/3) is even, else -10^-places. Each item against the sum of the
// other two is all but perfect.
Data items(int places) {
    Data data{{{1, 'D', 1, 10, 1}, {2, 'D', 11, 10, 2}, {3, 'D', 21, 12 + places, places}}, {}};
    const long long unit = power_of_ten(places);
    for (long long i = 0; i < 1000; ++i) {
        const long long x2 = 37 * i % 1009;
        const long long e = (i / 3) % 2 == 0 ? 1 : -1;
        data.lines.push_back(fixed_decimal(i, 1, 10) + fixed_decimal(x2, 2, 10) +
                             fixed_decimal(1000 * unit - i * unit / 10 - x2 * unit / 100 + e, places, 12 + places));
    }
    return data;
}

// x = i/10, y = 7 + 3x +- 1E-11 (+ when floor(i/3) is even), 700 cases: t 1.6E14.
Data line() {
    Data data{{{1, 'D', 1, 10, 1}, {2, 'D', 11, 18, 11}}, {}};
    for (long long i = 0; i < 700; ++i)
        data.lines.push_back(fixed_decimal(i, 1, 10) +
                             fixed_decimal((70 + 3 * i) * power_of_ten(10) + ((i / 3) % 2 == 0 ? 1 : -1), 11, 18));
    return data;
}

// 200,000 ordinary cases: x = (7919 i mod 100003)/100 and y = x + 2e/5, e =
// ((104729 i mod 99991) - 49995)/100; r 0.928, F 1250464.85431.
Data ordinary() {
    Data data{{{1, 'D', 1, 10, 2}, {2, 'D', 11, 12, 3}}, {}};
    for (long long i = 0; i < 200000; ++i) {
        const long long x = 7919 * i % 100003;
        const long long e = 104729 * i % 99991 - 49995;
        data.lines.push_back(fixed_decimal(x, 2, 10) + fixed_decimal(10 * x + 4 * e, 3, 12));
    }
    return data;
}

std::vector<Figure> equations(int x, int y, const long double (&exact)[8]) {
    std::vector<Figure> figures;
    for (int k = 0; k < 4; ++k) figures.push_back({kEquations, equation_key(x, y), k, exact[k]});
    for (int k = 0; k < 4; ++k) figures.push_back({kEquations, equation_key(y, x), k, exact[4 + k]});
    return figures;
}

// Exact values from correlations_exact_fixture/exact.py.
std::vector<Row> rows() {
    std::vector<Row> table;
    // Slope, constant, standard error and F of V1 on V2, then of V2 on V1.
    table.push_back({"drat and qsec of the 32 cars + 1E8 (exact.py mtcars8)",
                     [] { return cars({3, 5}, 100000000); }, "VARS=1,2 PRINT=REGR",
                     Agreement::Held,
                     equations(1, 2, {2.72897564001347636055E-2L, 9.72710274694609840925E+7L,
                                      5.41251708247544192902E-1L, 2.51642485235031203184E-1L,
                                      3.04814306916605869723E-1L, 6.95185860608057073079E+7L,
                                      1.80891068566906669407E+0L, 2.51642485235031203184E-1L})});
    // The 30 constants of six variables (exact.py mtcars6).
    struct Constant {
        int dependent, independent;
        long double exact;
    };
    const Constant constants[] = {
        {1, 2, 1.04124471981754230244E+6L},  {2, 1, 1.84297025541788463017E+7L},
        {1, 3, 1.06825837693210329255E+6L},  {3, 1, 9.83005507438242902232E+6L},
        {2, 3, -4.29749039640037227176E+5L}, {3, 2, 5.62493084648174169342E+5L},
        {1, 4, -6.67824012661361670527E+6L}, {4, 1, 9.39572438249135318763E+5L},
        {2, 4, 1.65628627394646260521E+8L},  {4, 2, 1.00306820767501726777E+6L},
        {3, 4, 5.85455864022676055196E+7L},  {4, 3, 1.00350370032395791785E+6L},
        {1, 5, 6.34450885784884418810E+6L},  {5, 1, 1.14086801712694655614E+6L},
        {2, 5, -1.11478269545628471044E+8L}, {5, 2, 9.92991274490810134495E+5L},
        {3, 5, -4.51600521033663001889E+7L}, {5, 3, 9.90600878403160021101E+5L},
        {4, 5, 1.38931852565615341574E+6L},  {5, 4, 2.30376810176734863853E+6L},
        {1, 6, -4.12129949182559983190E+5L}, {6, 1, 8.75878794106349894862E+5L},
        {2, 6, 3.10811572921354664675E+7L},  {6, 2, 1.00627233053138449284E+6L},
        {3, 6, 2.81743136040630873493E+7L},  {6, 3, 1.01847887092365426762E+6L},
        {4, 6, 9.72713353074325689489E+5L},  {6, 4, 6.95202445549688410522E+5L},
        {5, 6, 1.09567223446481902127E+6L},  {6, 5, 1.31910005757943891366E+6L}};
    Row six{"mpg, disp, hp, drat, wt and qsec of the 32 cars + 1E6", [] { return cars({0, 1, 2, 3, 4, 5}, 1000000); },
            "VARS=1-6 PRINT=REGR", Agreement::Held, {}};
    for (const Constant& c : constants)
        six.figures.push_back({kEquations, equation_key(c.dependent, c.independent), 1, c.exact});
    table.push_back(six);
    // Each item's t against the rest of the whole (exact.py wholeN).
    const auto whole = [](int item, long double t) {
        return Figure{kPartWhole, "     V" + std::to_string(item) + "    WHOLE", 3, t};
    };
    table.push_back({"part-whole, 1 - r^2 about 1E-11 (x3 +- 1E-4)", [] { return items(4); },
                     "VARS=1-3 PRINT=(PAIR,PW)", Agreement::Held,
                     {whole(1, -9.11960348202838300235E+6L), whole(2, -9.18826911065005228101E+5L),
                      whole(3, -9.17424225252004860944E+6L)}});
    table.push_back({"part-whole, 1 - r^2 about 1E-19 (x3 +- 1E-8)", [] { return items(8); },
                     "VARS=1-3 PRINT=PW", Agreement::Held,
                     {whole(1, -9.11960342720675508197E+10L), whole(2, -9.18827050057712765827E+9L),
                      whole(3, -9.17424221194527210451E+10L)}});
    // t in the paired statistics and the list of significant pairs, and F
    // (exact.py t14): their 15 digits, zeros after.
    table.push_back({"x = i/10, y = 7 + 3x +- 1E-11, 700 cases: t 1.6E14", line,
                     "VARS=1,2 PRINT=(PAIR,REGR) LEVEL=0.05", Agreement::Held,
                     {{kPaired, "     V1     V2", 5, 1.60161840035459217602E+14L},
                      {kSignificant, "     V1     V2", 1, 1.60161840035459217602E+14L},
                      {kEquations, equation_key(1, 2), 3, 2.56518150035440270735E+28L},
                      {kEquations, equation_key(2, 1), 1, 7.00000000000007148971E+0L}}});
    // F's twelfth digit is one the sums hold (exact.py f200).
    table.push_back({"200,000 ordinary cases: F 1250464.85431", ordinary, "VARS=1,2 PRINT=REGR",
                     Agreement::Every, {{kEquations, equation_key(1, 2), 3, 1.25046485430954148223E+6L}}});
    return table;
}

// Whether the printed field agrees with `exact` as `agreement` asks: within
// half a unit of its last digit (or of its last non-zero one), with no more
// than 15 significant digits.
testing::AssertionResult prints_exact(const std::string& field, long double exact, Agreement agreement) {
    if (field.find('*') != std::string::npos) return testing::AssertionFailure() << "printed " << field;
    std::string digits;
    int decimals = 0;
    bool after_point = false;
    for (const char c : field) {
        if (c == '.') after_point = true;
        if (c < '0' || c > '9') continue;
        digits += c;
        decimals += after_point ? 1 : 0;
    }
    const std::size_t first = digits.find_first_not_of('0');
    const std::size_t last = digits.find_last_not_of('0');
    if (first != std::string::npos && last - first + 1 > 15)
        return testing::AssertionFailure() << "printed " << field << ": more than 15 significant digits";
    int place = -decimals;  // the power of ten of the digit the figure answers for
    if (agreement == Agreement::Held && last != std::string::npos)
        place += static_cast<int>(digits.size() - 1 - last);
    const long double printed = std::strtold(field.c_str(), nullptr);
    if (std::fabs(printed - exact) <= 0.5L * std::pow(10.0L, place) * (1.0L + 1e-12L))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "printed " << field << " for " << static_cast<double>(exact);
}

class CorrelationsExactTest : public CorrelationsTest {
protected:
    // The whitespace-separated fields, after the key, of the first line
    // that starts with `key` after the line holding `section`, both printed
    // after the first `from` lines.
    std::vector<std::string> fields(std::size_t from, const std::string& section, const std::string& key) const {
        const std::vector<std::string> lines = printed();
        auto line = std::find_if(lines.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines.size())), lines.end(),
                                 [&](const std::string& text) { return text.find(section) != std::string::npos; });
        line = std::find_if(line, lines.end(), [&](const std::string& text) { return text.starts_with(key); });
        std::vector<std::string> found;
        if (line == lines.end()) return found;
        char text[512];
        std::size_t at = key.size();
        while (at < line->size()) {
            int used = 0;
            if (std::sscanf(line->c_str() + at, "%511s%n", text, &used) != 1) break;
            found.emplace_back(text);
            at += static_cast<std::size_t>(used);
        }
        return found;
    }
};

TEST_F(CorrelationsExactTest, FiguresPrintTheDigitsTheyHoldOfTheirExactValues) {
    int matrix = 70;
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.what);
        const Data data = row.data();
        write_dictionary(data.variables);
        write_text_data(data.lines);
        const std::size_t from = printed().size();
        run_command({row.what, row.options + " MATRIX=" + std::to_string(matrix++)});
        core::close_statement_unit(core::kMainRunfileUnit);
        ASSERT_FALSE(aborted());
        for (const Figure& figure : row.figures) {
            const std::vector<std::string> values = fields(from, figure.section, figure.key);
            ASSERT_GT(values.size(), static_cast<std::size_t>(figure.column)) << figure.section << ":" << figure.key;
            EXPECT_TRUE(prints_exact(values[static_cast<std::size_t>(figure.column)], figure.exact, row.agreement))
                << figure.section << ":" << figure.key << " field " << figure.column;
        }
    }
}

}  // namespace
}  // namespace kalv::descriptive
