/*
 * Checks which command line is built for an outside spreadsheet program and how that program is
 * run. Two tests compare the words of spreadsheet_command without starting anything; the last runs
 * a shell script in the program's place through edit_in_spreadsheet_program. The environment of
 * the test process is an input throughout, so each test sets it through ScopedVariable objects,
 * which undo themselves at the end of their scope.
 */
#include "platform/os/spreadsheet.h"

#include "support/scratch_directory.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace kalv::platform {
namespace {

using Words = std::vector<std::string>;

// Sets an environment variable for one test and puts the old value back.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        // The old value is copied before set runs, since setenv may invalidate the pointer that
        // getenv gave.
        if (const char* old = std::getenv(name)) old_ = old;
        set(value);
    }
    // A variable that was not set before is unset again, not left empty.
    ~ScopedVariable() { set(old_ ? old_->c_str() : nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    void set(const char* value) {
        if (value != nullptr) {
            setenv(name_, value, 1);
        } else {
            unsetenv(name_);
        }
    }
    const char* name_;
    std::optional<std::string> old_;
};

TEST(SpreadsheetTest, TheVariableNamesTheProgramAndTheFileIsTheLastWord) {
    // Runs of blanks split the value without giving empty words, while the blank in the file name
    // splits nothing.
    ScopedVariable program("KALV_SPREADSHEET", "  fake-calc  --wait   -x ");
    EXPECT_EQ(spreadsheet_command("/data/my survey;1.csv", ','),
              (Words{"fake-calc", "--wait", "-x", "/data/my survey;1.csv"}));
}

TEST(SpreadsheetTest, CalcWithAProfileOfOurOwn) {
    ScopedVariable program("KALV_SPREADSHEET", nullptr);
    ScopedVariable config("XDG_CONFIG_HOME", nullptr);
    // The blank and the percent sign must come out as %20 and %25 in the file URL of the profile.
    ScopedVariable home("HOME", "/home/ann lee%");
    const Words head = {"soffice", "--calc", "--nologo", "--norestore",
                        "-env:UserInstallation=file:///home/ann%20lee%25/.config/kalvenstat/calc-profile"};
    Words workbook = head;
    workbook.push_back("/data/KALVDATA.XLS");
    EXPECT_EQ(spreadsheet_command("/data/KALVDATA.XLS", ','), workbook);

    // A CSV file: the separator given, double quote, UTF-8, quoted fields as text.
    Words csv = head;
    // 59 is the character code of the ';' passed below; the upper-case .CSV gets this filter too,
    // while the .XLS above gets none.
    csv.push_back("--infilter=Text - txt - csv (StarCalc):59,34,76,1,,0,true,false");
    csv.push_back("/data/survey.CSV");
    EXPECT_EQ(spreadsheet_command("/data/survey.CSV", ';'), csv);

    // Takes the place of HOME's .config as the base. It is destroyed before config, so the
    // variable goes back through unset to its first value.
    ScopedVariable xdg("XDG_CONFIG_HOME", "/cfg");
    EXPECT_EQ(spreadsheet_command("a.xls", ',')[4], "-env:UserInstallation=file:///cfg/kalvenstat/calc-profile");
}

TEST(SpreadsheetTest, WaitsForTheProgramAndFailsWithoutOne) {
    test_support::ScratchDirectory scratch("kalv-spreadsheet");
    const std::string fake = scratch.file("fake-calc.sh");
    const std::string log = scratch.file("args.txt");
    // Writes its arguments one per line once the test has looked (the file
    // "go"), which the caller must wait for.
    const std::string go = scratch.file("go");
    std::ofstream(fake) << "#!/bin/sh\nwhile [ ! -e '" << go << "' ]; do sleep 0.01; done\nprintf '%s\\n' \"$@\" > '"
                        << log << "'\n";
    ASSERT_EQ(chmod(fake.c_str(), 0755), 0);
    const std::string file = scratch.file("a b;c.csv");
    {
        ScopedVariable program("KALV_SPREADSHEET", (fake + " --opt").c_str());
        int started = 0;
        // The script ends only once go exists, so a callback run after the wait instead of before
        // it would hang the test.
        EXPECT_TRUE(edit_in_spreadsheet_program(file, ',', [&] {
            ++started;
            EXPECT_FALSE(std::ifstream(log).is_open());  // before the wait
            std::ofstream{go};
        }));
        EXPECT_EQ(started, 1);
        EXPECT_EQ(test_support::read_file(log), "--opt\n" + file + "\n");
    }
    {
        ScopedVariable program("KALV_SPREADSHEET", scratch.file("no-such-program").c_str());
        bool started = false;
        EXPECT_FALSE(edit_in_spreadsheet_program(file, ',', [&] { started = true; }));
        EXPECT_FALSE(started);
    }
    {
        ScopedVariable program("KALV_SPREADSHEET", nullptr);
        ScopedVariable config("XDG_CONFIG_HOME", scratch.file("config").c_str());
        ScopedVariable path("PATH", scratch.path().c_str());  // no soffice there
        EXPECT_FALSE(edit_in_spreadsheet_program(file, ','));
    }
}

}  // namespace
}  // namespace kalv::platform
