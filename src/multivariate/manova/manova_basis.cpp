// The basis of the design: one-way bases per factor (nominal, Helmert or from
// a contrast matrix), their Kronecker products effect by effect, or a design
// matrix read whole; the reorder swaps and the printed basis.
#include "multivariate/manova/manova.h"

#include "core/listing/listing.h"
#include "core/listing/matrix_printer.h"
#include "core/listing/run_status.h"
#include "core/matrix/matrix_files.h"
#include "core/text/field_format.h"

#include <numeric>
#include <string>
#include <utility>

namespace kalv::multivariate {
namespace {

// Full storage of a lower triangle; the unit's file is read even when the
// session holds that matrix number already.
constexpr std::string_view kDesignReadOptions = "12 F";

// Matrix n of the unit with at least `rows` x `columns`; AbortFlag otherwise.
bool read_design_file(std::string_view unit, int number, int rows, int columns, core::MatrixContents& contents) {
    // The abort flag has to be tested before the size check, so that a failed read does not also
    // report the matrix as too small.
    core::read_matrix_file(unit, number, kDesignReadOptions, contents, false);
    if (core::aborted()) return false;
    // A larger matrix is accepted, and the callers then use its leading rows and columns.
    if (contents.row_count < rows || contents.column_count < columns) {
        core::report_error("Matrix " + std::to_string(number) + " is too small: " + std::to_string(rows) +
                           " rows and " + std::to_string(columns) + " columns needed");
        core::set_abort_flag();
        return false;
    }
    return true;
}

// Values lie column by column, so the stride is the file's own row count and not the size the
// caller asked for. With 5 rows, element (1, 2) is values[2 * 5 + 1] = values[11].
double element(const core::MatrixContents& contents, int i, int j) {
    return contents.values[static_cast<std::size_t>(j) * static_cast<std::size_t>(contents.row_count) +
                           static_cast<std::size_t>(i)];
}

// Column j sets level j against the last level. For k = 3 the columns are (1, 1, 1), (1, 0, -1)
// and (0, 1, -1), so every contrast column sums to zero.
ManovaMatrix nominal_basis(int k) {
    ManovaMatrix basis(k, k);
    for (int r = 0; r < k; ++r) basis(r, 0) = 1.0;
    for (int j = 1; j < k; ++j) {
        basis(j - 1, j) = 1.0;
        basis(k - 1, j) = -1.0;
    }
    return basis;
}

// Column j sets level j against the mean of the levels after it, the weights of those levels
// summing to -1. For k = 3 the contrast columns are (1, -1/2, -1/2) and (0, 1, -1).
ManovaMatrix helmert_basis(int k) {
    ManovaMatrix basis(k, k);
    for (int r = 0; r < k; ++r) basis(r, 0) = 1.0;
    for (int j = 1; j < k; ++j) {
        basis(j - 1, j) = 1.0;
        for (int r = j; r < k; ++r) basis(r, j) = -1.0 / (k - j);
    }
    return basis;
}

// K = A J with J = S' (S S')^-1 and A = [1 | I]: S's rows are the contrasts,
// its first column the constant of the one-way model.
ManovaMatrix cmat_basis(int factor, int k, int number) {
    core::MatrixContents contents;
    // On failure the result is an empty 0 x 0 matrix, which must not be indexed;
    // build_factor_bases tests the abort flag for this.
    if (!read_design_file("CMAT" + std::to_string(factor), number, k, k + 1, contents)) return {};
    ManovaMatrix s(k, k + 1);
    for (int i = 0; i < k; ++i)
        for (int j = 0; j <= k; ++j) s(i, j) = element(contents, i, j);
    ManovaMatrix p(k, k);
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j)
            for (int t = 0; t <= k; ++t) p(i, j) += s(i, t) * s(j, t);
    // S S' has an inverse only when the k contrast rows are linearly independent. Nothing tests
    // this here, so dependent rows show up as infinite, undefined or very large values in the
    // basis.
    const ManovaMatrix inverse = invert_by_bordering(p, k);
    ManovaMatrix jm(k + 1, k);
    for (int r = 0; r <= k; ++r)
        for (int c = 0; c < k; ++c)
            for (int t = 0; t < k; ++t) jm(r, c) += s(t, r) * inverse(t, c);
    ManovaMatrix basis(k, k);
    // Multiplying by A = [1 | I] adds the constant's row of J to the row of each level, hence the
    // shift to r + 1.
    for (int r = 0; r < k; ++r)
        for (int c = 0; c < k; ++c) basis(r, c) = jm(0, c) + jm(r + 1, c);
    return basis;
}

// The factor sets of size i in the order of the tests: from the last i
// factors, stepping at the first position k that does not hold k.
std::vector<std::vector<int>> effects_of_size(int factors, int size) {
    std::vector<std::vector<int>> effects;
    std::vector<int> e(static_cast<std::size_t>(size));
    std::iota(e.begin(), e.end(), factors - size + 1);
    // For 3 factors and size 2 the sets come as {2,3}, {1,3}, {1,2}. From {1,3} the first position
    // not holding its own number is 2, with top = 3, so positions 1 and 2 become 1 and 2. The set
    // {1..size} is the last, as no position is left to step.
    for (;;) {
        effects.push_back(e);
        int k = 1;
        while (k <= size && e[static_cast<std::size_t>(k - 1)] == k) ++k;
        if (k > size) return effects;
        const int top = e[static_cast<std::size_t>(k - 1)];
        for (int t = 1; t <= k; ++t) e[static_cast<std::size_t>(t - 1)] = top - k + t - 1;
    }
}

}  // namespace

