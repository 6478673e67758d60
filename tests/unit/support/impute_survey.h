// Generated surveys for the impute engine's larger tests and its benchmark:
// every variable driven by one latent normal factor per case, so that the
// regressions have something to find, with values missing completely at
// random. The same description and seed always give the same files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/impute_control_writer.h"

namespace impute::test_support {

enum class SurveyKind {
    Continuous,  // a + b z + e
    Binary,      // codes 1 and 2: z + e above 0
    Polytomous,  // codes 1 to 4: quarters of z + e
    Count,       // Poisson with mean exp(0.5 + 0.4 z)
    Mixed,       // 0, or an amount 3 + z + e / 2 when z + e is above 0
    Transfer,    // a continuous value carried along, never imputed
};

struct SurveyVariable {
    std::string name;
    SurveyKind kind = SurveyKind::Continuous;
    double missing_share = 0.0;  // each value missing with this probability
};

struct SurveySpec {
    std::vector<SurveyVariable> variables;
    int cases = 0;
    std::uint64_t data_seed = 1;
    ControlDescription control;  // flags, multiples, iterations, seed, print level ...; variables are set here
};

// The type word the engine reads for a kind.
std::uint16_t survey_type_word(SurveyKind kind);

// Writes <folder>/<base>.ctl and its data set <folder>/survey.dat.
void write_survey(const std::string& folder, const std::string& base, const SurveySpec& spec);

}  // namespace impute::test_support
