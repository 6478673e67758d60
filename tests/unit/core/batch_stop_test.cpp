#include "core/batch_stop.h"

#include "support/scratch_directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace kalv::core {
namespace {

namespace fs = std::filesystem;

// Only the markers a run writes go at the start: the exact names, empty,
// plain. A user's file named alike, one that holds anything, a link (and
// what it leads to) and a folder stay.
TEST(StaleStopMarkers, OnlyTheProgramsOwnEmptyMarkersGo) {
    test_support::ScratchDirectory scratch("kalv-markers");
    const fs::path previous = fs::current_path();
    fs::current_path(scratch.path());
    const auto make = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(scratch.file(name), std::ios::binary) << bytes;
    };
    for (const char* gone : {"KALV_STOP20", "KALV_STOP40", "KALV_STOP70", "KALV_STOP90"}) make(gone, "");
    make("kalv_stop_check.run", "USTATS DICTIN=a.dic DATAIN=a.dat\r\n");
    for (const char* alike : {"Kalv_Stop_notes.txt", "kalv_stop90", "KALV_STOP90.txt", "KALV_STOP11", "KALV_STOP",
                              "target"})
        make(alike, "");
    fs::create_directory(scratch.file("kept"));
    make("kept/KALV_STOP90", "");
    // A marker that holds something was not written by a run; a link is
    // never followed; a folder is no marker.
    make("KALV_STOP50", "notes\n");
    fs::create_symlink("target", scratch.file("KALV_STOP10"));
    fs::create_directory(scratch.file("KALV_STOP30"));
    delete_stale_stop_markers();
    fs::current_path(previous);

    for (const char* gone : {"KALV_STOP20", "KALV_STOP40", "KALV_STOP70", "KALV_STOP90"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(scratch.file(gone)))) << gone;
    for (const char* kept : {"kalv_stop_check.run", "Kalv_Stop_notes.txt", "kalv_stop90", "KALV_STOP90.txt",
                             "KALV_STOP11", "KALV_STOP", "target", "kept/KALV_STOP90", "KALV_STOP50", "KALV_STOP30"})
        EXPECT_TRUE(fs::exists(scratch.file(kept))) << kept;
    EXPECT_TRUE(fs::is_symlink(scratch.file("KALV_STOP10")));
    EXPECT_EQ(test_support::read_file(scratch.file("KALV_STOP50")), "notes\n");
    EXPECT_EQ(test_support::read_file(scratch.file("kalv_stop_check.run")), "USTATS DICTIN=a.dic DATAIN=a.dat\r\n");
}

}  // namespace
}  // namespace kalv::core
