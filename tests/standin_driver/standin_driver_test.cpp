// The stand-in driver at its own level: the control file a setup gives, the
// imputed data laid together from a .cor, and the steps it cannot run.
#include "standin_driver.h"

#include "support/scratch_directory.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace standin {
namespace {

using impute::test_support::control_file_bytes;

// The setup QUORVEX writes for VARS=V1,V2 CATV=V3 MULTIPLES=2 ITERATIONS=3
// SEED=7 and the title "Test of QUORVEX".
const std::string kGoldenSetup =
    "%GETDATA(NAME=MYDATA_DATA, SETUP=NEW);\n"
    "datain mydata_data;\n"
    "PRINT STANDARD;\n"
    "TITLE Test of QUORVEX;\n"
    "METADATA;\n"
    "VARIABLES\n"
    "  NAME=V1       LABEL=\"AGE\" TYPE FLOATING WIDTH 8 MISSING 1500000000;\n"
    "  NAME=V2       LABEL=\"INCOME\" TYPE FLOATING WIDTH 8 MISSING 1500000000;\n"
    "  NAME=V3       LABEL=\"SEX\" TYPE FLOATING WIDTH 8 MISSING 1500000000 CODEFRAME V3;\n"
    "CODEFRAME NAME V3\n"
    " 1 Male\n"
    " 2 Female\n"
    ";\n"
    "END;\n"
    "RUN;\n"
    "%IMPUTE(name=MYDATA_impute, setup=new);\n"
    "DATAIN MYDATA_data;\n"
    "PRINT STANDARD;\n"
    "TITLE Test of QUORVEX;\n"
    "DEFAULT CONTINUOUS;\n"
    "CATEGORICAL V3;\n"
    "ITERATIONS 3;\n"
    "SEED 7;\n"
    "MULTIPLES 2;\n"
    "DATAOUT MYDATA_impute ALL;\n"
    "MAXLOGI 50;\n"
    "RUN;\n"
    "%PUTDATA(NAME=MYDATA_MULT1,SETUP=NEW);MULT=1; IMPUTATION MYDATA_impute;RUN;\n"
    "%PUTDATA(NAME=MYDATA_MULT2,SETUP=NEW);MULT=2; IMPUTATION MYDATA_impute;RUN;\n";

// Replaces the last occurrence only. A `from` that does not occur fails the test without ending
// it, and the text comes back unchanged.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.rfind(from);  // the %IMPUTE section's statement
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// `index` counts 32-bit words, so word 43 is read at byte 172.
std::int32_t word(const std::string& bytes, int index) {
    std::int32_t value;
    std::memcpy(&value, bytes.data() + 4 * index, 4);
    return value;
}

// Unlike word(), this takes a byte offset, because the tables after the texts need not start at a
// multiple of four.
std::int16_t half_word(const std::string& bytes, std::size_t at) {
    std::int16_t value;
    std::memcpy(&value, bytes.data() + at, 2);
    return value;
}

// Takes a setup through the same two steps as run_driver, read_setup and control_for, but without
// any files.
std::string control_bytes(const std::string& setup_text) {
    return control_file_bytes(control_for(read_setup(setup_text), "MYDATA"));
}

TEST(StandinDriver, TheGoldenSetupGivesItsControlFile) {
    const std::string bytes = control_bytes(kGoldenSetup);
    // Pairs of word index and expected value. Words 43 and 44 are the lengths of the two texts
    // that follow the header: 15 for "Test of QUORVEX" and 11 for "MYDATA_data".
    const std::vector<std::pair<int, std::int32_t>> header = {
        {0, 1}, {1, 3}, {2, 3}, {3, 3}, {4, 0}, {9, 2}, {10, 0}, {11, 3}, {12, 6},
        {13, 7}, {14, 0}, {15, 0}, {16, 50}, {17, -1}, {18, 2}, {19, 0}, {43, 15}, {44, 11}};
    for (const auto& [index, value] : header) EXPECT_EQ(word(bytes, index), value) << "word " << index;

    // The header is 46 words, or 184 bytes. From here `at` walks the parts in file order, so one
    // part of the wrong size shifts every check after it.
    std::size_t at = 184;
    EXPECT_EQ(bytes.substr(at, 15), "Test of QUORVEX");
    EXPECT_EQ(bytes.substr(at += 15, 11), "MYDATA_data");
    at += 11;
    for (const char* name : {"V1", "V2", "V3"}) {
        // Names are padded with blanks to 32 bytes: two characters and 30 blanks.
        EXPECT_EQ(bytes.substr(at, 32), name + std::string(30, ' '));
        at += 32;
    }
    // V1 and V2 are in no type list and stay continuous (1); CATEGORICAL makes V3 a 2.
    for (int type : {1, 1, 2}) {
        EXPECT_EQ(half_word(bytes, at), type);
        at += 2;
    }
    at += 3 * 200;  // the variable records
    for (int draws = 0; draws < 3; ++draws, at += 2) EXPECT_EQ(half_word(bytes, at), 2);
    // Nothing may follow the draw counts: 184 + 26 + 96 + 6 + 600 + 6 = 918 bytes in all.
    EXPECT_EQ(at, bytes.size());
}

TEST(StandinDriver, SpellingsOfTheSetupAreReadAlike) {
    std::string crlf;
    // Only the line ends differ from the golden setup, so the control files must agree byte for
    // byte.
    for (char c : kGoldenSetup) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(control_bytes(crlf), control_bytes(kGoldenSetup));

    // "PRINT COEF" stands without a semicolon and so takes the path for a statement that is a line
    // of its own; the other spellings end in the usual way.
    const struct {
        std::string from, to;
        int print_level;
    } prints[] = {{"PRINT STANDARD;", "PRINT COEF", 3},
                  {"PRINT STANDARD;", "PRINT=DETAIL;", 3},
                  {"PRINT STANDARD;", "print details;", 3},
                  {"PRINT STANDARD;", "PRINT=STANDARD;", 2}};
    for (const auto& c : prints) {
        const std::string bytes = control_bytes(replaced(kGoldenSetup, c.from, c.to));
        EXPECT_EQ(word(bytes, 18), c.print_level) << c.to;
        EXPECT_EQ(word(bytes, 11), 3) << c.to;  // the statements after it still count
    }

    // Seed 0 draws nothing: no draw-count table.
    const std::string seed0 = control_bytes(replaced(kGoldenSetup, "SEED 7;", "SEED 0;"));
    EXPECT_EQ(word(seed0, 13), 0);
    EXPECT_EQ(word(seed0, 12), 0);
    // The six bytes gone are three 16-bit draw counts, one per variable.
    EXPECT_EQ(seed0.size(), control_bytes(kGoldenSetup).size() - 6);
    // Without the statements: seed 1, two iterations, no multiples.
    std::string bare = replaced(kGoldenSetup, "SEED 7;\n", "");
    // Each call builds on the result of the one before, so that `bare` ends up without any of the
    // three statements.
    bare = replaced(bare, "ITERATIONS 3;\n", "");
    bare = replaced(bare, "MULTIPLES 2;\n", "");
    const std::string defaults = control_bytes(bare);
    EXPECT_EQ(word(defaults, 13), 1);
    EXPECT_EQ(word(defaults, 11), 2);
    EXPECT_EQ(word(defaults, 9), 0);
}

TEST(StandinDriver, TypesLimitsAndUnsupportedStatements) {
    std::string text = replaced(kGoldenSetup, "CATEGORICAL V3;\n",
                                "COUNT v1;\nMIXED V2;\nTRANSFER V3;\nINTERACT V1*V2;\nBOUNDS V2 >= 0;\n"
                                "PERTURB=SIR;\nMAXPRED 4;\nMINRSQD 0.01;\nMINCODI 1e-6;\n");
    // A ";" inside a quoted label ends no statement.
    text = replaced(text, "LABEL=\"INCOME\"", "LABEL=\"INCOME; \"\"net\"\"\"");
    const DriverSetup setup = read_setup(text);
    EXPECT_EQ(setup.names, (std::vector<std::string>{"V1", "V2", "V3"}));
    // COUNT gives V1 a 5 although the list spells it "v1". V3 has lost its CATEGORICAL statement,
    // so TRANSFER adds its bit to the default: 1 | 0x20 = 0x21.
    EXPECT_EQ(setup.type_words, (std::vector<std::uint16_t>{5, 3, 0x21}));
    EXPECT_EQ(setup.unsupported, (std::vector<std::string>{"INTERACT", "BOUNDS"}));
    const impute::test_support::ControlDescription control = control_for(setup, "MYDATA");
    // PERTURB=SIR raises the draws from 2 to 10 for each variable.
    EXPECT_EQ(control.draw_counts, (std::vector<std::int16_t>{10, 10, 10}));
    EXPECT_EQ(control.predictor_limits, (std::vector<std::int16_t>{4, 4, 4}));
    // MINRSQD comes first in the text, yet MINCODI is first in the list: control_for appends in
    // its own order. The two index checks below depend on it.
    EXPECT_EQ(control.constants, (std::vector<double>{1e-6, 0.01}));
    EXPECT_EQ(control.tolerance_index, 0);
    EXPECT_EQ(control.rsquared_indexes, (std::vector<std::int16_t>{1, 1, 1}));
}

std::string real(double value) {
    std::string bytes(8, '\0');
    std::memcpy(bytes.data(), &value, 8);
    return bytes;
}

// The type of the argument sets the number of bytes, so a plain literal needs its type spelled
// out: raw<std::int64_t>(28) gives 8 bytes, where raw(28) would give those of an int.
template <typename T>
std::string raw(T value) {
    std::string bytes(sizeof value, '\0');
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

// A .cor record of one entry.
std::string correction(std::int64_t case_number, std::int16_t multiple, std::int16_t variable, double value) {
    // 28 is the 18-byte header and one 10-byte entry.
    return raw<std::int64_t>(28) + raw(case_number) + raw(multiple) + raw(variable) + real(value);
}

TEST(StandinDriver, TheImputedDataLayTheCorrectionsOverTheCases) {
    const std::string missing = real(kExchangeMissing);
    // Two cases of two variables, (1, missing) and (2, 20); the corrections below fill variable 1
    // of case 1, once for each multiple.
    const std::string exchange = real(1) + missing + real(2) + real(20);
    const std::string end = raw<std::int64_t>(0);
    std::string out, problem;
    ASSERT_TRUE(imputed_data(exchange, 2, correction(1, 1, 1, 10.5) + correction(1, 2, 1, 11.5) + end, 2, true, 1, 2,
                             out, problem))
        << problem;
    // All cases of multiple 1 come before those of multiple 2. The case number has two columns, so
    // "1" and " 2" make "1 2"; case 2 has no corrections and is the same in both.
    EXPECT_EQ(out, real(1) + real(10.5) + "1 1" + real(2) + real(20) + "1 2" + real(1) + real(11.5) + "2 1" +
                       real(2) + real(20) + "2 2");
    // Without multiples: 8-byte values only, a cell never imputed stays missing.
    ASSERT_TRUE(imputed_data(exchange, 2, end, 1, false, 1, 1, out, problem));
    EXPECT_EQ(out, exchange);

    // The run has two cases, two multiples and two variables. Case 3 and multiple 3 are one too
    // many, and so is variable 2, as variables count from 0. A single correction without `end` is
    // a whole record, but the file then stops where a length should be.
    const struct {
        std::string what, bytes;
    } bad[] = {
        {"no end mark", correction(1, 1, 1, 10.5)},
        {"a short record", raw<std::int64_t>(10) + std::string(2, '\0') + end},
        {"a record beyond the file", raw<std::int64_t>(280) + std::string(20, '\0') + end},
        {"a case beyond the data", correction(3, 1, 1, 1) + end},
        {"a multiple beyond the run", correction(1, 3, 1, 1) + end},
        {"a variable beyond the record", correction(1, 1, 2, 1) + end},
        {"bytes after the end", end + end},
    };
    for (const auto& c : bad) EXPECT_FALSE(imputed_data(exchange, 2, c.bytes, 2, true, 1, 1, out, problem)) << c.what;
}

TEST(StandinDriver, StepsItCannotRunFailWithAnErrorLine) {
    kalv::test_support::ScratchDirectory scratch("standin");
    const std::string setup = scratch.file("MYDATA.SET");
    // A describe section and no engine.
    std::ofstream(setup) << kGoldenSetup << "%DESCRIBE(name=MYDATA_describe, setup=new);\nRUN;\n";
    // Three doubles make one case of V1, V2 and V3. The temporary stream is closed at the end of
    // the statement, so the file is complete before the driver reads it.
    std::ofstream(scratch.file("MYDATA_data"), std::ios::binary) << real(1) + real(2) + real(kExchangeMissing);
    // The golden setup also asks for IMPUTE, which fails for want of an engine; the checks below
    // show that the data step before it and the DESCRIBE answer after it were still written.
    EXPECT_EQ(run_driver(setup, ""), 1);
    EXPECT_EQ(kalv::test_support::read_file(scratch.file("MYDATA_data.dat")), real(1) + real(2) + real(-DBL_MAX));
    EXPECT_EQ(kalv::test_support::read_file(scratch.file("MYDATA_DESCRIBE.log")),
              "ERROR: DESCRIBE step not available in the test driver\n");
    EXPECT_FALSE(std::filesystem::exists(scratch.file("MYDATA_impute.dat")));

    // Exchange data that are no whole number of records stop at the DATA step.
    std::ofstream(scratch.file("MYDATA_data"), std::ios::binary) << real(1) + real(2);
    // Two doubles are 16 bytes, no multiple of the 24-byte record.
    EXPECT_EQ(run_driver(setup, ""), 1);
    EXPECT_NE(kalv::test_support::read_file(scratch.file("MYDATA_DATA.log")).find("ERROR: "), std::string::npos);
}

}  // namespace
}  // namespace standin
