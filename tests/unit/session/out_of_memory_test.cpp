#include "session/session.h"

#include "core/allocation_points.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "support/failing_allocation.h"
#include "support/sanitizers.h"
#include "support/scratch_directory.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace kalv::session {
namespace {

constexpr const char* kMemoryLine =
    "Insufficient virtual memory; reduce max variables, max matrix dimension or problem parameters\\.";

// Memory that runs out while a batch run is looked over at its start ends
// the run as a failed command does: the memory line, exit 90, the marker.
// No listing is begun: the look that keeps it off the run's files did not
// finish.
class OutOfMemoryAtStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The run's data directory is where it starts, as for a run of the program.
        core::session_settings() = core::SessionSettings{};
        core::session_state() = core::SessionState{};
        std::filesystem::current_path(scratch_.path());
        std::ofstream(scratch_.file("job.run"), std::ios::binary) << "SET DP=.\r\n&INCLUDE i1.inc\r\nTEST\r\n";
    }
    void TearDown() override { std::filesystem::current_path(started_in_); }
    // An &INCLUDE chain `depth` deep from job.run; the last file holds `last`.
    void write_chain(int depth, const std::string& last) {
        for (int i = 1; i < depth; ++i)
            std::ofstream(scratch_.file("i" + std::to_string(i) + ".inc"), std::ios::binary)
                << "&INCLUDE i" << i + 1 << ".inc\r\n";
        std::ofstream(scratch_.file("i" + std::to_string(depth) + ".inc"), std::ios::binary) << last;
    }
    static void run_batch() {
        char program[] = "kalvenstat";
        char runfile[] = "job.run";
        char listing[] = "job.lst";
        char* argv[] = {program, runfile, listing, nullptr};
        run_session(3, argv);
    }
    // The run under a bound of what the process holds now and `room` more.
    static void run_batch_within(std::size_t room) {
        long held_kib = 0;
        std::ifstream status("/proc/self/status");
        for (std::string word; status >> word;)
            if (word == "VmSize:") status >> held_kib;
        const rlim_t bound = static_cast<rlim_t>(held_kib) * 1024 + room;
        const rlimit limit{bound, bound};
        if (held_kib == 0 || setrlimit(RLIMIT_AS, &limit) != 0) std::exit(1);
        run_batch();
    }
    void expect_failed_run() {
        EXPECT_TRUE(std::filesystem::exists(scratch_.file("KALV_STOP90")));
        EXPECT_FALSE(std::filesystem::exists(scratch_.file("job.lst")));
    }

    const std::filesystem::path started_in_ = std::filesystem::current_path();
    test_support::ScratchDirectory scratch_{"kalv-memory"};
};

// Where the sanitizers keep their own account of memory: the look's
// allocation made to fail, in a short chain and a deep one.
TEST_F(OutOfMemoryAtStartTest, AFailedAllocationOfTheLook) {
    struct Case {
        int depth;
        int successes;  // files the look reads before the one that fails
    };
    for (const Case c : {Case{1, 0}, Case{300, 250}}) {
        SCOPED_TRACE(c.depth);
        std::filesystem::remove(scratch_.file("KALV_STOP90"));
        write_chain(c.depth, "TEST\r\n");
        EXPECT_EXIT(
            {
                test_support::FailingAllocation failing(core::AllocationPoint::RunFileLook, c.successes);
                run_batch();
            },
            ::testing::ExitedWithCode(90), kMemoryLine);
        expect_failed_run();
    }
}

// A large &INCLUDE file under a bound on the process's memory, as `ulimit -v`
// sets it.
TEST_F(OutOfMemoryAtStartTest, ALargeIncludeFileUnderAMemoryBound) {
    if (test_support::kSanitized) GTEST_SKIP() << "the sanitizers reserve far more address space than any bound";
    constexpr std::size_t kMiB = 1 << 20;
    write_chain(1, std::string(48 * kMiB, '*'));  // more than the room left
    EXPECT_EXIT(run_batch_within(32 * kMiB), ::testing::ExitedWithCode(90), kMemoryLine);
    expect_failed_run();
}

}  // namespace
}  // namespace kalv::session
