// What the whole run decides after reading its data: what is imputed or
// synthesized, the seed-0 warning, the listing and the /SAS deletions. Every
// target here has a constant outcome, so no model fit is needed.
#include <gtest/gtest.h>

#include <algorithm>

#include "impute/procedure/engine_fixture.h"

namespace impute::procedure {
namespace {

using test_support::EngineFixture;
using test_support::error_line;
using test_support::kFixedTime;
using test_support::missing;
using Lines = std::vector<std::string>;

// Y missing in cases 1-2 (its observed values all 4.5), Z all 7, W complete.
EngineFixture constant_setup() {
    // Y and Z have constant observed values, 4.5 and 7, which is what turns their regressions into
    // the "No variance" warnings expected below. Tests that change single cells or type words rely
    // on the column order Y, Z, W.
    EngineFixture fixture;
    fixture.control.variables = {{"Y", 1}, {"Z", 1}, {"W", 1}};
    fixture.records = {{missing(), 7, 1}, {missing(), 7, 2}, {4.5, 7, 3}, {4.5, 7, 4}, {4.5, 7, 5}};
    return fixture;
}

// The steps of one imputation of Y with the data of constant_setup. The heading fits a run of a
// single multiple and iteration with one variable to impute.
const Lines kImputeY = {"  Mult 1, Iter 1, Imp 1", "  Impute Y", "  Update data", "  Linear regression",
                        "  Warning: No variance, imputing constant 4.5", "  Correct data"};
const Lines kEnd = {"  Output data", "  End execution"};

// Only the heading varies between synthesis passes. The constant 7 comes from column Z of
// constant_setup, so a test with other values for Z can't use these lines.
Lines synthesize_z(const std::string& heading) {
    return {heading,
            "  Synthesize Z",
            "  Update data",
            "  Linear regression",
            "  Warning: No variance, imputing constant 7",
            "  Correct data"};
}

Lines joined(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(RunDecisions, NoRecordsLeaveNothingToImpute) {
    EngineFixture fixture;
    // With no records neither variable has a valid value. Both are turned into transfer variables
    // first, which leaves nothing to impute and ends the run with code 3.
    fixture.control.variables = {{"X", 1}, {"C", 2}};
    const auto outcome = fixture.run();
    EXPECT_EQ(outcome.code, 3);
    EXPECT_EQ(outcome.steps(), (Lines{"  Warning: No valid values for X", "           Type changed to transfer",
                                      "  Warning: No valid values for C", "           Type changed to transfer", "",
                                      "Error: No missing data to impute", ""}));

    // Missing values only in a transfer variable: nothing to impute either.
    EngineFixture transfer_only;
    // The 0x20 bit is what makes T a transfer variable here. Its cell in the first record is
    // missing and W is complete, so the run stops just as it does without records.
    transfer_only.control.variables = {{"T", 0x21}, {"W", 1}};
    transfer_only.records = {{missing(), 1}, {2, 2}};
    EXPECT_EQ(error_line(transfer_only.run().log), "Error: No missing data to impute");
}

TEST(RunDecisions, SynthesisOnlyAndSynthesisAfterImputation) {
    // Complete data: the synthesis passes alone, s = 0 and 1.
    EngineFixture complete = constant_setup();
    // Flag 8 asks for synthesis. It replaces the other flags here, and the 0x80 bit in a type word
    // then picks the variables to synthesize, in this case Z alone.
    complete.control.procedure_flags = 8;
    complete.control.multiples = 2;
    complete.control.implicates = 2;
    complete.control.variables[1].type_word = 0x81;
    // Filling the two missing cells of Y leaves no cell to impute, so no "Impute Y" step may come
    // before the first implicate.
    complete.records[0][0] = 4.5;
    complete.records[1][0] = 4.5;
    const auto synthesized = complete.run();
    EXPECT_EQ(synthesized.code, 0) << error_line(synthesized.log);
    EXPECT_EQ(synthesized.steps(), joined({synthesize_z("  Implicate 1, Synthesis 1"),
                                           synthesize_z("  Implicate 2, Synthesis 1"), kEnd}));

    // Missing data: one multiple of cycles first.
    EngineFixture missing_data = constant_setup();
    missing_data.control.procedure_flags = 8;
    // Zero multiples still give one round of imputation when data are missing: the expected steps
    // begin with "Mult 1".
    missing_data.control.multiples = 0;
    missing_data.control.implicates = 1;
    missing_data.control.variables[1].type_word = 0x81;
    // Y, restricted by Z, is no predictor of Z (its imputations are not merged yet).
    missing_data.control.restriction_matrix = {0, 1, 0, 0, 0, 0, 0, 0, 0};
    const auto imputed = missing_data.run();
    EXPECT_EQ(imputed.code, 0) << error_line(imputed.log);
    // Imputation comes before synthesis, and the closing steps appear once, after both.
    EXPECT_EQ(imputed.steps(),
              joined({kImputeY, synthesize_z("  Implicate 1, Synthesis 1"), kEnd}));
}

// A variable without valid values has nothing to fit a synthesis model on.
TEST(RunDecisions, VariablesWithoutValidValuesAreNotSynthesized) {
    EngineFixture fixture = constant_setup();
    fixture.control.procedure_flags = 8;
    fixture.control.implicates = 1;
    // Y and Z both carry the synthesis bit. Once the loop has emptied column 0, Y loses its type
    // to transfer, and only Z may appear in the synthesis steps.
    fixture.control.variables = {{"Y", 0x81}, {"Z", 0x81}, {"W", 1}};
    for (auto& record : fixture.records) record[0] = missing();
    const auto outcome = fixture.run();
    EXPECT_EQ(outcome.code, 0) << error_line(outcome.log);
    EXPECT_EQ(outcome.steps(), joined({{"  Warning: No valid values for Y", "           Type changed to transfer"},
                                       synthesize_z("  Implicate 1, Synthesis 1"),
                                       kEnd}));
}

TEST(RunDecisions, SeedZeroWithSeveralMultiplesIsReportedOnce) {
    const std::string warning = "  Warning: Seed 0, no random draws: the multiples are identical";
    // A single multiple has no other to be identical to, so the warning is due for 3 multiples and
    // not for 1. The count also catches a warning repeated for each multiple.
    for (int multiples : {1, 3}) {
        EngineFixture fixture = constant_setup();
        fixture.control.multiples = multiples;
        const auto outcome = fixture.run();
        EXPECT_EQ(outcome.code, 0) << error_line(outcome.log);
        const Lines steps = outcome.steps();
        EXPECT_EQ(std::count(steps.begin(), steps.end(), warning), multiples == 3 ? 1 : 0);
        if (multiples == 3) {
            // The warning has to come before the first imputation step, not merely somewhere in
            // the log.
            EXPECT_EQ(steps.front(), warning);
        }
    }
    EngineFixture seeded = constant_setup();
    seeded.control.multiples = 3;
    // The same three multiples with a nonzero seed: the warning hangs on the seed as well as on
    // the number of multiples.
    seeded.control.seed = 7;
    const Lines steps = seeded.run().steps();
    EXPECT_EQ(std::count(steps.begin(), steps.end(), warning), 0);
}

TEST(RunDecisions, ListingByPrintLevelAndFlags) {
    struct Case {
        int print_level, flags;
        bool listing;
    };
    // Flags 3 differ from flags 1 by the bit of value 2, which suppresses the listing at print
    // level 1. Flags 5 leave that bit clear and keep the listing, while print level 0 gives none
    // even with flags 1.
    for (const Case& c : {Case{1, 3, false}, Case{1, 1, true}, Case{0, 1, false}, Case{2, 5, true}}) {
        EngineFixture fixture = constant_setup();
        fixture.control.print_level = c.print_level;
        fixture.control.procedure_flags = c.flags;
        const auto outcome = fixture.run();
        EXPECT_EQ(outcome.code, 0) << error_line(outcome.log);
        EXPECT_EQ(outcome.has_listing, c.listing) << c.print_level << " " << c.flags;
    }
    EngineFixture detailed = constant_setup();
    detailed.control.print_level = 3;
    const auto outcome = detailed.run();
    // Only the first line is compared, up to its line break. It can be matched whole because the
    // time in it is the fixture's fixed one; the 1 at its end is set off by a run of spaces.
    EXPECT_EQ(outcome.listing.substr(0, outcome.listing.find('\n')),
              std::string("Quorvex Iterative Imputation Procedure, ") + kFixedTime + "                 1");
}

TEST(RunDecisions, SasInputsAreRemovedAfterACompleteRun) {
    struct Case {
        const char* what;
        int flags;
        std::vector<std::string> options;
        std::vector<std::string> left;  // of job.ctl, job.dat, job.inp
    };
    // /DEBUG keeps all three inputs in spite of /SAS. The flag bit of value 2 spares the control
    // file alone, so the data and job.inp still go.
    const Case cases[] = {
        {"/SAS", 1, {"/batch", "/SAS"}, {}},
        {"/SAS /DEBUG", 1, {"/batch", "/SAS", "/DEBUG"}, {"job.ctl", "job.dat", "job.inp"}},
        {"flag bit 1", 3, {"/batch", "/SAS"}, {"job.ctl"}},
    };
    for (const Case& c : cases) {
        EngineFixture fixture = constant_setup();
        fixture.control.procedure_flags = c.flags;
        fixture.options = c.options;
        fixture.data_bytes_before = test_support::data_set_bytes({{missing()}});
        fixture.extra_files = {"job.inp"};
        const auto outcome = fixture.run();
        EXPECT_EQ(outcome.code, 0) << c.what << error_line(outcome.log);
        // The names are collected in the fixed order of the loop, which the lists in the cases
        // have to follow for the vectors to be equal.
        std::vector<std::string> left;
        for (const char* name : {"job.ctl", "job.dat", "job.inp"}) {
            if (outcome.files.count(name) != 0) left.push_back(name);
        }
        EXPECT_EQ(left, c.left) << c.what;
    }
}

}  // namespace
}  // namespace impute::procedure
