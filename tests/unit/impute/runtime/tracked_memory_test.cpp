/*
 * Exercises the tracked allocator through run_guarded, once for a run that uses it normally and
 * once for each request that must end the run. The block count is the state the checks share: it
 * shows what each allocation, resize and release did. The fatal cases also compare the run's exit
 * code and the error line in the job.log beside job.set.
 */
#include "impute/runtime/tracked_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "impute/runtime/log_file.h"
#include "impute/impute_test_support.h"

namespace impute::runtime {
namespace {

using test_support::error_line;
using test_support::read_file;
using test_support::run_guarded;
using test_support::ScratchDirectory;

TEST(TrackedMemory, BlocksAreTrackedUntilReleased) {
    ScratchDirectory scratch("impute");
    run_guarded(scratch.file("job.set"), [] {
        EXPECT_EQ(getmem(0), nullptr);
        auto* first = static_cast<char*>(getmem(24));
        auto* second = static_cast<double*>(getmem(3 * sizeof(double)));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(second) % alignof(std::max_align_t), 0u);
        // The zero-size request returned null and adds no block, so only first and second count.
        EXPECT_EQ(tracked_block_count(), 2u);

        // 23 characters and the terminating null fill the 24 bytes exactly.
        std::memcpy(first, "twenty-three characters", 24);
        first = static_cast<char*>(realmem(first, 1 << 20));
        EXPECT_EQ(std::memcmp(first, "twenty-three characters", 24), 0);
        EXPECT_EQ(tracked_block_count(), 2u);

        // Size 0 gives none; the old block stays until all are released.
        EXPECT_EQ(realmem(first, 0), nullptr);
        EXPECT_EQ(tracked_block_count(), 2u);

        free_memory(first + 8);  // inside a block
        free_memory(nullptr);
        EXPECT_EQ(tracked_block_count(), 2u);
        free_memory(second);
        free_memory(second);  // already released
        // Only the first release of second counts, 2 to 1; the resized first remains.
        EXPECT_EQ(tracked_block_count(), 1u);

        double* values = getmem_array<double>(5);
        values[4] = 1.5;
        EXPECT_EQ(tracked_block_count(), 2u);
        free_all_memory();
        EXPECT_EQ(tracked_block_count(), 0u);
    });
}

TEST(TrackedMemory, InvalidRequestsAreFatal) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table can't capture.
        void (*request)();
        const char* line;
    };
    // Static storage lets a captureless lambda take its address.
    static int not_tracked = 0;
    const Case cases[] = {
        {"foreign address", [] { realmem(&not_tracked, 8); }, "Error: realmem invalid previous memory pointer"},
        {"released address",
         [] {
             void* block = getmem(8);
             free_memory(block);
             realmem(block, 16);
         },
         "Error: realmem invalid previous memory pointer"},
        {"no address", [] { realmem(nullptr, 8); }, "Error: realmem invalid previous memory pointer"},
        {"negative getmem", [] { getmem(-1); }, "Error: getmem negative length argument"},
        {"negative realmem", [] { realmem(getmem(8), -1); }, "Error: realmem negative length argument"},
        {"huge getmem", [] { getmem(std::int64_t{1} << 62); }, "Error: getmem not enough memory"},
        {"huge realmem", [] { realmem(getmem(8), std::int64_t{1} << 62); }, "Error: realmem not enough memory"},
        {"overflowing count", [] { getmem_array<double>(std::int64_t{1} << 61); }, "Error: getmem not enough memory"},
    };
    // In the overflowing case 2^61 doubles of 8 bytes make 2^64, which wraps to 0 in 64 bits and
    // would pass for an empty request.
    for (const Case& c : cases) {
        ScratchDirectory scratch("impute");
        const int code = run_guarded(scratch.file("job.set"), [&] {
            write_log_line(false, "  Step");
            c.request();
        });
        EXPECT_EQ(code, 3) << c.name;
        EXPECT_EQ(error_line(read_file(scratch.file("job.log"))), c.line) << c.name;
        // Holds even where getmem(8) succeeded before realmem failed: a failed run leaves no block
        // behind for the next case.
        EXPECT_EQ(tracked_block_count(), 0u) << c.name;
    }
}

}  // namespace
}  // namespace impute::runtime
