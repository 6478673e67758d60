#include "fuzz_session.h"

#include "core/cases/case_filter.h"
#include "core/cases/case_reader.h"
#include "core/cases/getdic.h"
#include "core/files/file_assignment.h"
#include "core/files/logical_files.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/options/statement_input.h"
#include "core/options/statement_log.h"
#include "core/options/statement_reader.h"
#include "core/recode/recode_executor.h"
#include "core/recode/recode_set.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "core/shared_text.h"
#include "core/sort/command_work_arrays.h"
#include "platform/dialogs/dialog.h"
#include "platform/dialogs/script_backend.h"
#include "platform/terminal/session_mode.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace kalv::fuzz {
namespace {

std::string make_scratch_directory() {
    // In $TMPDIR (tools/fuzz.sh points it at memory), as the session's own
    // scratch directory.
    std::string pattern = (std::filesystem::temp_directory_path() / "kalv-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) fuzz_invariant_failed("no scratch directory");
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(scratch_directory(), ignored);
    });
    return pattern + "/";
}

}  // namespace

const std::string& scratch_directory() {
    // Never destroyed: the exit handler that removes the directory still needs its name.
    static const std::string* directory = new std::string(make_scratch_directory());
    return *directory;
}

void begin_fuzz_run() {
    core::RunStatus& status = core::run_status();
    status = core::RunStatus{};
    for (int set = 1; set <= 2; ++set) core::end_data_pass(set, 3);
    status = core::RunStatus{};
    core::close_file_slots(core::kFirstFileSlot, core::kLastFileSlot);
    core::close_statement_unit(core::kMainRunfileUnit);
    core::reset_statement_reader();
    core::reset_statement_log();
    core::clear_case_filter();
    core::clear_recode_sets();
    core::free_command_work_arrays();
    core::clear_file_assignments();

    core::session_settings() = core::SessionSettings{};
    core::session_settings().DataDirectory = scratch_directory();
    core::session_settings().PageWidth = 256;
    core::session_settings().PageLength = 32000;
    core::session_settings().OverwriteFiles = true;  // a batch run would stop at an existing file
    // Small limits: the tables sized by them are allocated for every input.
    core::session_settings().MaxVariables = 100;
    core::session_settings().MaxMatrixDimension = 50;
    // A recode set that loops ends after a hundred thousand steps, not ten million.
    core::set_recode_instruction_limit(100'000);
    core::session_state() = core::SessionState{};
    core::session_state().StatementSourceUnit = core::kMainRunfileSource;
    core::set_batch_mode(true);
    core::shared_text() = core::SharedTextBuffers{};
    platform::set_terminal_input_for_testing(false);
    platform::use_dialog_script("");

    // The listing is formatted as ever, then dropped: a print file that
    // holds it would cost a write to a file for every line.
    if (!core::print_file_is_open()) core::open_print_file("/dev/null", false);
    core::listing_state() = core::ListingState{};
    core::listing_state().OutputUnit = core::kPrintFileUnit;
}

std::string write_scratch_file(std::string_view name, std::string_view bytes) {
    const std::string path = scratch_directory() + std::string(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string read_scratch_file(std::string_view name) {
    std::ifstream in(scratch_directory() + std::string(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void read_every_case(std::string_view flags, int missing_data_option) {
    int set = 0;
    int count = -64;
    std::vector<int> list;
    core::getdic(set, "IN  ", flags, 0, count, list, missing_data_option, 0);
    if (core::aborted()) return;
    core::setdic(set);
    if (core::aborted()) return;
    for (int cases = 0; cases < 10000; ++cases) {
        int end = 0;
        core::read_case(set, end);
        if (end != 0 || core::aborted()) break;
    }
    core::end_data_pass(set, 3);
}

void fuzz_invariant_failed(std::string_view what) {
    std::fprintf(stderr, "fuzz invariant failed: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

}  // namespace kalv::fuzz
