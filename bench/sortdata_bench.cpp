// The sort service on 5,000,000 text records of 100 bytes (or --records=N),
// by one and by three numeric keys, beside GNU sort on the same file in the
// same run: started by argument vector as "env LC_ALL=C sort --parallel=T
// -k1,1n [-k2,2n -k3,3n] -o OUT IN", so that ties fall back to whole-line
// byte order as ours do. Both sort with T threads (--threads=T, default 4;
// ours through KALV_THREADS). Prints the wall clock and processor time of
// both, their ratio, and whether the two outputs are byte-identical.
//
//   bench_sortdata_bench [--records=N] [--threads=T]
#include "core/files/file_assignment.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/dictionary/dictionary_records.h"
#include "bench_support.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "core/sort/sort_data.h"
#include "platform/os/process.h"

#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace kalv;

int records = 5'000'000;
int threads = 4;
constexpr int kRecordLength = 100;

// Three signed keys of 10 columns, blank-separated so that sort sees them as
// fields 1-3, then letters to column 100.
std::string dictionary_text() {
    std::string text = core::format_dictionary_header_record(0) + "\r\n";
    const int locs[] = {1, 12, 23};
    for (int v = 1; v <= 4; ++v) {
        core::DictionaryVariable variable;
        variable.number = v;
        variable.ref = v;
        variable.name = "Key " + std::to_string(v);
        variable.id = "BEN";
        variable.type = v == 4 ? 'A' : 'C';
        variable.loc = v == 4 ? 34 : locs[v - 1];
        variable.width = v == 4 ? kRecordLength - 33 : 10;
        text += core::format_dictionary_variable_record(variable) + "\r\n";
    }
    return text;
}

void generate(const std::string& dictionary, const std::string& data) {
    std::ofstream(dictionary, std::ios::binary) << dictionary_text();
    std::ofstream out(data, std::ios::binary);
    std::uint64_t state = 88172645463325252u;
    const auto next = [&] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    char line[kRecordLength + 3];
    for (int r = 0; r < records; ++r) {
        const auto k1 = static_cast<long long>(next() % 2'000'001) - 1'000'000;
        const auto k2 = static_cast<long long>(next() % 201) - 100;
        const auto k3 = static_cast<long long>(next() % 2'000'000'001) - 1'000'000'000;
        int used = std::snprintf(line, sizeof line, "%10lld %10lld %10lld ", k1, k2, k3);
        while (used < kRecordLength) line[used++] = static_cast<char>('a' + next() % 26);
        line[used++] = '\r';
        line[used++] = '\n';
        out.write(line, used);
    }
}

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void compare(const std::string& directory, const std::vector<int>& keys) {
    const std::string ours = directory + "ours.dat";
    const std::string theirs = directory + "theirs.dat";
    std::filesystem::remove(ours);
    std::filesystem::remove(theirs);

    core::run_status() = core::RunStatus{};
    core::assign_file("DATAOUT", ours);
    const auto start = std::chrono::steady_clock::now();
    const double cpu = bench::process_cpu_seconds();
    core::sort_data_file(keys, static_cast<int>(keys.size()));
    const double our_seconds = seconds_since(start);
    const double our_cpu = bench::process_cpu_seconds() - cpu;
    if (core::aborted()) {
        std::printf("sort_data_file failed\n");
        return;
    }

    std::vector<std::string> argv = {"env", "LC_ALL=C", "sort", "--parallel=" + std::to_string(threads)};
    for (std::size_t k = 1; k <= keys.size(); ++k)
        argv.push_back("-k" + std::to_string(k) + "," + std::to_string(k) + "n");
    argv.insert(argv.end(), {"-o", theirs, directory + "data.dat"});
    const bench::PeerResult peer = bench::run_peer(argv);

    std::printf("%zu key(s): sort_data_file %.3f s (%.3f cpu s), GNU sort %.3f s (%.3f cpu s, exit %d), "
                "ratio %.2f (cpu %.2f), outputs %s\n",
                keys.size(), our_seconds, our_cpu, peer.seconds, peer.cpu_seconds, peer.status,
                our_seconds / peer.seconds, our_cpu / peer.cpu_seconds,
                contents(ours) == contents(theirs) ? "identical" : "DIFFER");
}

}  // namespace

int main(int argc, char** argv) {
    for (int a = 1; a < argc; ++a) {
        const std::string argument = argv[a];
        long long value = 0;
        if (argument.starts_with("--records=") && bench::parse_count(argument.substr(10), value) && value >= 1 &&
            value <= 100'000'000) {
            records = static_cast<int>(value);
        } else if (argument.starts_with("--threads=") && bench::parse_count(argument.substr(10), value) &&
                   value >= 1 && value <= 256) {
            threads = static_cast<int>(value);
        } else {
            std::fprintf(stderr, "usage: %s [--records=N] [--threads=T]\n", argv[0]);
            return 2;
        }
    }
    // Ours takes its thread count from here when it first sorts.
    setenv("KALV_THREADS", std::to_string(threads).c_str(), 1);
    char pattern[] = "/tmp/kalv-sortdata-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string directory = std::string(pattern) + "/";
    generate(directory + "data.dic", directory + "data.dat");

    core::set_batch_mode(true);
    core::session_settings().DataDirectory = directory;
    core::session_state().CurrentCommandName = "SORTDATA";
    core::assign_file("DICTIN", directory + "data.dic");
    core::assign_file("DATAIN", directory + "data.dat");
    std::printf("%d records of %d bytes; both sorts with %d threads (GNU sort --parallel=%d, KALV_THREADS=%d)\n",
                records, kRecordLength, threads, threads, threads);
    compare(directory, {1});
    compare(directory, {1, 2, 3});
    std::filesystem::remove_all(directory);
    return 0;
}
