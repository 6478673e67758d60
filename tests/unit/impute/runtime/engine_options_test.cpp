/*
 * Runs small bodies under run_guarded with a chosen base path and option list, then compares what
 * the runtime derived from them: option flags, listing and data file names. Results are captured
 * by reference inside the body and checked after the run has ended. The token copier is tested
 * directly, without a run, since it works on plain buffers.
 */
#include "impute/runtime/engine_options.h"

#include <gtest/gtest.h>

#include <cstring>

#include "impute/runtime/text.h"
#include "impute/impute_test_support.h"

namespace impute::runtime {
namespace {

using test_support::run_guarded;

// A match needs the slash and the whole word, so "-batch", "batch" and "/batchx" set nothing.
// "/debug" sets the same flag as "/TEST", and flags combine when several options are given.
TEST(ParseEngineArguments, OptionsInAnyCaseOthersIgnored) {
    struct Case {
        std::vector<std::string> options;
        bool batch, command, test, sas;
    };
    const Case cases[] = {
        {{"/batch", "/Sas"}, true, false, false, true},
        {{"/debug"}, false, false, true, false},
        {{"/TEST"}, false, false, true, false},
        {{"/COMMAND"}, false, true, false, false},
        {{"-batch", "/verbose", "batch", "/batchx"}, false, false, false, false},
    };
    for (const Case& c : cases) {
        EngineOptions seen;
        EXPECT_EQ(run_guarded("x.set", [&] { seen = engine_options(); }, c.options), 0);
        EXPECT_EQ(seen.base_path, "x.set");
        EXPECT_EQ(seen.batch, c.batch) << c.options[0];
        EXPECT_EQ(seen.command, c.command) << c.options[0];
        EXPECT_EQ(seen.test, c.test) << c.options[0];
        EXPECT_EQ(seen.sas, c.sas) << c.options[0];
    }
}

// A dot in a folder name is no extension: "/j/a.b/survey" gains ".lst" rather than being cut at
// "a". With two dots in the last component just the final part goes, and the 303-character base
// shows that a long path is not cut.
TEST(ParseEngineArguments, ExtensionWrittenAtTheLastDotOfTheLastComponent) {
    const std::string long_base = "/j/" + std::string(300, 'b');
    struct Case {
        std::string base, listing;
    };
    const Case cases[] = {
        {"/j/a.b/survey", "/j/a.b/survey.lst"},
        {"/j/survey.set", "/j/survey.lst"},
        {"/j/survey", "/j/survey.lst"},
        {"survey.x.set", "survey.x.lst"},
        {long_base, long_base + ".lst"},
    };
    for (const Case& c : cases) {
        std::string listing;
        run_guarded(c.base, [&] { listing = run_file_name("lst"); });
        EXPECT_EQ(listing, c.listing);
    }
}

// A rooted name or folder replaces the base folder "/jobs/run/", anything else is appended to it
// and "." and ".." are folded away. Backslashes count as separators, and an extension already on
// the name gives way to "dat".
TEST(BuildDataFilePath, ResolvedAgainstTheBasePathsFolder) {
    struct Case {
        const char* folder;
        const char* name;
        const char* out;
    };
    const Case cases[] = {
        {"", "../data/wave1", "/jobs/data/wave1.dat"},
        {"", "..\\data\\wave1", "/jobs/data/wave1.dat"},
        {"", "wave1.txt", "/jobs/run/wave1.dat"},
        {"", "./w", "/jobs/run/w.dat"},
        {"sub", "w", "/jobs/run/sub/w.dat"},
        {"sub/", "w", "/jobs/run/sub/w.dat"},
        {"", "/abs/x", "/abs/x.dat"},
        {"/abs", "x.txt", "/abs/x.dat"},
        {"", "w   \x01junk", "/jobs/run/w.dat"},  // a token: control character and blanks end it
    };
    for (const Case& c : cases) {
        std::string out;
        run_guarded("/jobs/run/survey.ctl", [&] { out = build_data_file_path(c.folder, c.name, "dat"); });
        EXPECT_EQ(out, c.out) << c.folder << " | " << c.name;
    }

    std::string without_folder, without_extension;
    // A base path without a folder adds no "./" in front, and an empty extension leaves the name's
    // own ".txt" in place.
    run_guarded("survey.ctl", [&] {
        without_folder = build_data_file_path("", "w", "dat");
        without_extension = build_data_file_path("", "w.txt", "");
    });
    EXPECT_EQ(without_folder, "w.dat");
    EXPECT_EQ(without_extension, "w.txt");
}

// Mode 0 keeps blanks, 1 drops trailing ones, 2 drops both ends and 3 also makes upper case; modes
// outside 0 to 3 give an empty string. Tab and 0x7f end the copy whatever the mode.
TEST(CopyToken, ModesAndStops) {
    struct Case {
        const char* source;
        int mode;
        const char* kept;
    };
    const Case cases[] = {
        {"  a  B  ", 0, "  a  B  "},
        {"  a  B  ", 1, "  a  B"},
        {"  a  B  ", 2, "a  B"},
        {"  a  B  ", 3, "A  B"},
        {"  a  B  ", 4, ""},
        {"  a  B  ", -1, ""},
        {"ab\tcd", 0, "ab"},
        {"ab\tcd", 1, "ab"},
        {"ab\tcd", 2, "ab"},
        {"ab\tcd", 3, "AB"},
        {"ab\x7f" "cd", 0, "ab"},
    };
    for (const Case& c : cases) {
        char destination[32];
        // The filler makes a missing terminator show up as trailing z characters.
        std::memset(destination, 'z', sizeof destination);
        const int length = copy_token(destination, c.source, 0, c.mode);
        EXPECT_STREQ(destination, c.kept) << c.source << " mode " << c.mode;
        EXPECT_EQ(length, static_cast<int>(std::strlen(c.kept)));
    }
}

TEST(CopyToken, MaxLengthBoundsTheSourceAndInPlaceCopies) {
    // Only max_length characters are examined, even without a NUL among them.
    const char unterminated[4] = {' ', 'a', 'b', 'c'};
    char destination[8];
    // The limit counts source characters, not kept ones: blank, a and b are examined, the blank is
    // dropped, and 2 is returned.
    EXPECT_EQ(copy_token(destination, unterminated, 3, 2), 2);
    EXPECT_STREQ(destination, "ab");

    char in_place[] = "   name   ";
    // A null source means the destination is its own source, and a length of 0 means no limit.
    EXPECT_EQ(copy_token(in_place, nullptr, 0, 3), 4);
    EXPECT_STREQ(in_place, "NAME");
}

}  // namespace
}  // namespace impute::runtime
