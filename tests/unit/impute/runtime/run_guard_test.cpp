/*
 * Checks how a guarded run ends, whether by return, error call, escaping exception, floating-point
 * fault or quit signal. Each end is turned into an exit code: 0 for a normal return, 2 for the
 * exact text "User interrupt", 3 for other failures. The error line goes to the log if the body
 * had already opened it, which is why most bodies first write a "Step" line. Afterwards tracked
 * memory, block files, descriptors, traps and signal handlers must be back as they were, so that
 * another run can follow in the same process.
 */
#include "impute/runtime/run_guard.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <new>
#include <stdexcept>

#include "impute/runtime/block_file.h"
#include "impute/runtime/fp_traps.h"
#include "impute/runtime/interrupts.h"
#include "impute/runtime/listing_file.h"
#include "impute/runtime/log_file.h"
#include "impute/runtime/tracked_memory.h"
#include "impute/impute_test_support.h"

namespace impute::runtime {
namespace {

using test_support::error_line;
using test_support::FixedClock;
using test_support::read_file;
using test_support::run_guarded;
using test_support::ScopedEnvironment;
using test_support::ScratchDirectory;

// Asks only whether the path resolves, so a folder counts as well and a link with no target does
// not.
bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Code 2 depends on the complete message: both "User" and "User interrupt now" give 3. A message
// is cut at 120 characters, not counting "Error: ". A null message takes its reason from errno,
// and with errno at 0 no reason is added.
TEST(AbortWithError, LogLineAndExitCode) {
    const std::string long_message(200, 'm');
    struct Case {
        const char* message;  // nullptr: no message
        int error_number;
        int code;
        std::string line;
    };
    const Case cases[] = {
        {"User interrupt", 0, 2, "Error: User interrupt"},
        {"User interrupt now", 0, 3, "Error: User interrupt now"},
        {"User", 0, 3, "Error: User"},
        {long_message.c_str(), 0, 3, "Error: " + long_message.substr(0, 120)},
        {nullptr, 0, 3, "System error"},
        {nullptr, ENOENT, 3, "System error: No such file or directory"},
    };
    FixedClock clock;
    for (const Case& c : cases) {
        ScratchDirectory scratch("impute");
        const int code = run_guarded(scratch.file("job.set"), [&] {
            write_log_line(false, "  Step");
            // Set after the log write, since file output may change errno, and directly before the
            // call that reads it.
            errno = c.error_number;
            abort_with_error(c.message);
        });
        EXPECT_EQ(code, c.code) << c.line;
        EXPECT_EQ(read_file(scratch.file("job.log")), "\n  Step\n\n" + c.line + "\n\n");
    }
}

// A file's error names the file and the reason; a path too long for the
// error line gives way from its start, never the reason. A failed write is
// said on standard error too, even in batch; a file that cannot be read is not.
TEST(AbortWithFileError, NameAndReasonAlwaysShow) {
    const std::string folder = "/" + std::string(150, 'd');
    const std::string reason = ": No space left on device";
    EXPECT_EQ(file_error_message("Can't write ", "job.cor", ENOSPC), "Can't write job.cor" + reason);
    // An error number of 0 means no reason is known, so the message ends with the name.
    EXPECT_EQ(file_error_message("Can't read ", "job.ctl", 0), "Can't read job.ctl");
    const std::string cut = file_error_message("Can't write ", folder + "/job.cor", ENOSPC);
    EXPECT_EQ(cut.size(), 120u);
    // The message is limited to 120 characters. "Can't write ..." takes 15, "/job.cor" 8 and the
    // reason 25, which leaves 72 for the tail of the folder name.
    EXPECT_EQ(cut, "Can't write ..." + folder.substr(folder.size() - (120 - 15 - 8 - reason.size())) + "/job.cor" +
                       reason);

    for (const bool writing : {true, false}) {
        ScratchDirectory scratch("impute");
        ::testing::internal::CaptureStderr();
        const int code = run_guarded(scratch.file("job.set"), [&] {
            write_log_line(false, "  Step");
            // The last argument tells a failed write from a failed read, and it alone decides
            // whether standard error gets the line as well.
            abort_with_file_error("Can't write ", "job.cor", ENOSPC, writing);
        });
        EXPECT_EQ(code, 3);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), writing ? "Error: Can't write job.cor" + reason + "\n" : "");
        EXPECT_EQ(read_file(scratch.file("job.log")), "\n  Step\n\nError: Can't write job.cor" + reason + "\n\n");
    }
}

