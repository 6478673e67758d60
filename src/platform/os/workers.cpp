#include "platform/os/workers.h"

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <mutex>
#include <pthread.h>
#include <signal.h>
#include <sched.h>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace kalv::platform {
namespace {

constexpr int kMostWorkers = 256;

std::string first_line_of(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// The least CPU quota of this process's control groups and of the groups
// above them, in the unified hierarchy (cpu.max) or the older one (the cpu
// controller's cfs files); 0 when none sets one.
int processors_in_group_quotas() {
    int least = 0;
    const auto take = [&least](int quota) {
        if (quota > 0) least = least == 0 ? quota : std::min(least, quota);
    };
    std::ifstream groups("/proc/self/cgroup");
    std::string line;
    while (std::getline(groups, line)) {
        // "ID:CONTROLLERS:PATH", CONTROLLERS empty in the unified hierarchy.
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string controllers = "," + line.substr(first + 1, second - first - 1) + ",";
        const bool unified = controllers == ",,";
        if (!unified && controllers.find(",cpu,") == std::string::npos) continue;
        std::string group = line.substr(second + 1);
        while (!group.empty() && group.back() == '/') group.pop_back();
        for (;;) {
            if (unified) {
                take(processors_in_quota(first_line_of("/sys/fs/cgroup" + group + "/cpu.max")));
            } else {
                const std::string folder = "/sys/fs/cgroup/cpu" + group;
                take(processors_in_quota(first_line_of(folder + "/cpu.cfs_quota_us") + " " +
                                         first_line_of(folder + "/cpu.cfs_period_us")));
            }
            if (group.empty()) break;
            const std::size_t slash = group.rfind('/');
            group.erase(slash == std::string::npos ? 0 : slash);
        }
    }
    return least;
}

int count_from_environment() {
    const int usable = std::min(usable_processors(), kMostWorkers);
    if (const char* value = std::getenv("KALV_THREADS"); value != nullptr) {
        const char* end = value + std::strlen(value);
        int count = 0;
        const auto [stop, error] = std::from_chars(value, end, count);
        if (error == std::errc() && stop == end && count >= 1) return std::min(count, usable);
    }
    return usable;
}

std::atomic<int>& chosen_count() {
    static std::atomic<int> count{0};  // 0: not chosen
    return count;
}

thread_local bool inside_task = false;
// A ThreadLimit of this thread, 0 when none.
thread_local int thread_limit = 0;
// Blocks this thread handed over are still in flight: a pass it begins
// meanwhile runs on it, since the helpers are taken.
thread_local bool parts_in_flight = false;

// The helper threads, started when first needed and kept for the program.
// One pass at a time: the caller opens it, the helpers take parts, the caller
// closes it, taking the parts left, and waits for the helpers that joined.
class Pool {
public:
    Pool() = default;
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    void run(int parts, int threads, const std::function<void(int)>& task) {
        open(parts, threads, task);
        close();
    }

    // Starts `threads` - 1 helpers on the parts of `task`, which must live
    // until close().
    void open(int parts, int threads, const std::function<void(int)>& task) {
        std::unique_lock pass(pass_mutex_);
        {
            std::lock_guard lock(mutex_);
            if (helpers_ < threads - 1) {
                // The stops are handled on the program's own thread, which a
                // stop that ends the program at once finds in a known state.
                sigset_t stops;
                sigemptyset(&stops);
                for (const int stop : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, stop);
                sigset_t previous;
                pthread_sigmask(SIG_BLOCK, &stops, &previous);
                for (; helpers_ < threads - 1; ++helpers_) std::thread([this] { serve(); }).detach();
                pthread_sigmask(SIG_SETMASK, &previous, nullptr);
            }
            task_ = &task;
            parts_ = parts;
            next_.store(0);
            helpers_wanted_ = threads - 1;
            failure_ = nullptr;
            // Helpers compute in the caller's rounding and flush-to-zero modes.
            std::fegetenv(&environment_);
            open_ = true;
            ++generation_;
        }
        pass.release();  // held until close()
        // One helper; each wakes the next while parts are left, so that the
        // caller pays for one wake-up, and a short pass for few.
        if (threads > 1) wake_.notify_one();
    }

    void close() {
        take_parts();
        std::exception_ptr failure;
        {
            std::unique_lock lock(mutex_);
            open_ = false;
            done_.wait(lock, [this] { return running_ == 0; });
            task_ = nullptr;
            failure = failure_;
        }
        pass_mutex_.unlock();
        if (failure) std::rethrow_exception(failure);
    }

private:
    void take_parts() {
        inside_task = true;
        for (int part = next_.fetch_add(1); part < parts_; part = next_.fetch_add(1)) {
            try {
                (*task_)(part);
            } catch (...) {
                std::lock_guard lock(mutex_);
                if (!failure_) failure_ = std::current_exception();
                next_.store(parts_);  // no further parts
            }
        }
        inside_task = false;
    }

    void serve() {
        std::uint64_t seen = 0;
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return open_ && generation_ != seen && helpers_wanted_ > 0; });
            seen = generation_;
            --helpers_wanted_;
            ++running_;
            const bool more = helpers_wanted_ > 0 && next_.load() < parts_;
            lock.unlock();
            if (more) wake_.notify_one();
            std::fesetenv(&environment_);
            take_parts();
            lock.lock();
            if (--running_ == 0) done_.notify_all();
        }
    }

    std::mutex pass_mutex_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    int helpers_ = 0;  // started, and kept for the program
    const std::function<void(int)>* task_ = nullptr;
    int parts_ = 0;
    std::atomic<int> next_{0};
    int helpers_wanted_ = 0;
    int running_ = 0;
    bool open_ = false;
    std::uint64_t generation_ = 0;
    std::fenv_t environment_{};
    std::exception_ptr failure_;
};