// The result keeps the order of data.Factors, because build_design_basis looks bases up by factor
// index. After an abort the list is empty, so the flag must be tested before the bases are used.
std::vector<ManovaMatrix> build_factor_bases(const ManovaModuleData& data) {
    std::vector<ManovaMatrix> bases;
    for (std::size_t f = 0; f < data.Factors.size(); ++f) {
        const ManovaFactor& factor = data.Factors[f];
        if (factor.ContrastKind < 0) {
            bases.push_back(cmat_basis(static_cast<int>(f) + 1, factor.Levels, -factor.ContrastKind));
            if (core::aborted()) return {};
        } else if (factor.ContrastKind == kHelmertContrasts) {
            bases.push_back(helmert_basis(factor.Levels));
        } else {
            bases.push_back(nominal_basis(factor.Levels));
        }
    }
    return bases;
}

// Row 0 is the constant; the effects follow by size, each taking the product of (levels - 1) rows.
// With levels 2 and 3 that is 1 row, then 2 for factor 2, 1 for factor 1 and 2 for their
// interaction: 6 rows for 6 cells. Tests receive their degrees in this same order, so changing it
// would pair tests with the wrong rows.
ManovaMatrix build_design_basis(ManovaModuleData& data, const std::vector<ManovaMatrix>& bases) {
    const auto g = static_cast<int>(data.CellCount);
    const auto factors = static_cast<int>(data.Factors.size());
    ManovaMatrix basis(g, g);
    // codes[f][c]: factor f's level (0-based) in cell c.
    std::vector<std::vector<int>> codes(static_cast<std::size_t>(factors), std::vector<int>(static_cast<std::size_t>(g)));
    for (int f = 0; f < factors; ++f) {
        const ManovaFactor& factor = data.Factors[static_cast<std::size_t>(f)];
        // The last factor varies fastest over the cells. With levels 2 and 3 the strides are 3 and
        // 1, so cell 4 has the 0-based levels 4 / 3 = 1 and 4 % 3 = 1.
        for (int c = 0; c < g; ++c)
            codes[static_cast<std::size_t>(f)][static_cast<std::size_t>(c)] =
                static_cast<int>((c / factor.Stride) % factor.Levels);
    }
    // Natural degrees for the tests there are; untested effects stay in the basis.
    std::size_t next_test = 0;
    const auto set_degrees = [&](int degrees) {
        if (!data.DegreesRegrouped && next_test < data.Tests.size()) data.Tests[next_test].Degrees = degrees;
        ++next_test;
    };
    set_degrees(1);
    for (int c = 0; c < g; ++c) basis(0, c) = 1.0;
    int row = 1;
    for (int size = 1; size <= factors; ++size) {
        for (const std::vector<int>& effect : effects_of_size(factors, size)) {
            int degrees = 1;
            for (int f : effect) degrees *= data.Factors[static_cast<std::size_t>(f - 1)].Levels - 1;
            set_degrees(degrees);
            // Contrast indices, the first factor's slowest.
            std::vector<int> j(effect.size(), 1);
            for (int n = 0; n < degrees && row < g; ++n, ++row) {
                for (int c = 0; c < g; ++c) {
                    double value = 1.0;
                    // Factors outside the effect add no product term, which amounts to using their
                    // constant column. For nominal contrasts with levels 2 and 3, cell 4 and j =
                    // (1, 2) give -1 * 1 = -1.
                    for (std::size_t e = 0; e < effect.size(); ++e) {
                        const auto f = static_cast<std::size_t>(effect[e] - 1);
                        value *= bases[f](codes[f][static_cast<std::size_t>(c)], j[e]);
                    }
                    basis(row, c) = value;
                }
                // Advances the indices like an odometer: the last one steps first, and a full one
                // goes back to 1 and carries to the left. They restart at 1 because column 0 is
                // the constant, not a contrast.
                for (std::size_t e = effect.size(); e-- > 0;) {
                    if (++j[e] < data.Factors[static_cast<std::size_t>(effect[e] - 1)].Levels) break;
                    j[e] = 1;
                }
            }
        }
    }
    return basis;
}

