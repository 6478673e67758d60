// CLUSTER's object methods on n objects x 10 variables drawn from ten normal
// clusters (centres N(0, 4^2), unit spread, fixed seed), held in memory:
// the dissimilarities alone; PAM with 10 clusters (find_medoids,
// print_medoid_clustering, print_silhouettes); FUZZ with 3 clusters
// (fuzzy_cluster, print_fuzzy_clustering); AGNES and DIANA with their
// orderings and banners; the listing goes to a print file.
// n = 1,000, 2,000 and 5,000; the dissimilarities and PAM also at 8,000,
// 12,000 and 16,000. Prints each time (wall clock, and the processor time of
// the whole process: every worker thread counts), the growth factor from the
// size before, the swaps or iterations with the time per pass (PAM: the build
// and each swap pass; FUZZ: each iteration), the thread count (KALV_THREADS,
// else the cores) and the peak resident memory of the whole program. The
// dissimilarities and PAM run with one thread and with all of them in turn,
// and their rows show both times side by side with the whole run (the
// dissimilarities and PAM together).
// With --with-r, R's cluster::pam(x, 10, variant = "faster") on the same
// measurements in the same run, for each size PAM ran (Rscript, its processor
// time by system.time around the call), beside our dissimilarities and PAM.
//
//   bench_cluster_bench [--with-r] [--benchmark_filter=...]
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "scaling/cluster/cluster.h"
#include "scaling/cluster/fanny.h"
#include "scaling/cluster/hierarchy.h"
#include "scaling/cluster/objects.h"
#include "scaling/cluster/pam.h"
#include "scaling/cluster/silhouette.h"
#include "bench_support.h"
#include "platform/os/workers.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace kalv;

constexpr int kVariables = 10;
constexpr int kCentres = 10;
constexpr int kMedoidClusters = 10;
constexpr int kFuzzyClusters = 3;
const int kSizes[] = {1000, 2000, 5000};
const int kLargeSizes[] = {8000, 12000, 16000};
bool with_r = false;

std::string directory;

struct Objects {
    std::vector<double> measurements;  // n x 10 by columns
    std::vector<std::string> labels;
};

Objects generate(int n) {
    std::mt19937_64 random(20240601u + static_cast<unsigned>(n));
    std::normal_distribution<double> centre(0.0, 4.0);
    std::normal_distribution<double> spread(0.0, 1.0);
    std::vector<double> centres(static_cast<std::size_t>(kCentres * kVariables));
    for (double& c : centres) c = centre(random);
    Objects objects;
    objects.measurements.resize(static_cast<std::size_t>(n) * kVariables);
    for (int i = 0; i < n; ++i) {
        const int group = i % kCentres;
        for (int j = 0; j < kVariables; ++j)
            objects.measurements[static_cast<std::size_t>(j) * static_cast<std::size_t>(n) + static_cast<std::size_t>(i)] =
                centres[static_cast<std::size_t>(group * kVariables + j)] + spread(random);
        objects.labels.push_back("O" + std::to_string(i + 1));
    }
    return objects;
}

void set_up_session() {
    directory = bench::make_scratch_directory("/tmp/kalv-cluster-bench-XXXXXX");
    core::set_batch_mode(true);
    core::session_state().StatementSourceUnit = core::kMainRunfileSource;
    core::session_state().CurrentCommandName = "CLUSTER";
    core::session_settings().DataDirectory = directory;
    core::session_settings().PageWidth = 80;
    core::session_settings().PageLength = 60;
    core::open_print_file(directory + "bench.lst", false);
    core::listing_state().OutputUnit = core::kPrintFileUnit;
    scaling::ClusterOptions& options = scaling::cluster_options();
    options = scaling::ClusterOptions{};
    options.label_width = 5;
    options.distance = scaling::kEuclidean;
}

scaling::ObjectData prepare(const Objects& objects, int n) {
    scaling::ObjectData data;
    data.n = n;
    data.m = kVariables;
    data.from_measurements = true;
    data.measurements = objects.measurements;
    data.object_labels = objects.labels;
    data.dissimilarities.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(n + 1) / 2);
    scaling::compute_object_dissimilarities(objects.measurements, n, kVariables, data.dissimilarities,
                                            objects.labels);
    data.max_dissimilarity = scaling::max_dissimilarity(data.dissimilarities);
    return data;
}

struct Figures {
    double seconds = 0.0;
    double cpu_seconds = 0.0;
    int steps = 0;  // swaps or iterations
};
std::map<std::string, std::map<int, Figures>> figures;
// The rows run on one thread and on all: by name, size and thread count.
std::map<std::string, std::map<int, std::map<int, Figures>>> by_threads;
int all_threads = 1;  // KALV_THREADS, else the cores
std::map<int, double> objectives;  // PAM's final average distance

// A stopwatch of the wall clock and the process's processor time.
struct Stopwatch {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    double cpu = bench::process_cpu_seconds();
    double seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); }
    double cpu_seconds() const { return bench::process_cpu_seconds() - cpu; }
};

