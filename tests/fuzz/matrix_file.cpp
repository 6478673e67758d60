// Matrix text files parsed into session copies, read back in both storages
// with their means, and the full matrix written out again.
#include "fuzz_session.h"
#include "fuzz_target.h"

#include "core/files/file_assignment.h"
#include "core/listing/run_status.h"
#include "core/matrix/matrix_files.h"

#include <charconv>
#include <cstddef>
#include <string>

KALV_FUZZ_TARGET(matrix_file) {
    using namespace kalv;
    fuzz::begin_fuzz_run();
    const std::string_view text = fuzz::as_text(data, size);
    const std::string path = fuzz::write_scratch_file("fuzz.mat", text);
    // Ask for the matrix the file says it holds, so that the read goes on past the parse.
    int number = 1;
    if (text.starts_with("MATRIX,")) {
        std::from_chars(text.data() + 7, text.data() + text.size(), number);
        if (number < 1 || number > core::kMaxMatrixNumber) number = 1;
    }
    for (const char* options : {"N1", "N2"}) {
        core::run_status() = core::RunStatus{};
        core::assign_file("MATIN", path);
        core::MatrixContents matrix;
        const int form = core::read_matrix_file("MATIN", number, options, matrix, true);
        if (core::aborted()) return;
        // What a command indexes must be there.
        const auto rows = static_cast<std::size_t>(matrix.row_count);
        const auto columns = static_cast<std::size_t>(matrix.column_count);
        const bool packed = options[1] == '1' && (form & 4) != 0;
        if (matrix.values.size() != (packed ? rows * (rows + 1) / 2 : rows * columns) ||
            matrix.row_names.size() != rows || matrix.column_names.size() != columns)
            fuzz::fuzz_invariant_failed("matrix sizes");
        if (!packed) {
            core::assign_file("MATOUT", fuzz::scratch_directory() + "out.mat");
            core::write_matrix("MATOUT", number, "001", matrix);
        }
    }
}
