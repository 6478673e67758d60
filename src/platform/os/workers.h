// Worker threads for the long passes a user waits on. The work of a pass is
// cut into parts that each write outputs of their own in a fixed order, so
// that what a command prints or writes never depends on how many threads ran
// it; with one thread every part runs on the caller's, as a plain loop.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace kalv::platform {

// The threads a pass may use: KALV_THREADS when it holds a whole number of 1
// or more, else the processors; never more than the processors this process
// may run on (threads beyond them only take turns). Read once.
int worker_count();

// The processors this process may run on: its CPU affinity, within the CPU
// quota of its control group and of the groups above it (a container held to
// two processors still sees every core of the machine).
int usable_processors();

// The processors a control group's CPU quota ("QUOTA PERIOD", as cpu.max
// holds it) allows, rounded up; 0 when it sets no limit ("max PERIOD", a
// quota of -1) or can't be read.
int processors_in_quota(std::string_view cpu_max);

// Tests and benchmarks: use `count` threads from now on; 0 goes back to
// KALV_THREADS or the processors.
void set_worker_count(int count);

// Limits the threads of the passes this thread starts to `most` while it
// lives; limits inside it take the smaller.
class ThreadLimit {
public:
    explicit ThreadLimit(int most);
    ThreadLimit(const ThreadLimit&) = delete;
    ThreadLimit& operator=(const ThreadLimit&) = delete;
    ~ThreadLimit();

private:
    int previous_;
};

// A step that runs again and again (one round of an iteration) on one
// thread or on the worker threads, whichever its rounds have found quicker
// for their work: the first round runs on one thread, the second on all,
// and now and then a round tries the way not taken, so that threads are used
// only while they pay. The tries begin kProbeEvery rounds apart and move
// twice as far apart each time one finds the way taken still the quicker
// (up to kFarthestProbe), so that a try that costs is soon rare. Which way a
// round takes changes no result.
class MeasuredThreads {
public:
    static constexpr int kProbeEvery = 16;
    static constexpr int kFarthestProbe = 256;

    // The way chosen for one round: it holds while the round lives, and the
    // round's end records its time.
    class Round {
    public:
        // `work`: the round's size against the others' (its items, say).
        explicit Round(MeasuredThreads& owner, double work = 1.0);
        Round(const Round&) = delete;
        Round& operator=(const Round&) = delete;
        ~Round();

    private:
        MeasuredThreads& owner_;
        double work_;
        bool all_;
        std::optional<ThreadLimit> limit_;
        std::int64_t start_;
    };

    // Whether the next round takes every thread.
    bool next_takes_all() const;

private:
    void record(bool all, double seconds_per_work);
    bool all_pays() const;

    int rounds_ = 0;
    int next_probe_ = kProbeEvery;
    int probe_gap_ = kProbeEvery;
    double one_ = -1.0;  // recent seconds per work on one thread, -1 unknown
    double all_ = -1.0;  // the same on every thread
};

// Tests: the rounds read their time from `clock` (nanoseconds); empty: the
// steady clock.
void set_round_clock_for_testing(std::function<std::int64_t()> clock);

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

// The blocks a BlockHandoff keeps handed over at a time.
inline constexpr int kBlocksInFlight = 4;

// The hand-off of a pass that produces its items itself (the cases of a data
// pass): blocks handed over are cut into parts, and part p of a block begins
// once part p of the block before it has ended, so that what part p adds to
// grows block after block in order, whatever thread works on it. No part
// waits for another: a helper that the machine stops holds back its own part
// only, while the caller reads on, up to `depth` blocks ahead. With one
// thread, or started inside a task, the caller works on each block as it
// hands it over.
class BlockLanes {
public:
    explicit BlockLanes(int depth);
    BlockLanes(const BlockLanes&) = delete;
    BlockLanes& operator=(const BlockLanes&) = delete;
    ~BlockLanes();  // finishes; a failure is dropped

    // The slot (0 .. depth - 1) of the block the caller fills next.
    int filling_slot() const { return static_cast<int>(handed_ % static_cast<std::uint64_t>(depth_)); }

    // Hands the block in the filling slot to work(slot, part) for every part
    // from 0 to parts - 1; the first block handed over with `helpers` of 1 or
    // more starts that many helpers (at most worker_count() - 1), kept until
    // finish(). Returns once the next slot is free, the caller working on
    // parts meanwhile. A block cut into other parts than those before it
    // waits for them all. The first failure of a part is thrown again here or
    // by finish(), once no part runs; no part begins after it.
    void hand_over(int parts, int helpers, std::function<void(int slot, int part)> work);

    // Returns when every block handed over is done, and lets the helpers go.
    void finish();

private:
    struct State;
    const int depth_;
    std::uint64_t handed_ = 0;  // the caller's count of blocks handed over
    bool helpers_started_ = false;
    std::unique_ptr<State> state_;
};

// Blocks of items that the caller fills one by one, handed over to the
// helpers through BlockLanes.
template <typename Block>
class BlockHandoff {
public:
    Block& filling() { return blocks_[static_cast<std::size_t>(lanes_.filling_slot())]; }

    // Hands the filled block over to work(block, part) for `parts` parts,
    // the same for every full block; the caller then fills the next.
    template <typename Work>
    void hand_over(int parts, int helpers, Work work) {
        lanes_.hand_over(parts, helpers,
                         [this, work](int slot, int part) { work(blocks_[static_cast<std::size_t>(slot)], part); });
    }

    // Returns when every block handed over is done.
    void finish() { lanes_.finish(); }

private:
    std::array<Block, kBlocksInFlight> blocks_{};
    BlockLanes lanes_{kBlocksInFlight};  // last: finished before the blocks go
};

}  // namespace kalv::platform