// Set in a forked child (a death test): the helpers stayed in the parent,
// and the pool's condition variables count waiters the child does not have,
// so that waking one could wait for ever. The child's passes run on its own
// thread.
bool forked_child = false;

// Never destroyed: the helpers sleep through the program's exit, and a
// forked child that exits must not wait for helpers it does not have.
Pool& pool() {
    static Pool& instance = []() -> Pool& {
        pthread_atfork(nullptr, nullptr, [] { forked_child = true; });
        return *new Pool;
    }();
    return instance;
}

// A pass begun now runs on the caller's thread alone.
bool caller_alone() { return inside_task || parts_in_flight || forked_child; }

}  // namespace

int processors_in_quota(std::string_view cpu_max) {
    const auto whole = [](std::string_view text, long long& value) {
        const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        return error == std::errc() && stop == text.data() + text.size() && value > 0;
    };
    const std::size_t blank = cpu_max.find(' ');
    long long quota = 0;
    long long period = 0;
    if (blank == std::string_view::npos || !whole(cpu_max.substr(0, blank), quota) ||
        !whole(cpu_max.substr(blank + 1), period))
        return 0;  // "max": no limit
    return static_cast<int>(std::min<long long>((quota + period - 1) / period, kMostWorkers));
}

int usable_processors() {
    int count = static_cast<int>(std::thread::hardware_concurrency());
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) count = CPU_COUNT(&set);
    if (const int quota = processors_in_group_quotas(); quota > 0) count = count > 0 ? std::min(count, quota) : quota;
    return std::max(count, 1);
}

int worker_count() {
    std::atomic<int>& count = chosen_count();
    int value = count.load();
    if (value == 0) {
        value = count_from_environment();
        count.store(value);
    }
    return thread_limit > 0 ? std::min(value, thread_limit) : value;
}

ThreadLimit::ThreadLimit(int most) : previous_(thread_limit) {
    const int limit = std::max(most, 1);
    thread_limit = previous_ > 0 ? std::min(previous_, limit) : limit;
}

ThreadLimit::~ThreadLimit() { thread_limit = previous_; }

