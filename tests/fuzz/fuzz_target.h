// One fuzz target per reader of outside input. A target file says
//
//     KALV_FUZZ_TARGET(matrix_file) { ...use data, size... }
//
// Built for libFuzzer (KALV_LIBFUZZER) the body becomes LLVMFuzzerTestOneInput;
// built into the corpus replay it is registered under its name, and the
// replay runs it on every file of tests/fuzz/corpus/NAME/ and tests/fuzz/seeds/NAME/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kalv::fuzz {

using FuzzFunction = void (*)(const std::uint8_t* data, std::size_t size);

struct FuzzTarget {
    std::string_view name;
    FuzzFunction function;
};

// The targets linked into this program, in registration order.
std::vector<FuzzTarget>& fuzz_targets();

inline bool register_fuzz_target(std::string_view name, FuzzFunction function) {
    fuzz_targets().push_back({name, function});
    return true;
}

}  // namespace kalv::fuzz

#ifdef KALV_LIBFUZZER
#define KALV_FUZZ_TARGET(name)                                                               \
    static void kalv_fuzz_##name(const std::uint8_t* data, std::size_t size);                \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {      \
        kalv_fuzz_##name(data, size);                                                        \
        return 0;                                                                            \
    }                                                                                        \
    static void kalv_fuzz_##name(const std::uint8_t* data, std::size_t size)
#else
#define KALV_FUZZ_TARGET(name)                                                               \
    static void kalv_fuzz_##name(const std::uint8_t* data, std::size_t size);                \
    [[maybe_unused]] static const bool kalv_fuzz_registered_##name =                         \
        kalv::fuzz::register_fuzz_target(#name, kalv_fuzz_##name);                           \
    static void kalv_fuzz_##name(const std::uint8_t* data, std::size_t size)
#endif
