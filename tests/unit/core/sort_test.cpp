/*
 * Checks the array sorts, the find-or-insert helpers for sorted lists, the sparse cell accumulator
 * and the sort spread over worker threads. Small case tables pin exact results; larger generated
 * inputs are compared with the standard library or tested for properties such as being ordered and
 * holding each tag once. The tests also fix details a caller could notice: the order of ties,
 * positions counted from 1, and the header cell that leads a cell list. Inputs come from fixed
 * formulas or a fixed seed, and the threaded test resets the process-wide worker count when it
 * leaves.
 */
#include "core/sort/sort.h"
#include "core/sort/sort_on_workers.h"
#include "platform/os/workers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <cstdint>
#include <string>
#include <vector>

namespace kalv::core {

// Found by argument lookup from the vector comparisons below.
bool operator==(const SparseTableCell& a, const SparseTableCell& b) {
    // Weights are compared exactly, without a tolerance. That works because the tests add only
    // values such as 0.5, 1.0 and 3.0, whose sums a double holds without rounding.
    return a.first_code == b.first_code && a.second_code == b.second_code &&
           a.count == b.count && a.weight_sum == b.weight_sum;
}

namespace {

// A fixed pseudo-random sequence (linear congruential) with many repeats.
std::vector<std::int32_t> scrambled(std::size_t count) {
    std::vector<std::int32_t> values(count);
    std::uint32_t state = 12345;
    for (auto& value : values) {
        // The generator relies on unsigned arithmetic wrapping modulo 2^32; in a signed type the
        // overflow would be undefined.
        state = state * 1103515245u + 12345u;
        // Uses the upper 16 bits of the state. The first step gives state 3554416254, whose upper
        // half is 54236; its remainder by 50 is 36, so the first value is 11. Results lie between
        // -25 and 24, so more than 50 of them must contain repeats.
        value = static_cast<std::int32_t>((state >> 16) % 50) - 25;
    }
    return values;
}

// Puts the same data through the integer and the double sort, so that both are held to one
// expected order.
TEST(Sort, IntsAndDoublesAscending) {
    struct Case {
        std::vector<std::int32_t> input;
        std::vector<std::int32_t> expected;
    };
    const std::vector<Case> cases = {
        {{}, {}},
        {{5}, {5}},
        {{2, 1}, {1, 2}},
        {{5, 3, 9, 1, 7, 3, 0, -4, 8, 2}, {-4, 0, 1, 2, 3, 3, 5, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        std::vector<std::int32_t> ints = c.input;
        sort_ints_shell(ints);
        EXPECT_EQ(ints, c.expected);

        std::vector<double> reals(c.input.begin(), c.input.end());
        sort_doubles_shell(reals);
        EXPECT_EQ(reals, std::vector<double>(c.expected.begin(), c.expected.end()));
    }

    // Counts around powers of two, checked against the standard sort.
    for (std::size_t count : {3u, 7u, 8u, 9u, 16u, 17u, 100u, 1000u}) {
        std::vector<std::int32_t> ints = scrambled(count);
        std::vector<std::int32_t> expected = ints;
        std::sort(expected.begin(), expected.end());
        sort_ints_shell(ints);
        EXPECT_EQ(ints, expected) << count;

        std::vector<double> reals;
        // Each call of scrambled starts from the same state, so these are the integers above
        // scaled by a quarter. Quarters are exact in a double: -25 becomes -6.25 and 24 becomes
        // 6.0.
        for (std::int32_t v : scrambled(count)) reals.push_back(v * 0.25);
        std::vector<double> expected_reals = reals;
        std::sort(expected_reals.begin(), expected_reals.end());
        sort_doubles_shell(reals);
        EXPECT_EQ(reals, expected_reals) << count;
    }
}

// The padding affects only the comparison: the results must come back with their own lengths, so
// "A" stays one character long.
TEST(Sort, StringsCompareBlankPadded) {
    struct Case {
        std::vector<std::string> input;
        std::vector<std::string> expected;
    };
    // Order follows character codes, not numeric value or letter case: "10" precedes "9" because
    // '1' is below '9', and "B" precedes "a" because capitals have the lower codes.
    const std::vector<Case> cases = {
        {{"B"}, {"B"}},
        {{"ZZ", "AA"}, {"AA", "ZZ"}},
        // A shorter text counts as blank-padded: tab < blank < "!".
        {{"A!", "A", "A\t"}, {"A\t", "A", "A!"}},
        {{"b", "B", "a", "10", "9"}, {"10", "9", "B", "a", "b"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> texts = c.input;
        sort_strings_shell(texts);
        EXPECT_EQ(texts, c.expected);
    }
}

TEST(Sort, DoublesWithTagsFollowTheGapSequence) {
    struct Case {
        std::vector<double> values;
        bool ascending;
        std::vector<double> sorted;
        std::vector<std::int16_t> tags;  // the tags start as 1, 2, 3, ...
    };
    // The tag columns pin where ties land. In the first case gap 3 compares items 1 and 4, finds 2
    // above 1 and swaps them, giving tags 4, 2, 3, 1, 5; gap 1 then finds nothing to move. Equal
    // values must not be exchanged, and another gap sequence could order the ties differently even
    // though the values came out the same.
    const std::vector<Case> cases = {
        // Gaps 3 then 1: not the order a stable sort would give (2, 4, 1, 3, 5).
        {{2, 1, 2, 1, 2}, true, {1, 1, 2, 2, 2}, {4, 2, 3, 1, 5}},
        {{1, 2, 1, 2, 1}, false, {2, 2, 1, 1, 1}, {4, 2, 3, 1, 5}},
        {{1, 3, 2}, false, {3, 2, 1}, {2, 3, 1}},
        // Nine elements: gaps 7, 3, 1.
        {{1, 1, 1, 1, 1, 1, 1, 1, 0}, true, {0, 1, 1, 1, 1, 1, 1, 1, 1},
         {9, 1, 3, 4, 5, 6, 7, 8, 2}},
        {{2, 1}, true, {1, 2}, {2, 1}},
        {{1, 2}, false, {2, 1}, {2, 1}},
        {{4}, true, {4}, {1}},
        {{}, true, {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<double> values = c.values;
        std::vector<std::int16_t> tags;
        // Tags number the starting positions from 1, so after the sort each tag tells where its
        // value came from.
        for (std::size_t i = 0; i < values.size(); ++i) {
            tags.push_back(static_cast<std::int16_t>(i + 1));
        }
        sort_doubles_with_tags(values, tags, c.ascending);
        EXPECT_EQ(values, c.sorted);
        EXPECT_EQ(tags, c.tags);
    }
}

TEST(Sort, DoublesWithWideTags) {
    // 40,000 values in few distinct levels, so that ties abound; tags past 32767 survive.
    constexpr int kCount = 40000;
    std::vector<double> values(kCount);
    std::vector<std::int32_t> tags(kCount);
    for (int i = 0; i < kCount; ++i) {
        // The product stays below 2^31 (39999 * 7919 is 316752081), so int does not overflow. 7919
        // is not a multiple of 97, so all 97 levels occur, each about 412 times.
        values[static_cast<std::size_t>(i)] = static_cast<double>((i * 7919) % 97);
        tags[static_cast<std::size_t>(i)] = i + 1;
    }
    // Kept unsorted, because the checks below look up each tag's starting value here.
    const std::vector<double> original = values;
    sort_doubles_with_tags(values, tags, true);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    // One entry more than there are tags, since tags start at 1 and index 0 stays unused.
    std::vector<bool> seen(kCount + 1, false);
    for (int i = 0; i < kCount; ++i) {
        const std::int32_t tag = tags[static_cast<std::size_t>(i)];
        // These range checks must stop the test before the tag is used as an index. With 40000
        // tags in the range and none seen twice, every starting position is accounted for.
        ASSERT_GE(tag, 1);
        ASSERT_LE(tag, kCount);
        EXPECT_FALSE(seen[static_cast<std::size_t>(tag)]);
        seen[static_cast<std::size_t>(tag)] = true;
        // Shows that value and tag moved together: tag t must still sit beside the value that
        // began at index t - 1.
        EXPECT_EQ(original[static_cast<std::size_t>(tag - 1)], values[static_cast<std::size_t>(i)]);
    }

    // Ties come out as with 16-bit tags.
    for (bool ascending : {true, false}) {
        // Cut to 1000 items so that every tag fits in 16 bits and the two overloads can be given
        // identical input.
        std::vector<double> narrow_values(original.begin(), original.begin() + 1000);
        std::vector<double> wide_values = narrow_values;
        std::vector<std::int16_t> narrow_tags(1000);
        std::vector<std::int32_t> wide_tags(1000);
        for (int i = 0; i < 1000; ++i) {
            narrow_tags[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i + 1);
            wide_tags[static_cast<std::size_t>(i)] = i + 1;
        }
        sort_doubles_with_tags(narrow_values, narrow_tags, ascending);
        sort_doubles_with_tags(wide_values, wide_tags, ascending);
        EXPECT_EQ(narrow_values, wide_values);
        EXPECT_TRUE(std::equal(narrow_tags.begin(), narrow_tags.end(), wide_tags.begin()));
    }
}

// The returned position counts from 1, and 0 means the value is absent and was not inserted.
// Inserting 7 into 2, 5, 9 returns 3, the place it now holds.
TEST(Sort, FindOrInsertSortedInt) {
    struct Case {
        std::vector<std::int32_t> list;
        std::int32_t value;
        bool insert;
        int position;
        std::vector<std::int32_t> after;
    };
    const std::vector<Case> cases = {
        {{2, 5, 9}, 5, false, 2, {2, 5, 9}},
        {{2, 5, 9}, 5, true, 2, {2, 5, 9}},  // found: nothing inserted
        {{2, 5, 9}, 7, true, 3, {2, 5, 7, 9}},
        {{2, 5, 9}, 7, false, 0, {2, 5, 9}},
        {{2, 5, 9}, 2, false, 1, {2, 5, 9}},
        {{2, 5, 9}, 9, false, 3, {2, 5, 9}},
        {{2, 5, 9}, 1, true, 1, {1, 2, 5, 9}},
        {{2, 5, 9}, 10, true, 4, {2, 5, 9, 10}},
        {{}, 4, true, 1, {4}},
        {{}, 4, false, 0, {}},
    };
    for (const Case& c : cases) {
        // Works on a copy, since an insertion changes the list and the case table is const.
        std::vector<std::int32_t> list = c.list;
        EXPECT_EQ(find_or_insert_sorted_int(list, c.value, c.insert), c.position) << c.value;
        EXPECT_EQ(list, c.after) << c.value;
    }
}

// The last argument, 4, is the entry length: a shorter key is stored padded with blanks and a
// longer one is cut.
TEST(Sort, FindOrInsertSortedString) {
    struct Case {
        std::string key;
        bool insert;
        int position;
        std::vector<std::string> after;
    };
    // "ABCDEF" becomes "ABCD", which follows "AB  " because 'C' is above a blank, hence position
    // 2.
    const std::vector<Case> cases = {
        {"CD", false, 2, {"AB  ", "CD  ", "EF  "}},  // compared blank-padded
        {"CC", false, 0, {"AB  ", "CD  ", "EF  "}},
        {"CC", true, 2, {"AB  ", "CC  ", "CD  ", "EF  "}},
        {"ABCDEF", true, 2, {"AB  ", "ABCD", "CD  ", "EF  "}},  // cut to the length
        {"ZZ", true, 4, {"AB  ", "CD  ", "EF  ", "ZZ  "}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> list = {"AB  ", "CD  ", "EF  "};
        EXPECT_EQ(find_or_insert_sorted_string(list, c.key, c.insert, 4), c.position) << c.key;
        EXPECT_EQ(list, c.after) << c.key;
    }
}

// A list of capacity 2 holding the cells (1,1) and (2,1).
class FullCellList : public ::testing::Test {
protected:
    // Element 0 is a header, not a cell: its first code is the number of cells in use and its
    // second the capacity. The cells follow from index 1. Each test gets a fresh copy, as the
    // fixture is built anew.
    std::vector<SparseTableCell> list_ = {{2, 2, 0, 0.0}, {1, 1, 1, 1.0}, {2, 1, 1, 2.0}};
};

// A matching cell needs no new room, so the call returns false even at capacity. Its count goes
// from 1 to 2, its weight from 1.0 to 1.5, and the header still says 2 cells.
TEST_F(FullCellList, ExistingCellAccumulatesEvenWhenFull) {
    EXPECT_FALSE(accumulate_cell(list_, 1, 1, 0.5));
    EXPECT_EQ(list_[1].count, 2);
    EXPECT_DOUBLE_EQ(list_[1].weight_sum, 1.5);
    EXPECT_EQ(list_[0].first_code, 2);
}

// True reports that there was no room. The cell (1,2) belongs between the two present, so
// comparing the whole list also shows that nothing was shifted before the refusal.
TEST_F(FullCellList, NewCellSetsFullAndChangesNothing) {
    const auto before = list_;
    EXPECT_TRUE(accumulate_cell(list_, 1, 2, 1.0));
    EXPECT_EQ(list_, before);
    // The flag is cleared by the next successful call.
    EXPECT_FALSE(accumulate_cell(list_, 2, 1, 1.0));
    EXPECT_EQ(list_[2].count, 2);
}

TEST(Sort, AccumulateCellKeepsCodeOrder) {
    // Cells are ordered by first code, then second, whatever order they arrive in. The two calls
    // for (2,1) merge into one cell with count 2 and weight 1.0 + 3.0 = 4.0, so four calls leave 3
    // cells in use.
    const std::vector<SparseTableCell> expected = {
        {3, 4, 0, 0.0}, {1, 1, 1, 0.5}, {1, 2, 1, 2.0}, {2, 1, 2, 4.0}};
    // Whether the caller sized the vector for its capacity or left it to grow.
    for (std::size_t size : {1u, 5u}) {
        // Size 1 holds only the header, so the list must grow; size 5 has room for the header and
        // all 4 cells.
        std::vector<SparseTableCell> list(size);
        list[0] = {0, 4, 0, 0.0};
        EXPECT_FALSE(accumulate_cell(list, 2, 1, 1.0));
        EXPECT_FALSE(accumulate_cell(list, 1, 2, 2.0));
        EXPECT_FALSE(accumulate_cell(list, 1, 1, 0.5));
        EXPECT_FALSE(accumulate_cell(list, 2, 1, 3.0));
        // Must hold before the slice below, which would otherwise run past the end. Only the
        // header and 3 cells are compared, because the larger vector still has a spare element.
        ASSERT_GE(list.size(), expected.size());
        EXPECT_EQ(std::vector<SparseTableCell>(list.begin(), list.begin() + 4), expected)
            << "vector of " << size;
    }
}

// The sort spread over the threads: runs of every length merged in pairs,
// each merge cut into pieces, whatever the number of threads and runs. The
// items are sorted and the same items; with distinct keys, in the one order.
TEST(SortOnWorkers, SortsAnyNumberOfItemsOnAnyNumberOfThreads) {
    struct Item {
        int key;
        int tag;
    };
    const auto by_key = [](const Item& a, const Item& b) { return a.key < b.key; };
    // A destructor does the reset because a failed ASSERT returns from the test early, and later
    // tests would otherwise inherit the last thread count.
    struct ThreadsBack {
        ~ThreadsBack() { platform::set_worker_count(0); }
    } threads_back;
    std::mt19937 random(5);
    // 999, 1000 and 1001 straddle the 1000 passed to sort_on_workers below.
    for (const std::size_t count : {0, 1, 2, 999, 1000, 1001, 30011, 100000}) {
        for (const bool distinct : {false, true}) {
            std::vector<Item> items(count);
            // 100003 is prime and exceeds every index, so the distinct keys cannot collide; the
            // largest product, 99999 * 7919, still fits in an int. The other branch draws from
            // only 50 keys, to force ties.
            for (std::size_t i = 0; i < count; ++i)
                items[i] = {distinct ? static_cast<int>(i) * 7919 % 100003 : static_cast<int>(random() % 50),
                            static_cast<int>(i)};
            std::shuffle(items.begin(), items.end(), random);
            std::vector<Item> expected = items;
            std::stable_sort(expected.begin(), expected.end(), by_key);
            for (const int threads : {1, 2, 3, 7, 8}) {
                SCOPED_TRACE(std::to_string(count) + (distinct ? " distinct, " : " repeated, ") +
                             std::to_string(threads) + " threads");
                platform::set_worker_count(threads);
                std::vector<Item> sorted = items;
                sort_on_workers(std::span<Item>(sorted), by_key, 1000);
                ASSERT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), by_key));
                // The same items: in key order, then by tag, they match.
                std::vector<Item> same = sorted;
                // The threaded sort may order equal keys in any way, so both lists are put in one
                // total order, by key and then by the unique tag, before they are compared.
                std::sort(same.begin(), same.end(),
                          [](const Item& a, const Item& b) { return a.key != b.key ? a.key < b.key : a.tag < b.tag; });
                std::vector<Item> reference = expected;
                std::sort(reference.begin(), reference.end(),
                          [](const Item& a, const Item& b) { return a.key != b.key ? a.key < b.key : a.tag < b.tag; });
                for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(same[i].tag, reference[i].tag) << i;
                // Without ties there is only one sorted order, so here the raw output must match
                // item by item.
                if (distinct) {
                    for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(sorted[i].tag, expected[i].tag) << i;
                }
            }
        }
    }
}

}  // namespace
}  // namespace kalv::core
