// Run files: continuation lines, comments, END, &INCLUDE, &ONERROR and &SKIP.
#include "fuzz_session.h"
#include "fuzz_target.h"

#include "core/options/statement_input.h"
#include "core/options/statement_reader.h"
#include "core/session_state.h"

KALV_FUZZ_TARGET(statement_reader) {
    using namespace kalv;
    fuzz::begin_fuzz_run();
    if (size == 0) return;
    // The first byte decides whether the previous command failed (for &ONERROR).
    core::session_state().CommandFailedFlag = (data[0] & 1) != 0;
    const std::string path = fuzz::write_scratch_file("job.run", fuzz::as_text(data + 1, size - 1));
    if (!core::open_statement_unit(core::kMainRunfileUnit, path)) return;
    for (int statements = 0; statements < 1000; ++statements) {
        const core::Statement statement = core::read_statement();
        if (statement.end && statement.text != "END") break;
        if (statement.text.size() > core::kMaxStatementLength + 1)
            fuzz::fuzz_invariant_failed("statement longer than its room");
    }
}
