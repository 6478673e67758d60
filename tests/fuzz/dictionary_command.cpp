// DICTIONARY's own reading of DICTIN: every variable transferred and one
// changed with new labels, or a list renumbered in pairs, so that the
// transfer, skipping, the trailer copy and the sort all see the input.
// Input: one byte choosing the run (bit 0), then the dictionary.
#include "fuzz_session.h"
#include "fuzz_target.h"

#include "core/files/file_assignment.h"
#include "core/files/logical_files.h"
#include "core/listing/run_status.h"
#include "core/options/statement_input.h"
#include "core/session_state.h"
#include "datamgmt/dictionary/dictionary_command.h"

#include <string>

namespace {

constexpr const char* kRuns[] = {
    "Every variable, V2 changed\r\nVARS=ALL PRINT=(CODE,OUTC)\r\nVARS=V2 WIDTH=3 LABELS='REPLACE:1=a,2=b'\r\n"
    "VARS=V9 NAME='new'\r\nEND\r\n",
    "Pairs\r\nRENUMBER=V1:V20,V3:V2 VARS=V1-V5\r\nVARS=V4 LABELS='NONE'\r\nEND\r\n",
};

}  // namespace

KALV_FUZZ_TARGET(dictionary_command) {
    using namespace kalv;
    fuzz::begin_fuzz_run();
    if (size == 0) return;
    // DICTIN takes only a file.
    core::assign_file("DICTIN", fuzz::write_scratch_file("fuzz.dic", fuzz::as_text(data + 1, size - 1)));
    core::assign_file("DICTOUT", fuzz::scratch_directory() + "out.dic");
    core::open_statement_text(core::kMainRunfileUnit, kRuns[data[0] & 1], "job.run");
    core::session_state().CurrentCommandName = "DICTIONARY";
    datamgmt::run_dictionary_command();
    core::finish_held_outputs(!core::aborted());
    core::close_statement_unit(core::kMainRunfileUnit);
}
