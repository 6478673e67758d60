// RECODE statements as a run file holds them (set headers, statements,
// declarations, END), compiled; every set compiled is loaded and run.
#include "fuzz_session.h"
#include "fuzz_target.h"
#include "recode_fuzz_cases.h"

#include "core/options/statement_input.h"
#include "core/recode/recode_executor.h"
#include "core/recode/recode_set.h"
#include "core/session_state.h"
#include "session/recode/compiler_state.h"
#include "session/recode/recode_command.h"

KALV_FUZZ_TARGET(recode_compiler) {
    using namespace kalv;
    fuzz::begin_fuzz_run();
    core::seed_recode_random(1);
    core::open_statement_text(core::kMainRunfileUnit, std::string(fuzz::as_text(data, size)), "recode.run");
    core::session_state().CurrentCommandName = "RECODE";
    session::run_recode_command();
    core::run_status() = core::RunStatus{};
    for (int number = 1; number <= session::kRecodeMaxSetNumber; ++number) {
        if (!core::recode_set_defined(number)) continue;
        core::LoadedRecodeSet set;
        if (!core::load_recode_set(number, set)) fuzz::fuzz_invariant_failed("a compiled set does not load");
        fuzz::run_recode_cases(set);
    }
}
