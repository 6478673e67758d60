// The output <base>.cor written from the merge file, its warnings, and the
// summary tables of the listing.
#include "impute/procedure/output_data.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "impute/procedure/engine_fixture.h"
#include "impute/procedure/merge_file.h"
#include "impute/procedure/run_state.h"
#include "impute/procedure/summary_tables.h"
#include "impute/runtime/block_file.h"
#include "impute/runtime/engine_options.h"

namespace impute::procedure {
namespace {

using test_support::DataValue;
using test_support::EngineFixture;
using test_support::error_line;
using test_support::merge_code;
using test_support::merge_number;
using test_support::MergeRecordDescription;
using test_support::missing;

// One record of <base>.cor: the length and case as 8 bytes, the 1-based
// multiple and implicate as present, entries of 10 bytes.
struct OutputRecord {
    // Both are 8 bytes wide in the file and are copied straight into these fields, so the type
    // must keep that size.
    long long length = 0, case_number = 0;
    // Stays 0 when the record has no such field. An implicate of 0 can also come from the file,
    // where it marks the imputed record as opposed to a synthesized one.
    int multiple = 0, implicate = 0;
    std::vector<std::pair<int, std::string>> entries;  // variable and its 8 bytes
};

// Walks the file by each record's own length, which covers the whole record with its header. The
// two flags must match the fields the run wrote, or the entries would be read two bytes off. The
// bytes must end with the end mark, a length of 0, as that is what stops the walk.
std::vector<OutputRecord> decode(const std::string& bytes, bool multiple, bool implicate) {
    std::vector<OutputRecord> records;
    std::size_t at = 0;
    while (true) {
        OutputRecord r;
        std::memcpy(&r.length, bytes.data() + at, 8);
        if (r.length == 0) {
            EXPECT_EQ(at + 8, bytes.size()) << "the end mark ends the file";
            return records;
        }
        std::memcpy(&r.case_number, bytes.data() + at + 8, 8);
        // The optional fields follow the 16 bytes of length and case, the multiple before the
        // implicate.
        std::size_t field = at + 16;
        std::int16_t value;
        if (multiple) {
            std::memcpy(&value, bytes.data() + field, 2);
            r.multiple = value;
            field += 2;
        }
        if (implicate) {
            std::memcpy(&value, bytes.data() + field, 2);
            r.implicate = value;
            field += 2;
        }
        // Entries carry no count; they fill the rest of the record. A length of 28 with a multiple
        // leaves 28 - 18 = 10 bytes, which is one entry.
        for (; field < at + static_cast<std::size_t>(r.length); field += 10) {
            std::memcpy(&value, bytes.data() + field, 2);
            // The value stays as raw bytes, because it may be a number or 8 characters and only
            // the test knows which.
            r.entries.emplace_back(value, bytes.substr(field + 2, 8));
        }
        records.push_back(r);
        at += static_cast<std::size_t>(r.length);
    }
}

// The 8 bytes of the double as they lie in memory, for comparison with an entry of the output.
std::string number_bytes(double value) { return std::string(reinterpret_cast<const char*>(&value), 8); }

// The merge file the run would have left, then the output.
void write_output_from(const std::vector<MergeRecordDescription>& records) {
    // Works on the prepared run, so it must be called inside prepare_and. The merge file has to be
    // in place first, since the output is built from it.
    test_support::install_merge_file(records);
    write_output_data();
}

// Y on X = 1 ... 10, missing in cases 9 and 10; seed 0: the predictions of
// R's lm(Y ~ X), 29.0142857142857 and 32.0119047619048 (tests/e2e/impute_linear).
TEST(OutputData, LinearImputationsInTheOutput) {
    EngineFixture fixture;
    fixture.control.variables = {{"X", 1}, {"Y", 1}};
    const double y[] = {5.1, 7.9, 11.2, 13.8, 17.1, 20.2, 22.8, 26.1};
    for (int k = 0; k < 10; ++k) fixture.records.push_back({k + 1.0, k < 8 ? DataValue(y[k]) : missing()});
    const auto outcome = fixture.run();
    ASSERT_EQ(outcome.code, 0) << error_line(outcome.log);
    // Two records of 28 bytes and the 8-byte end mark.
    ASSERT_EQ(outcome.cor.size(), 64u);
    const std::vector<OutputRecord> records = decode(outcome.cor, true, false);
    ASSERT_EQ(records.size(), 2u);
    const double expected[] = {29.0142857142857, 32.0119047619048};
    for (int k = 0; k < 2; ++k) {
        // 8 for the length, 8 for the case, 2 for the multiple and 10 for the single entry. The
        // multiple is written even when the run has only one, and it counts from 1.
        EXPECT_EQ(records[k].length, 28);
        EXPECT_EQ(records[k].case_number, 9 + k);
        EXPECT_EQ(records[k].multiple, 1);
        ASSERT_EQ(records[k].entries.size(), 1u);
        EXPECT_EQ(records[k].entries[0].first, 1);
        double value;
        // Copied rather than cast, as the bytes in the string need not be aligned for a double.
        std::memcpy(&value, records[k].entries[0].second.data(), 8);
        // The tolerance is relative to the expected value, about 3e-8 here.
        EXPECT_NEAR(value, expected[k], 1e-9 * expected[k]);
    }
}

TEST(OutputData, RecordsOfMultiplesAndImplicates) {
    struct Case {
        const char* what;
        int flags, multiples, implicates;
        std::vector<MergeRecordDescription> merge;
        std::vector<std::vector<long long>> records;  // length, case, multiple, implicate, entries
    };
    // Numbers are shifted by one on the way out: multiple 1 becomes 2, and implicates -1, 0 and 1
    // become 0, 1 and 2, so 0 stands for the imputations. With the implicate field a record is 16
    // + 2 + 2 bytes and 10 per entry, which gives 30 for one entry and 40 for two. In the first
    // row no implicate is written and the 0 is the default.
    const Case cases[] = {
        {"multiple 2 of 2", 1, 2, 0, {{7, 1, -1, {merge_number(1, 5.5)}}}, {{28, 7, 2, 0, 1}}},
        {"imputed and synthesized", 9, 1, 2,
         {{3, 0, -1, {merge_number(1, 5.5)}},
          {3, 0, 0, {merge_number(1, 6.5), merge_number(0, 2.5)}},
          {3, 0, 1, {merge_number(1, 7.5)}}},
         {{30, 3, 1, 0, 1}, {40, 3, 1, 1, 2}, {30, 3, 1, 2, 1}}},
    };
    for (const Case& c : cases) {
        EngineFixture fixture;
        fixture.control.procedure_flags = c.flags;
        fixture.control.multiples = c.multiples;
        fixture.control.implicates = c.implicates;
        fixture.control.variables = {{"X", 0x81}, {"Y", 0x81}};
        // Y is missing in cases 3 and 7, the ones the merge records of the two rows refer to.
        for (int k = 1; k <= 8; ++k) fixture.records.push_back({k * 1.0, k == 3 || k == 7 ? missing() : 2.0});
        std::vector<std::vector<long long>> records;
        const auto outcome = fixture.prepare_and([&] {
            write_output_from(c.merge);
            // Asked while the run is still set up, because the answer depends on its settings. It
            // tells decode() whether to expect the implicate field.
            const bool implicate = merge_records_have_implicate();
            for (const OutputRecord& r : decode(test_support::read_file(fixture.file("job.cor")), true, implicate)) {
                records.push_back({r.length, r.case_number, r.multiple, r.implicate,
                                   static_cast<long long>(r.entries.size())});
            }
        });
        ASSERT_EQ(outcome.code, 0) << c.what << error_line(outcome.log);
        EXPECT_EQ(records, c.records) << c.what;
        EXPECT_EQ(outcome.files.count("job.wk3"), 0u) << "the merge file is removed";
    }
}

// A value that does not apply is written as 0.0, or as the restricted code.
TEST(OutputData, RestrictedValuesAndCodes) {
    EngineFixture fixture;
    fixture.control.variables = {{"R", 1}, {"X", 1}, {"S", 0x102}, {"B", 2}};
    // X, S and B share the program at index 4: variable 0, a list of 2, equal to constant 0, thus
    // R = 1. Only case 3, where R is 2, fails it.
    fixture.control.restrictions = {0, 4, 4, 4, 0, 2, 0, 0, -1};
    fixture.control.constants = {1.0};
    fixture.records = {{1, missing(), DataValue::text("YES"), 1}, {1, 2, DataValue::text("NO"), 2},
                       {2, 3, DataValue::text(""), missing()}};
    std::vector<std::pair<int, std::string>> entries;
    const auto outcome = fixture.prepare_and([&] {
        // In the merge file a number that does not apply is -DBL_MAX / 2 and a code is -2. The
        // output must show neither of them: a number becomes 0.0, a character code the 8 letters
        // RESTRICT, and a numeric code the one after its last.
        write_output_from({{3, 0, -1, {merge_number(1, -DBL_MAX / 2), merge_code(2, -2), merge_code(3, -2)}}});
        entries = decode(test_support::read_file(fixture.file("job.cor")), true, false).at(0).entries;
    });
    ASSERT_EQ(outcome.code, 0) << error_line(outcome.log);
    // B's codes 1, 2 and its restricted code 3.
    EXPECT_EQ(entries, (std::vector<std::pair<int, std::string>>{
                           {1, number_bytes(0.0)}, {2, "RESTRICT"}, {3, number_bytes(3.0)}}));
}

TEST(OutputData, OnlyOneCodeImputed) {
    for (int second : {1, 0}) {
        EngineFixture fixture;
        fixture.control.variables = {{"W", 1}, {"B", 2}};
        // The observed cases 3 to 6 have B = 2, 1, 2, 1. Both codes are thus observed, and the
        // warning can depend only on what was imputed.
        for (int k = 1; k <= 6; ++k) fixture.records.push_back({k * 1.0, k <= 2 ? missing() : 1.0 + k % 2});
        const auto outcome = fixture.prepare_and([&] {
            // The entries are code indices. 1 and 1 leave a single imputed code and bring the
            // warning; 1 and 0 use both codes and must not.
            write_output_from({{1, 0, -1, {merge_code(1, 1)}}, {2, 0, -1, {merge_code(1, second)}}});
        });
        ASSERT_EQ(outcome.code, 0) << error_line(outcome.log);
        const bool warned = outcome.log.find("  Warning: Only one code imputed for B\n") != std::string::npos;
        EXPECT_EQ(warned, second == 1) << second;
    }
}

// Y missing in 2 cases of 5, its observed values all 4.5.
EngineFixture constant_output_survey() {
    // Without variance in the observed values the missing ones are set to the constant 4.5, so the
    // results do not depend on a random draw.
    EngineFixture fixture;
    fixture.control.variables = {{"Y", 1}, {"W", 1}};
    fixture.records = {{missing(), 1}, {missing(), 2}, {4.5, 3}, {4.5, 4}, {4.5, 5}};
    return fixture;
}

TEST(OutputData, NoTablesAtPrintLevel0) {
    EngineFixture fixture = constant_output_survey();
    // Level 0 suppresses the listing, while the output file is still written.
    fixture.control.print_level = 0;
    const auto outcome = fixture.run();
    EXPECT_EQ(outcome.code, 0) << error_line(outcome.log);
    EXPECT_FALSE(outcome.has_listing);
    EXPECT_EQ(outcome.files.count("job.cor"), 1u);
}

// No cycle and nothing to synthesize: no model ran, and the output is empty.
TEST(OutputData, NothingImputedLeavesAnEmptyOutput) {
    EngineFixture fixture = constant_output_survey();
    fixture.control.iterations = 0;
    const auto outcome = fixture.run();
    EXPECT_EQ(outcome.code, 0) << error_line(outcome.log);
    const auto steps = outcome.steps();
    // The whole list of steps is compared, so a line from any model or data pass would fail the
    // test.
    EXPECT_EQ(steps, (std::vector<std::string>{"  Output data", "  Warning: Nothing was imputed or synthesized",
                                               "  End execution"}));
    // Just the end mark, a record length of 0 in 8 bytes.
    EXPECT_EQ(outcome.cor, std::string(8, '\0'));
    EXPECT_EQ(outcome.listing.find("Variable Y"), std::string::npos);
    // The row shows 3 observed values, 0 imputed and -2 for the two missing cases that got no
    // value. When every missing case is imputed, the last number is 0.
    EXPECT_NE(outcome.listing.find("Y                        3                 0                -2\n"),
              std::string::npos)
        << outcome.listing;
}

// A name byte outside printable ASCII (a Latin-1 letter) reaches the listing
// as '?', as do those of a UTF-8 subtitle.
TEST(SummaryTables, NamesShowBytesOutsidePrintableAsciiAsQuestionMarks) {
    EngineFixture fixture = constant_output_survey();
    // The hex escape ends at the s because that is no hex digit. A letter from a to f in its place
    // would be read as part of the escape.
    fixture.control.variables[0].name = "Caf\xE9s";
    fixture.control.subtitle = "Wave \xC3\xA9t\xC3\xA9";
    const auto outcome = fixture.run();
    EXPECT_EQ(outcome.code, 0) << error_line(outcome.log);
    EXPECT_NE(outcome.listing.find("\nCaf?s "), std::string::npos) << outcome.listing;
    // Replacement goes byte by byte. The accented letter is two bytes in UTF-8 and gives two
    // question marks, whereas the single Latin-1 byte in the name gives one.
    EXPECT_NE(outcome.listing.find("\nWave ??t??\n"), std::string::npos) << outcome.listing;
    // Apart from printable ASCII the listing may contain only line ends and form feeds.
    for (char c : outcome.listing)
        EXPECT_TRUE(c == '\n' || c == '\f' || (c >= ' ' && c <= '~')) << static_cast<int>(static_cast<unsigned char>(c));
}

TEST(SummaryTables, OneTablePerMultipleEachOnItsPage) {
    EngineFixture fixture = constant_output_survey();
    fixture.control.multiples = 2;
    const auto outcome = fixture.run();
    EXPECT_EQ(outcome.code, 0) << error_line(outcome.log);
    const std::size_t page_break = outcome.listing.find('\f');
    ASSERT_NE(page_break, std::string::npos);
    EXPECT_NE(outcome.first_page().find("\n\nImputation 1\n\nVariable          Observed"), std::string::npos)
        << outcome.listing;
    // The search starts at the page break, so the second table is found only if it comes after it.
    EXPECT_NE(outcome.listing.find("2\n\nImputation 2\n\nVariable", page_break), std::string::npos);
}

// 100 cases: Y with 90 observed values, S with a single one, C's codes first
// seen as 3, 1, 2 (45 of the 90 observed are 1), H's codes "b" and "B".
TEST(SummaryTables, CountsFrequenciesAndStatistics) {
    EngineFixture fixture;
    fixture.control.variables = {{"Y", 1}, {"S", 1}, {"C", 4}, {"H", 0x102}, {"W", 1}};
    for (int k = 0; k < 100; ++k) {
        const bool absent = k >= 90;
        // Code 3 comes from case index 0 and 3 to 43, which is 42 cases; code 2 from 2, 44 and 45,
        // which is 3; code 1 from 1 and 46 to 89, which is 45. From index 90 on C is missing and
        // the value computed here is not used.
        const double c = k == 0 ? 3 : k == 1 ? 1 : k == 2 ? 2 : k < 44 ? 3 : k < 46 ? 2 : 1;
        fixture.records.push_back({absent ? missing() : DataValue(1.5), k == 0 ? DataValue(4.0) : missing(),
                                   absent ? missing() : DataValue(c),
                                   absent ? DataValue::text("") : DataValue::text(k % 2 == 0 ? "b" : "B"), k * 1.0});
    }
    const auto outcome = fixture.run();
    ASSERT_EQ(outcome.code, 0) << error_line(outcome.log);
    const std::string& listing = outcome.listing;
    // 90 observed and 10 imputed, and 0 because no missing case was left over.
    EXPECT_NE(listing.find("\nY                       90                10                 0\n"), std::string::npos)
        << listing;
    // S: one observed value, so no spread.
    const std::size_t s_block = listing.find("Variable S\n");
    // Each search below starts at the heading of its variable, as the same line could also occur
    // in an earlier block.
    ASSERT_NE(s_block, std::string::npos);
    EXPECT_NE(listing.find(" Std Dev                 0                 0                 0\n", s_block),
              std::string::npos);
    // C's codes in order of value; 45 of the 90 observed are code 1.
    const std::size_t c_block = listing.find("Variable C\n");
    ASSERT_NE(c_block, std::string::npos);
    // Percentages are of the 90 observed cases: 45, 3 and 42 give 50.00, 3.33 and 46.67. The
    // positions are kept so that the order of the rows can be compared, which must be ascending
    // although 3 was seen first.
    const std::size_t code1 = listing.find("\n       1         45  50.00", c_block);
    const std::size_t code2 = listing.find("\n       2          3   3.33", c_block);
    const std::size_t code3 = listing.find("\n       3         42  46.67", c_block);
    EXPECT_NE(code1, std::string::npos) << listing;
    EXPECT_LT(code1, code2);
    EXPECT_LT(code2, code3);
    // The total row adds the 10 imputed codes to the 90 observed, each group with its own 100
    // percent.
    EXPECT_NE(listing.find("\n   Total         90 100.00         10 100.00        100 100.00\n", c_block),
              std::string::npos);
    const std::size_t h_block = listing.find("Variable H\n");
    ASSERT_NE(h_block, std::string::npos);
    // A character code is its 8 characters.
    const std::size_t upper = listing.find("\nB       ", h_block);
    EXPECT_NE(upper, std::string::npos) << listing;
    EXPECT_LT(upper, listing.find("\nb       ", h_block));
}

}  // namespace
}  // namespace impute::procedure
