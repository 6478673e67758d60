/*
 * Writes small control files, reads them back as a run would, and checks either the decoded
 * control data and run parameters or the exact message with which the run ends. A
 * ControlDescription is turned into bytes by the test writer, stored as job.ctl in a scratch
 * directory, read under a guard and settled into the process-wide run state; a callback then
 * inspects that state. Raw header words can be overridden so that the header contradicts the data
 * behind it. The later tests use this, along with cuts and overwritten words, to show that bad
 * files are refused with a message.
 */
#include "impute/procedure/control_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "impute/impute_test_support.h"
#include "impute/procedure/run_state.h"
#include "impute/runtime/engine_options.h"
#include "impute/runtime/log_file.h"
#include "support/impute_control_writer.h"

namespace impute::procedure {
namespace {

using test_support::ControlDescription;
using test_support::error_line;
using test_support::read_file;
using test_support::run_guarded;
using test_support::ScratchDirectory;

// Flags 1, two continuous variables, the data set wave1.
ControlDescription two_continuous() {
    ControlDescription setup;
    setup.variables = {{"X", 1}, {"Y", 1}};
    setup.text_block = "wave1";
    return setup;
}

// The code stays -1 until the guarded run has ended. In these tests 0 means that the file was
// taken and 3 that the run was ended with an error.
struct Outcome {
    int code = -1;
    std::string error;  // the log's error line, or ""
};

// Reads bytes as the run's control file job.ctl; inspect sees the result of
// a successful read (and may end the run itself).
Outcome read_bytes_as_control_file(const std::string& bytes,
                                   const std::function<void(ImputeRun&)>& inspect = {}) {
    ScratchDirectory scratch("impute");
    {
        // The inner block closes the stream, and so flushes it, before the reader opens the same
        // file.
        std::ofstream out(scratch.file("job.ctl"), std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    Outcome outcome;
    outcome.code = run_guarded(scratch.file("job.set"), [&] {
        runtime::write_log_line(false, "  Read setup");
        // The run state is shared by the whole process, so it is reset here; otherwise values from
        // the previous file could pass for values read from this one.
        reset_impute_run();
        ImputeRun& run = impute_run();
        read_control_file(runtime::run_file_name("ctl"), run.control);
        // Settling comes after reading because it derives the run parameters, such as the
        // tolerance and the data set path, from the control data.
        settle_run_parameters(run);
        // A refused file ends the run before this point, so the checks inside inspect are then
        // skipped without a sound. Callers therefore test the outcome's code as well.
        if (inspect) inspect(run);
    });
    const std::string log = read_file(scratch.file("job.log"));
    outcome.error = error_line(log);
    // The file name in messages is the scratch folder's: keep its last part.
    const std::size_t at = outcome.error.find(scratch.path());
    // Only the directory part is cut out, which turns the message into the fixed text "Error:
    // Can't read job.ctl" that the tests compare with.
    if (at != std::string::npos) outcome.error.erase(at, scratch.path().size());
    return outcome;
}

Outcome read_control(const ControlDescription& setup, const std::function<void(ImputeRun&)>& inspect = {}) {
    return read_bytes_as_control_file(test_support::control_file_bytes(setup), inspect);
}

// Copies the words of a section into a vector, so that a mismatch in length or content shows up in
// one comparison.
std::vector<std::int16_t> words_of(const WordSection& section) {
    return std::vector<std::int16_t>(section.words, section.words + section.count);
}

TEST(ControlFile, ReadsBackEverySectionTheWriterWrote) {
    ControlDescription setup;
    setup.procedure_flags = 9;
    // The first three variables are model variables; the fourth, AGE_SEX, is the interaction
    // defined below.
    setup.model_variable_count = 3;
    setup.variables = {{"AGE", 0x0001}, {"VISITS", 0x0005}, {"SEX", 0x0102}, {"AGE_SEX", 0x0002}};
    setup.case_limit = 500;
    setup.multiples = 5;
    setup.implicates = 2;
    setup.iterations = 10;
    setup.seed = 7;
    setup.fit_iteration_limit = 25;
    setup.tolerance_index = 1;
    setup.print_level = 511;
    setup.subtitle = "Wave 1\\nAdults";
    setup.text_block = "wave1";
    // One byte for each input variable, and a nonzero byte selects it. Bytes 0, 2 and 3 are set,
    // so the three model variables read inputs 0, 2 and 3, and the length of five gives the input
    // variable count.
    setup.input_selection = {0x01, 0, 0x80, 0x04, 0};
    // A component count followed by the component indexes: two components, model variables 0 and
    // 2.
    setup.interactions = {2, 0, 2};
    // One entry for each model variable, with -1 for none: VISITS takes AGE as its offset.
    setup.offsets = {-1, 0, -1};
    setup.restrictions = {0, 0, 3, 0, 2, 0, 0, -1};  // SEX applies when AGE equals the first constant
    // The first three words are the start positions of the model variables, where 0 means no
    // bounds. VISITS starts at word 3, the first word behind these starts.
    setup.bounds = {0, 3, 0, 5, 1, 0, 0, -1};
    setup.draw_counts = {10, 2, 0};
    setup.predictor_limits = {0, 4, 2};
    // Indexes into the constants, with -1 for none: the second variable refers to 0.002 and the
    // third to 0.01. The tolerance index of 1 works the same way and yields 1e-10.
    setup.rsquared_indexes = {-1, 2, 0};
    setup.constants = {0.01, 1e-10, 0.002, 99.5};
    setup.restriction_matrix = std::vector<std::int8_t>(16, 0);
    // The matrix is stored by rows over all four variables, so VISITS (1) and SEX (2) meet at 1 *
    // 4 + 2 = 6. The relation has a direction, which is why restricted_by(2, 1) must be false.
    setup.restriction_matrix[1 * 4 + 2] = 1;  // VISITS waits for SEX

    const std::vector<std::int32_t> header = test_support::control_header_words(setup);
    const Outcome outcome = read_control(setup, [&](ImputeRun& run) {
        const ImputeControlFile& c = run.control;
        EXPECT_EQ(std::vector<std::int32_t>(c.header, c.header + kHeaderWordCount), header);
        EXPECT_EQ(std::string(c.subtitle, c.subtitle_length), setup.subtitle);
        EXPECT_EQ(c.data_set_name, "wave1");
        for (int v = 0; v < 4; ++v) {
            EXPECT_EQ(c.name_of(v), setup.variables[v].name);
            EXPECT_EQ(c.type_words[v], setup.variables[v].type_word);
        }
        EXPECT_EQ(std::vector<std::int32_t>(c.input_of_model, c.input_of_model + 3),
                  (std::vector<std::int32_t>{0, 2, 3}));
        EXPECT_EQ(words_of(c.interactions), setup.interactions);
        EXPECT_EQ(c.interaction_starts[0], 0);
        EXPECT_EQ(words_of(c.offsets), setup.offsets);
        EXPECT_EQ(words_of(c.restrictions), setup.restrictions);
        EXPECT_EQ(words_of(c.bounds), setup.bounds);
        EXPECT_EQ(words_of(c.draw_counts), setup.draw_counts);
        EXPECT_EQ(words_of(c.predictor_limits), setup.predictor_limits);
        EXPECT_EQ(words_of(c.rsquared_indexes), setup.rsquared_indexes);
        EXPECT_EQ(std::vector<double>(c.constants, c.constants + c.constant_count), setup.constants);
        EXPECT_EQ(std::vector<std::int8_t>(c.restriction_matrix, c.restriction_matrix + 16),
                  setup.restriction_matrix);
        EXPECT_TRUE(c.restricted_by(1, 2));
        EXPECT_FALSE(c.restricted_by(2, 1));
        EXPECT_EQ(c.offset_variable(1), 0);
        EXPECT_EQ(c.restriction_start(2), 3);
        EXPECT_EQ(c.bounds_start(1), 3);

        const RunParameters& p = run.parameters;
        EXPECT_EQ(p.procedure_flags, 9);
        EXPECT_EQ(p.model_variable_count, 3);
        EXPECT_EQ(p.variable_count, 4);
        EXPECT_EQ(p.input_variable_count, 5);
        EXPECT_EQ(p.case_limit, 500);
        EXPECT_EQ(p.multiples, 5);
        EXPECT_EQ(p.implicates, 2);
        EXPECT_EQ(p.iterations, 10);
        EXPECT_EQ(p.seed, 7);
        EXPECT_EQ(p.fit_iteration_limit, 25);
        EXPECT_EQ(p.tolerance, 1e-10);
        EXPECT_EQ(p.print_level, 511);
    });
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.code, 0);
}

TEST(ControlFile, NamesStopAtTheFirstControlCharacter) {
    ControlDescription setup = two_continuous();
    // The name ends at the zero byte, and the blanks before it are trimmed too, which leaves
    // "INCOME".
    setup.variables[0].name = std::string("INCOME    ") + '\0' + "junk";
    // This name fills its 32-byte field, so the file has no room for a terminator. The reader has
    // to supply one for the string comparison below to hold.
    setup.variables[1].name = "A_NAME_OF_THIRTY_TWO_CHARACTERS_";
    setup.text_block = std::string("wave1") + '\0' + "junk\x01";
    std::string data_set;
    const Outcome outcome = read_control(setup, [&](ImputeRun& run) {
        EXPECT_STREQ(run.control.name_of(0), "INCOME");
        EXPECT_STREQ(run.control.name_of(1), "A_NAME_OF_THIRTY_TWO_CHARACTERS_");
        data_set = run.data_set_path;
        const std::string base = runtime::engine_options().base_path;
        // The data set is looked for in the folder of the run's base path, with ".dat" added to
        // the name from the text block.
        EXPECT_EQ(data_set, base.substr(0, base.rfind('/') + 1) + "wave1.dat");
    });
    EXPECT_EQ(outcome.code, 0);
    // data_set is filled only inside the callback, so a value here also proves that the callback
    // ran.
    EXPECT_NE(data_set, "");
}

TEST(ControlFile, InputSelectionMapsModelVariablesToInputs) {
    ControlDescription setup = two_continuous();
    // Bytes 1 and 3 are nonzero, so the two model variables read inputs 1 and 3. The value 0x40
    // counts just like 1.
    setup.input_selection = {0, 1, 0, 0x40};
    const Outcome outcome = read_control(setup, [](ImputeRun& run) {
        EXPECT_EQ(run.control.input_of_model[0], 1);
        EXPECT_EQ(run.control.input_of_model[1], 3);
    });
    EXPECT_EQ(outcome.code, 0);

    // Without a selection each model variable reads its own input.
    read_control(two_continuous(), [](ImputeRun& run) {
        EXPECT_EQ(run.control.input_of_model[0], 0);
        EXPECT_EQ(run.control.input_of_model[1], 1);
    });
}

TEST(ControlFile, ToleranceIsTheNamedConstantOrTheDefault) {
    struct Case {
        std::int32_t index;
        double tolerance;
    };
    // Index 0 is a real index and gives 1e-6; -1 is what stands for no constant and yields the
    // default 0.001.
    for (const Case c : {Case{-1, 0.001}, Case{2, 3e-9}, Case{0, 1e-6}}) {
        ControlDescription setup = two_continuous();
        setup.constants = {1e-6, 2e-7, 3e-9};
        setup.tolerance_index = c.index;
        double tolerance = 0;
        EXPECT_EQ(read_control(setup, [&](ImputeRun& run) { tolerance = run.parameters.tolerance; }).code, 0);
        EXPECT_EQ(tolerance, c.tolerance) << c.index;
    }
}

TEST(ControlFile, DrawCountsAreReadOnlyWithASeed) {
    // Seed 0: word 12 says 10 bytes, the writer leaves them out, and the
    // sections after it are read at their own places.
    ControlDescription setup = two_continuous();
    // Overrides the size word only. A reader that believed it would start the sections that follow
    // 10 bytes too late and take wrong limits and constants.
    setup.header_words[12] = 10;
    setup.predictor_limits = {3, 4};
    setup.constants = {0.5, 0.25};
    Outcome outcome = read_control(setup, [](ImputeRun& run) {
        const ImputeControlFile& c = run.control;
        EXPECT_EQ(c.draw_counts.count, 0);
        // Asking for a count must give 0 when the section is absent, not read from an empty table.
        EXPECT_EQ(c.draw_count(0), 0);
        EXPECT_EQ(words_of(c.predictor_limits), (std::vector<std::int16_t>{3, 4}));
        EXPECT_EQ(std::vector<double>(c.constants, c.constants + c.constant_count), (std::vector<double>{0.5, 0.25}));
    });
    EXPECT_EQ(outcome.code, 0) << outcome.error;

    setup = two_continuous();
    setup.seed = 5;
    setup.draw_counts = {6, 8};
    setup.predictor_limits = {3, 4};
    outcome = read_control(setup, [](ImputeRun& run) {
        EXPECT_EQ(run.control.draw_count(0), 6);
        EXPECT_EQ(run.control.draw_count(1), 8);
        EXPECT_EQ(run.control.predictor_limit(1), 4);
    });
    EXPECT_EQ(outcome.code, 0) << outcome.error;
}

TEST(ControlFile, UnusedTypeBitsAreClearedOnModelVariablesOnly) {
    ControlDescription setup;
    setup.model_variable_count = 3;
    // The bits 0x40 and 0x10 are the ones cleared: 0x0051 becomes 0x0001 and 0x01D4 becomes
    // 0x0184. B carries neither and keeps its transfer bit, and AB keeps 0x0052 because it lies
    // beyond the three model variables.
    setup.variables = {{"A", 0x0051}, {"B", 0x0021}, {"C", 0x01D4}, {"AB", 0x0052}};
    setup.interactions = {2, 0, 1};
    const Outcome outcome = read_control(setup, [](ImputeRun& run) {
        const std::uint16_t* t = run.control.type_words;
        EXPECT_EQ(t[0], 0x0001);
        EXPECT_EQ(model_type_of(t[1]), kContinuous);
        EXPECT_NE(t[1] & kTransferBit, 0);
        EXPECT_EQ(t[2], 0x0184);  // character polytomous, synthesize
        EXPECT_EQ(t[3], 0x0052);  // an interaction keeps its word
    });
    EXPECT_EQ(outcome.code, 0) << outcome.error;
}

TEST(ControlFile, FilesThatCannotBeReadEndTheRun) {
    ScratchDirectory scratch("impute");
    // Calls the reader directly, because the helper above always writes a job.ctl first and here
    // the file must not exist.
    const int code = run_guarded(scratch.file("job.set"), [] {
        runtime::write_log_line(false, "  Read setup");
        read_control_file(runtime::run_file_name("ctl"), impute_run().control);
    });
    EXPECT_EQ(code, 3);
    EXPECT_EQ(error_line(read_file(scratch.file("job.log"))),
              "Error: Can't open " + scratch.file("job.ctl") + ": No such file or directory");

    const std::string whole = test_support::control_file_bytes(two_continuous());
    // The text block "wave1" takes 5 bytes and each name 32; there is no subtitle. Two type words
    // of 2 bytes and two variable records of 200 bytes follow, so the cut at type_words + 4 + 399
    // falls one byte short of the end of the records.
    const std::size_t type_words = 184 + 5 + 2 * 32;  // header, text block, names
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"inside the header", whole.substr(0, 100)},
        {"inside the type words", whole.substr(0, type_words + 3)},
        {"inside the variable records", whole.substr(0, type_words + 4 + 399)},
        {"a text block longer than the file", [] {
             ControlDescription setup = two_continuous();
             // Word 44 is the length of the text block. The block itself keeps its 5 bytes, so the
             // header promises more than the file holds.
             setup.header_words[44] = 1000;
             return test_support::control_file_bytes(setup);
         }()},
    };
    for (const Case& c : cases) {
        const Outcome outcome = read_bytes_as_control_file(c.bytes);
        EXPECT_EQ(outcome.code, 3) << c.what;
        EXPECT_EQ(outcome.error, "Error: Can't read job.ctl") << c.what;
    }
}

TEST(ControlFile, ASectionLongerThanTheFileTakesNoMemory) {
    ControlDescription setup = two_continuous();
    setup.header_words[43] = 1 << 30;  // a subtitle of 1 GiB
    const std::string bytes = test_support::control_file_bytes(setup);
    // Makes sure that the writer changed the length word alone and did not write a subtitle of
    // that size.
    ASSERT_LT(bytes.size(), 1000u);

    // With the address space bounded, taking the section's memory first would
    // end the run with "getmem not enough memory" instead.
#if !defined(__SANITIZE_ADDRESS__)
    rlimit old_limit{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &old_limit), 0);
    long pages = 0;
    // The first number in statm is the size of the process's address space in pages.
    std::ifstream("/proc/self/statm") >> pages;
    rlimit bounded = old_limit;
    // The present size plus 512 MiB leaves room for an ordinary read but not for the 1 GiB that
    // the header asks for.
    bounded.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{512} << 20);
    // A soft limit above the hard limit would be rejected, so it is cut down to it.
    if (old_limit.rlim_max != RLIM_INFINITY && bounded.rlim_cur > old_limit.rlim_max) bounded.rlim_cur = old_limit.rlim_max;
    ASSERT_EQ(setrlimit(RLIMIT_AS, &bounded), 0);