// One thread, then all of them: `run` is timed with each in turn.
template <typename Run>
void with_one_thread_and_all(Run run) {
    for (const int threads : {1, all_threads}) {
        platform::set_worker_count(threads);
        run(threads);
    }
    platform::set_worker_count(all_threads);
}

void BM_Dissimilarities(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const Objects objects = generate(n);
    for (auto _ : state) {
        double seconds = 0.0;
        with_one_thread_and_all([&](int threads) {
            const Stopwatch watch;
            const scaling::ObjectData data = prepare(objects, n);
            seconds = watch.seconds();
            benchmark::DoNotOptimize(data.max_dissimilarity);
            figures["dissimilarities"][n] = {seconds, watch.cpu_seconds(), 0};
            by_threads["dissimilarities"][n][threads] = figures["dissimilarities"][n];
        });
        state.SetIterationTime(seconds);
    }
}

// Times `method` (which returns its swaps or iterations) on the
// dissimilarities of n objects, under `name`.
template <typename Method>
void time_method(benchmark::State& state, const std::string& name, Method method) {
    const int n = static_cast<int>(state.range(0));
    const Objects objects = generate(n);
    const scaling::ObjectData data = prepare(objects, n);
    for (auto _ : state) {
        core::run_status() = core::RunStatus{};
        const Stopwatch watch;
        const int steps = method(data);
        const double seconds = watch.seconds();
        figures[name][n] = {seconds, watch.cpu_seconds(), steps};
        state.SetIterationTime(seconds);
    }
}

void BM_Medoids(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const Objects objects = generate(n);
    const scaling::ObjectData data = prepare(objects, n);
    for (auto _ : state) {
        double seconds = 0.0;
        with_one_thread_and_all([&](int threads) {
            core::run_status() = core::RunStatus{};
            const Stopwatch watch;
            std::vector<int> flags;
            double objective = 0.0;
            const int swaps = scaling::find_medoids(data, kMedoidClusters, flags, objective);
            objectives[data.n] = objective / data.n;
            scaling::MedoidClustering clustering;
            scaling::print_medoid_clustering(data, kMedoidClusters, flags, clustering);
            scaling::print_silhouettes(data, kMedoidClusters, clustering.clusters);
            seconds = watch.seconds();
            figures["PAM, 10 clusters"][n] = {seconds, watch.cpu_seconds(), swaps};
            by_threads["PAM, 10 clusters"][n][threads] = figures["PAM, 10 clusters"][n];
        });
        state.SetIterationTime(seconds);
    }
}

// The rows run on both thread counts: each time with one thread and with
// all, and their ratio; then the whole run (dissimilarities and PAM).
void print_thread_comparison() {
    if (by_threads.empty()) return;
    std::printf("\n%-18s %6s %12s %12s %10s   (threads: 1 and %d)\n", "", "n", "1 thread s", "all s",
                "all / 1", all_threads);
    const auto row = [](const std::string& name, int n, double one, double all) {
        std::printf("%-18s %6d %12.3f %12.3f %10.2f\n", name.c_str(), n, one, all, all / one);
    };
    for (const auto& [name, sizes] : by_threads)
        for (const auto& [n, runs] : sizes)
            if (runs.contains(1) && runs.contains(all_threads))
                row(name, n, runs.at(1).seconds, runs.at(all_threads).seconds);
    if (by_threads.contains("dissimilarities") && by_threads.contains("PAM, 10 clusters")) {
        for (const auto& [n, pam] : by_threads.at("PAM, 10 clusters")) {
            const auto found = by_threads.at("dissimilarities").find(n);
            if (found == by_threads.at("dissimilarities").end() || !pam.contains(1) || !pam.contains(all_threads))
                continue;
            const auto& made = found->second;
            row("whole PAM run", n, made.at(1).seconds + pam.at(1).seconds,
                made.at(all_threads).seconds + pam.at(all_threads).seconds);
        }
    }
}

void BM_Fuzzy(benchmark::State& state) {
    time_method(state, "FUZZ, 3 clusters", [](const scaling::ObjectData& data) {
        scaling::FuzzyClustering result;
        scaling::fuzzy_cluster(data, kFuzzyClusters, result);
        int hard_count = 0;
        std::vector<int> hard;
        scaling::print_fuzzy_clustering(data, kFuzzyClusters, result, hard_count, hard);
        return result.iterations;
    });
}

// AGNES overwrites the dissimilarities: it runs on a set of its own.
void BM_Agnes(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const Objects objects = generate(n);
    for (auto _ : state) {
        scaling::ObjectData data = prepare(objects, n);
        core::run_status() = core::RunStatus{};
        const Stopwatch watch;
        scaling::agglomerative_nesting(data);
        const double seconds = watch.seconds();
        figures["AGNES"][n] = {seconds, watch.cpu_seconds(), n - 1};
        state.SetIterationTime(seconds);
    }
}

