// Worker threads for the long passes a user waits on. The work of a pass is
// cut into parts that each write outputs of their own in a fixed order, so
// that what a command prints or writes never depends on how many threads ran
// it; with one thread every part runs on the caller's, as a plain loop.
#pragma once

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

}  // namespace kalv::platform
