/*
 * Turns a survey description into a control file and a binary data set that agree on the order of
 * variables. Each case draws one latent factor, and every value is computed from it plus fresh
 * noise, then perhaps replaced by the missing code. All draws come from one engine in a fixed
 * sequence, so adding, removing or reordering a draw changes all the data after it.
 */
#include "support/impute_survey.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <stdexcept>

namespace impute::test_support {
namespace {

// Normal deviates by Box-Muller from a fixed 64-bit engine: the same on
// every platform and library.
class Deviates {
public:
    explicit Deviates(std::uint64_t seed) : engine_(seed) {}
    // The top 53 bits fill a double's precision; the added half keeps the result above 0, so the
    // logarithm in normal() stays finite.
    double uniform() { return (static_cast<double>(engine_() >> 11) + 0.5) * 0x1.0p-53; }
    double normal() {
        const double u1 = uniform();
        const double u2 = uniform();
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
    }
    // Poisson by inversion (small means).
    double poisson(double mean) {
        const double u = uniform();
        double term = std::exp(-mean);
        double cumulative = term;
        int k = 0;
        // With mean 1 and u = 0.5, the sum goes from 0.368 to 0.736 and the result is 1. The cap
        // ends the loop when rounding leaves the sum below u.
        while (cumulative < u && k < 1000) {
            ++k;
            term *= mean / k;
            cumulative += term;
        }
        return k;
    }

private:
    std::mt19937_64 engine_;
};

double value_of(SurveyKind kind, int index, double z, Deviates& random) {
    // Drawn for every kind, even Count, which does not use it.
    const double e = random.normal();
    switch (kind) {
    case SurveyKind::Continuous:
    case SurveyKind::Transfer: return index + (0.5 + 0.1 * (index % 7)) * z + e;
    case SurveyKind::Binary: return z + e > 0.0 ? 2.0 : 1.0;
    case SurveyKind::Polytomous: {
        const double x = z + e;
        // z + e has variance 2, so its quartiles lie near -0.95, 0 and 0.95.
        return x < -0.95 ? 1.0 : x < 0.0 ? 2.0 : x < 0.95 ? 3.0 : 4.0;
    }
    case SurveyKind::Count: return random.poisson(std::exp(0.5 + 0.4 * z));
    case SurveyKind::Mixed: return z + e > 0.0 ? 3.0 + z + e / 2.0 : 0.0;
    }
    return 0.0;
}

}  // namespace

std::uint16_t survey_type_word(SurveyKind kind) {
    switch (kind) {
    case SurveyKind::Continuous: return 1;
    case SurveyKind::Binary: return 2;
    case SurveyKind::Polytomous: return 4;
    case SurveyKind::Count: return 5;
    case SurveyKind::Mixed: return 3;
    case SurveyKind::Transfer: return 0x21;
    }
    return 1;
}

void write_survey(const std::string& folder, const std::string& base, const SurveySpec& spec) {
    ControlDescription control = spec.control;
    control.variables.clear();
    for (const SurveyVariable& variable : spec.variables) {
        control.variables.push_back({variable.name, survey_type_word(variable.kind)});
    }
    control.text_block = "survey";
    write_control_file(folder + base + ".ctl", control);

    std::ofstream out(folder + "survey.dat", std::ios::binary | std::ios::trunc);
    Deviates random(spec.data_seed);
    const double missing_value = -DBL_MAX;
    for (int c = 0; c < spec.cases; ++c) {
        const double z = random.normal();
        for (std::size_t v = 0; v < spec.variables.size(); ++v) {
            const SurveyVariable& variable = spec.variables[v];
            double value = value_of(variable.kind, static_cast<int>(v), z, random);
            // The draw happens even at a share of 0, so changing a share leaves all other values
            // as they were.
            if (random.uniform() < variable.missing_share) value = missing_value;
            out.write(reinterpret_cast<const char*>(&value), sizeof value);
        }
    }
    if (!out) throw std::runtime_error("cannot write " + folder + "survey.dat");
}

}  // namespace impute::test_support
