// A fake spreadsheet program for the commands that open a file in one: a
// script named by KALV_SPREADSHEET that records its arguments and then does
// what the test tells it (edits the file, or writes the CSV a user saves).
#pragma once

#include "support/scratch_directory.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace kalv::datamgmt {

class FakeSpreadsheetProgram {
public:
    FakeSpreadsheetProgram() {
        if (const char* old = std::getenv("KALV_SPREADSHEET")) saved_ = old;
    }
    ~FakeSpreadsheetProgram() {
        if (saved_) {
            setenv("KALV_SPREADSHEET", saved_->c_str(), 1);
        } else {
            unsetenv("KALV_SPREADSHEET");
        }
    }
    FakeSpreadsheetProgram(const FakeSpreadsheetProgram&) = delete;
    FakeSpreadsheetProgram& operator=(const FakeSpreadsheetProgram&) = delete;

    // The program from now on: it appends its arguments to args.txt, then
    // runs `action` (shell lines; "$FILE" is the file it was given).
    void install(const std::string& action) {
        const std::string program = folder_.file("fake-calc");
        std::ofstream(program) << "#!/bin/sh\n"
                               << "for FILE; do :; done\n"
                               << "for arg; do printf '%s\\n' \"$arg\" >> '" << folder_.file("args.txt") << "'; done\n"
                               << action << "\n";
        ASSERT_EQ(chmod(program.c_str(), 0755), 0);
        setenv("KALV_SPREADSHEET", program.c_str(), 1);
    }
    // KALV_SPREADSHEET names a program that is not there.
    void missing() { setenv("KALV_SPREADSHEET", folder_.file("no-such-calc").c_str(), 1); }

    // The arguments of every run so far, one a line.
    std::vector<std::string> arguments() const {
        std::vector<std::string> lines;
        std::ifstream in(folder_.file("args.txt"));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

private:
    test_support::ScratchDirectory folder_{"kalv-fake-calc"};
    std::optional<std::string> saved_;
};

}  // namespace kalv::datamgmt
