// ITEM_ANALYSIS on 1,000,000 cases of 20 integer items (no respondent
// summary) against a bare pass over the same layout: getdic with "110010I",
// setdic and read_case to the end. Best of 3 rounds; prints seconds, the
// ratio to the bare pass and the allocations per case of each.
#include "core/cases/case_reader.h"
#include "core/cases/getdic.h"
#include "core/listing/run_status.h"
#include "factor/item_analysis/item_analysis.h"
#include "bench_support.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace kalv;

// Writes a dictionary and a data file, then times a bare reader pass and the item analysis over
// them in turn, keeping the fastest round of each. time_pass assigns the input files before its
// clock starts and reads the allocation counter around the pass. main sets case_count from the
// command line before generate_files runs, because the data and the per-case figures both depend
// on it.
int case_count = 1'000'000;
constexpr int kItems = 20;

std::string directory;

void generate_files() {
    directory = bench::make_scratch_directory("/tmp/kalv-item-analysis-bench-XXXXXX");
    std::ofstream dictionary(directory + "items.dic", std::ios::binary);
    dictionary << "   5                    0                                                  00000\r\n";
    for (int v = 1; v <= kItems; ++v) {
        char line[96];
        // The last number is the item's column: a data record holds one digit per item without
        // gaps, so ITEM 20 is read from column 20.
        std::snprintf(line, sizeof line, "T%5d%5d   %-24sC%7d  1 0                        00000\r\n", v, v,
                      ("ITEM " + std::to_string(v)).c_str(), v);
        dictionary << line;
    }
    std::ofstream data(directory + "items.dat", std::ios::binary);
    std::string record(kItems, '0');
    unsigned state = 12345;
    for (int c = 0; c < case_count; ++c) {
        for (char& digit : record) {
            // Unsigned arithmetic wraps, and the fixed start value makes every run write the same
            // data.
            state = state * 1103515245u + 12345u;
            // The low bits of such a generator repeat quickly, so the upper 16 are used. The first
            // state is 3554416254; shifted it is 54236, which modulo 5 gives the digit 1.
            digit = static_cast<char>('0' + (state >> 16) % 5);
        }
        data << record << "\r\n";
    }
}

struct Timed {
    double seconds = 1e30;
    std::size_t allocations = 0;
};

template <typename Pass>
void time_pass(Timed& best, Pass pass) {
    bench::assign_input(directory + "items.dic", directory + "items.dat");
    const std::size_t before = bench::allocation_count;
    const auto start = std::chrono::steady_clock::now();
    pass();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Checked before the time is kept, so a pass that stopped early cannot count as the fastest.
    if (core::aborted()) {
        std::fprintf(stderr, "the pass failed\n");
        std::exit(1);
    }
    // The allocations are those of the fastest round, not the lowest count seen.
    if (seconds < best.seconds) best = Timed{seconds, bench::allocation_count - before};
}

std::vector<int> item_list() {
    std::vector<int> list;
    for (int v = 1; v <= kItems; ++v) list.push_back(v);
    return list;
}

void bare_pass() {
    int set = 0;
    int count = kItems;
    std::vector<int> list = item_list();
    // Flags, variables and missing-data handling must match item_analysis_pass, or the ratio would
    // measure more than the analysis.
    core::getdic(set, "IN  ", "110010I", 0, count, list, core::kReplaceMissingData, 0);
    core::setdic(set);
    int end = 0;
    while (end == 0 && !core::aborted()) core::read_case(set, end);
    core::end_data_pass(set, 3);
}

void item_analysis_pass() {
    factor::ItemAnalysisModuleData& data = factor::item_analysis_module_data();
    // The module data outlives a pass, so it is reset before each round.
    data = factor::ItemAnalysisModuleData{};
    data.item_count = kItems;
    data.variable_list = item_list();
    data.selected_variable_count = kItems;
    int count = kItems;
    core::getdic(data.input_set, "IN  ", "110010I", 0, count, data.variable_list, core::kReplaceMissingData, 0);
    core::setdic(data.input_set);
    factor::analyse_items();
    core::end_data_pass(data.input_set, 3);
}

}  // namespace

// Optional argument: the number of cases.
int main(int argc, char** argv) {
    long long cases = case_count;
    // The upper limit fits an int, so the cast below loses nothing.
    if (argc > 2 || (argc == 2 && (!bench::parse_count(argv[1], cases) || cases < 1 || cases > 100'000'000))) {
        std::fprintf(stderr, "usage: %s [CASES]   (1 to 100000000)\n", argv[0]);
        return 2;
    }
    case_count = static_cast<int>(cases);
    generate_files();
    bench::set_up_batch_session(directory, directory + "bench.lst");
    Timed bare, items;
    // Alternating the two passes spreads a slow spell of the machine over both.
    for (int round = 0; round < 3; ++round) {
        time_pass(bare, bare_pass);
        time_pass(items, item_analysis_pass);
    }
    const double per_case = 1.0 / case_count;
    std::printf("%d cases x %d integer items, best of 3\n", case_count, kItems);
    std::printf("bare pass      %8.3f s  %.4f allocations per case\n", bare.seconds, bare.allocations * per_case);
    std::printf("ITEM_ANALYSIS  %8.3f s  %.4f allocations per case  ratio %.2f\n", items.seconds,
                items.allocations * per_case, items.seconds / bare.seconds);
    std::filesystem::remove_all(directory);
    return 0;
}