void BM_Diana(benchmark::State& state) {
    time_method(state, "DIANA", [](const scaling::ObjectData& data) {
        scaling::divisive_analysis(data);
        return data.n - 1;
    });
}

void sizes(benchmark::internal::Benchmark* benchmark) {
    for (const int n : kSizes) benchmark->Arg(n);
}

void all_sizes(benchmark::internal::Benchmark* benchmark) {
    sizes(benchmark);
    for (const int n : kLargeSizes) benchmark->Arg(n);
}

BENCHMARK(BM_Dissimilarities)->Apply(all_sizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Medoids)->Apply(all_sizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Fuzzy)->Apply(sizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Agnes)->Apply(sizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Diana)->Apply(sizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// R's pam(variant = "faster") on the objects of size n: its processor time,
// or -1 when Rscript did not run.
double time_r_pam(int n) {
    const Objects objects = generate(n);
    const std::string csv = directory + "objects.csv";
    {
        std::ofstream out(csv, std::ios::binary);
        char number[32];
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < kVariables; ++j) {
                std::snprintf(number, sizeof number, "%.17g",
                              objects.measurements[static_cast<std::size_t>(j) * static_cast<std::size_t>(n) +
                                                   static_cast<std::size_t>(i)]);
                out << (j > 0 ? "," : "") << number;
            }
            out << '\n';
        }
    }
    const std::string script = "args <- commandArgs(trailingOnly = TRUE)\n"
                               "suppressMessages(library(cluster))\n"
                               "x <- as.matrix(read.csv(args[1], header = FALSE))\n"
                               "t <- system.time(p <- pam(x, " + std::to_string(kMedoidClusters) + ", variant = 'faster'))\n"
                               "writeLines(sprintf('%.3f %.6f', t[['user.self']] + t[['sys.self']], "
                               "p$objective[['swap']]), args[2])\n";
    double seconds = -1.0;
    double objective = 0.0;
    if (!bench::run_r_script(directory + "pam.R", script, {csv, directory + "pam.txt"}, seconds, objective)) return -1.0;
    std::printf("R pam(variant = \"faster\") n = %d: %.3f cpu s, average distance %.6f\n", n, seconds, objective);
    return seconds;
}

void print_r_comparison() {
    std::printf("\n%6s %14s %14s %12s %10s\n", "n", "ours cpu s", "ours seconds", "R cpu s", "x R (cpu)");
    for (const auto& [n, pam] : figures["PAM, 10 clusters"]) {
        const double r = time_r_pam(n);
        const Figures& dissimilarities = figures["dissimilarities"][n];
        const double cpu = pam.cpu_seconds + dissimilarities.cpu_seconds;
        std::printf("%6d %14.3f %14.3f ", n, cpu, pam.seconds + dissimilarities.seconds);
        if (r > 0.0) std::printf("%12.3f %10.2f", r, cpu / r);
        else std::printf("%12s", "no R");
        std::printf("   (our average distance %.6f)\n", objectives[n]);
    }
}

}  // namespace

int main(int argc, char** argv) {
    set_up_session();
    benchmark::Initialize(&argc, argv);
    for (int a = 1; a < argc; ++a) {
        if (std::string(argv[a]) == "--with-r") {
            with_r = true;
            continue;
        }
        std::fprintf(stderr, "%s: unknown argument %s\n", argv[0], argv[a]);
        return 2;
    }
    std::printf("threads: %s\n", bench::thread_setting().c_str());
    all_threads = platform::worker_count();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n%-18s %6s %10s %10s %8s %7s %10s %8s\n", "", "n", "seconds", "cpu s", "factor", "steps",
                "per pass", "factor");
    for (const auto& [name, by_size] : figures) {
        const bool medoids = name.starts_with("PAM");
        double previous = 0.0;
        double previous_pass = 0.0;
        for (const auto& [n, result] : by_size) {
            // PAM passes over the matrix once more than it swaps (the build
            // counts as one, about k look-ups of each element like a swap pass).
            const int passes = medoids ? result.steps + 1 : std::max(result.steps, 1);
            const double pass = result.seconds / passes;
            std::printf("%-18s %6d %10.3f %10.3f ", name.c_str(), n, result.seconds, result.cpu_seconds);
            if (previous > 0.0) std::printf("%8.2f", result.seconds / previous);
            else std::printf("%8s", "");
            std::printf(" %7d %10.4f ", result.steps, pass);
            if (previous_pass > 0.0) std::printf("%8.2f", pass / previous_pass);
            std::printf("\n");
            previous = result.seconds;
            previous_pass = pass;
        }
    }
    print_thread_comparison();
    std::printf("peak resident memory: %.1f MB\n", static_cast<double>(bench::peak_memory_kib()) / 1024.0);
    if (with_r) print_r_comparison();
    core::close_print_file();
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
    return 0;
}
