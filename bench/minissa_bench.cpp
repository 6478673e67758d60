// MINISSA on n points (n = 200, 400, 800, 1,200 and 2,000 unless sizes are
// given): dissimilarities of points spread uniformly over the unit square,
// each distance times a lognormal error (sdlog 0.15), 4 decimals, as a matrix
// text file; the whole command from its run file ("M=1 DISS MIND=2 MAXD=2")
// with the listing to a print file (the session allowing matrices of 5,000).
// Each size runs with one thread and with all of them (KALV_THREADS, else the
// cores) in turn; prints both wall clocks side by side with their ratio, the
// processor time of the whole process (every worker thread counts) and the
// growth factor from the size before.
// With --with-r, R's MASS::isoMDS(d, k = 2) on the same matrix in the same
// run (Rscript, its processor time by system.time around the call) and our
// time as a ratio of it.
//
//   bench_minissa_bench [--with-r] [N ...]
#include "core/listing/listing.h"
#include "core/session_settings.h"
#include "scaling/minissa/minissa.h"
#include "bench_support.h"
#include "platform/os/workers.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace kalv;

std::string directory;

// The dissimilarities, lower triangle by rows, i > j at i(i-1)/2 + j.
std::vector<double> generate(int n) {
    std::mt19937_64 random(20261214u + static_cast<unsigned>(n));
    std::uniform_real_distribution<double> place(0.0, 1.0);
    std::normal_distribution<double> error(0.0, 0.15);
    std::vector<double> x(static_cast<std::size_t>(n));
    std::vector<double> y(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        x[static_cast<std::size_t>(i)] = place(random);
        y[static_cast<std::size_t>(i)] = place(random);
    }
    std::vector<double> lower;
    for (int i = 1; i < n; ++i)
        for (int j = 0; j < i; ++j) {
            const double dx = x[static_cast<std::size_t>(i)] - x[static_cast<std::size_t>(j)];
            const double dy = y[static_cast<std::size_t>(i)] - y[static_cast<std::size_t>(j)];
            const double d = std::sqrt(dx * dx + dy * dy) * std::exp(error(random));
            lower.push_back(std::round(d * 1e8) / 1e8 + 1e-8);  // never 0
        }
    return lower;
}

std::string fixed8(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.8f", value);
    return text;
}

// The matrix file MINISSA reads and the full matrix as CSV for R.
void write_files(int n, const std::vector<double>& lower, const std::string& matrix, const std::string& csv) {
    std::ofstream out(matrix, std::ios::binary);
    out << "MATRIX,1\r\nTITLE,Bench\r\nNAMES";
    for (int i = 1; i <= n; ++i) out << ",V" << i << " P" << i;
    out << "\r\n";
    const auto at = [&](int i, int j) {  // 0-based, i > j
        return lower[static_cast<std::size_t>(i) * static_cast<std::size_t>(i - 1) / 2 + static_cast<std::size_t>(j)];
    };
    for (int i = 0; i < n; ++i) {
        out << "V" << i + 1 << " P" << i + 1;
        for (int j = 0; j < i; ++j) out << ',' << fixed8(at(i, j));
        out << ",0\r\n";
    }
    std::ofstream full(csv, std::ios::binary);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            if (j > 0) full << ',';
            full << (i == j ? std::string("0") : fixed8(i > j ? at(i, j) : at(j, i)));
        }
        full << '\n';
    }
}

struct Figures {
    double seconds = 0.0;
    double cpu_seconds = 0.0;
    double one_thread_seconds = 0.0;  // the same run on one thread
    double one_thread_cpu_seconds = 0.0;
    double r_cpu_seconds = -1.0;  // not measured
};

// `matrix` names a file of the scratch directory.
Figures run_minissa(const std::string& matrix) {
    Figures figures;
    const double cpu = bench::process_cpu_seconds();
    const auto start = std::chrono::steady_clock::now();
    bench::run_batch_command(directory, "MINISSA", {"Bench", "M=1 DISS MIND=2 MAXD=2 MAXT=100000"}, {{"MATIN", matrix}},
                             scaling::run_minissa_command);
    figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    figures.cpu_seconds = bench::process_cpu_seconds() - cpu;
    return figures;
}

