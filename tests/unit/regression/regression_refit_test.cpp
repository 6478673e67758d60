// REGRESSION near a perfect fit, where the swept sums cannot hold the
// digits: the fit is taken again from the cases, from a file or from a pipe
// alike, and every printed figure is its exact value (exact rational least
// squares of the data as written, refit_fixture/SOURCE.md) to the last
// printed digit or the eleventh significant one.
#include "regression_test_fixture.h"

#include "core/listing/run_status.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace kalv::regression {
namespace {

// The data go as fixed records after the header this program writes, as
// TRANSFORM TYPE=O leaves them: the form a pipe is read in.
constexpr int kWamplerRecord = 48;
constexpr int kLinearRecord = 46;

// y = 1 + x + ... + x^5 + (-1)^x on x = 0..20 (NIST Wampler1 and an error
// of +-1), the pattern repeated: V1 y, V2-V6 x..x^5.
std::string wampler_records(int cases) {
    std::string text;
    for (int i = 0; i < cases; ++i) {
        const long long x = i % 21;
        long long power = 1;
        long long y = (x % 2 == 0) ? 1 : -1;
        char line[80];
        std::array<long long, 6> powers{};
        for (int k = 0; k <= 5; ++k) {
            powers[static_cast<std::size_t>(k)] = power;
            y += power;
            power *= x;
        }
        std::snprintf(line, sizeof line, "%8lld%8lld%8lld%8lld%8lld%8lld", y, powers[1], powers[2], powers[3],
                      powers[4], powers[5]);
        text += line;
    }
    return text;
}

// y = 1000 + 3 x1 + 5 x2 + 2 x3 + 4 x4 +- 1E-4, every value exact in its
// decimals: V1 y, V2 x1 (1 decimal), V3 x2 (2), V4 x3 (3), V5 x4 (whole).
std::string linear_records(int cases) {
    std::string text;
    for (long long i = 0; i < cases; ++i) {
        const long long x1 = i % 10007;
        const long long x2 = (i * 37) % 1009;
        const long long x3 = (i * 101) % 997;
        const long long x4 = (i * 13) % 1009;
        const long long e = (i / 3) % 2 == 0 ? 1 : -1;
        const long long y = 10000000 + 3000 * x1 + 500 * x2 + 20 * x3 + 40000 * x4 + e;  // in 1E-4
        char line[96];
        std::snprintf(line, sizeof line, "%9lld.%04lld%6lld.%01lld%5lld.%02lld%4lld.%03lld%8lld", y / 10000,
                      y % 10000, x1 / 10, x1 % 10, x2 / 100, x2 % 100, x3 / 1000, x3 % 1000, x4);
        text += line;
    }
    return text;
}

struct ExactFit {
    double se, f, r_squared, constant;
    std::vector<double> b, sigma, t;
};

struct Row {
    const char* what;
    bool wampler;
    int cases;
    ExactFit exact;
};

// Wampler1 +- 1 of 21 and 20,001 cases; the linear fit of 200,000 (1 - R^2
// 7.2E-15). Exact values from refit_fixture/SOURCE.md.
const Row kRows[] = {
    {"Wampler1 +-1, 21 cases", true, 21,
     {1.162584200374413, 2784002897985.083, 0.9999999999989224, 1.522981366459627,
      {0.5907928388746803, 1.085072015076053, 0.9935388342980213, 1.000161529142549, 1.000000000000000},
      {1.164262312622795, 0.3838969465511969, 0.04998583587606446, 0.002780999050878076, 5.533011744747397E-05},
      {0.5074396314897202, 2.826466906871703, 19.87640732389500, 359.6410897108208, 18073.33955054986}}},
    {"Wampler1 +-1, 20,001 cases", true, 20001,
     {0.9827070442166937, 3710138358487497.0, 0.9999999999989222, 1.523077452615112,
      {0.5905333638119649, 1.085175967433353, 0.9935249246803060, 1.000162285261992, 0.9999999855495949},
      {0.03188164358999596, 0.01051311649759560, 0.001368943211274132, 7.616529437099024E-05, 1.515418114501388E-06},
      {18.52267629004129, 103.2211492835201, 725.7605110993546, 13131.47009437586, 659883.8802178504}}},
    {"y = 1000 + 3 x1 + 5 x2 + 2 x3 + 4 x4 +- 1E-4, 200,000 cases", false, 200000,
     {1.000012497803609E-04, 1.054104987453193E+19, 0.9999999999999952, 1000.000000010656,
      {2.999999999993968, 4.999999999991945, 2.000000008378809, 3.999999999978625},
      {7.745849875691905E-10, 7.677019360704459E-08, 7.769395179838311E-07, 7.677282922048695E-10},
      {3873041755.441962, 65129443.66904834, 2574202.961858391, 5210176621.849985}}},
};

// The digits a printed number stands for: a unit of its last digit.
double last_digit_unit(const std::string& field) {
    const std::size_t exponent = field.find_first_of("Ee");
    const std::string mantissa = field.substr(0, exponent);
    const std::size_t point = mantissa.find('.');
    const int decimals = point == std::string::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
    const int power = exponent == std::string::npos ? 0 : std::atoi(field.c_str() + exponent + 1);
    return std::pow(10.0, power - decimals);
}

// The printed number agrees with the exact one to its last digit (half a
// unit, and a hair for the exact value's own decimal form), or to eleven
// significant digits where it prints more.
testing::AssertionResult agrees(const std::string& field, double exact) {
    const double printed = std::strtod(field.c_str(), nullptr);
    const double allowed = std::max(0.5 * last_digit_unit(field) * (1 + 1e-9), 5e-12 * std::abs(exact));
    if (std::abs(printed - exact) <= allowed) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "printed " << field << " for " << exact;
}

// The whitespace-separated fields of a line after `from`.
std::vector<std::string> fields(const std::string& line, std::size_t from = 0) {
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

class RegressionRefitTest : public RegressionCommandTest {
protected:
    void write_layout(bool wampler) {
        if (wampler) {
            std::vector<core::TestVariable> variables = {core::TestVariable(1, 'C', 1, 8, 0, 1500000000, 1600000000, "Y")};
            for (int v = 2; v <= 6; ++v)
                variables.emplace_back(v, 'C', 8 * v - 7, 8, 0, 1500000000, 1600000000, "X" + std::to_string(v - 1));
            write_dictionary(variables);
        } else {
            write_dictionary({core::TestVariable(1, 'D', 1, 14, 4, 1500000000, 1600000000, "Y"),
                              core::TestVariable(2, 'D', 15, 8, 1, 1500000000, 1600000000, "X1"),
                              core::TestVariable(3, 'D', 23, 8, 2, 1500000000, 1600000000, "X2"),
                              core::TestVariable(4, 'D', 31, 8, 3, 1500000000, 1600000000, "X3"),
                              core::TestVariable(5, 'C', 39, 8, 0, 1500000000, 1600000000, "X4")});
        }
    }

    // The data as DATAIN: a file, or a pipe a thread feeds.
    void run_fit(const Row& row, bool pipe) {
        write_layout(row.wampler);
        const int length = row.wampler ? kWamplerRecord : kLinearRecord;
        std::string data = "HDR";
        data += '\x01';
        data += '\x00';
        data += int32_bytes(length);
        data += ' ';
        data += row.wampler ? wampler_records(row.cases) : linear_records(row.cases);
        const std::string vars = row.wampler ? "DEPV=1 VARS=2-6" : "DEPV=1 VARS=2-5";
        if (!pipe) {
            write_data(data, "DATAIN");
            run({"Near-perfect", "", vars});
            return;
        }
        const std::string fifo = path("pipe" + std::to_string(++pipes_) + ".dat");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        ASSERT_EQ(core::assign_file("DATAIN", fifo), core::AssignStatus::Done);
        std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << data; });
        run({"Near-perfect", "", vars});
        writer.join();
    }
    int pipes_ = 0;

