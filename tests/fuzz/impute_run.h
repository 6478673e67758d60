// One run of impute's engine on the setup job.set in the scratch directory,
// under the guard the program runs it in, with little memory to size its
// buffers by (the fuzzer's inputs are small, and the block files' buffers
// would otherwise take a twentieth of the machine's memory per run). An
// exception the guard turned into a logged "Internal error" is a defect.
#pragma once

#include "fuzz_session.h"

#include "impute/runtime/run_guard.h"
#include "impute/runtime/system_services.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kalv::fuzz {

inline constexpr std::int64_t kImputeFuzzMemory = 4 << 20;

template <typename Body>
void run_impute(std::vector<std::string> options, Body body) {
    impute::runtime::set_available_memory_for_testing(kImputeFuzzMemory);
    std::vector<std::string> words = {"impute", scratch_directory() + "job.set"};
    words.insert(words.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // The log and listing are appended to run after run: each run starts them afresh.
    for (const char* name : {"job.log", "job.lst"}) std::filesystem::remove(scratch_directory() + name);
    impute::runtime::run_procedure_guarded(static_cast<int>(words.size()), argv.data(), body);
    const std::string log = read_scratch_file("job.log");
    if (log.find("Internal error") != std::string::npos) fuzz_invariant_failed(log);
}

}  // namespace kalv::fuzz
