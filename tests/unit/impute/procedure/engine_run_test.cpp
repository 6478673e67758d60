/*
 * Checks the engine at three depths. Complete runs go through the guarded entry point on a scratch
 * folder and are judged by exit code, log and the files left behind. The settling steps run on
 * state read from a written control file, with value counts filled in by hand instead of read from
 * data. The print rules are asked of a bare parameter object. Because the run state is reached
 * through one shared accessor, the helper resets it before each use, and test bodies copy what
 * they need into locals before the guarded run returns.
 */
#include "impute/procedure/impute_procedure.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "impute/impute_test_support.h"
#include "impute/procedure/control_file.h"
#include "impute/procedure/run_state.h"
#include "impute/runtime/engine_options.h"
#include "impute/runtime/log_file.h"
#include "impute/runtime/run_guard.h"
#include "support/impute_control_writer.h"

namespace impute::procedure {
namespace {

using test_support::ControlDescription;
using test_support::error_line;
using test_support::FixedClock;
using test_support::kFixedTime;
using test_support::read_file;
using test_support::ScratchDirectory;

// Gives bare names from the top level only; the set makes comparisons independent of the order in
// which the directory is walked.
std::set<std::string> files_in(const std::string& folder) {
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) files.insert(entry.path().filename());
    return files;
}

// The whole program's run on job.set in a fresh folder holding job.ctl and wave1.dat.
struct EngineRun {
    // Starts at -1 so that an unset code matches neither success (0) nor a reported error (3).
    int code = -1;
    std::string log;
    std::set<std::string> files;  // the folder afterwards
};
// A null setup leaves job.ctl unwritten, which is how the missing control file case is made. The
// data set is written either way.
EngineRun run_engine(const ControlDescription* setup) {
    FixedClock clock;
    ScratchDirectory scratch("impute");
    if (setup != nullptr) test_support::write_control_file(scratch.file("job.ctl"), *setup);
    test_support::write_data_set(scratch.file("wave1.dat"), {{1.0, 2.0}, {3.0, test_support::missing()}});
    std::vector<std::string> words = {"impute", scratch.file("job.set"), "/batch"};
    std::vector<char*> argv;
    // The argument pointers refer to the strings' own buffers, so words must not grow or change
    // until the run has returned. The closing null is not counted: argc is 3 here.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    EngineRun run;
    run.code =
        runtime::run_procedure_guarded(static_cast<int>(words.size()), argv.data(), run_impute_procedure);
    run.log = read_file(scratch.file("job.log"));
    run.files = files_in(scratch.path());
    // The scratch folder's path differs between runs, so it is cut out to let the expected
    // messages be fixed text. Only its first occurrence goes; a log naming the folder twice would
    // keep the second.
    const std::size_t at = run.log.find(scratch.path());
    if (at != std::string::npos) run.log.erase(at, scratch.path().size());
    return run;
}

// Each line in steps must carry its own newline. An empty steps then still leaves exactly one
// blank line before the error.
std::string log_ending_with(const std::string& steps, const std::string& error) {
    return std::string("\n") + kFixedTime + "\n  Begin execution\n  Read setup\n" + steps + "\nError: " + error + "\n\n";
}

// Each faulty description is a copy of the valid one with a single field changed, so the expected
// error can come only from that field.
TEST(EngineRun, EndsAtTheFirstFaultWithItsLogAndNothingElse) {
    ControlDescription valid;
    valid.variables = {{"X", 1}, {"Y", 1}};
    valid.text_block = "wave1";
    ControlDescription not_a_setup = valid;
    not_a_setup.procedure_flags = 2;
    ControlDescription too_many = valid;
    // The message must repeat 40000, which shows the word is not taken as a signed 16-bit number;
    // that would give -25536.
    too_many.header_words[2] = 40000;
    ControlDescription no_data_set = valid;
    no_data_set.text_block = "absent";

    struct Case {
        const char* what;
        const ControlDescription* setup;
        std::string error;
        std::string steps = "";  // logged after "  Read setup"
    };
    // The rows point at the local descriptions above, which must outlive the loop. Only the last
    // row gets past the control file, so it alone logs the data step before failing.
    const Case cases[] = {
        {"no control file", nullptr, "Can't open job.ctl: No such file or directory"},
        {"flags 2", &not_a_setup, "Not an Imputation or Synthesize setup"},
        {"variable count 40000", &too_many, "Invalid control file: variable count 40000"},
        {"no data set", &no_data_set, "Can't open absent.dat: No such file or directory", "  Read data\n"},
    };
    for (const Case& c : cases) {
        const EngineRun run = run_engine(c.setup);
        EXPECT_EQ(run.code, 3) << c.what;
        EXPECT_EQ(run.log, log_ending_with(c.steps, c.error)) << c.what;
        std::set<std::string> files = {"job.log", "wave1.dat"};
        // The comparison is exact, so the control file may be expected only where the case wrote
        // one.
        if (c.setup != nullptr) files.insert("job.ctl");
        EXPECT_EQ(run.files, files) << c.what;  // no listing, no work file
    }
}

// The run's state after its control file, for the steps that follow the data.
struct CountedSetup {
    ControlDescription control;
    // Entry v belongs to the variable at index v in the control description.
    std::vector<std::pair<int, int>> counts;  // valid and missing values per model variable
};

// Runs body on the run state read from setup, with the counts as if the data
// had been read; returns the exit code and the log.
std::pair<int, std::string> with_counts(const CountedSetup& setup, const std::function<void(ImputeRun&)>& body) {
    // No data set is written here, so body may use only steps that need the counts and not the
    // records.
    ScratchDirectory scratch("impute");
    test_support::write_control_file(scratch.file("job.ctl"), setup.control);
    const int code = test_support::run_guarded(scratch.file("job.set"), [&] {
        runtime::write_log_line(false, "  Read setup");
        // Clears what an earlier test left in the shared state. The parameters are settled and the
        // variable lists prepared before the counts go in, the same order in which a run reaches
        // its data.
        reset_impute_run();
        ImputeRun& run = impute_run();
        read_control_file(runtime::run_file_name("ctl"), run.control);
        settle_run_parameters(run);
        prepare_variable_lists(run);
        // An empty counts list is allowed and leaves the statistics as they stand.
        for (std::size_t v = 0; v < setup.counts.size(); ++v) {
            run.statistics[v].valid_count = setup.counts[v].first;
            run.statistics[v].missing_count = setup.counts[v].second;
        }
        body(run);
    });
    return {code, read_file(scratch.file("job.log"))};
}

// A has no valid values, so its type gains bit 0x20: 0x01 becomes 0x21. B already has that bit, so
// it gets the warning without the line about a changed type. C has 4 valid values and keeps 0x02,
// and D is complete, so neither is logged.
TEST(EngineRun, VariablesWithoutValidValuesBecomeTransferVariables) {
    CountedSetup setup;
    setup.control.variables = {{"A", 1}, {"B", 0x21}, {"C", 2}, {"D", 1}};
    setup.counts = {{0, 10}, {0, 10}, {4, 6}, {10, 0}};
    std::uint16_t types[4] = {};
    const auto [code, log] = with_counts(setup, [&](ImputeRun& run) {
        settle_variables_to_impute(run);
        std::copy(run.control.type_words, run.control.type_words + 4, types);
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(log,
              "\n"
              "  Read setup\n"
              "  Warning: No valid values for A\n"
              "           Type changed to transfer\n"
              "  Warning: No valid values for B\n");
    EXPECT_EQ(types[0], 0x21);
    EXPECT_EQ(types[1], 0x21);
    EXPECT_EQ(types[2], 0x02);
}

TEST(EngineRun, WhatIsLeftToImputeSettlesFlagsAndMultiples) {
    struct Case {
        const char* what;
        int flags, multiples;
        std::vector<std::pair<int, int>> counts;
        int want_flags, want_multiples;
        std::string error;
    };
    // Missing data decides bit 1 of the flags when bit 8 asks for synthesis. Flags 9 with complete
    // data drop to 8 and multiples go from 3 to 0; flags 8 with two missing values rise to 9 and
    // multiples from 0 to 1. Without bit 8, having nothing to impute is an error, and a variable
    // with no valid values does not count as something to impute.
    const Case cases[] = {
        {"impute", 1, 3, {{8, 2}, {10, 0}}, 1, 3, ""},
        {"nothing missing", 1, 3, {{10, 0}, {10, 0}}, 1, 3, "Error: No missing data to impute"},
        {"only a variable without valid values", 1, 3, {{0, 10}, {10, 0}}, 1, 3,
         "Error: No missing data to impute"},
        {"synthesis of complete data", 9, 3, {{10, 0}, {10, 0}}, 8, 0, ""},
        {"synthesis with missing data", 8, 0, {{8, 2}, {10, 0}}, 9, 1, ""},
        {"synthesis keeps the driver's bits", 0xE, 2, {{10, 0}, {10, 0}}, 0xE, 0, ""},
    };
    for (const Case& c : cases) {
        CountedSetup setup;
        setup.control.variables = {{"A", 0x81}, {"B", 1}};
        setup.control.procedure_flags = c.flags;
        setup.control.multiples = c.multiples;
        setup.counts = c.counts;
        int flags = -1, multiples = -1;
        const auto [code, log] = with_counts(setup, [&](ImputeRun& run) {
            settle_variables_to_impute(run);
            flags = run.parameters.procedure_flags;
            multiples = run.parameters.multiples;
        });
        EXPECT_EQ(error_line(log), c.error) << c.what;
        EXPECT_EQ(code, c.error.empty() ? 0 : 3) << c.what;
        // On an error the body stops before copying the results, so flags and multiples are still
        // -1 and the wanted values in those rows are not compared.
        if (c.error.empty()) {
            EXPECT_EQ(flags, c.want_flags) << c.what;
            EXPECT_EQ(multiples, c.want_multiples) << c.what;
        }
    }
}

TEST(EngineRun, SynthesizeListAndMixedVariables) {
    struct Case {
        int flags;
        std::vector<std::int16_t> synthesized;
    };
    for (const Case& c : {Case{1, {}}, Case{8, {0, 2}}, Case{9, {0, 2}}}) {
        CountedSetup setup;
        setup.control.procedure_flags = c.flags;
        setup.control.model_variable_count = 4;
        // Bit 0x80 puts a variable on the synthesize list: A at index 0 and C at index 2, whose
        // extra 0x20 does not keep it out. AC has the bit too, but its index 4 lies beyond the 4
        // model variables. B, 0x03, is the one type with both low bits set, which makes it the
        // mixed variable.
        setup.control.variables = {{"A", 0x81}, {"B", 0x03}, {"C", 0xA2}, {"D", 0x01}, {"AC", 0x82}};
        setup.control.interactions = {2, 0, 2};
        std::vector<std::int16_t> synthesized;
        bool mixed = false;
        const auto [code, log] = with_counts(setup, [&](ImputeRun& run) {
            // The list is copied by its count while the run is in progress. With flags 1 it must
            // be empty despite the 0x80 bits, since bit 8 is not set.
            synthesized.assign(run.synthesize_list, run.synthesize_list + run.synthesize_count);
            mixed = run.has_mixed_variable;
        });
        EXPECT_EQ(code, 0) << error_line(log);
        EXPECT_EQ(synthesized, c.synthesized) << c.flags;
        EXPECT_TRUE(mixed);
    }
}

TEST(EngineRun, PrintLevelRules) {
    struct Case {
        int level, flags;
        bool listing, details, inverse;
    };
    // At level 1, flag bit 2 or 4 suppresses the listing, as flags 3 and 5 show; from level 2 on,
    // the listing appears even with those bits set. Model details are off at 2 and on at 3, and
    // the inverse matrix is off at 510 and on at 511.
    const Case cases[] = {
        {0, 1, false, false, false}, {1, 1, true, false, false},  {1, 3, false, false, false},
        {1, 5, false, false, false}, {2, 3, true, false, false},  {3, 7, true, true, false},
        {510, 1, true, true, false}, {511, 1, true, true, true},
    };
    for (const Case& c : cases) {
        RunParameters p;
        p.print_level = c.level;
        p.procedure_flags = c.flags;
        EXPECT_EQ(p.prints_listing(), c.listing) << c.level << " " << c.flags;
        EXPECT_EQ(p.prints_model_details(), c.details) << c.level;
        EXPECT_EQ(p.prints_inverse_matrix(), c.inverse) << c.level;
    }
}

}  // namespace
}  // namespace impute::procedure