namespace {

std::function<std::int64_t()>& round_clock() {
    static std::function<std::int64_t()> clock;
    return clock;
}

std::int64_t now_nanoseconds() {
    if (round_clock()) return round_clock()();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

void set_round_clock_for_testing(std::function<std::int64_t()> clock) { round_clock() = std::move(clock); }

// Every thread only where it saves a twentieth: on a tie one thread leaves
// the machine's other cores alone.
bool MeasuredThreads::all_pays() const { return all_ < 0.95 * one_; }

bool MeasuredThreads::next_takes_all() const {
    if (one_ < 0.0) return false;
    if (all_ < 0.0) return true;
    return rounds_ == next_probe_ ? !all_pays() : all_pays();
}

void MeasuredThreads::record(bool all, double seconds_per_work) {
    const bool known = one_ >= 0.0 && all_ >= 0.0;
    const bool paid = all_pays();
    double& recent = all ? all_ : one_;
    recent = recent < 0.0 ? seconds_per_work : 0.5 * (recent + seconds_per_work);
    if (known && rounds_ == next_probe_) {
        probe_gap_ = all_pays() == paid ? std::min(2 * probe_gap_, kFarthestProbe) : kProbeEvery;
        next_probe_ = rounds_ + probe_gap_;
    }
    ++rounds_;
}

MeasuredThreads::Round::Round(MeasuredThreads& owner, double work)
    : owner_(owner), work_(std::max(work, 1.0)), all_(worker_count() > 1 && owner.next_takes_all()),
      start_(now_nanoseconds()) {
    if (!all_) limit_.emplace(1);
}

MeasuredThreads::Round::~Round() {
    limit_.reset();
    owner_.record(all_, static_cast<double>(now_nanoseconds() - start_) * 1e-9 / work_);
}

void set_worker_count(int count) { chosen_count().store(std::clamp(count, 0, kMostWorkers)); }

void run_parts(int parts, const std::function<void(int part)>& task) {
    if (parts <= 0) return;
    const int threads = std::min(parts, worker_count());
    if (threads <= 1 || caller_alone()) {
        for (int part = 0; part < parts; ++part) task(part);
        return;
    }
    pool().run(parts, threads, task);
}

// ---- blocks in lanes ---------------------------------------------------------

struct BlockLanes::State {
    std::mutex mutex;
    std::condition_variable work_ready;  // helpers: a part may begin, or the end
    std::condition_variable part_done;   // caller: a part ended
    std::vector<std::function<void(int, int)>> works;  // per slot
    int parts = 0;                       // of the blocks in flight
    std::vector<std::uint64_t> next;     // per part: the block it works on next
    std::vector<char> busy;              // per part
    std::uint64_t handed = 0;
    bool ending = false;                 // finish(): helpers leave once nothing is left
    std::exception_ptr failure;
    std::function<void(int)> serve;      // the helpers' task in the pool

    // The waiting part whose block is oldest, or -1.
    int ready_part() const {
        int chosen = -1;
        for (int part = 0; part < parts; ++part) {
            const auto k = static_cast<std::size_t>(part);
            if (!busy[k] && next[k] < handed && (chosen < 0 || next[k] < next[static_cast<std::size_t>(chosen)]))
                chosen = part;
        }
        return chosen;
    }

    // Works on one waiting part; false when none waits. Called and returns
    // with the lock held.
    bool work_one(std::unique_lock<std::mutex>& lock, int depth) {
        if (failure) return false;
        const int part = ready_part();
        if (part < 0) return false;
        const auto k = static_cast<std::size_t>(part);
        busy[k] = 1;
        const int slot = static_cast<int>(next[k] % static_cast<std::uint64_t>(depth));
        // The slot's work stays until every part has passed its block.
        const std::function<void(int, int)>& work = works[static_cast<std::size_t>(slot)];
        lock.unlock();
        std::exception_ptr failed;
        try {
            work(slot, part);
        } catch (...) {
            failed = std::current_exception();
        }
        lock.lock();
        busy[k] = 0;
        ++next[k];
        if (failed && !failure) {
            failure = failed;
            work_ready.notify_all();
        }
        part_done.notify_all();
        return true;
    }

    bool all_done() const {
        for (int part = 0; part < parts; ++part)
            if (busy[static_cast<std::size_t>(part)] || next[static_cast<std::size_t>(part)] < handed) return false;
        return true;
    }
    bool none_busy() const { return std::find(busy.begin(), busy.end(), 1) == busy.end(); }

    // The caller works on waiting parts until `done` holds, or a part failed
    // and none runs.
    template <typename Done>
    void work_until(std::unique_lock<std::mutex>& lock, int depth, Done done) {
        while (!done()) {
            if (failure && none_busy()) return;
            if (!work_one(lock, depth)) part_done.wait(lock);
        }
    }
};

BlockLanes::BlockLanes(int depth) : depth_(std::max(depth, 1)), state_(std::make_unique<State>()) {
    state_->works.resize(static_cast<std::size_t>(depth_));
    state_->serve = [state = state_.get(), depth = depth_](int) {
        std::unique_lock lock(state->mutex);
        for (;;) {
            if (state->work_one(lock, depth)) continue;
            if (state->ending || state->failure) return;
            state->work_ready.wait(lock);
        }
    };
}

BlockLanes::~BlockLanes() {
    try {
        finish();
    } catch (...) {
        // The owner is going away without asking how its parts ended.
    }
}

void BlockLanes::hand_over(int parts, int helpers, std::function<void(int slot, int part)> work) {
    parts = std::max(parts, 1);
    State& state = *state_;
    if (!helpers_started_ && helpers > 0 && !caller_alone()) {
        const int started = std::min(helpers, worker_count() - 1);
        if (started > 0) {
            {
                std::lock_guard lock(state.mutex);
                state.ending = false;
            }
            pool().open(started, started + 1, state.serve);
            helpers_started_ = true;
            parts_in_flight = true;
        }
    }
    std::unique_lock lock(state.mutex);
    if (parts != state.parts) {
        // Part p of this block must follow part p of the blocks before it.
        state.work_until(lock, depth_, [&] { return state.all_done(); });
        state.parts = parts;
        state.next.assign(static_cast<std::size_t>(parts), state.handed);
        state.busy.assign(static_cast<std::size_t>(parts), 0);
    }
    if (!state.failure) {
        state.works[static_cast<std::size_t>(filling_slot())] = std::move(work);
        state.handed = ++handed_;
        state.work_ready.notify_all();
    }
    if (!helpers_started_) {
        state.work_until(lock, depth_, [&] { return state.all_done(); });
    } else {
        // The next slot is free once every part has passed the block that held it.
        const std::uint64_t depth = static_cast<std::uint64_t>(depth_);
        state.work_until(lock, depth_, [&] {
            return std::all_of(state.next.begin(), state.next.end(),
                               [&](std::uint64_t next) { return next + depth > handed_; });
        });
    }
    if (state.failure) {
        // No part runs any more: the blocks still waiting are dropped.
        const std::exception_ptr failure = std::exchange(state.failure, nullptr);
        state.next.assign(state.next.size(), handed_);
        std::rethrow_exception(failure);
    }
}

void BlockLanes::finish() {
    State& state = *state_;
    std::exception_ptr failure;
    {
        std::unique_lock lock(state.mutex);
        state.work_until(lock, depth_, [&] { return state.all_done(); });
        state.ending = true;
        state.work_ready.notify_all();
        failure = std::exchange(state.failure, nullptr);
        state.next.assign(state.next.size(), handed_);
    }
    if (helpers_started_) {
        helpers_started_ = false;
        parts_in_flight = false;
        pool().close();
    }
    if (failure) std::rethrow_exception(failure);
}

int parts_for(std::size_t items, std::size_t least) {
    const std::size_t most = items / std::max<std::size_t>(least, 1);
    return static_cast<int>(std::clamp<std::size_t>(most, 1, static_cast<std::size_t>(worker_count())));
}

int helpers_for(std::size_t items, std::size_t least) {
    const std::size_t most = items / std::max<std::size_t>(least, 1);
    return static_cast<int>(std::min<std::size_t>(most, static_cast<std::size_t>(worker_count() - 1)));
}

PartRange part_range(std::size_t count, int parts, int part) {
    const auto n = static_cast<std::size_t>(std::max(parts, 1));
    const auto k = static_cast<std::size_t>(std::clamp(part, 0, static_cast<int>(n) - 1));
    const std::size_t base = count / n;
    const std::size_t extra = count % n;
    PartRange range;
    range.first = k * base + std::min(k, extra);
    range.last = range.first + base + (k < extra ? 1 : 0);
    return range;
}

PartRange triangle_part(std::size_t columns, int parts, int part) {
    const int n = std::max(parts, 1);
    // Columns up to c hold c(c - 1)/2 items: the boundaries grow as the square root.
    const auto boundary = [&](int k) {
        return static_cast<std::size_t>(std::llround(static_cast<double>(columns) * std::sqrt(static_cast<double>(k) / n)));
    };
    const int k = std::clamp(part, 0, n - 1);
    return {boundary(k) + 1, boundary(k + 1) + 1};
}

}  // namespace kalv::platform