#endif
    const Outcome outcome = read_bytes_as_control_file(bytes);
#if !defined(__SANITIZE_ADDRESS__)
    // Put back before the checks, so that the rest of the test process does not go on under the
    // narrow limit. This is possible because only the soft limit was lowered.
    setrlimit(RLIMIT_AS, &old_limit);
#endif
    EXPECT_EQ(outcome.code, 3);
    EXPECT_EQ(outcome.error, "Error: Can't read job.ctl");
}

TEST(ControlFile, SetupThatNeitherImputesNorSynthesizes) {
    // None of these values has bit 1 or bit 8, and one of the two is required. Other bits do not
    // make up for them, nor do they harm: 0xB is taken below, with bit 2 set beside both.
    for (std::int32_t flags : {0, 2, 4, 6, 0x70}) {
        ControlDescription setup = two_continuous();
        setup.procedure_flags = flags;
        const Outcome outcome = read_control(setup);
        EXPECT_EQ(outcome.code, 3) << flags;
        EXPECT_EQ(outcome.error, "Error: Not an Imputation or Synthesize setup") << flags;
    }
    for (std::int32_t flags : {1, 8, 9, 0xB}) {
        ControlDescription setup = two_continuous();
        setup.procedure_flags = flags;
        EXPECT_EQ(read_control(setup).code, 0) << flags;
    }
}

