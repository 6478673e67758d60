/*
 * Checks the path from a data file to the tables a model needs: records are read into a work file
 * with statistics and chains of distinct codes, build_code_tables turns the chains into categories
 * and types, and the size limits are applied before anything is fitted. A fixture holds the
 * settings and data; read_and calls back after the reading, prepare_and after the whole setup, and
 * run goes to the end. When the engine stops with an error the callback is not reached, so values
 * preset to -1 stay as they were. The rest covers missing, unusable and damaged input, where the
 * exit code and the error line are what counts.
 */
#include "impute/procedure/input_data.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "impute/procedure/code_tables.h"
#include "impute/procedure/engine_fixture.h"
#include "impute/procedure/run_state.h"
#include "impute/procedure/work_record.h"

namespace impute::procedure {
namespace {

using test_support::DataRecord;
using test_support::DataValue;
using test_support::EngineFixture;
using test_support::error_line;
using test_support::missing;

// Takes the raw memory with an explicit size, so zero bytes inside a value are kept. The result
// has the byte order of the machine.
std::string bytes_of(const void* value, std::size_t size) {
    return std::string(static_cast<const char*>(value), size);
}

TEST(InputData, SentinelBytes) {
    // The codes are copied to 16-bit variables because bytes_of needs an address and exactly two
    // bytes, the width they have in a work record.
    const std::int16_t to_impute = kCodeToImpute;
    const std::int16_t not_applying = kCodeNotApplying;
    struct Case {
        const char* name;
        std::string bytes;
        std::string expected;
    };
    // The expected bytes are in little-endian order. The three doubles are -DBL_MAX, a quarter of
    // it and half of it: each halving lowers the exponent by one and leaves the mantissa alone,
    // which takes 0x10 off the seventh byte, from EF to DF to CF.
    const Case cases[] = {
        {"missing code", bytes_of(&kDefaultMissingCode, 8), "\xFF\xFF\xFF\xFF\xFF\xFF\xEF\xFF"},
        {"impute marker", bytes_of(&kImputeMarker, 8), "\xFF\xFF\xFF\xFF\xFF\xFF\xCF\xFF"},
        {"restricted marker", bytes_of(&kRestrictedMarker, 8), "\xFF\xFF\xFF\xFF\xFF\xFF\xDF\xFF"},
        {"code -1", bytes_of(&to_impute, 2), "\xFF\xFF"},
        {"code -2", bytes_of(&not_applying, 2), "\xFE\xFF"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.bytes, c.expected) << c.name;
}

// The work records of <base>.wk0 as written: numeric slots first.
TEST(InputData, CodeChainsAndWorkRecords) {
    EngineFixture fixture;
    fixture.control.variables = {{"C", 2}, {"X", 1}};
    fixture.records = {{5, 1.5}, {3, missing()}, {5, 2.5}, {9, 3.5}};
    std::string wk0;
    std::vector<std::int32_t> slots;
    std::vector<std::pair<double, int>> codes;
    const auto outcome = fixture.read_and([&] {
        ImputeRun& run = impute_run();
        slots = {run.slot_offsets[0], run.slot_offsets[1], run.record_length};
        EXPECT_EQ(run.case_count, 4);
        EXPECT_EQ(run.statistics[0].valid_count, 4);
        EXPECT_EQ(run.statistics[1].missing_count, 1);
        // About the first value, 1.5: deviations 0, 1 and 2.
        EXPECT_EQ(run.statistics[1].origin, 1.5);
        EXPECT_EQ(run.statistics[1].deviation_sum, 3.0);
        EXPECT_EQ(run.statistics[1].deviation_squares, 5.0);
        EXPECT_EQ(run.statistics[1].minimum, 1.5);
        EXPECT_EQ(run.statistics[1].maximum, 3.5);
        // Read before build_code_tables is called, so the bytes are those the reading itself
        // wrote.
        wk0 = test_support::read_file(fixture.file("job.wk0"));
        build_code_tables();
        for (int k = 0; k < run.category_counts[0]; ++k) {
            // code_offsets gives the place where a variable's block starts in the shared frequency
            // array; k counts within the block.
            codes.emplace_back(code_of(0, k).number(), run.code_frequencies[run.code_offsets[0] + k]);
        }
    });
    ASSERT_EQ(outcome.code, 0) << error_line(outcome.log);
    // The case number fills bytes 0 to 3, X the 8 bytes from 4 and C the 2 bytes from 12, which
    // makes 14. C is declared first but stored last.
    EXPECT_EQ(slots, (std::vector<std::int32_t>{12, 4, 14}));
    // Categories are numbered by first appearance and not by value: 5, 3, 9.
    EXPECT_EQ(codes, (std::vector<std::pair<double, int>>{{5, 2}, {3, 1}, {9, 1}}));

    std::string expected;
    const auto put = [&](const void* value, std::size_t size) { expected += bytes_of(value, size); };
    // A missing X is stored as the impute marker, and C is stored as its category index, so the
    // codes 5, 3, 5, 9 become 0, 1, 0, 2.
    const double x[] = {1.5, kImputeMarker, 2.5, 3.5};
    const std::int16_t c[] = {0, 1, 0, 2};
    for (std::int32_t k = 0; k < 4; ++k) {
        const std::int32_t case_number = k + 1;
        // The fields are appended one by one because records have no padding; a plain struct of
        // these members would normally take 24 bytes instead of 14.
        put(&case_number, 4);
        put(&x[k], 8);
        put(&c[k], 2);
    }
    EXPECT_EQ(wk0, expected);
}

TEST(InputData, CaseLimitAndMissingValues) {
    EngineFixture fixture;
    fixture.control.variables = {{"N", 5}, {"S", 0x102}, {"X", 1}};
    fixture.control.case_limit = 10;
    // There are far more records than the limit of 10, so the counts below show that the reading
    // stops there. A count cannot be negative, and -3 is taken as missing.
    for (int k = 0; k < 100; ++k) fixture.records.push_back({k % 3 == 0 ? -3.0 : 2.0, DataValue::text("A"), 1.0});
    fixture.records[1] = {DataValue(std::nan("")), DataValue::text(""), missing()};
    std::vector<std::pair<int, int>> counts;
    const auto outcome = fixture.read_and([&] {
        ImputeRun& run = impute_run();
        EXPECT_EQ(run.case_count, 10);
        EXPECT_EQ(run.parameters.case_limit, 10);
        for (int v = 0; v < 3; ++v) counts.emplace_back(run.statistics[v].valid_count, run.statistics[v].missing_count);
    });
    ASSERT_EQ(outcome.code, 0) << error_line(outcome.log);
    // N: -3 in cases 1, 4, 7, 10 and NaN in case 2; S blank in case 2; X missing in case 2.
    EXPECT_EQ(counts, (std::vector<std::pair<int, int>>{{5, 5}, {9, 1}, {9, 1}}));
}

TEST(InputData, SasDataFileBeginsWithItsMissingCode) {
    EngineFixture fixture;
    fixture.options = {"/batch", "/SAS"};
    fixture.control.variables = {{"S", 0x102}, {"X", 1}};
    // Puts the 8 bytes of 1.0 in front of the records, where /SAS expects the missing value.
    fixture.data_bytes_before = test_support::data_set_bytes({{1.0}});
    fixture.records = {{DataValue::text(""), 1.0}, {DataValue::text("B"), 2.0}, {DataValue::text("C"), 1.0}};
    std::vector<std::pair<int, int>> counts;
    const auto outcome = fixture.read_and([&] {
        ImputeRun& run = impute_run();
        for (int v = 0; v < 2; ++v) counts.emplace_back(run.statistics[v].valid_count, run.statistics[v].missing_count);
    });
    ASSERT_EQ(outcome.code, 0) << error_line(outcome.log);
    // S is blank in case 1. X equals the missing value 1.0 in cases 1 and 3, so a number that is
    // ordinary elsewhere counts as missing here.
    EXPECT_EQ(counts, (std::vector<std::pair<int, int>>{{2, 1}, {1, 2}}));

    EngineFixture short_file;
    short_file.options = {"/batch", "/SAS"};
    short_file.control.variables = {{"X", 1}};
    // Four bytes are too few for the 8-byte missing value, so the run ends before any record is
    // read.
    short_file.data_bytes_before = "\x01\x02\x03\x04";
    const auto refused = short_file.read_and([] {});
    EXPECT_EQ(refused.code, 3);
    EXPECT_EQ(error_line(refused.log), "Error: Can't read SAS data file");
}

// A value the engine would take for a marker, or that spreads NaN, ends the
// run, saying what the missing value is; a count that is not a number is
// only missing.
TEST(InputData, UnusableValuesEndTheRun) {
    const std::string invalid_x = "Error: Invalid data value for X in case 4 (the missing value is -DBL_MAX)";
    struct Case {
        const char* what;
        std::uint16_t type;
        DataValue value;
        std::string error;
    };
    // An empty error text means that the value is accepted. The pairs to compare are NaN, which is
    // refused for types 1 and 2 but just missing for a count, and -1e150, which is very low but
    // equal to none of the markers.
    const Case cases[] = {
        {"NaN", 1, DataValue(std::nan("")), invalid_x},
        {"+infinity", 1, DataValue(HUGE_VAL), invalid_x},
        {"-infinity", 1, DataValue(-HUGE_VAL), invalid_x},
        {"the restricted marker", 1, DataValue(-DBL_MAX / 2), invalid_x},
        {"the impute marker", 1, DataValue(-DBL_MAX / 4), invalid_x},
        {"a NaN code", 2, DataValue(std::nan("")), invalid_x},
        {"a count of +infinity", 5, DataValue(HUGE_VAL), invalid_x},
        {"a count of NaN", 5, DataValue(std::nan("")), ""},
        {"a large negative number", 1, DataValue(-1e150), ""},
    };
    for (const Case& c : cases) {
        EngineFixture fixture;
        fixture.control.variables = {{"W", 1}, {"X", c.type}};
        // The value under test is in the second variable of the fourth record, so the message must
        // name X and case 4 and cannot be right by default.
        fixture.records = {{1.0, 1.0}, {2.0, 2.0}, {3.0, 1.0}, {4.0, c.value}, {5.0, 2.0}};
        const auto outcome = fixture.read_and([] {});
        EXPECT_EQ(error_line(outcome.log), c.error) << c.what;
        EXPECT_EQ(outcome.code, c.error.empty() ? 0 : 3) << c.what;
    }
    // With /SAS the data set's first 8 bytes are the missing value.
    EngineFixture sas;
    sas.options = {"/batch", "/SAS"};
    sas.control.variables = {{"X", 1}};
    sas.data_bytes_before = test_support::data_set_bytes({{1.0}});
    sas.records = {{2.0}, {DataValue(std::nan(""))}};
    const auto outcome = sas.read_and([] {});
    // The case number counts records after the leading 8 bytes, so the NaN is in case 2. The
    // message describes the missing value by its place, as it comes from the file here.
    EXPECT_EQ(error_line(outcome.log), "Error: Invalid data value for X in case 2 (the missing value is the data "
                                       "set's first 8 bytes)");
}

// Damaged data sets end the run with an error line or run through; never
// outside an array (this test is meant for the sanitizer build too).
TEST(InputData, DamagedDataSetsEndTheRunCleanly) {
    EngineFixture cut;
    cut.control.variables = {{"X", 1}, {"Y", 1}};
    // A record of two doubles has 16 bytes; 13 leave X whole and Y with 5 bytes.
    cut.data_bytes_before = test_support::data_set_bytes({{1.0, 2.0}}).substr(0, 13);  // a record cut short
    const auto refused = cut.run();
    EXPECT_EQ(refused.code, 3);
    EXPECT_EQ(error_line(refused.log).rfind("Error: Can't read ", 0), 0u) << refused.log;

    // Values of every kind: small numbers and codes, the missing code, blanks,
    // the markers and random bytes; some files end inside a record.
    std::uint32_t state = 12345;
    // A generator with a fixed start gives the same 60 files in each run, so a failing trial
    // number can be repeated. The unsigned arithmetic wraps by definition, and the shift drops the
    // low bits, which vary least in such a generator.
    const auto next = [&state](std::uint32_t range) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % range;
    };
    for (int trial = 0; trial < 60; ++trial) {
        EngineFixture fixture;
        fixture.control.model_variable_count = 5;
        fixture.control.variables = {{"C", 2}, {"S", 0x102}, {"N", 5}, {"X", 1}, {"M", 3}, {"CX", 3}};
        fixture.control.interactions = {2, 0, 3};
        // N, variable 2, is a count with X, variable 3, as its offset, so random values reach the
        // offset code as well.
        fixture.control.offsets = {-1, -1, 3, -1, -1};
        // 0 to 11 whole records of five values; with 0 the data set may be empty.
        const int values = 5 * static_cast<int>(next(12));
        std::string& bytes = fixture.data_bytes_before;
        for (int k = 0; k < values; ++k) {
            // Four of the 16 outcomes give special content, the other twelve a number from 0 to 3,
            // so that codes repeat and many files get as far as a model.
            switch (next(16)) {
            case 0: bytes += test_support::missing().bytes; break;
            case 1: bytes += DataValue::text("").bytes; break;
            case 2: bytes += DataValue(kImputeMarker).bytes; break;
            case 3:
                for (int b = 0; b < 8; ++b) bytes += static_cast<char>(next(256));
                break;
            default: bytes += DataValue(static_cast<double>(next(4))).bytes; break;
            }
        }
        // In one trial of four, up to 7 more bytes are added, too few for a value, so the file
        // ends inside a record unless the draw is 0.
        if (trial % 4 == 3) bytes.resize(bytes.size() + next(8), 'x');
        const auto outcome = fixture.run();
        // Either ending is accepted, as the content is random; a refusal must also say why.
        EXPECT_TRUE(outcome.code == 0 || outcome.code == 3) << trial;
        if (outcome.code == 3) {
            EXPECT_NE(error_line(outcome.log), "") << trial;
        }
    }
}

TEST(CodeTables, CategoryCountsAndTypes) {
    EngineFixture fixture;
    fixture.control.model_variable_count = 7;
    fixture.control.variables = {{"R", 1},     {"B", 2},     {"S", 0x102}, {"P3", 2},  {"Q4", 4},
                                 {"ONE", 4},   {"D", 4},     {"PQ", 0x02}, {"XP", 0x03}};
    // PQ is made of variables 3 and 4, XP of variables 0 and 3.
    fixture.control.interactions = {2, 3, 4, 2, 0, 3};
    // B and S are restricted: they apply when R equals 1.
    fixture.control.restrictions = {0, 7, 7, 0, 0, 0, 0, 0, 2, 0, 0, -1};
    fixture.control.constants = {1.0};
    fixture.records = {
        {1.0, 1, DataValue::text("YES"), 10, 1, 4, 1},
        {2.0, 2, DataValue::text("NO"), 20, 2, 4, 2},
        {1.0, 2, DataValue::text("NO"), 30, 3, 4, 1},
        {1.0, 1, DataValue::text("YES"), 10, 4, 4, 2},
    };
    std::vector<int> counts;
    std::vector<int> types;
    std::vector<std::string> texts;
    const auto outcome = fixture.read_and([&] {
        build_code_tables();
        ImputeRun& run = impute_run();
        for (int v = 0; v < 9; ++v) {
            counts.push_back(run.category_counts[v]);
            // The low four bits hold the type; the mask removes flags, so S, declared as 0x102,
            // counts as type 2.
            types.push_back(run.control.type_words[v] & 0x0F);
        }
        texts = {code_text(1, 2, "%g"), code_text(2, 2, "%g"), code_text(5, 0, "%g")};
    });
    ASSERT_EQ(outcome.code, 0) << error_line(outcome.log);
    // B: codes 1, 2 and the restricted 3; S: YES, NO and RESTRICT; ONE keeps
    // its single code 4; D, declared polytomous with two codes, is binary;
    // PQ = P3 x Q4 has 12 categories; XP, R times P3, 3 and type 6.
    EXPECT_EQ(counts, (std::vector<int>{1, 3, 3, 3, 4, 1, 2, 12, 3}));
    // The type follows the codes found and not the declaration: P3 is declared 2 but has three
    // codes and becomes 4, while ONE and D are declared 4 and become 2.
    EXPECT_EQ(types, (std::vector<int>{1, 2, 2, 4, 4, 2, 2, 4, 6}));
    EXPECT_EQ(texts, (std::vector<std::string>{"3", "RESTRICT", "4"}));
}

// One complete continuous variable and a categorical one of k codes with
// missing values: the design is (2 + k) columns, once per category model
// but the last, (2 + k)(k - 1).
TEST(CodeTables, LargestModelMustFitTheLimits) {
    // The two sizes lie on either side of the limit: k = 180 needs 182 * 179 = 32578, k = 200
    // needs 202 * 199 = 40198.
    for (int k : {180, 200}) {
        EngineFixture fixture;
        fixture.control.variables = {{"X", 1}, {"C", 2}};
        for (int code = 1; code <= k; ++code) fixture.records.push_back({code * 0.5, code * 1.0});
        // The missing C makes C a target; the categorical model whose size is tested is the one
        // for C.
        fixture.records.push_back({1.0, missing()});
        int ordered = -1;
        const auto outcome = fixture.prepare_and([&] { ordered = impute_run().order[1]; });
        if (k == 180) {
            EXPECT_EQ(outcome.code, 0) << error_line(outcome.log);
            // X is complete and takes position 0, so C, variable 1, comes next.
            EXPECT_EQ(ordered, 1);
        } else {
            EXPECT_EQ(error_line(outcome.log),
                      "Error: Imputation too big - possibly continuous variable specified as categorical");
        }
    }
}

// The reading stops when the chain reaches 32768 codes: the NaN further on is never seen.
TEST(CodeTables, ManyDistinctCodesStopTheReading) {
    EngineFixture fixture;
    fixture.control.variables = {{"C", 2}};
    // Each record brings a new code. The NaN at k = 39000 would end the run with the message about
    // an invalid value, so the message below shows which of the two was met first.
    for (int k = 0; k < 40000; ++k) fixture.records.push_back({k == 39000 ? DataValue(std::nan("")) : DataValue(k)});
    int cases = -1;
    const auto outcome = fixture.read_and([&] { cases = impute_run().case_count; });
    EXPECT_EQ(error_line(outcome.log), "Error: Imputation too big - possibly continuous variable specified as categorical");
    EXPECT_EQ(cases, -1);
}

// 256 x 256 categories would wrap a 16-bit count to 0 and pass the size check.
TEST(CodeTables, InteractionOfTooManyCategories) {
    EngineFixture fixture;
    fixture.control.model_variable_count = 3;
    fixture.control.variables = {{"Y", 1}, {"A", 2}, {"B", 2}, {"AB", 2}};
    fixture.control.interactions = {2, 1, 2};
    // A runs up while B runs down, so both get 256 codes from 256 records, and 256 * 256 = 65536
    // is exactly 2 to the 16th.
    for (int k = 0; k < 256; ++k) fixture.records.push_back({k * 0.5, k * 1.0, 255.0 - k});
    // The missing Y makes Y a target, with the interaction among its possible predictors.
    fixture.records.push_back({missing(), 1, 1});
    const auto outcome = fixture.prepare_and([] {});
    EXPECT_EQ(error_line(outcome.log), "Error: Imputation too big - possibly continuous variable specified as categorical");
}

// A synthesis run takes the transfer variables as predictors: a synthesized
// continuous Z with a complete numeric transfer variable T needs 3 columns.
TEST(CodeTables, SynthesisModelsCountTheTransferVariables) {
    EngineFixture fixture;
    fixture.control.procedure_flags = 8;
    fixture.control.implicates = 1;
    fixture.control.variables = {{"Z", 0x81}, {"T", 0x21}};
    fixture.records = {{1.0, 2.0}, {2.5, 3.0}, {2.0, 7.0}};
    int width = 0;
    std::int64_t triangle = 0;
    const auto prepared = fixture.prepare_and([&] {
        width = impute_run().design_capacity;
        triangle = impute_run().triangle_capacity;
    });
    EXPECT_EQ(prepared.code, 0) << error_line(prepared.log);
    // The columns are the intercept, T and Z itself; a triangle of width 3, diagonal included, has
    // 3 * 4 / 2 = 6 entries.
    EXPECT_EQ(width, 3);
    EXPECT_EQ(triangle, 6);
    const auto whole = fixture.run();
    EXPECT_EQ(whole.code, 0) << error_line(whole.log);
    // Neither variable has a missing value, so the log goes straight to the synthesis, without an
    // "Impute" step.
    EXPECT_EQ(whole.steps(), (std::vector<std::string>{"  Implicate 1, Synthesis 1", "  Synthesize Z", "  Update data",
                                                       "  Linear regression", "  Correct data", "  Output data",
                                                       "  End execution"}));
}

}  // namespace
}  // namespace impute::procedure
