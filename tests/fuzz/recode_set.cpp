// Compiled recode sets as bytes: the loader's checks, then the executor on a
// few cases of every set the loader takes.
#include "fuzz_session.h"
#include "fuzz_target.h"
#include "recode_fuzz_cases.h"

#include "core/recode/recode_executor.h"
#include "core/recode/recode_set.h"

KALV_FUZZ_TARGET(recode_set) {
    using namespace kalv;
    fuzz::begin_fuzz_run();
    core::seed_recode_random(1);
    core::store_recode_set(1, std::vector<char>(data, data + size));
    core::LoadedRecodeSet set;
    if (core::load_recode_set(1, set)) fuzz::run_recode_cases(set);
}
