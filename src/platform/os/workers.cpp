#include "platform/os/workers.h"

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace kalv::platform {
namespace {

constexpr int kMostWorkers = 256;

int count_from_environment() {
    if (const char* value = std::getenv("KALV_THREADS"); value != nullptr) {
        const char* end = value + std::strlen(value);
        int count = 0;
        const auto [stop, error] = std::from_chars(value, end, count);
        if (error == std::errc() && stop == end && count >= 1) return std::min(count, kMostWorkers);
    }
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(std::min<unsigned>(cores, kMostWorkers));
}

std::atomic<int>& chosen_count() {
    static std::atomic<int> count{0};  // 0: not chosen
    return count;
}

thread_local bool inside_task = false;

// The helper threads, started when first needed and kept for the program.
// One pass at a time: the caller opens it, takes parts itself, then closes it
// and waits for the helpers that joined.
class Pool {
public:
    Pool() = default;
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;
    ~Pool() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& thread : threads_) thread.join();
    }

    void run(int parts, int threads, const std::function<void(int)>& task) {
        std::lock_guard pass(pass_mutex_);
        {
            std::lock_guard lock(mutex_);
            while (static_cast<int>(threads_.size()) < threads - 1) threads_.emplace_back([this] { serve(); });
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
        wake_.notify_all();
        take_parts();
        std::exception_ptr failure;
        {
            std::unique_lock lock(mutex_);
            open_ = false;
            done_.wait(lock, [this] { return running_ == 0; });
            task_ = nullptr;
            failure = failure_;
        }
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
            wake_.wait(lock, [&] { return stopping_ || (open_ && generation_ != seen && helpers_wanted_ > 0); });
            if (stopping_) return;
            seen = generation_;
            --helpers_wanted_;
            ++running_;
            lock.unlock();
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
    std::vector<std::thread> threads_;
    const std::function<void(int)>* task_ = nullptr;
    int parts_ = 0;
    std::atomic<int> next_{0};
    int helpers_wanted_ = 0;
    int running_ = 0;
    bool open_ = false;
    bool stopping_ = false;
    std::uint64_t generation_ = 0;
    std::fenv_t environment_{};
    std::exception_ptr failure_;
};

Pool& pool() {
    static Pool instance;
    return instance;
}

}  // namespace

int worker_count() {
    std::atomic<int>& count = chosen_count();
    int value = count.load();
    if (value == 0) {
        value = count_from_environment();
        count.store(value);
    }
    return value;
}

void set_worker_count(int count) { chosen_count().store(std::clamp(count, 0, kMostWorkers)); }

void run_parts(int parts, const std::function<void(int part)>& task) {
    if (parts <= 0) return;
    const int threads = std::min(parts, worker_count());
    if (threads <= 1 || inside_task) {
        for (int part = 0; part < parts; ++part) task(part);
        return;
    }
    pool().run(parts, threads, task);
}

int parts_for(std::size_t items, std::size_t least) {
    const std::size_t most = items / std::max<std::size_t>(least, 1);
    return static_cast<int>(std::clamp<std::size_t>(most, 1, static_cast<std::size_t>(worker_count())));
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