TEST(ControlFile, FaultsThatWouldReachOutsideAnArrayAreRefused) {
    // Three model variables X, C (count, offset X) and B (binary) and one
    // interaction X*B, valid as they stand; each case spoils one thing.
    const auto valid = [] {
        ControlDescription setup;
        setup.model_variable_count = 3;
        setup.variables = {{"X", 1}, {"C", 5}, {"B", 2}, {"XB", 2}};
        setup.interactions = {2, 0, 2};
        setup.offsets = {-1, 0, -1};
        setup.predictor_limits = {0, 0, 0};
        setup.rsquared_indexes = {-1, 0, -1};
        setup.constants = {0.01};
        setup.tolerance_index = 0;
        return setup;
    };
    // If the starting point were itself refused, the cases below could fail for a reason of their
    // own, so the test stops here in that event.
    ASSERT_EQ(read_control(valid()).code, 0);

    struct Case {
        const char* what;
        std::function<void(ControlDescription&)> spoil;
        std::string error;
    };
    // Some cases override a header word, so that the header disagrees with the data; others change
    // the data and let the writer size it. Examples: {2, 0, 3} names component 3, but model
    // variables run from 0 to 2; {3, 0, 2} promises three components where two words are left; {2,
    // 0, 2, 1} fills 8 bytes where the definition takes 6.
    const Case cases[] = {
        {"variable count 40000", [](ControlDescription& s) { s.header_words[2] = 40000; },
         "variable count 40000"},
        {"fewer variables than model variables", [](ControlDescription& s) { s.header_words[2] = 2; },
         "variable count 2"},
        {"no model variable", [](ControlDescription& s) { s.header_words[1] = 0; }, "model variable count 0"},
        {"fewer inputs than model variables", [](ControlDescription& s) { s.header_words[3] = 2; },
         "input variable count 2"},
        {"print level -1", [](ControlDescription& s) { s.print_level = -1; }, "print level -1"},
        {"negative multiples", [](ControlDescription& s) { s.multiples = -1; }, "multiples -1"},
        {"negative iterations", [](ControlDescription& s) { s.iterations = -2; }, "iterations -2"},
        {"negative implicates", [](ControlDescription& s) { s.implicates = -1; }, "synthetic implicates -1"},
        {"negative case limit", [](ControlDescription& s) { s.case_limit = -10; }, "case limit -10"},
        {"an odd size of 16-bit words", [](ControlDescription& s) { s.header_words[6] = 7; },
         "offset table bytes 7"},
        {"a constant table of 12 bytes", [](ControlDescription& s) { s.header_words[19] = 12; },
         "constant table bytes 12"},
        {"a restriction matrix of the wrong size", [](ControlDescription& s) {
             // Four variables need 4 * 4 = 16 bytes.
             s.restriction_matrix = std::vector<std::int8_t>(15, 0);
         }, "restriction matrix bytes 15"},
        {"a model variable of model type 7", [](ControlDescription& s) { s.variables[2].type_word = 7; },
         "model type 7 of B"},
        {"a model variable of model type 0", [](ControlDescription& s) { s.variables[0].type_word = 0x20; },
         "model type 0 of X"},
        {"a model type 1 with the character bit", [](ControlDescription& s) { s.variables[0].type_word = 0x101; },
         "character variable X of model type 1"},
        {"an interaction component index equal to the model count",
         [](ControlDescription& s) { s.interactions = {2, 0, 3}; }, "interaction definition of XB"},
        {"an interaction of no component", [](ControlDescription& s) { s.interactions = {0, 0, 2}; },
         "interaction definition of XB"},
        {"an interaction running past its section", [](ControlDescription& s) { s.interactions = {3, 0, 2}; },
         "interaction definition of XB"},
        {"an interaction section two bytes longer than its definitions",
         [](ControlDescription& s) { s.interactions = {2, 0, 2, 1}; }, "interaction bytes 8"},
        {"no interaction section", [](ControlDescription& s) { s.interactions.clear(); },
         "interaction definition of XB"},
        {"an offset entry of a count variable naming a categorical variable",
         [](ControlDescription& s) { s.offsets = {-1, 2, -1}; }, "offset variable of C"},
        {"a count variable that is its own offset", [](ControlDescription& s) { s.offsets = {-1, 1, -1}; },
         "offset variable of C"},
        {"an offset naming an interaction", [](ControlDescription& s) { s.offsets = {-1, 3, -1}; },
         "offset variable of C"},
        {"a predictor-limit section one word short", [](ControlDescription& s) { s.predictor_limits = {0, 0}; },
         "predictor-limit table bytes 4"},
        {"a draw-count section one word short", [](ControlDescription& s) {
             // The seed is needed for this case: without one the draw counts are not read at all,
             // and the short table of two words for three model variables would go unnoticed.
             s.seed = 3;
             s.draw_counts = {2, 2};
         }, "draw-count table bytes 4"},
        {"an R-squared index beyond the constant table",
         [](ControlDescription& s) { s.rsquared_indexes = {-1, 1, -1}; }, "R-squared index of C"},
        {"a tolerance index beyond the constant table", [](ControlDescription& s) { s.tolerance_index = 1; },
         "tolerance index 1"},
        {"an input selection of the wrong count", [](ControlDescription& s) { s.input_selection = {1, 0, 0, 1}; },
         "2 input variables selected for 3 model variables"},
    };
    for (const Case& c : cases) {
        // A fresh valid setup for each case, so that a file has one fault only. The full message
        // is compared, since a refusal for some other reason would hide a lost check.
        ControlDescription setup = valid();
        c.spoil(setup);
        const Outcome outcome = read_control(setup);
        EXPECT_EQ(outcome.code, 3) << c.what;
        EXPECT_EQ(outcome.error, "Error: Invalid control file: " + c.error) << c.what;
    }
}

