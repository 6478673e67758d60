// CHANGE_RESPONSE: true change against response uncertainty in three-wave
// panels on one categorical item, from two turnover tables (wave 0 by wave 1,
// wave 0 by wave 2) and a pattern of allowed transitions read as matrices.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kalv::factor {

// The command's block, kept for the session.
struct ChangeResponseModuleData {
    bool print_all = false;             // PRINT=ALL: intermediate items too
    int table1_matrix = 1;              // TAB1=
    int table2_matrix = 2;              // TAB2=
    int pattern_matrix = 3;             // PAT=
    std::vector<double> time_periods;   // T=: table 1's, table 2's, further ones; the last is 1
    std::vector<double> projection_times;         // TS=
    std::vector<std::vector<int>> dichotomies;    // rows lumped into the positive category
    int category_count = 0;             // n, set once table 1 is read
};

ChangeResponseModuleData& change_response_module_data();

// A table of counts with totals, (n + 1) x (n + 1) by columns: cell (i, j)
// counts the respondents in category i at the earlier wave and j at the
// later one; column n + 1 holds the row totals, row n + 1 the column totals.
struct TransitionTable {
    int n = 0;
    std::vector<double> cells;
    double& at(int i, int j) { return cells[static_cast<std::size_t>((j - 1) * (n + 1) + i - 1)]; }
    double at(int i, int j) const { return cells[static_cast<std::size_t>((j - 1) * (n + 1) + i - 1)]; }
};

// Clears row and column n + 1 of an (n + 1) x (n + 1) table (by columns) and
// sums the n x n part into them.
void add_table_totals(std::vector<double>& cells, int n);

// What one run reads: the two tables and the pattern (n x n by columns,
// each cell truncated toward zero; non-zero off the diagonal allows the
// transition).
struct ChangeResponseInput {
    TransitionTable table1;   // wave 0 by wave 1
    TransitionTable table2;   // wave 0 by wave 2
    std::vector<double> pattern;
    std::string table1_title, table2_title, pattern_title;
    bool panel_converged = false;  // the panel's rates settled: the analyses go on
};

// The estimation's stopping rules.
struct RateLimits {
    double tolerance = 1e-7;  // a series term is negligible below it squared
    int max_terms = 50;
    int max_iterations = 100;
};

// A Q-matrix estimate, (n + 1) x (n + 1) by columns (the n x n part used).
struct RateEstimate {
    int n = 0;
    std::vector<double> q;
    int iterations = 0;            // max_iterations + 1 when it failed to converge
    bool converged = false;
    bool series_too_long = false;  // a series needed more than max_terms terms; q is unusable
};

// The rates whose exp(Q) gives the table's row proportions, off-diagonal
// rates the pattern (n x n by columns) forbids held at 0.
RateEstimate estimate_transition_rates(const TransitionTable& table, const std::vector<double>& pattern,
                                       const RateLimits& limits);

// exp(Q time) by its series, (n + 1) x (n + 1) with row and column totals;
// a row whose series is too long keeps its sum so far after a listing line.
std::vector<double> compute_transition_probabilities(const RateEstimate& rates, double time,
                                                     const RateLimits& limits);

// Prints an estimate under its label ("FOR TABLE 1:"); a failure to
// converge under its own title, a series too long as one line.
void print_transition_rates(const RateEstimate& rates, std::string_view label, const RateLimits& limits);

// The transition probabilities from wave 1 to wave 2, A^-1 B of the two
// tables' counts, with totals; false when table 1 is singular.
bool compute_panel_probabilities(const TransitionTable& table1, const TransitionTable& table2,
                                 TransitionTable& panel);

// P(I0,J0), the joint distribution of two answers at one moment (PJ), and
// PJ over the root of the wave-0 proportions' product (PR), (n + 1) x (n + 1)
// with totals.
struct ResponseEstimate {
    int n = 0;
    std::vector<double> pj, pr;
};

// PJ and PR of a table and the panel's exp(Q t) over its time; false when
// exp(Q t) is singular.
bool estimate_response(const TransitionTable& table, const std::vector<double>& probabilities,
                       ResponseEstimate& estimate);

// What PJ gives, each (n + 1) x (n + 1) with totals.
struct ResponseStatistics {
    std::vector<double> covariances;
    std::vector<double> independent_elements;  // M*
    std::vector<double> contagion;             // 1 / (M* - 1)
    std::vector<double> relative_marginals;    // p(i) / (p(i) + p(j))
};

ResponseStatistics compute_response_statistics(const std::vector<double>& pj, int n);

// The response analysis at time k (1 or 2) with table k, printed; false
// when the command ends (a singular exp(Q t), or cancel).
bool run_response_analysis(const TransitionTable& table, const std::vector<double>& probabilities, int k,
                           bool print_all);

// The two-state model of one dichotomy, its quantities in the order they
// are computed. Nothing is guarded: a zero covariance or grand total gives
// infinities or not-a-number values, printed as they come.
struct DichotomyFit {
    double p0 = 0, p1 = 0, p2 = 0;  // proportions positive at waves 0, 1 and 2
    double q1 = 0, q2 = 0;          // positive at wave 0 and at wave 1 (2)
    double r = 0;                   // cov2 / cov1
    double d = 0;                   // time from wave 1 to wave 2
    double movement = 0;            // K
    double decay = 0;               // exp(-K t1)
    double equilibrium = 0;         // pe
    double persistent_variance = 0; // V
    double departure = 0;           // Y, from equilibrium at wave 0
    double polarization = 0;        // Pol

    // The projected proportion positive (M) and positive at wave 0 and then (J).
    struct Projection {
        double m, j;
    };
    Projection project(double time) const;

    // The average individual change, from the Polya weights.
    struct Change {
        double positive = 0, negative = 0;
    };
    Change individual_change() const;
};

DichotomyFit fit_dichotomy(const TransitionTable& table1, const TransitionTable& table2, const std::vector<int>& rows,
                           double t1, double d);

// The Polya-Eggenberger probabilities of 0..points - 1 successes in
// points - 1 trials with probability p and this contagion.
std::vector<double> compute_polya_weights(double p, double contagion, int points);

// Fits and prints one dichotomy: projections, parameters, actual and fitted
// proportions and the average individual change.
void analyse_dichotomy(const TransitionTable& table1, const TransitionTable& table2, const std::vector<int>& rows,
                       const std::vector<double>& projection_times, double t1, double d);

// The command entry.
void run_change_response_command();

// Reads the options (run file or dialog 218) and prints the heading; false
// when the command ends (AbortFlag, and CancelFlag on cancel, set).
bool read_change_response_options();

// Reads TABLE1, TABLE2 and PATTERN, checks them and the dichotomies, and
// prints them with the time periods and dichotomies; false when the command
// ends (AbortFlag set).
bool read_change_response_input(const ChangeResponseModuleData& data, ChangeResponseInput& input);

// Pattern cell (i, j), 1-based, allows a transition from i to j.
bool allows_transition(const ChangeResponseInput& input, int i, int j);

// A heading line and the values, 7 to a line (F10.4).
void print_value_list(std::string_view heading, const std::vector<double>& values);

}  // namespace kalv::factor
