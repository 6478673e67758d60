// Near-perfect data sets as the refit and step-wise tests write them, read
// from a file or from a pipe, and how a printed figure is held to its exact
// value (refit_fixture/SOURCE.md, step_fixture/SOURCE.md).
#pragma once

#include "regression_test_fixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace kalv::regression {

// A value of `places` decimals given in units of its last one, as written.
inline std::string decimal_text(long long units, int places, int width) {
    long long power = 1;
    for (int k = 0; k < places; ++k) power *= 10;
    const long long magnitude = units < 0 ? -units : units;
    char text[64];
    if (places == 0) std::snprintf(text, sizeof text, "%lld", units);
    else std::snprintf(text, sizeof text, "%s%lld.%0*lld", units < 0 ? "-" : "", magnitude / power, places,
                  magnitude % power);
    char field[64];
    std::snprintf(field, sizeof field, "%*s", width, text);
    return field;
}

// Wampler's y takes 14 columns, and one more for each decimal past five.
inline int wampler_width(int places) { return std::max(14, 9 + places); }

// NIST Wampler1's y = 1 + x + ... + x^5 on x = 0..20 (Wampler2's, `tenths`:
// 1 + x/10 + ... + x^5/10^5) with `places` decimals, plus `error` units of
// its last decimal, + for even x, the pattern repeated: V1 y, V2-V6 x..x^5
// (8 columns each).
inline std::string wampler_records(int cases, int places, int error = 1, bool tenths = false) {
    std::string text;
    for (int i = 0; i < cases; ++i) {
        const long long x = i % 21;
        long long power = 1;
        long long y = (x % 2 == 0) ? error : -error;
        std::array<long long, 6> powers{};
        for (int k = 0; k <= 5; ++k) {
            powers[static_cast<std::size_t>(k)] = power;
            long long unit = 1;
            for (int d = 0; d < places - (tenths ? k : 0); ++d) unit *= 10;
            y += power * unit;
            power *= x;
        }
        char line[80];
        std::snprintf(line, sizeof line, "%8lld%8lld%8lld%8lld%8lld", powers[1], powers[2], powers[3], powers[4],
                      powers[5]);
        text += decimal_text(y, places, wampler_width(places)) + line;
    }
    return text;
}

// y = 1000 + 3 x1 + 5 x2 + 2 x3 + 4 x4 +- a unit of y's last decimal
// (`places` of them, 4 or more), every value exact in its decimals: V1 y
// (10 + places columns), V2 x1 (1 decimal), V3 x2 (2), V4 x3 (3), V5 x4
// (whole) and, `weighted`, V6 a weight 1 + i mod 3, or, `sum`, V6 = x1 + x2
// (10 columns, 2 decimals).
inline std::string linear_records(int cases, int places, bool weighted, bool sum = false) {
    long long scale = 1;
    for (int k = 4; k < places; ++k) scale *= 10;
    std::string text;
    for (long long i = 0; i < cases; ++i) {
        const long long x1 = i % 10007;
        const long long x2 = (i * 37) % 1009;
        const long long x3 = (i * 101) % 997;
        const long long x4 = (i * 13) % 1009;
        const long long e = (i / 3) % 2 == 0 ? 1 : -1;
        const long long y = (10000000 + 3000 * x1 + 500 * x2 + 20 * x3 + 40000 * x4) * scale + e;
        char line[96];
        std::snprintf(line, sizeof line, "%6lld.%01lld%5lld.%02lld%4lld.%03lld%8lld", x1 / 10, x1 % 10, x2 / 100,
                      x2 % 100, x3 / 1000, x3 % 1000, x4);
        text += decimal_text(y, places, 10 + places) + line;
        if (weighted) text += decimal_text(1 + i % 3, 0, 4);
        if (sum) text += decimal_text(10 * x1 + x2, 2, 10);
    }
    return text;
}

// The digits a printed number stands for: a unit of its last digit.
inline long double last_digit_unit(const std::string& field) {
    const std::size_t exponent = field.find_first_of("Ee");
    const std::string mantissa = field.substr(0, exponent);
    const std::size_t point = mantissa.find('.');
    const int decimals = point == std::string::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
    const int power = exponent == std::string::npos ? 0 : std::atoi(field.c_str() + exponent + 1);
    return std::pow(10.0L, power - decimals);
}

// The printed digits from the first non-zero one to the last; 0 for a zero.
inline int significant_span(const std::string& field) {
    const std::string mantissa = field.substr(0, field.find_first_of("Ee"));
    const std::size_t first = mantissa.find_first_of("123456789");
    if (first == std::string::npos) return 0;
    const std::size_t last = mantissa.find_last_of("123456789");
    const auto points = static_cast<int>(std::count(mantissa.begin() + static_cast<std::ptrdiff_t>(first),
                                                    mantissa.begin() + static_cast<std::ptrdiff_t>(last), '.'));
    return static_cast<int>(last - first) + 1 - points;
}