// One header word must not decide between seconds and days of work.
TEST(ControlFile, CountsAboveTheirBoundsAreRefused) {
    struct Case {
        // A pointer to the member under test lets one table cover several counts of the setup. The
        // largest accepted value and the one just above it are both listed: 1000 and 1001 for
        // multiples and implicates, 10000 and 10001 for iterations.
        std::int32_t ControlDescription::*count;
        std::int32_t value;
        std::string error;  // empty: taken
    };
    const Case cases[] = {
        {&ControlDescription::multiples, 1000, ""},
        {&ControlDescription::multiples, 1001, "multiples 1001"},
        {&ControlDescription::multiples, 2147483647, "multiples 2147483647"},
        {&ControlDescription::implicates, 1000, ""},
        {&ControlDescription::implicates, 1001, "synthetic implicates 1001"},
        {&ControlDescription::implicates, 390625, "synthetic implicates 390625"},
        {&ControlDescription::iterations, 10000, ""},
        {&ControlDescription::iterations, 10001, "iterations 10001"},
    };
    for (const Case& c : cases) {
        ControlDescription setup = two_continuous();
        // The plain dot binds tighter than the member-pointer operator, so this reads as
        // setup.*(c.count).
        setup.*c.count = c.value;
        const Outcome outcome = read_control(setup);
        EXPECT_EQ(outcome.code, c.error.empty() ? 0 : 3) << c.value;
        EXPECT_EQ(outcome.error, c.error.empty() ? "" : "Error: Invalid control file: " + c.error) << c.value;
    }
}

