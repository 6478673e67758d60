// Run files: continuation lines, comments, END, &INCLUDE, &ONERROR and &SKIP,
// and the look over a batch run's files before it runs.
#include "fuzz_session.h"
#include "fuzz_target.h"

#include "core/options/statement_input.h"
#include "core/options/statement_reader.h"
#include "core/session_state.h"
#include "session/run_file_scan.h"

#include <string>

KALV_FUZZ_TARGET(statement_reader) {
    using namespace kalv;
    fuzz::begin_fuzz_run();
    if (size == 0) return;
    // &INCLUDE job.run finds a file, one that includes itself (written once).
    static const std::string included = fuzz::write_scratch_file("job.run", "TEST\r\n&INCLUDE job.run\r\nEND\r\n");
    // The first byte decides whether the previous command failed (for &ONERROR).
    core::session_state().CommandFailedFlag = (data[0] & 1) != 0;
    core::open_statement_text(core::kMainRunfileUnit, std::string(fuzz::as_text(data + 1, size - 1)), "main.run");
    // A batch run's files are gone over before it runs, as the reader will take them.
    session::note_files_named_by_run();
    for (int statements = 0; statements < 1000; ++statements) {
        const core::Statement statement = core::read_statement();
        if (statement.end && statement.text != "END") break;
        if (statement.text.size() > core::kMaxStatementLength + 1)
            fuzz::fuzz_invariant_failed("statement longer than its room");
    }
}
