// CLUSTER's object methods on n objects x 10 variables drawn from ten normal
// clusters (centres N(0, 4^2), unit spread, fixed seed), held in memory:
// the dissimilarities alone; PAM with 10 clusters (find_medoids,
// print_medoid_clustering, print_silhouettes); FUZZ with 3 clusters
// (fuzzy_cluster, print_fuzzy_clustering); AGNES and DIANA with their
// orderings and banners; the listing goes to a print file.
// n = 1,000, 2,000 and 5,000. Prints each time, the growth factor from the
// size before, the swaps or iterations with the time per pass (PAM: the
// build and each swap pass; FUZZ: each iteration), and the peak resident
// memory of the whole program.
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

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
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
    data.dissimilarities.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(n + 1) / 2, 0.0);
    scaling::compute_object_dissimilarities(objects.measurements, n, kVariables, data.dissimilarities,
                                            objects.labels);
    data.max_dissimilarity = scaling::max_dissimilarity(data.dissimilarities);
    return data;
}

struct Figures {
    double seconds = 0.0;
    int steps = 0;  // swaps or iterations
};
std::map<std::string, std::map<int, Figures>> figures;

double since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_Dissimilarities(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const Objects objects = generate(n);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const scaling::ObjectData data = prepare(objects, n);
        const double seconds = since(start);
        benchmark::DoNotOptimize(data.max_dissimilarity);
        figures["dissimilarities"][n] = {seconds, 0};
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
        const auto start = std::chrono::steady_clock::now();
        const int steps = method(data);
        const double seconds = since(start);
        figures[name][n] = {seconds, steps};
        state.SetIterationTime(seconds);
    }
}

void BM_Medoids(benchmark::State& state) {
    time_method(state, "PAM, 10 clusters", [](const scaling::ObjectData& data) {
        std::vector<int> flags;
        double objective = 0.0;
        const int swaps = scaling::find_medoids(data, kMedoidClusters, flags, objective);
        scaling::MedoidClustering clustering;
        scaling::print_medoid_clustering(data, kMedoidClusters, flags, clustering);
        scaling::print_silhouettes(data, kMedoidClusters, clustering.clusters);
        return swaps;
    });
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
        const auto start = std::chrono::steady_clock::now();
        scaling::agglomerative_nesting(data);
        const double seconds = since(start);
        figures["AGNES"][n] = {seconds, n - 1};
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

BENCHMARK(BM_Dissimilarities)->Apply(sizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Medoids)->Apply(sizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Fuzzy)->Apply(sizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Agnes)->Apply(sizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Diana)->Apply(sizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    set_up_session();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n%-18s %6s %10s %8s %7s %10s %8s\n", "", "n", "seconds", "factor", "steps", "per pass", "factor");
    for (const auto& [name, by_size] : figures) {
        const bool medoids = name.starts_with("PAM");
        double previous = 0.0;
        double previous_pass = 0.0;
        for (const auto& [n, result] : by_size) {
            // PAM passes over the matrix once more than it swaps (the build
            // counts as one, about k look-ups of each element like a swap pass).
            const int passes = medoids ? result.steps + 1 : std::max(result.steps, 1);
            const double pass = result.seconds / passes;
            std::printf("%-18s %6d %10.3f ", name.c_str(), n, result.seconds);
            if (previous > 0.0) std::printf("%8.2f", result.seconds / previous);
            else std::printf("%8s", "");
            std::printf(" %7d %10.4f ", result.steps, pass);
            if (previous_pass > 0.0) std::printf("%8.2f", pass / previous_pass);
            std::printf("\n");
            previous = result.seconds;
            previous_pass = pass;
        }
    }
    std::printf("peak resident memory: %.1f MB\n", static_cast<double>(bench::peak_memory_kib()) / 1024.0);
    core::close_print_file();
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
    return 0;
}