// isoMDS's processor time in R, or -1 when Rscript did not run.
double run_isomds(const std::string& csv) {
    const std::string script = "args <- commandArgs(trailingOnly = TRUE)\n"
                               "suppressMessages(library(MASS))\n"
                               "d <- as.dist(as.matrix(read.csv(args[1], header = FALSE)))\n"
                               "t <- system.time(fit <- isoMDS(d, k = 2, trace = FALSE))\n"
                               "writeLines(sprintf('%.3f %.5f', t[['user.self']] + t[['sys.self']], fit$stress / 100), "
                               "args[2])\n";
    double seconds = -1.0;
    double stress = 0.0;
    if (!bench::run_r_script(directory + "isomds.R", script, {csv, directory + "isomds.txt"}, seconds, stress))
        return -1.0;
    std::printf("  R isoMDS: %.3f cpu s, stress %.5f\n", seconds, stress);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    bool with_r = false;
    std::vector<int> sizes;
    for (int a = 1; a < argc; ++a) {
        const std::string argument = argv[a];
        long long n = 0;
        if (argument == "--with-r") {
            with_r = true;
        } else if (bench::parse_count(argument, n) && n >= 3 && n <= 5000) {
            sizes.push_back(static_cast<int>(n));
        } else {
            std::fprintf(stderr, "usage: %s [--with-r] [N ...]   (3 <= N <= 5000 points)\n", argv[0]);
            return 2;
        }
    }
    if (sizes.empty()) sizes = {200, 400, 800, 1200, 2000};

    directory = bench::make_scratch_directory("/tmp/kalv-minissa-bench-XXXXXX");
    bench::set_up_batch_session(directory, directory + "bench.lst");
    core::session_settings().OverwriteFiles = true;
    // As SET MAXV and MAXD would: matrices beyond the default 200 rows.
    core::session_settings().MaxVariables = 5000;
    core::session_settings().MaxMatrixDimension = 5000;
    std::printf("MINISSA, M=1 DISS MIND=2 MAXD=2 MAXT=100000; threads: %s\n", bench::thread_setting().c_str());
    const int threads = platform::worker_count();
    std::vector<std::pair<int, Figures>> results;
    for (const int n : sizes) {
        const std::string matrix = "points" + std::to_string(n) + ".mat";
        const std::string csv = directory + "points" + std::to_string(n) + ".csv";
        write_files(n, generate(n), directory + matrix, csv);
        std::printf("n = %d\n", n);
        std::fflush(stdout);
        platform::set_worker_count(1);
        const Figures one = run_minissa(matrix);
        std::printf("  MINISSA, 1 thread: %.3f s, %.3f cpu s\n", one.seconds, one.cpu_seconds);
        std::fflush(stdout);
        platform::set_worker_count(threads);
        Figures figures = run_minissa(matrix);
        figures.one_thread_seconds = one.seconds;
        figures.one_thread_cpu_seconds = one.cpu_seconds;
        std::printf("  MINISSA, %d threads: %.3f s, %.3f cpu s\n", threads, figures.seconds, figures.cpu_seconds);
        std::fflush(stdout);
        if (with_r) figures.r_cpu_seconds = run_isomds(csv);
        results.emplace_back(n, figures);
    }

    std::printf("\n%6s %12s %12s %8s %10s %8s %12s %10s\n", "n", "1 thread s", "all s", "all / 1", "cpu s",
                "factor", "R cpu s", "x R (cpu)");
    double previous = 0.0;
    for (const auto& [n, figures] : results) {
        std::printf("%6d %12.3f %12.3f %8.2f %10.3f ", n, figures.one_thread_seconds, figures.seconds,
                    figures.seconds / figures.one_thread_seconds, figures.cpu_seconds);
        if (previous > 0.0) std::printf("%8.2f ", figures.cpu_seconds / previous);
        else std::printf("%8s ", "");
        if (figures.r_cpu_seconds > 0.0)
            std::printf("%12.3f %10.2f", figures.r_cpu_seconds, figures.cpu_seconds / figures.r_cpu_seconds);
        std::printf("\n");
        previous = figures.cpu_seconds;
    }
    core::close_print_file();
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
    return 0;
}