ManovaMatrix read_design_matrix(const ManovaModuleData& data, std::string& title) {
    const auto g = static_cast<int>(data.CellCount);
    core::MatrixContents contents;
    if (!read_design_file("DMATRIX", data.DesignMatrixNumber, g, g, contents)) return {};
    // The title is set only after a successful read; on failure the caller's string stays as it
    // was.
    title = contents.title;
    ManovaMatrix basis(g, g);
    for (int i = 0; i < g; ++i)
        for (int j = 0; j < g; ++j) basis(i, j) = element(contents, i, j);
    return basis;
}

// The swaps act on the rows as earlier swaps left them, so the list is not a permutation: {2, 1}
// swaps rows 1 and 2 twice and restores them. Entries are 1-based, and those outside 1..n are
// skipped. Row order matters to orthonormalize_basis_rows, which projects each row on the rows
// before it.
void reorder_basis_rows(ManovaMatrix& basis, const std::vector<int>& list) {
    const int n = basis.rows();
    for (int i = 0; i < static_cast<int>(list.size()) && i < n; ++i) {
        const int other = list[static_cast<std::size_t>(i)] - 1;
        if (other < 0 || other >= n) continue;
        for (int c = 0; c < basis.columns(); ++c) std::swap(basis(i, c), basis(other, c));
    }
}

// Uses the same cell numbering as build_design_basis, so that label c describes column c of the
// basis. The width of 24 holds two characters for each of kMaxManovaFactors factors.
std::vector<std::string> manova_cell_labels(const ManovaModuleData& data) {
    const auto g = static_cast<int>(data.CellCount);
    std::vector<std::string> labels;
    for (int c = 0; c < g; ++c) {
        std::string label;
        for (const ManovaFactor& factor : data.Factors)
            label += core::format_int((c / factor.Stride) % factor.Levels + 1, 2);
        labels.push_back(core::format_text(label, 24));
    }
    return labels;
}

void print_design_basis(const ManovaModuleData& data, const ManovaMatrix& basis,
                        const std::vector<std::string>& cell_labels, const std::string& design_title) {
    const auto g = static_cast<int>(data.CellCount);
    std::string title = "Basis of Design";
    // A basis read from a file is told apart by its own title, placed after the 16-character
    // heading.
    if (data.DesignMatrixNumber != 0) title = core::format_text(title, 16) + design_title;
    std::vector<int> numbers(static_cast<std::size_t>(g));
    std::iota(numbers.begin(), numbers.end(), 1);
    core::print_matrix(basis.values(), g, g, g, numbers, numbers, 8, 3, "00000000010010000000000", title, {},
                       cell_labels);
}

}  // namespace kalv::multivariate
