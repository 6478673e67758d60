// A stand-in for the imputation package's driver, for the end-to-end tests of
// QUORVEX only: it reads the setup QUORVEX writes, runs the DATA step (the
// exchange data into the engine's data set) and the IMPUTE step (a control
// file, the real `impute`, its <base>.cor laid over the data), and leaves
// each step's listing and log where QUORVEX reads them. DESCRIBE and REGRESS
// are answered with an error line. Never installed; no part of the product.
#pragma once

#include "support/impute_control_writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace standin {

// Value of a missing cell in the exchange data and the imputed data.
inline constexpr double kExchangeMissing = 1500000000.0;

// What the stand-in takes from a setup.
struct DriverSetup {
    std::vector<std::string> names;  // the setup names of %GETDATA, in order
    bool impute = false, describe = false, regress = false;
    std::string title;
    int print_level = 2;
    std::vector<std::uint16_t> type_words;  // one per name
    int multiples = 0;                      // 0: no MULTIPLES statement
    int iterations = 2;
    int seed = 1;
    bool perturb_sir = false;
    int maxlogi = 50;
    bool has_mincodi = false, has_minrsqd = false, has_maxpred = false;
    double mincodi = 0, minrsqd = 0;
    int maxpred = 0;
    std::vector<std::string> unsupported;  // INTERACT, BOUNDS, RESTRICT as met
};

// Reads a setup's text (LF or CR LF line ends; names without regard to case).
DriverSetup read_setup(const std::string& text);

// The engine's control file for the setup; the data set is <root>_data.
impute::test_support::ControlDescription control_for(const DriverSetup& setup, const std::string& root);

// The exchange data as the engine's data set: 1500000000 becomes -DBL_MAX.
std::string engine_data_set(const std::string& exchange);

// The imputed data from the exchange data and the engine's <base>.cor:
// each multiple's cases in order, the imputed values laid over them, then
// (with MULTIPLES) the multiple and observation numbers right-aligned in
// `multiple_width` and `observation_width` columns. False, with `problem`
// set, when a record of the .cor does not fit the run.
bool imputed_data(const std::string& exchange, std::size_t variables, const std::string& correction, int multiples,
                  bool numbered, int multiple_width, int observation_width, std::string& out, std::string& problem);

// The whole driver run for `setup_path` (<dir><root>.SET); the engine's path
// comes from `impute_program`. Returns the driver's exit code: 0 when every
// step it ran succeeded, else 1.
int run_driver(const std::string& setup_path, const std::string& impute_program);

}  // namespace standin