    std::string line_since(std::size_t from, const std::string& prefix) const {
        for (const std::string& line : printed_since(from))
            if (line.starts_with(prefix)) return line;
        return {};
    }

    void expect_exact(const Row& row, const std::string& how, std::size_t from) {
        const std::string what = std::string(row.what) + how;
        const ExactFit& e = row.exact;
        const std::string se = line_since(from, "      STANDARD ERROR OF ESTIMATE");
        ASSERT_FALSE(se.empty()) << what;
        EXPECT_TRUE(agrees(fields(se, 32).at(0), e.se)) << what << ": SE";
        const std::string f = line_since(from, "      F-RATIO FOR THE REGRESSION");
        EXPECT_TRUE(agrees(fields(f, 32).at(0), e.f)) << what << ": F";
        const std::string r2 = line_since(from, "      FRACTION OF EXPLAINED VARIANCE");
        EXPECT_TRUE(agrees(fields(r2, 36).at(0), e.r_squared)) << what << ": R^2";
        const std::string constant = line_since(from, "      CONSTANT TERM");
        EXPECT_TRUE(agrees(fields(constant, 19).at(0), e.constant)) << what << ": constant";
        for (std::size_t k = 0; k < e.b.size(); ++k) {
            const std::string label = "    V" + std::to_string(k + 2) + " ";
            const std::string line = line_since(from, label);
            ASSERT_FALSE(line.empty()) << what << label;
            // Label and name (34 columns), then B, SIGMA(B), BETA, SIGMA(BETA),
            // the partial and part R, the marginal RSQD and t.
            const std::vector<std::string> values = fields(line, 34);
            ASSERT_GE(values.size(), 8u) << line;
            EXPECT_TRUE(agrees(values[0], e.b[k])) << what << ": B" << k + 1;
            EXPECT_TRUE(agrees(values[1], e.sigma[k])) << what << ": SIGMA(B" << k + 1 << ")";
            EXPECT_TRUE(agrees(values[7], e.t[k])) << what << ": t" << k + 1;
        }
    }
};

TEST_F(RegressionRefitTest, NearPerfectFitsPrintTheirExactValuesFromAFileAndFromAPipe) {
    for (const Row& row : kRows) {
        for (const bool pipe : {false, true}) {
            SCOPED_TRACE(std::string(row.what) + (pipe ? " from a pipe" : " from a file"));
            const std::size_t from = mark();
            run_fit(row, pipe);
            core::close_statement_unit(core::kMainRunfileUnit);
            ASSERT_FALSE(core::aborted()) << [&] {
                std::string listing;
                for (const std::string& line : printed_since(from)) listing += line + "\n";
                return listing;
            }();
            EXPECT_FALSE(printed_since_has(from, " ***** Invalid regression: standard error <= 0"));
            expect_exact(row, pipe ? " from a pipe" : " from a file", from);
        }
    }
}

}  // namespace
}  // namespace kalv::regression