// The error call does not open the log itself, so a failure before any log line is known by its
// exit code and leaves no file.
TEST(AbortWithError, BeforeTheFirstLogLineLeavesNoLog) {
    ScratchDirectory scratch("impute");
    EXPECT_EQ(run_guarded(scratch.file("job.set"), [] { abort_with_error("Early"); }), 3);
    EXPECT_FALSE(exists(scratch.file("job.log")));
}

TEST(RunProcedureGuarded, FewerThanTwoArgumentsRunNothing) {
    bool ran = false;
    char program[] = "impute";
    char* argv[] = {program, nullptr};
    // The body would return 0, so the 3 can come only from the guard, which needs a base path
    // after the program name.
    EXPECT_EQ(run_procedure_guarded(1, argv, [&](int, char**) { ran = true; return 0; }), 3);
    EXPECT_FALSE(ran);
}

// The exception must not leave the guard; its what() text becomes the part after "Internal error:
// ".
TEST(RunProcedureGuarded, AnEscapingExceptionIsAnError) {
    ScratchDirectory scratch("impute");
    const int code = run_guarded(scratch.file("job.set"), [] {
        write_log_line(false, "  Step");
        throw std::runtime_error("broken");
    });
    EXPECT_EQ(code, 3);
    EXPECT_EQ(error_line(read_file(scratch.file("job.log"))), "Error: Internal error: broken");
}

// Memory that runs out in a run, where the tracked allocator has no word of
// its own for it (a container's growth), ends the run as any failure does:
// its line in the log, exit code 3, everything of the run released.
TEST(RunProcedureGuarded, MemoryThatRunsOutEndsTheRunAsAFailure) {
    ScratchDirectory scratch("impute");
    const int code = run_guarded(scratch.file("job.set"), [] {
        write_log_line(false, "  Step");
        // The block is deliberately not freed, so a count of 0 after the run shows that the guard
        // released it.
        getmem(100);
        throw std::bad_alloc();
    });
    EXPECT_EQ(code, 3);
    EXPECT_EQ(error_line(read_file(scratch.file("job.log"))), "Error: Not enough memory");
    EXPECT_EQ(tracked_block_count(), 0u);
}

// The operations are hidden from the compiler so that they happen at run time.
volatile double zero = 0.0;
volatile double minus_one = -1.0;
volatile double largest = DBL_MAX;
// Being volatile, it forces each result to be computed and stored although the tests hardly read
// it.
volatile double result = 0.0;

// One table serves both ways of detecting a fault, trapping at the operation and testing flags
// later, so both must report the same line.
struct TrapCase {
    const char* name;
    void (*operation)();
    const char* line;
};
// The logarithm of zero is a pole and is reported as a divide by zero, not as an overflow. The
// square root of a negative number is an invalid operation.
const TrapCase kTrapCases[] = {
    {"divide", [] { result = 1.0 / zero; }, "Error: Floating-point error - Divide by zero"},
    {"sqrt", [] { result = std::sqrt(minus_one); }, "Error: Floating-point error - Invalid number"},
    {"log", [] { result = std::log(zero); }, "Error: Floating-point error - Divide by zero"},
    {"overflow", [] { result = largest * 2.0; }, "Error: Floating-point error - Overflow"},
};

// With traps on, the faulting operation itself ends the run: the statement after it is not
// reached, and the block obtained before it is still released.
TEST(FloatingPointTraps, EndTheRunWithTheKindOfFault) {
    for (const TrapCase& c : kTrapCases) {
        ScratchDirectory scratch("impute");
        bool went_on = false;
        const int code = run_guarded(scratch.file("job.set"), [&] {
            write_log_line(false, "  Step");
            getmem(64);
            c.operation();
            went_on = true;
        });
        EXPECT_EQ(code, 3) << c.name;
        EXPECT_FALSE(went_on) << c.name;
        EXPECT_EQ(error_line(read_file(scratch.file("job.log"))), c.line) << c.name;
        EXPECT_EQ(tracked_block_count(), 0u) << c.name;
        // Traps belong to the run; left on, they would stop the harmless division after the loop.
        EXPECT_FALSE(fp_traps_enabled());
    }
    // After the run the same operation gives infinity, without a signal.
    result = 1.0 / zero;
    EXPECT_TRUE(std::isinf(result));
}