TEST(ControlFile, SeedsOutsideTheGeneratorsRangeAreRefused) {
    struct Case {
        std::int32_t seed;
        std::string error;
    };
    // The generator's states run from 1 to 2147483646, and 0 is taken as well because it stands
    // for no seed. The value 2147483647 is the generator's modulus and would act like a state of
    // 0, which does not move.
    const Case cases[] = {
        {-5, "Error: Invalid seed -5"},
        {2147483647, "Error: Invalid seed 2147483647"},
        {INT32_MIN, "Error: Invalid seed -2147483648"},
        {0, ""},
        {1, ""},
        {2147483646, ""},
    };
    for (const Case& c : cases) {
        ControlDescription setup = two_continuous();
        setup.seed = c.seed;
        const Outcome outcome = read_control(setup);
        EXPECT_EQ(outcome.error, c.error) << c.seed;
        EXPECT_EQ(outcome.code, c.error.empty() ? 0 : 3) << c.seed;
    }
}

// Every cut and many corruptions of a file that uses every section: the
// reader reads it or refuses it, and never touches memory it does not own
// (run under the sanitizer build).
TEST(ControlFile, CorruptedFilesAreReadOrRefused) {
    ControlDescription setup;
    setup.model_variable_count = 2;
    setup.variables = {{"X", 1}, {"C", 5}, {"XC", 1}};
    setup.seed = 3;
    setup.subtitle = "S";
    setup.text_block = "data";
    setup.input_selection = {1, 0, 1};
    setup.interactions = {2, 0, 1};
    setup.offsets = {-1, 0};
    // Start positions of 0 for both model variables: the sections for restrictions and bounds are
    // present but hold no clause.
    setup.restrictions = {0, 0};
    setup.bounds = {0, 0};
    setup.draw_counts = {2, 2};
    setup.predictor_limits = {1, 1};
    setup.rsquared_indexes = {0, 0};
    setup.constants = {0.5};
    // Three variables, so 3 * 3 = 9 bytes.
    setup.restriction_matrix = std::vector<std::int8_t>(9, 0);
    const std::string whole = test_support::control_file_bytes(setup);

    // Taken, or refused with one of the known messages. A different message or an unexpected end
    // of the run fails the test.
    const auto acceptable = [](const Outcome& outcome) {
        return outcome.code == 0 || outcome.error == "Error: Can't read job.ctl" ||
               outcome.error.rfind("Error: Invalid control file: ", 0) == 0 ||
               outcome.error.rfind("Error: Invalid seed ", 0) == 0 ||
               outcome.error == "Error: Not an Imputation or Synthesize setup";
    };
    // The step of 7 is odd, so the cuts also fall inside 2-, 4- and 8-byte values. The header
    // tells how long the file must be, so a shortened file has to give the read error and not a
    // complaint about content.
    for (std::size_t length = 0; length < whole.size(); length += 7) {
        const Outcome outcome = read_bytes_as_control_file(whole.substr(0, length));
        EXPECT_EQ(outcome.error, "Error: Can't read job.ctl") << length;
    }
    // Header words and section words set to extreme values.
    const std::int32_t extremes[] = {-1, 0, 1, 3, 32767, 65535, INT32_MAX, INT32_MIN};
    // The header is 46 words of 4 bytes, which makes the 184 bytes used in the offsets below.
    for (int word = 0; word < 46; ++word) {
        for (std::int32_t value : extremes) {
            // Starts from the intact bytes again, so that a file differs from the valid one in a
            // single word.
            std::string bytes = whole;
            std::memcpy(bytes.data() + word * 4, &value, 4);
            const Outcome outcome = read_bytes_as_control_file(bytes);
            EXPECT_TRUE(acceptable(outcome)) << word << " " << value << ": " << outcome.error;
        }
    }
    // The type words, then every section after the variable records.
    std::vector<std::size_t> words;
    // Here 184 is the header, 1 the subtitle, 4 the text block and 3 * 32 the names; the loop runs
    // over three type words of 2 bytes.
    for (std::size_t at = 184 + 1 + 4 + 3 * 32; at < 184 + 1 + 4 + 3 * 34; at += 2) words.push_back(at);
    // A variable takes 32 + 2 + 200 = 234 bytes up to the end of its record, so this starts behind
    // the last record. The test on at + 1 keeps the two bytes written below inside the string.
    for (std::size_t at = 184 + 1 + 4 + 3 * 234; at + 1 < whole.size(); at += 2) words.push_back(at);
    for (std::size_t at : words) {
        for (std::int16_t value : {std::int16_t{-1}, std::int16_t{2}, std::int16_t{32767}, std::int16_t{-32768}}) {
            std::string bytes = whole;
            // These offsets are odd, since 184 + 1 + 4 is, so the value is copied bytewise and not
            // stored through a 16-bit pointer.
            std::memcpy(bytes.data() + at, &value, 2);
            const Outcome outcome = read_bytes_as_control_file(bytes);
            EXPECT_TRUE(acceptable(outcome)) << at << " " << value << ": " << outcome.error;
        }
    }
}

}  // namespace
}  // namespace impute::procedure
