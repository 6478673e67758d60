// Worker threads: every part runs once whatever the thread count, a task's
// failure comes back to the caller, a pass inside a task runs there, and the
// parts of a range cover it.
#include "platform/os/workers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cfenv>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kalv::platform {
namespace {

class WorkersTest : public ::testing::Test {
protected:
    void TearDown() override { set_worker_count(0); }
};

TEST_F(WorkersTest, EveryPartRunsOnceWhateverTheThreadCount) {
    for (const int threads : {1, 2, 7, 64}) {
        SCOPED_TRACE(threads);
        set_worker_count(threads);
        EXPECT_EQ(worker_count(), threads);
        for (const int parts : {1, 3, 7, 100}) {
            std::vector<int> runs(static_cast<std::size_t>(parts), 0);
            run_parts(parts, [&](int part) { ++runs[static_cast<std::size_t>(part)]; });
            EXPECT_EQ(runs, std::vector<int>(static_cast<std::size_t>(parts), 1)) << parts;
        }
        // Passes follow each other on the same helpers.
        std::atomic<long long> sum{0};
        for (int pass = 0; pass < 50; ++pass) run_parts(8, [&](int part) { sum += part; });
        EXPECT_EQ(sum.load(), 50LL * 28);
    }
}

TEST_F(WorkersTest, OneThreadRunsThePartsInOrderOnTheCaller) {
    set_worker_count(1);
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<int> order;
    run_parts(5, [&](int part) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        order.push_back(part);
    });
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(WorkersTest, HelpersSpreadTheWorkAndComputeInTheCallersMode) {
    set_worker_count(4);
    const int mode = std::fegetround();
    std::fesetround(FE_UPWARD);
    std::vector<double> thirds(16);
    std::vector<std::thread::id> ids(16);
    run_parts(16, [&](int part) {
        volatile double one = 1.0;
        thirds[static_cast<std::size_t>(part)] = one / 3.0;
        ids[static_cast<std::size_t>(part)] = std::this_thread::get_id();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    std::fesetround(mode);
    volatile double one = 1.0;
    const double down = one / 3.0;
    for (const double third : thirds) EXPECT_GT(third, down);  // every part rounded up
    std::vector<std::thread::id> distinct = ids;
    std::sort(distinct.begin(), distinct.end());
    EXPECT_GT(std::unique(distinct.begin(), distinct.end()) - distinct.begin(), 1);
}

TEST_F(WorkersTest, AFailingTaskEndsThePassAndIsThrownToTheCaller) {
    for (const int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        set_worker_count(threads);
        EXPECT_THROW(run_parts(10,
                               [](int part) {
                                   if (part == 4) throw std::runtime_error("part 4");
                               }),
                     std::runtime_error);
        // The helpers serve the next pass.
        std::atomic<int> count{0};
        run_parts(10, [&](int) { ++count; });
        EXPECT_EQ(count.load(), 10);
    }
}

TEST_F(WorkersTest, APassInsideATaskRunsThere) {
    set_worker_count(4);
    std::vector<std::vector<int>> inner(4);
    run_parts(4, [&](int part) {
        const std::thread::id here = std::this_thread::get_id();
        run_parts(3, [&](int sub) {
            EXPECT_EQ(std::this_thread::get_id(), here);
            inner[static_cast<std::size_t>(part)].push_back(sub);
        });
    });
    for (const std::vector<int>& subs : inner) EXPECT_EQ(subs, (std::vector<int>{0, 1, 2}));
}

TEST(WorkerPartsTest, PartsCoverTheRangeLongestFirst) {
    struct Case {
        std::size_t count;
        int parts;
        std::vector<std::size_t> lengths;
    };
    const Case cases[] = {
        {10, 3, {4, 3, 3}}, {2, 4, {1, 1, 0, 0}}, {0, 2, {0, 0}}, {9, 1, {9}}, {12, 4, {3, 3, 3, 3}},
    };
    for (const Case& c : cases) {
        std::size_t next = 0;
        for (int part = 0; part < c.parts; ++part) {
            const PartRange range = part_range(c.count, c.parts, part);
            EXPECT_EQ(range.first, next) << c.count << "/" << c.parts << " part " << part;
            EXPECT_EQ(range.last - range.first, c.lengths[static_cast<std::size_t>(part)]);
            next = range.last;
        }
        EXPECT_EQ(next, c.count);
    }
}

TEST(WorkerPartsTest, TriangleColumnsCoverEveryColumnInPartsOfAboutEqualArea) {
    for (const std::size_t columns : {std::size_t{1}, std::size_t{2}, std::size_t{60}, std::size_t{1000}}) {
        for (const int parts : {1, 2, 7}) {
            std::size_t next = 1;
            std::size_t largest = 0;
            for (int part = 0; part < parts; ++part) {
                const PartRange range = triangle_part(columns, parts, part);
                EXPECT_EQ(range.first, next) << columns << "/" << parts << " part " << part;
                std::size_t area = 0;
                for (std::size_t c = range.first; c < range.last; ++c) area += c - 1;
                largest = std::max(largest, area);
                next = range.last;
            }
            EXPECT_EQ(next, columns + 1);
            // No part much above its share of the c(c - 1)/2 items.
            const std::size_t total = columns * (columns - 1) / 2;
            EXPECT_LE(largest, total / static_cast<std::size_t>(parts) + columns) << columns << "/" << parts;
        }
    }
}

TEST(WorkerCountTest, KalvThreadsWhenItHoldsACountElseTheCores) {
    const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    struct Case {
        const char* value;  // nullptr: unset
        int expected;
    };
    const Case cases[] = {{"3", 3}, {"1", 1}, {"999", 256}, {"0", cores}, {"-2", cores},
                          {"4x", cores}, {"", cores}, {nullptr, cores}};
    for (const Case& c : cases) {
        if (c.value != nullptr) setenv("KALV_THREADS", c.value, 1);
        else unsetenv("KALV_THREADS");
        set_worker_count(0);
        EXPECT_EQ(worker_count(), std::min(c.expected, 256)) << (c.value != nullptr ? c.value : "unset");
    }
    unsetenv("KALV_THREADS");
    set_worker_count(0);
}

}  // namespace
}  // namespace kalv::platform
