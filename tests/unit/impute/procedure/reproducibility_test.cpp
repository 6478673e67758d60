// The impute binary on a generated survey of 2,000 cases: the same seed
// gives the same <base>.cor, every value it holds is one the run may
// impute, and an interrupted run leaves no <base>.cor.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "impute/impute_test_support.h"
#include "support/impute_survey.h"

// POSIX leaves the declaration of environ to the program. run_binary hands it to posix_spawn, so
// the child starts with the environment this test process has at that moment.
extern char** environ;

namespace impute::test_support {
namespace {

using Kind = SurveyKind;

// The order is part of the tests: they address the variables by column number. Columns 3 and 4 are
// the coded ones whose observed values are collected, 2 to 6 are the ones that may be imputed, and
// 7 is the transfer variable. Moving or inserting a variable means changing those numbers too.
const std::vector<SurveyVariable> kVariables = {
    {"A", Kind::Continuous, 0.0}, {"B", Kind::Continuous, 0.0}, {"C", Kind::Continuous, 0.2},
    {"D", Kind::Binary, 0.2},     {"P", Kind::Polytomous, 0.2}, {"N", Kind::Count, 0.2},
    {"M", Kind::Mixed, 0.2},      {"T", Kind::Transfer, 0.2},
};

// Two calls that differ in seed give specs that differ in control.seed alone, since data_seed is
// fixed. The five multiples set here are counted on below, as five records per incomplete case.
SurveySpec survey(int cases, int seed) {
    SurveySpec spec;
    spec.variables = kVariables;
    spec.cases = cases;
    spec.data_seed = 2026;
    spec.control.multiples = 5;
    spec.control.iterations = 3;
    spec.control.seed = seed;
    spec.control.print_level = 2;
    return spec;
}

// Runs the binary on job.set in folder; returns its exit code. With
// interrupt_once, sends SIGINT as soon as that file of the folder exists
// (the run is then at work, its handlers in place).
int run_binary(const std::string& folder, const std::string& interrupt_once = {}) {
    // The names are joined without a separator, so folder has to end in a slash.
    const std::string setup = folder + "job.set";
    std::vector<std::string> words = {IMPUTE_BINARY, setup, "/batch"};
    std::vector<char*> argv;
    // The pointers refer to the strings in words, which must therefore stay unchanged until the
    // spawn. The array ends with a null pointer because posix_spawn takes no count.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    FixedClock clock;
    pid_t child = 0;
    // posix_spawn returns an error number, not -1. A failed start is reported as -1, which no exit
    // code can equal, as those run from 0 to 255.
    if (posix_spawn(&child, IMPUTE_BINARY, nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (!interrupt_once.empty()) {
        while (!std::filesystem::exists(folder + interrupt_once)) {
            // With WNOHANG the call returns 0 while the child still runs. A child that ends before
            // the file appears is collected here; without this check the loop would wait for the
            // file forever.
            if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        kill(child, SIGINT);
    }
    waitpid(child, &status, 0);
    // A child killed by a signal gives -1. An expected code of 2 after SIGINT thus shows that the
    // binary caught the signal and exited by itself.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Entry {
    int variable;
    double value;
};
struct CorrectionRecord {
    long long case_number;
    int multiple;
    std::vector<Entry> entries;
};

// A record is an 8-byte length, an 8-byte case number, a 2-byte multiple and 10 bytes per entry.
// The length counts the whole record, its own field included: two entries make 18 + 20 = 38 bytes,
// read at offsets 18 and 28. The fields are not aligned, hence the memcpy calls.
std::vector<CorrectionRecord> decode_corrections(const std::string& bytes) {
    std::vector<CorrectionRecord> records;
    std::size_t at = 0;
    while (at + 8 <= bytes.size()) {
        long long length;
        std::memcpy(&length, bytes.data() + at, 8);
        // A zero length ends the list. Going on would leave the offset where it is and repeat the
        // same bytes without end.
        if (length == 0) break;
        CorrectionRecord record{};
        std::memcpy(&record.case_number, bytes.data() + at + 8, 8);
        std::int16_t multiple;
        std::memcpy(&multiple, bytes.data() + at + 16, 2);
        record.multiple = multiple;
        for (std::size_t e = at + 18; e < at + static_cast<std::size_t>(length); e += 10) {
            std::int16_t variable;
            double value;
            std::memcpy(&variable, bytes.data() + e, 2);
            std::memcpy(&value, bytes.data() + e + 2, 8);
            record.entries.push_back({variable, value});
        }
        records.push_back(record);
        at += static_cast<std::size_t>(length);
    }
    return records;
}

// The generated data set: per case the values of the variables.
std::vector<std::vector<double>> read_data(const std::string& path) {
    const std::string bytes = read_file(path);
    const std::size_t width = kVariables.size();
    // The file is plain doubles, case after case, with no header. Eight variables take 64 bytes a
    // case, so 2,000 cases are 128,000 bytes.
    std::vector<std::vector<double>> cases(bytes.size() / (8 * width), std::vector<double>(width));
    for (std::size_t c = 0; c < cases.size(); ++c) std::memcpy(cases[c].data(), bytes.data() + c * 8 * width, 8 * width);
    return cases;
}

struct SurveyRun {
    int code;
    std::string cor, listing, log;
};

// The outputs are read into strings before the scratch directory goes out of scope, so results of
// several runs can be compared side by side.
SurveyRun run_survey(const SurveySpec& spec) {
    ScratchDirectory scratch("impute");
    write_survey(scratch.path(), "job", spec);
    SurveyRun run;
    run.code = run_binary(scratch.path());
    run.cor = read_file(scratch.file("job.cor"));
    run.listing = read_file(scratch.file("job.lst"));
    run.log = read_file(scratch.file("job.log"));
    return run;
}

TEST(Reproducibility, SameSeedSameOutput) {
    const SurveyRun first = run_survey(survey(2000, 7));
    const SurveyRun second = run_survey(survey(2000, 7));
    const SurveyRun other = run_survey(survey(2000, 8));
    ASSERT_EQ(first.code, 0) << first.log;
    EXPECT_EQ(second.code, 0);
    // Two empty files would also be equal. More than 8 bytes means there is more than a lone
    // length field.
    EXPECT_GT(first.cor.size(), 8u);
    EXPECT_EQ(first.cor, second.cor);
    EXPECT_EQ(first.listing, second.listing);
    EXPECT_NE(first.cor, other.cor);
}

TEST(Reproducibility, EveryValueIsOneTheRunMayImpute) {
    ScratchDirectory scratch("impute");
    write_survey(scratch.path(), "job", survey(2000, 7));
    ASSERT_EQ(run_binary(scratch.path()), 0) << read_file(scratch.file("job.log"));
    const auto data = read_data(scratch.file("survey.dat"));
    const auto records = decode_corrections(read_file(scratch.file("job.cor")));

    std::set<std::pair<long long, int>> keys;
    std::map<int, std::set<double>> observed_codes;
    for (const auto& row : data) {
        for (int v : {3, 4}) {
            // -DBL_MAX marks a missing cell and must not count as an observed code.
            if (row[v] != -DBL_MAX) observed_codes[v].insert(row[v]);
        }
    }
    for (const CorrectionRecord& record : records) {
        // The insertion fails for a pair seen before, which is how a duplicate record shows up.
        EXPECT_TRUE(keys.insert({record.case_number, record.multiple}).second) << "one record per case and multiple";
        // Case numbers start at 1, rows at 0.
        const auto& row = data[static_cast<std::size_t>(record.case_number - 1)];
        for (const Entry& entry : record.entries) {
            // These two bounds are assertions, not expectations, because the number indexes the
            // row and kVariables just below.
            ASSERT_GE(entry.variable, 0);
            ASSERT_LT(entry.variable, 7) << "the transfer variable is never imputed";
            EXPECT_EQ(row[static_cast<std::size_t>(entry.variable)], -DBL_MAX) << "a cell missing in the input";
            EXPECT_TRUE(std::isfinite(entry.value));
            switch (kVariables[static_cast<std::size_t>(entry.variable)].kind) {
            case Kind::Binary:
            case Kind::Polytomous: EXPECT_EQ(observed_codes[entry.variable].count(entry.value), 1u); break;
            case Kind::Count:
                EXPECT_GE(entry.value, 0.0);
                EXPECT_EQ(entry.value, std::floor(entry.value));
                break;
            default: break;
            }
        }
    }
    // One record per case missing a value of a variable to impute, per multiple.
    std::size_t expected = 0;
    for (const auto& row : data) {
        bool missing = false;
        for (int v = 2; v < 7; ++v) missing = missing || row[static_cast<std::size_t>(v)] == -DBL_MAX;
        // A case counts once however many cells it lacks: with two missing values it still adds 5
        // records, not 10.
        if (missing) expected += 5;
    }
    EXPECT_EQ(records.size(), expected);
}

TEST(Reproducibility, SeedZeroMakesTheMultiplesIdentical) {
    const SurveyRun run = run_survey(survey(2000, 0));
    ASSERT_EQ(run.code, 0) << run.log;
    EXPECT_NE(run.log.find("  Warning: Seed 0, no random draws: the multiples are identical\n"), std::string::npos);
    // Pairs stand in for Entry, which has no equality operator. The values are compared exactly,
    // with no tolerance.
    std::map<long long, std::vector<std::vector<std::pair<int, double>>>> by_case;
    for (const CorrectionRecord& record : decode_corrections(run.cor)) {
        std::vector<std::pair<int, double>> entries;
        for (const Entry& entry : record.entries) entries.emplace_back(entry.variable, entry.value);
        by_case[record.case_number].push_back(entries);
    }
    // With no records the loop below would check nothing and the test would pass.
    ASSERT_FALSE(by_case.empty());
    for (const auto& [case_number, multiples] : by_case) {
        ASSERT_EQ(multiples.size(), 5u) << case_number;
        for (const auto& entries : multiples) EXPECT_EQ(entries, multiples.front()) << case_number;
    }
}

TEST(Reproducibility, InterruptedRunLeavesNoOutput) {
    ScratchDirectory scratch("impute");
    // A hundred times the cases of the other tests, so that plenty of work remains when the signal
    // arrives.
    write_survey(scratch.path(), "job", survey(200000, 7));
    // Once it writes its first work file.
    EXPECT_EQ(run_binary(scratch.path(), "job.wk0"), 2);
    EXPECT_EQ(error_line(read_file(scratch.file("job.log"))), "Error: User interrupt");
    EXPECT_FALSE(std::filesystem::exists(scratch.file("job.cor")));
    // Nor a work file or a staged output.
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) {
        files.insert(entry.path().filename().string());
    }
    // Erasing a name that is not in the set does nothing, so the comparison holds with or without
    // a listing.
    files.erase("job.lst");  // written only when the run got that far
    EXPECT_EQ(files, (std::set<std::string>{"job.ctl", "job.log", "survey.dat"}));
}

}  // namespace
}  // namespace impute::test_support