// A unit of the last non-zero digit printed (of the last digit of a zero):
// the zeros after it stand for digits no fit holds.
inline long double held_digit_unit(const std::string& field) {
    const std::string mantissa = field.substr(0, field.find_first_of("Ee"));
    if (significant_span(field) == 0) return last_digit_unit(field);
    int zeros = 0;
    for (auto c = mantissa.rbegin(); c != mantissa.rend() && (*c == '0' || *c == '.'); ++c) zeros += *c == '0';
    return last_digit_unit(field) * std::pow(10.0L, zeros);
}

// Every printed non-zero digit of `field` within half a unit of `exact`,
// and none past the 15th significant one.
inline testing::AssertionResult holds_digits(const std::string& field, long double exact) {
    if (significant_span(field) > 15)
        return testing::AssertionFailure() << "printed " << field << ": more than 15 significant digits";
    const long double printed = std::strtold(field.c_str(), nullptr);
    if (std::abs(printed - exact) <= 0.5L * held_digit_unit(field) * (1 + 1e-12L)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "printed " << field << " for " << static_cast<double>(exact);
}

// The whitespace-separated fields of a line after `from`.
inline std::vector<std::string> fields(const std::string& line, std::size_t from = 0) {
    std::vector<std::string> found;
    std::size_t at = from;
    while (at < line.size()) {
        const std::size_t start = line.find_first_not_of(" (", at);
        if (start == std::string::npos) break;
        const std::size_t end = line.find_first_of(" (", start);
        found.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        at = end == std::string::npos ? line.size() : end;
    }
    return found;
}

class NearPerfectTest : public RegressionCommandTest {
protected:
    static constexpr int kNoCode = 1500000000;
    static constexpr int kNoSecondCode = 1600000000;

    // The dictionary of wampler_records (y with `places` decimals); the
    // length of a record.
    int write_wampler_dictionary(int places) {
        const int width = wampler_width(places);
        std::vector<core::TestVariable> variables = {
            core::TestVariable(1, places > 0 ? 'D' : 'C', 1, width, places, kNoCode, kNoSecondCode, "Y")};
        for (int v = 2; v <= 6; ++v)
            variables.emplace_back(v, 'C', width + 8 * v - 15, 8, 0, kNoCode, kNoSecondCode,
                                   "X" + std::to_string(v - 1));
        write_dictionary(variables);
        return width + 40;
    }

    // The dictionary of linear_records; the length of a record.
    int write_linear_dictionary(int places, bool weighted, bool sum = false) {
        const int y = 10 + places;  // y's columns
        std::vector<core::TestVariable> variables = {
            core::TestVariable(1, 'D', 1, y, places, kNoCode, kNoSecondCode, "Y"),
            core::TestVariable(2, 'D', y + 1, 8, 1, kNoCode, kNoSecondCode, "X1"),
            core::TestVariable(3, 'D', y + 9, 8, 2, kNoCode, kNoSecondCode, "X2"),
            core::TestVariable(4, 'D', y + 17, 8, 3, kNoCode, kNoSecondCode, "X3"),
            core::TestVariable(5, 'C', y + 25, 8, 0, kNoCode, kNoSecondCode, "X4")};
        if (weighted) variables.emplace_back(6, 'C', y + 33, 4, 0, kNoCode, kNoSecondCode, "W");
        if (sum) variables.emplace_back(6, 'D', y + 33, 10, 2, kNoCode, kNoSecondCode, "X1+X2");
        write_dictionary(variables);
        return y + 32 + (weighted ? 4 : 0) + (sum ? 10 : 0);
    }

    // Runs `command` on DATAIN holding `records` of `length` characters as
    // fixed records after the header this program writes (as TRANSFORM
    // TYPE=O leaves them: the form a pipe is read in), from a file or from a
    // pipe a thread feeds.
    template <typename Command>
    void run_on_records(const std::string& records, int length, bool pipe, Command command) {
        std::string data = "HDR";
        data += '\x01';
        data += '\x00';
        data += int32_bytes(length);
        data += ' ';
        data += records;
        if (!pipe) {
            write_data(data, "DATAIN");
            command();
            return;
        }
        const std::string fifo = path("pipe" + std::to_string(++pipes_) + ".dat");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        ASSERT_EQ(core::assign_file("DATAIN", fifo), core::AssignStatus::Done);
        std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << data; });
        command();
        writer.join();
    }

    std::string line_since(std::size_t from, const std::string& prefix) const {
        for (const std::string& line : printed_since(from))
            if (line.starts_with(prefix)) return line;
        return {};
    }

    std::string listing_since(std::size_t from) const {
        std::string listing;
        for (const std::string& line : printed_since(from)) listing += line + "\n";
        return listing;
    }

private:
    int pipes_ = 0;
};

}  // namespace kalv::regression