TEST(FloatingPointTraps, FlagTestingAtThePollAndBeforeCloseDown) {
    // The setting outlives a single run, so it has to be switched off again before the test ends,
    // or later tests would run without traps.
    force_fp_flag_testing(true);
    for (const TrapCase& c : kTrapCases) {
        for (const bool poll : {true, false}) {
            ScratchDirectory scratch("impute");
            const int code = run_guarded(scratch.file("job.set"), [&] {
                write_log_line(false, "  Step");
                // In this mode the operation completes and leaves a sticky exception flag behind;
                // nothing happens until the flag is tested.
                c.operation();
                // With poll true the poll finds the flag and does not return. With poll false the
                // fault is found by the shutdown, so a fault after the last poll is not lost.
                if (poll) {
                    poll_for_interrupt();
                    ADD_FAILURE() << "the poll did not end the run: " << c.name;
                }
                shut_down_engine();
            });
            EXPECT_EQ(code, 3) << c.name;
            EXPECT_EQ(error_line(read_file(scratch.file("job.log"))), c.line) << c.name << " poll " << poll;
        }
    }
    force_fp_flag_testing(false);

    // A run without a fault ends normally in that mode too.
    ScratchDirectory scratch("impute");
    force_fp_flag_testing(true);
    // One third cannot be represented exactly and raises the inexact flag, which must not count as
    // a fault.
    EXPECT_EQ(run_guarded(scratch.file("job.set"), [] { result = 1.0 / 3.0; poll_for_interrupt(); }), 0);
    force_fp_flag_testing(false);
}

TEST(PollForInterrupt, QuitSignalsEndTheRunWithCode2) {
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        ScratchDirectory scratch("impute");
        // Declared outside the body so that the pass reached is still known after the run has been
        // ended.
        int passes = 0;
        const int code = run_guarded(scratch.file("job.set"), [&] {
            write_log_line(false, "  Step");
            for (passes = 0; passes < 1000; ++passes) {
                // std::raise returns after the handler has run, so the poll in the same pass
                // already sees the signal and the counter stops at 3.
                if (passes == 3) std::raise(signal_number);
                // For a signal the poll just returns true; the caller ends the run, and this exact
                // message is what gives code 2.
                if (poll_for_interrupt()) abort_with_error("User interrupt");
            }
        });
        EXPECT_EQ(code, 2) << signal_number;
        EXPECT_EQ(passes, 3) << signal_number;
        EXPECT_EQ(error_line(read_file(scratch.file("job.log"))), "Error: User interrupt");
        // Outside a run the signal has its own handling again.
        struct sigaction now {};
        // A null new action only queries the current handler and changes nothing.
        sigaction(signal_number, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL);
    }
    // A signal from an earlier run does not stop the next one.
    ScratchDirectory scratch("impute");
    EXPECT_EQ(run_guarded(scratch.file("job.set"), [] { EXPECT_FALSE(poll_for_interrupt()); }), 0);
}

