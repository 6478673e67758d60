// Worker threads: every part runs once whatever the thread count, a task's
// failure comes back to the caller, a pass inside a task runs there, the
// parts of a range cover it, work too small for a helper stays on the
// caller, and each part of the blocks handed over follows the same part of
// the block before, while the caller and the other parts go on.
#include "platform/os/workers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cfenv>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <sched.h>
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
    // The first part to start waits until a part runs on another thread,
    // so that a pass the caller ran alone would show (after the wait's
    // generous bound) however busy the machine.
    std::mutex lock;
    std::condition_variable changed;
    std::thread::id first;
    bool another = false;
    run_parts(16, [&](int part) {
        volatile double one = 1.0;
        thirds[static_cast<std::size_t>(part)] = one / 3.0;
        ids[static_cast<std::size_t>(part)] = std::this_thread::get_id();
        std::unique_lock<std::mutex> held(lock);
        if (first == std::thread::id()) {
            first = std::this_thread::get_id();
            changed.wait_for(held, std::chrono::seconds(30), [&] { return another; });
        } else if (std::this_thread::get_id() != first) {
            another = true;
            changed.notify_all();
        }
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

TEST_F(WorkersTest, ForkedChildRunsItsPassesAloneAndExits) {
#if defined(__SANITIZE_ADDRESS__)
    // This sanitizer's allocator takes no lock around fork: a helper still
    // freeing as the pass returns leaves the child's exit-time leak check
    // waiting for ever on the lock it held.
    GTEST_SKIP() << "fork beside running threads is not safe under AddressSanitizer";
#endif
    // The parent's helpers are not in the child: its passes run on its own
    // thread, and its exit waits for none of them.
    set_worker_count(4);
    std::atomic<int> count{0};
    run_parts(8, [&](int) { ++count; });
    ASSERT_EQ(count.load(), 8);
    EXPECT_EXIT(
        {
            std::vector<int> runs(8, 0);
            run_parts(8, [&](int part) { ++runs[static_cast<std::size_t>(part)]; });
            std::exit(runs == std::vector<int>(8, 1) ? 3 : 4);
        },
        ::testing::ExitedWithCode(3), "");
}

// Waits up to half a minute for `done`.
template <typename Done>
bool eventually(Done done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
    return done();
}

TEST_F(WorkersTest, AStoppedPartHoldsBackNoOtherWhileTheCallerGoesOn) {
    set_worker_count(3);
    std::atomic<bool> released{false};
    std::atomic<int> first_parts{0};
    std::atomic<int> second_parts{0};
    std::vector<std::thread::id> inner(2);
    {
        BlockLanes lanes(4);
        const auto work = [&](int slot, int part) {
            if (part == 0) {
                if (slot == 0) {
                    while (!released) std::this_thread::yield();
                }
                ++first_parts;
            } else {
                ++second_parts;
            }
        };
        lanes.hand_over(2, 2, work);
        // Part 0 of the first block is stuck; part 1 of three blocks goes on.
        lanes.hand_over(2, 2, work);
        lanes.hand_over(2, 2, work);
        EXPECT_TRUE(eventually([&] { return second_parts.load() == 3; }));
        EXPECT_EQ(first_parts.load(), 0);
        // A pass of the caller's meanwhile runs on the caller.
        const std::thread::id caller = std::this_thread::get_id();
        run_parts(2, [&](int part) { inner[static_cast<std::size_t>(part)] = std::this_thread::get_id(); });
        EXPECT_EQ(inner, std::vector<std::thread::id>(2, caller));
        released = true;
        lanes.finish();
        EXPECT_EQ(first_parts.load(), 3);
        EXPECT_EQ(second_parts.load(), 3);
    }
}

TEST_F(WorkersTest, AFailingPartIsThrownAndTheLanesGoOnAfterIt) {
    for (const int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        set_worker_count(threads);
        BlockLanes lanes(2);
        bool thrown = false;
        try {
            for (int block = 0; block < 6; ++block)
                lanes.hand_over(3, 2, [block](int, int part) {
                    if (block == 1 && part == 2) throw std::runtime_error("part 2");
                });
            lanes.finish();
        } catch (const std::runtime_error&) {
            thrown = true;
        }
        EXPECT_TRUE(thrown);
        lanes.finish();  // nothing left to throw
        std::atomic<int> count{0};
        for (int block = 0; block < 5; ++block) lanes.hand_over(3, 2, [&](int, int) { ++count; });
        lanes.finish();
        EXPECT_EQ(count.load(), 15);
        // Left to the destructor with a failure, unless the caller met it.
        try {
            lanes.hand_over(2, 1, [](int, int) { throw std::runtime_error("dropped"); });
        } catch (const std::runtime_error&) {
        }
    }
}

TEST_F(WorkersTest, BlocksAreWorkedOnInTheOrderTheyWereHandedOver) {
    struct Block {
        int number = 0;
        std::vector<int> items;
    };
    for (const int threads : {1, 2, 7}) {
        SCOPED_TRACE(threads);
        set_worker_count(threads);
        std::vector<std::vector<int>> orders(4);  // part p's written by part p only
        std::atomic<long long> total{0};          // every part's share of its block
        {
            BlockHandoff<Block> handoff;
            for (int number = 0; number < 40; ++number) {
                Block& block = handoff.filling();
                block.number = number;
                block.items.assign(static_cast<std::size_t>(number + 1), number);
                handoff.hand_over(4, 2, [&](const Block& filled, int part) {
                    orders[static_cast<std::size_t>(part)].push_back(filled.number);
                    const PartRange range = part_range(filled.items.size(), 4, part);
                    for (std::size_t k = range.first; k < range.last; ++k) total += filled.items[k];
                });
            }
            handoff.finish();
        }
        std::vector<int> expected(40);
        for (int number = 0; number < 40; ++number) expected[static_cast<std::size_t>(number)] = number;
        for (const std::vector<int>& order : orders) EXPECT_EQ(order, expected);
        long long sum = 0;
        for (long long number = 0; number < 40; ++number) sum += number * (number + 1);
        EXPECT_EQ(total.load(), sum);
    }
}

TEST_F(WorkersTest, WorkBelowAHelpersShareStaysOnTheCaller) {
    struct Case {
        int threads;
        std::size_t items;
        int parts;    // parts_for(items, 100)
        int helpers;  // helpers_for(items, 100)
    };
    const Case cases[] = {
        {1, 100000, 1, 0}, {8, 0, 1, 0},   {8, 99, 1, 0},     {8, 100, 1, 1},
        {8, 250, 2, 2},    {8, 799, 7, 7}, {8, 100000, 8, 7}, {2, 100000, 2, 1},
    };
    for (const Case& c : cases) {
        set_worker_count(c.threads);
        EXPECT_EQ(parts_for(c.items, 100), c.parts) << c.threads << " threads, " << c.items << " items";
        EXPECT_EQ(helpers_for(c.items, 100), c.helpers) << c.threads << " threads, " << c.items << " items";
    }
}

TEST_F(WorkersTest, AThreadLimitHoldsWhileItLives) {
    set_worker_count(8);
    {
        const ThreadLimit outer(3);
        EXPECT_EQ(worker_count(), 3);
        {
            const ThreadLimit inner(5);  // a wider limit inside keeps the narrower
            EXPECT_EQ(worker_count(), 3);
            const ThreadLimit one(1);
            EXPECT_EQ(worker_count(), 1);
            EXPECT_EQ(parts_for(100000, 100), 1);
        }
        EXPECT_EQ(worker_count(), 3);
    }
    EXPECT_EQ(worker_count(), 8);
}

// Rounds on every thread that cost more than on one are given up, but for
// a try now and then, the tries moving apart while they find nothing
// (rounds 16, 48, 112, 240, 496 of 600); rounds that gain keep the threads,
// and threads that begin to pay are taken up at the next try.
TEST_F(WorkersTest, MeasuredRoundsKeepTheThreadsOnlyWhileTheyPay) {
    set_worker_count(4);
    struct Case {
        const char* what;
        int threads_pay_from;  // the round from which a round on every thread is the quicker
        int rounds_on_all;     // of the 598 rounds after the first two
    };
    const Case cases[] = {
        {"threads cost", 600, 5},
        {"threads pay", 0, 598 - 5},
        // Found at the try of round 496; then the one-thread tries of 512 and 544.
        {"threads pay from round 300", 300, 4 + (600 - 496) - 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A clock the rounds move: 20 ms for a costly round, 1 ms else.
        std::int64_t now = 0;
        set_round_clock_for_testing([&] { return now; });
        MeasuredThreads measured;
        std::vector<int> counts;
        for (int round = 0; round < 600; ++round) {
            const MeasuredThreads::Round guard(measured);
            counts.push_back(worker_count());
            const bool on_all = worker_count() > 1;
            now += on_all == (round >= c.threads_pay_from) ? 1'000'000 : 20'000'000;
        }
        set_round_clock_for_testing({});
        EXPECT_EQ(counts[0], 1);  // one thread first, then every thread
        EXPECT_EQ(counts[1], 4);
        EXPECT_EQ(std::count(counts.begin() + 2, counts.end(), 4), c.rounds_on_all);
    }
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

TEST(WorkerCountTest, KalvThreadsWhenItHoldsACountElseTheProcessors) {
    const int usable = usable_processors();
    ASSERT_GE(usable, 1);
    EXPECT_LE(usable, std::max(1, static_cast<int>(std::thread::hardware_concurrency())));
    struct Case {
        const char* value;  // nullptr: unset
        int expected;
    };
    const Case cases[] = {{"3", std::min(3, usable)}, {"1", 1}, {"999", std::min(usable, 256)}, {"0", usable},
                          {"-2", usable},  {"4x", usable},  {"", usable}, {nullptr, usable}};
    for (const Case& c : cases) {
        if (c.value != nullptr) setenv("KALV_THREADS", c.value, 1);
        else unsetenv("KALV_THREADS");
        set_worker_count(0);
        EXPECT_EQ(worker_count(), c.expected) << (c.value != nullptr ? c.value : "unset");
    }
    unsetenv("KALV_THREADS");
    set_worker_count(0);
}

// Held to one processor, a run asked for eight threads takes one: the others
// would only take turns with it.
TEST(WorkerCountTest, NeverMoreThreadsThanTheProcessorsAllowed) {
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    int first = 0;
    while (!CPU_ISSET(first, &before)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    setenv("KALV_THREADS", "8", 1);
    set_worker_count(0);
    EXPECT_EQ(usable_processors(), 1);
    EXPECT_EQ(worker_count(), 1);
    sched_setaffinity(0, sizeof before, &before);
    unsetenv("KALV_THREADS");
    set_worker_count(0);
}

TEST(WorkerCountTest, ProcessorsOfAGroupQuota) {
    struct Case {
        const char* cpu_max;
        int expected;
    };
    const Case cases[] = {{"200000 100000", 2}, {"150000 100000", 2}, {"50000 100000", 1}, {"max 100000", 0},
                          {"0 100000", 0},      {"200000 0", 0},      {"", 0},            {"200000", 0},
                          {"-1 100000", 0},     {"2e5 100000", 0},    {"200000 100000x", 0}, {"99999999999 1", 256}};
    for (const Case& c : cases) EXPECT_EQ(processors_in_quota(c.cpu_max), c.expected) << c.cpu_max;
}

}  // namespace
}  // namespace kalv::platform
