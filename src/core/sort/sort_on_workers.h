// A sort of a large array spread over the worker threads: one run per thread
// sorted alone, then the runs merged in pairs, round after round, each merge
// cut into pieces of about equal output so that every thread takes part up
// to the last round. Items that compare equal may come out in an order that
// depends on the number of runs: the callers' equal items are
// interchangeable, or they do not use the order of equals.
#pragma once

#include "core/uninitialised_vector.h"
#include "platform/os/workers.h"

#include <algorithm>
#include <cstddef>
#include <span>

namespace kalv::core {

// How many of the first k items of std::merge(a, b) come from a: the
// merge takes a's item first of equal ones.
template <typename T, typename Less>
std::size_t merge_split(const T* a, std::size_t a_count, const T* b, std::size_t b_count, std::size_t k,
                        const Less& less) {
    std::size_t low = k > b_count ? k - b_count : 0;
    std::size_t high = std::min(k, a_count);
    while (low < high) {
        const std::size_t i = low + (high - low) / 2;
        if (!less(b[k - i - 1], a[i])) {
            low = i + 1;  // a[i] is among the first k
        } else {
            high = i;
        }
    }
    return low;
}

// Part `piece` of std::merge(a, b) into out, when the output is cut into
// `pieces` parts of about equal length.
template <typename T, typename Less>
void merge_piece(const T* a, std::size_t a_count, const T* b, std::size_t b_count, T* out, int pieces, int piece,
                 const Less& less) {
    const std::size_t total = a_count + b_count;
    const platform::PartRange range = platform::part_range(total, pieces, piece);
    const std::size_t a_first = merge_split(a, a_count, b, b_count, range.first, less);
    const std::size_t a_last = merge_split(a, a_count, b, b_count, range.last, less);
    std::merge(a + a_first, a + a_last, b + (range.first - a_first), b + (range.last - a_last), out + range.first,
               less);
}

// Sorts items by `less` on the worker threads, in runs of at least
// `least_per_run` items, merging through `scratch`: a caller that sorts again
// and again keeps it, so that no round touches fresh pages.
template <typename T, typename Less>
void sort_on_workers(std::span<T> items, const Less& less, std::size_t least_per_run,
                     UninitialisedVector<T>& scratch) {
    const std::size_t count = items.size();
    const int runs = platform::parts_for(count, least_per_run);
    const auto start_of = [&](int run) {
        return run >= runs ? count : platform::part_range(count, runs, run).first;
    };
    platform::run_parts(runs, [&](int run) {
        std::sort(items.begin() + static_cast<std::ptrdiff_t>(start_of(run)),
                  items.begin() + static_cast<std::ptrdiff_t>(start_of(run + 1)), less);
    });
    if (runs == 1) return;
    if (scratch.size() < count) scratch.resize(count);
    T* from = items.data();
    T* to = scratch.data();
    for (int width = 1; width < runs; width *= 2) {
        const int pairs = (runs + 2 * width - 1) / (2 * width);
        const int pieces = std::max(1, runs / pairs);
        platform::run_parts(pairs * pieces, [&](int task) {
            const int first = task / pieces * 2 * width;
            const std::size_t a = start_of(first);
            const std::size_t b = start_of(std::min(first + width, runs));
            const std::size_t end = start_of(std::min(first + 2 * width, runs));
            merge_piece(from + a, b - a, from + b, end - b, to + a, pieces, task % pieces, less);
        });
        std::swap(from, to);
    }
    if (from != items.data()) {
        platform::run_over_range(count, least_per_run, [&](std::size_t first, std::size_t last) {
            std::copy(from + first, from + last, items.data() + first);
        });
    }
}

template <typename T, typename Less>
void sort_on_workers(std::span<T> items, const Less& less, std::size_t least_per_run) {
    UninitialisedVector<T> scratch;
    sort_on_workers(items, less, least_per_run, scratch);
}

}  // namespace kalv::core
