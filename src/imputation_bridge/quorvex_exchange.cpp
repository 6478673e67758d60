// The files exchanged with the imputation package: text files of the run,
// the exchange data <root>_data of the selected cases, and the start of the
// package's driver, which the run waits for.
#include "imputation_bridge/quorvex_steps.h"

#include "core/cases/case_reader.h"
#include "core/files/file_assignment.h"
#include "core/files/logical_files.h"
#include "core/files/text_line_reader.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/session_settings.h"
#include "core/session_state.h"
#include "core/text/text_utils.h"
#include "platform/os/files.h"
#include "platform/os/output_file.h"
#include "platform/os/process.h"

#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>

namespace kalv::imputation_bridge {
namespace {

constexpr std::string_view kExchangeUnit = "QVX_DATA";

// The driver's places below the program directory, tried in this order.
constexpr std::string_view kDriverPlaces[] = {"drvlib/dravlin", "../drvlib/dravlin"};
// A run stopped while the driver works passes the stop on to the driver and
// its helpers, and gives them this long to end before they are killed.
constexpr std::chrono::seconds kDriverStopGrace{5};

bool report_write_failure(const std::string& path, int error) {
    core::run_status().IoStatus = error > 0 ? error : EIO;
    core::report_io_error(path);
    core::set_abort_flag();
    return false;
}

// A relative path handed to a program begins with "./", so that it never
// reads as an option ("-data/MYDATA.SET").
std::string argument_path(const std::string& path) {
    return platform::is_absolute_path(path) || path.starts_with("./") ? path : "./" + path;
}

}  // namespace

StagedTextFile::~StagedTextFile() {
    if (!temporary_.empty()) platform::remove_file_quietly(temporary_);
}

bool StagedTextFile::write(const std::string& path, const std::vector<std::string>& lines) {
    if (!temporary_.empty()) platform::remove_file_quietly(temporary_);
    temporary_.clear();
    platform::StagedFile out;
    bool written = out.open(path);
    for (std::size_t i = 0; written && i < lines.size(); ++i) written = out.write(lines[i]) && out.write("\r\n");
    if (!written || !out.finish()) {
        const int error = out.error();
        out.drop();
        return report_write_failure(path, error);
    }
    path_ = path;
    temporary_ = out.path();
    return true;
}

bool StagedTextFile::put_in_place() {
    if (temporary_.empty()) return true;
    const int error = platform::place_staged_file(temporary_, path_);
    if (error != 0) return report_write_failure(path_, error);
    temporary_.clear();
    return true;
}

std::string run_file_path(const QuorvexOptions& options, std::string_view suffix) {
    return core::session_settings().DataDirectory + std::string(core::trim_right(options.root_name)) +
           std::string(suffix);
}

bool write_text_lines(const std::string& path, const std::vector<std::string>& lines) {
    StagedTextFile file;
    return file.write(path, lines) && file.put_in_place();
}

bool read_text_lines(const std::string& path, std::vector<std::string>& lines) {
    lines.clear();
    // A pipe planted at a step file's name is never opened: nobody may write it.
    if (platform::holds_other_than_plain_file(path)) return false;
    std::ifstream in(platform::resolve_existing_path(path), std::ios::binary);
    if (!in) return false;
    core::TextLineReader reader;
    std::string_view line;
    core::TextLineReader::Status status;
    while ((status = reader.next_line(in, line)) == core::TextLineReader::Status::Line) lines.emplace_back(line);
    return status == core::TextLineReader::Status::End;
}

void write_exchange_data(QuorvexOptions& options) {
    const std::string name = std::string(core::trim_right(options.root_name)) + "_data";
    if (core::assign_file(kExchangeUnit, name) != core::AssignStatus::Done) {
        core::set_abort_flag();
        return;
    }
    core::LogicalFile file;
    int record_length = options.record_length;
    int recfm = core::kFixedRecordsWithoutHeader;
    core::open_logical_file(kExchangeUnit, file, record_length, recfm,
                            core::kWriteMode | core::kReplaceMode | core::kHeldMode | core::kScratchMode);
    if (core::aborted()) return;
    int cases = 0;
    for (;;) {
        int end = 0;
        core::read_case(options.input_set, end);
        if (end != 0 || core::aborted()) break;
        const auto bytes = core::case_values().bytes();
        core::write_record(file, std::string_view(bytes.data(), static_cast<std::size_t>(options.record_length)),
                           options.record_length);
        if (core::aborted()) break;
        ++cases;
    }
    // The package never gets part of the cases: a failed read or write
    // (reported) drops the file.
    if (core::aborted()) {
        core::close_logical_file(file, "DELETE");
        return;
    }
    core::close_logical_file(file, "KEEP");
    if (core::aborted()) return;
    core::print_line("-" + std::to_string(options.variable_count) + " Variables and " + std::to_string(cases) +
                     " cases written; record length is " + std::to_string(options.record_length));
}

bool run_quorvex_driver(const std::string& setup_path) {
    // By argument vector, never through a shell: no file name can change
    // what runs. The second place only when the first holds no program.
    const std::string& program_directory = core::session_state().ProgramDirectory;
    for (std::string_view place : kDriverPlaces) {
        const std::string driver = platform::resolve_existing_path(program_directory + std::string(place));
        if (!platform::is_executable_file(driver)) continue;
        if (platform::run_program_group_and_wait({driver, argument_path(setup_path), "/batch"}, kDriverStopGrace) >= 0)
            return true;
        break;
    }
    core::report_error("DRAVLIN software not installed.");
    core::set_abort_flag();
    return false;
}

}  // namespace kalv::imputation_bridge
