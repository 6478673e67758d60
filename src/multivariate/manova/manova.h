// MANOVA: multivariate analysis of variance of p dependent variates, with q
// covariates, on a complete factorial design of up to 12 factors. The cell
// means are described by a basis of the design (Kronecker products of
// one-way contrasts, or a design matrix), orthonormalised in the metric of the
// cell counts; each test statement tests the next rows of that basis.
#pragma once

#include "multivariate/manova/manova_matrix.h"

#include <string>
#include <vector>

namespace kalv::multivariate {

inline constexpr int kMaxManovaFactors = 12;
inline constexpr int kManovaTestNameLength = 16;

// Contrast kinds of a factor; a CMAT factor holds minus its matrix number.
inline constexpr int kNominalContrasts = 1;
inline constexpr int kHelmertContrasts = 2;

struct ManovaFactor {
    int Variable = 0;
    int Levels = 0;                 // codes 1..Levels
    int ContrastKind = kNominalContrasts;
    long long Stride = 1;           // product of the levels of the later factors
};

struct ManovaTest {
    std::string Name;  // 16 characters
    int Degrees = 0;   // 0: the natural degrees of the effect
};

// The command's private block, kept for the session.
struct ManovaModuleData {
    int VariateCount = 0;         // p
    int CovariateCount = 0;       // q
    int DesignMatrixNumber = 0;
    std::vector<int> Augment;     // estimates added to the error term
    std::vector<int> Reorder;     // basis-row swap list
    int RepetitionVariable = 0;   // variable number; 0 none
    int RepetitionPosition = 0;   // its position in VariableList
    std::vector<ManovaFactor> Factors;
    std::vector<ManovaTest> Tests;
    bool DegreesRegrouped = false;
    long long CellCount = 1;      // G
    int MaxLevels = 0;
    int RecodeNumber = 0;
    bool PrintDictionary = false;
    bool PrintLabels = false;
    bool PrintMeans = false;
    bool PrintBasis = false;
    bool PrintCorrelations = false;  // accepted; prints nothing more
    int UnitSet = 0;
    int RequestedCount = 0;
    std::vector<int> VariableList;  // variates, covariates, factors, repetition variable
};

ManovaModuleData& manova_module_data();

// The command entry.
void run_manova_command();

// Options from dialogs 190 and 191 or the run file; prints the design lines
// and opens the data (GETDIC, SETDIC). AbortFlag on failure or cancel.
void read_manova_options();

// ---- the design basis ----

// The one-way basis K_f of each factor: levels x levels, column 1 the
// constant, then the contrasts. Reads the CMAT matrices.
std::vector<ManovaMatrix> build_factor_bases(const ManovaModuleData& data);

// The G x G factorial basis (rows are basis vectors, columns cells). Natural
// degrees of freedom go to the tests unless they were regrouped.
ManovaMatrix build_design_basis(ManovaModuleData& data, const std::vector<ManovaMatrix>& bases);

// The G x G leading part of DMATRIX's matrix, and its title; AbortFlag on failure.
ManovaMatrix read_design_matrix(const ManovaModuleData& data, std::string& title);

// Swaps rows i and list[i] in turn, for every entry of the list.
void reorder_basis_rows(ManovaMatrix& basis, const std::vector<int>& list);

// The "Basis of Design" table.
void print_design_basis(const ManovaModuleData& data, const ManovaMatrix& basis,
                        const std::vector<std::string>& cell_labels, const std::string& design_title);

// Each factor's code per cell, two characters per factor.
std::vector<std::string> manova_cell_labels(const ManovaModuleData& data);

// ---- one group's analysis ----

// What the data pass and the estimates give the error term and the tests.
struct ManovaGroup {
    int Cases = 0;                     // N
    std::vector<double> CellCounts;    // per cell
    ManovaMatrix Means;                // (p+q) x G, then the orthogonal estimates (column = basis row)
    ManovaMatrix Within;               // within-cells cross products, (p+q) x (p+q)
    ManovaMatrix InverseFactor;        // L^-1, G x G
};

// The error term and the tests of one group (error analysis, covariates,
// hypothesis tests). Returns false when the group has too few degrees of
// freedom; AbortFlag when the command must end.
bool report_manova_group(const ManovaModuleData& data, const ManovaGroup& group);

}  // namespace kalv::multivariate
