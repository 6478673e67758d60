// Worker threads for the long passes a user waits on. The work of a pass is
// cut into parts that each write outputs of their own in a fixed order, so
// that what a command prints or writes never depends on how many threads ran
// it; with one thread every part runs on the caller's, as a plain loop.
#pragma once

#include <array>
#include <cstddef>
#include <functional>

namespace kalv::platform {

// The threads a pass may use: KALV_THREADS when it holds a whole number of 1
// or more (at most 256), else the machine's cores. Read once.
int worker_count();

// Tests and benchmarks: use `count` threads from now on; 0 goes back to
// KALV_THREADS or the cores.
void set_worker_count(int count);

// Runs task(part) for every part from 0 to parts - 1, on up to worker_count()
// threads (the caller's among them), and returns when all have ended. Parts
// must not share outputs. A task that throws ends the pass: the first
// exception is thrown again here once every running part has ended. Called
// from inside a task, it runs the parts there, one after another.
void run_parts(int parts, const std::function<void(int part)>& task);

// How many parts to cut `items` into: one per thread, but none smaller than
// `least` items (a part costs a wake-up of a helper), and at least one.
int parts_for(std::size_t items, std::size_t least);

// How many helper threads `items` of work pays for beside a caller that works
// too: one per `least` items, none when there are fewer, and at most
// worker_count() - 1.
int helpers_for(std::size_t items, std::size_t least);

// The half-open range [first, last) of part `part` when `count` items are cut
// into `parts` nearly equal parts, the longer ones first.
struct PartRange {
    std::size_t first = 0;
    std::size_t last = 0;
};
PartRange part_range(std::size_t count, int parts, int part);

// Part `part` of the columns 1 .. columns of a triangle, column c holding
// c - 1 items, cut into `parts` ranges [first, last) of about equal items.
PartRange triangle_part(std::size_t columns, int parts, int part);

// Runs task(first, last) over [0, count) cut into parts_for(count, least)
// ranges on the worker threads.
template <typename Task>
void run_over_range(std::size_t count, std::size_t least, Task&& task) {
    const int parts = parts_for(count, least);
    run_parts(parts, [&](int part) {
        const PartRange range = part_range(count, parts, part);
        task(range.first, range.last);
    });
}

// Parts started on the helper threads while the caller goes on with work of
// its own: the hand-off of a pass that reads its items itself. wait() takes
// on the caller's thread the parts no helper has begun and returns when all
// have ended, throwing again the first failure of a part. With one thread,
// or started inside a task or while other parts of this thread are in
// flight, the parts all run in wait(), one after another.
class PartsInFlight {
public:
    PartsInFlight() = default;
    PartsInFlight(const PartsInFlight&) = delete;
    PartsInFlight& operator=(const PartsInFlight&) = delete;
    ~PartsInFlight();  // waits; a failure is dropped

    // Waits for the parts started before, then starts task(part) for every
    // part from 0 to parts - 1 on up to `helpers` helper threads (at most
    // worker_count() - 1; the caller joins them in wait()). More parts than
    // helpers let the caller take the parts a helper has not reached.
    void start(int parts, int helpers, std::function<void(int part)> task);
    void wait();

private:
    std::function<void(int part)> task_;
    int parts_ = 0;
    bool on_helpers_ = false;
};

// Blocks of items that the caller produces one by one (the cases of a data
// pass), worked on by the helpers: the caller fills one block while the
// helpers work on the block before it. The blocks are worked on one after
// another, in the order they were handed over, so that sums grown block by
// block come out the same at any thread count.
template <typename Block>
class BlockHandoff {
public:
    Block& filling() { return blocks_[filling_]; }

    // Hands the filled block over to work(block, part) for `parts` parts on
    // up to `helpers` helpers once the block before it is done; the caller
    // then fills the other block.
    template <typename Work>
    void hand_over(int parts, int helpers, Work work) {
        in_flight_.wait();
        const Block& block = blocks_[filling_];
        in_flight_.start(parts, helpers, [&block, work](int part) { work(block, part); });
        filling_ = 1 - filling_;
    }

    // Returns when every block handed over is done.
    void finish() { in_flight_.wait(); }

private:
    std::array<Block, 2> blocks_{};
    int filling_ = 0;
    PartsInFlight in_flight_;  // last: waited for before the blocks go
};

}  // namespace kalv::platform
