// Runs a loaded recode set on a few cases, as the case reader would, up to
// the first run that fails: a run that meets the instruction limit takes
// seconds under the fuzzer's instrumentation, and the next would repeat it.
#pragma once

#include "core/cases/field_values.h"
#include "core/listing/run_status.h"
#include "core/recode/recode_executor.h"
#include "core/recode/recode_set.h"

#include <vector>

namespace kalv::fuzz {

inline void run_recode_cases(core::LoadedRecodeSet& set) {
    const double cases[][3] = {{1.0, 2.0, 3.0},
                               {0.0, -1.5, 1e9},
                               {core::MissingValue, core::InvalidValue, 7.0}};
    std::vector<core::RecodeVariableEntry> table(set.variables.size());
    int row = 0;
    for (const auto& values : cases) {
        for (std::size_t k = 0; k < table.size(); ++k) {
            table[k].value = values[k % 3];
            table[k].md1 = core::MissingValue;
            table[k].md2 = core::InvalidValue;
        }
        set.header.RecodeEndOfFileFlag = ++row == 3 ? 1 : 0;
        core::run_recode_program(set, table);
        if (core::aborted()) break;
    }
    core::run_status().AbortFlag = false;
}

}  // namespace kalv::fuzz