// The body leaves memory, files and block files open on purpose. It runs once to a normal end and
// once into an error, and the counts are taken after both, so a leak from either would show.
TEST(RunProcedureGuarded, NothingSurvivesARun) {
    ScratchDirectory scratch("impute");
    // Temporary files go into the scratch folder, where the listing at the end would find any that
    // were left behind.
    ScopedEnvironment temporary("TMPDIR", scratch.path().c_str());
    const int descriptors = test_support::open_descriptor_count();
    auto use_everything = [&] {
        write_log_line(true, "  Begin execution");
        open_listing_file("Title", "");
        print_listing_line("line", 1);
        getmem(100);
        realmem(getmem(10), 1000);
        biofile* on_disk = bopen(scratch.file("job.wk0"), nullptr, BlockWrite, 1000, 100);
        write_block_record(on_disk, std::string(100, 'a').data(), 0);
        // Three records of 100 bytes make 300, more than the 200 given here, whereas the single
        // record of the next file stays below its 1000.
        biofile* spilled = bopen("", nullptr, BlockWrite | BlockInMemory, 200, 100);
        for (int i = 0; i < 3; ++i) write_block_record(spilled, std::string(100, 'b').data(), 0);
        biofile* kept = bopen("", nullptr, BlockWrite | BlockInMemory, 1000, 100);
        write_block_record(kept, std::string(100, 'c').data(), 0);
        // Closing with BlockKeep keeps the file's contents beyond the close, yet it must not
        // outlive the run.
        close_block_file(kept, BlockKeep);
    };
    EXPECT_EQ(run_guarded(scratch.file("job.set"), use_everything), 0);
    EXPECT_EQ(run_guarded(scratch.file("job.set"), [&] {
        use_everything();
        abort_with_error("Late");
    }), 3);
    EXPECT_EQ(tracked_block_count(), 0u);
    EXPECT_EQ(block_file_count(), 0u);
    EXPECT_EQ(test_support::open_descriptor_count(), descriptors);
    // The work files the run made go with it, named or temporary.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "job.log" || name == "job.lst") << name;
        ++files;
    }
    // The exact count also shows that both the log and the listing were made; the name check alone
    // would pass on an empty folder.
    EXPECT_EQ(files, 2);
}

// The body itself returns normally, so the exit code 3 comes from the failed write alone. The
// broken file already holds 4096 bytes, the full limit, while the other one stays far below it.
TEST(RunProcedureGuarded, AFailedListingOrLogWriteMakesTheRunAnError) {
    constexpr rlim_t kLimit = 4096;
    for (const char* broken : {"job.lst", "job.log"}) {
        ScratchDirectory scratch("impute");
        // Already at the limit: the run's first line cannot be appended.
        std::ofstream(scratch.file(broken)) << std::string(kLimit, 'x');
        ::testing::internal::CaptureStderr();
        int code = -1;
        {
            // The limit object lives only for the run and is gone before the results are read and
            // reported.
            test_support::FileSizeLimit limit(kLimit);
            code = run_guarded(scratch.file("job.set"), [] {
                write_log_line(false, "  Step");
                open_listing_file("Title", "");
                print_listing_line("line", 1);
            });
        }
        EXPECT_EQ(code, 3) << broken;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "Error: Can't write " + scratch.file(broken) + ": File too large\n");
    }
}

// A link at the listing's or the log's name is replaced by a new file, never
// appended to; a file at the name is appended to as ever.
TEST(RunProcedureGuarded, ListingAndLogAreNeverWrittenThroughALink) {
    ScratchDirectory scratch("impute");
    std::ofstream(scratch.file("victim")) << "victim\n";
    ASSERT_EQ(symlink(scratch.file("victim").c_str(), scratch.file("job.lst").c_str()), 0);
    ASSERT_EQ(symlink(scratch.file("victim").c_str(), scratch.file("job.log").c_str()), 0);
    const auto run = [&] {
        // Neither line carries a time in the log, so the log can be compared with literal text in
        // both runs.
        return run_guarded(scratch.file("job.set"), [] {
            write_log_line(false, "  Step");
            open_listing_file("", "");
            print_listing_line("line", 1);
        });
    };
    // The first run meets the links and replaces them; the second finds the ordinary files made by
    // the first and appends.
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(read_file(scratch.file("victim")), "victim\n");
    EXPECT_FALSE(std::filesystem::is_symlink(scratch.file("job.lst")));
    EXPECT_FALSE(std::filesystem::is_symlink(scratch.file("job.log")));
    EXPECT_EQ(read_file(scratch.file("job.log")), "\n  Step\n");
    // No fixed clock is used here and the header contains the time, so the first listing is saved
    // and later compared as a prefix instead of with a literal.
    const std::string listing = read_file(scratch.file("job.lst"));
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(read_file(scratch.file("job.log")), "\n  Step\n\n  Step\n");
    EXPECT_EQ(read_file(scratch.file("job.lst")).substr(0, listing.size()), listing);
    EXPECT_EQ(read_file(scratch.file("victim")), "victim\n");
}

}  // namespace
}  // namespace impute::runtime
