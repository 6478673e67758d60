// The QUORVEX command: options, the package's setup and exchange data, the
// driver's run, each step checked by its listing and log, the imputed data
// assigned for the next command, and the clean-up of the run's files.
#include "imputation_bridge/quorvex.h"
#include "imputation_bridge/quorvex_steps.h"

#include "core/cases/case_reader.h"
#include "core/files/data_files.h"
#include "core/files/file_assignment.h"
#include "core/files/logical_files.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/session_settings.h"
#include "core/text/text_utils.h"
#include "core/user_stop.h"
#include "platform/os/files.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace kalv::imputation_bridge {
namespace {

enum class RunEnd { CleanUp, Return };

// The package's work files, removed after every run, and the listings and
// logs, removed after a success: <root>_<STEM> and these extensions.
constexpr std::string_view kWorkExtensions[] = {".wk?", ".ctl", ".chk", ".cor"};
constexpr std::string_view kListingExtensions[] = {".SET", ".LST", ".LOG", ".OUT", ".MET"};

// The step names that name this run's files: <root>_<STEM>.<extension>.
// Narrower than <root>*, which would also match the files of a root such as
// <root>2 or <root>_X.
std::vector<std::string> run_stems(const QuorvexOptions& options) {
    std::vector<std::string> stems = {"DATA", "IMPUTE", "DESCRIBE", "REGRESS"};
    for (int i = 1; i <= options.multiples; ++i) stems.push_back("MULT" + std::to_string(i));
    return stems;
}

void delete_run_files(const QuorvexOptions& options, std::span<const std::string_view> extensions) {
    const std::string root(core::trim_right(options.root_name));
    for (const std::string& stem : run_stems(options))
        for (std::string_view extension : extensions)
            core::delete_data_files(root + "_" + stem + std::string(extension), 0);
}

void print_and_count(std::string_view line) {
    core::print_line(line);
    // The window's line count misses the line's trailing blank line.
    if (core::listing_state().OutputUnit == core::kWindowUnit) ++core::listing_state().LineCount;
}

bool run_file_exists(const QuorvexOptions& options, std::string_view suffix) {
    return platform::file_exists(run_file_path(options, suffix));
}

// The steps whose files <root>_<STEM>.* a run removes whole.
std::vector<std::string> requested_stems(const QuorvexOptions& options) {
    std::vector<std::string> stems = {"DATA"};
    if (options.impute_requested) {
        stems.push_back("IMPUTE");
        for (int i = 1; i <= options.multiples; ++i) stems.push_back("MULT" + std::to_string(i));
    }
    if (options.describe_requested) stems.push_back("DESCRIBE");
    if (options.regress_requested) stems.push_back("REGRESS");
    return stems;
}

// A run whose driver never ran, or was stopped, keeps nothing of itself:
// what the steps wrote is partial, and the setup and the exchange data go
// with it.
void delete_unfinished_run_files(const QuorvexOptions& options) {
    const std::string root(core::trim_right(options.root_name));
    platform::remove_file_quietly(run_file_path(options, ".SET"));
    platform::remove_file_quietly(run_file_path(options, "_data"));
    for (const std::string& stem : requested_stems(options)) core::delete_data_files(root + "_" + stem + ".*", 0);
}

// Every pattern by which the run removes files, whichever way it ends.
std::vector<std::string> removed_patterns(const QuorvexOptions& options) {
    const std::string root(core::trim_right(options.root_name));
    std::vector<std::string> patterns;
    for (const std::string& stem : requested_stems(options)) patterns.push_back(root + "_" + stem + ".*");
    for (const std::string& stem : run_stems(options)) {
        for (std::string_view extension : kWorkExtensions)
            patterns.push_back(root + "_" + stem + std::string(extension));
        for (std::string_view extension : kListingExtensions)
            patterns.push_back(root + "_" + stem + std::string(extension));
    }
    patterns.push_back(root + "_REGRESS.DAT");
    return patterns;
}

// The print file never stands where the run writes or removes files: a
// removal by pattern would take the listing, or the temporary it is written
// in, without a word. Checked before anything is written; false (the
// listing kept beside, reported as for any other output) when it does.
bool print_file_clear_of_run(const QuorvexOptions& options) {
    const std::vector<std::string> stands = core::print_file_paths();
    if (stands.empty()) return true;
    std::vector<std::pair<std::string, std::string_view>> written = {
        {run_file_path(options, ".SET"), "the QUORVEX setup"},
        {run_file_path(options, "_data"), "the QUORVEX exchange data"}};
    if (options.impute_requested)
        written.emplace_back(run_file_path(options, "_impute.dic"), "the imputed data's dictionary");
    for (const auto& [path, what] : written) {
        core::note_output_file(path, what);
        // The listing went aside.
        if (core::print_file_paths() != stands) return false;
    }
    const std::optional<platform::FilePlace> data_directory = platform::file_place(run_file_path(options, ""));
    if (!data_directory) return true;
    for (const std::string& pattern : removed_patterns(options)) {
        for (const std::string& path : stands) {
            const std::optional<platform::FilePlace> place = platform::file_place(path);
            if (!place || place->folder != data_directory->folder || !platform::wildcard_match(pattern, place->name)) continue;
            core::set_print_file_aside("is among the files " + core::session_settings().DataDirectory + pattern +
                                       " that QUORVEX removes");
            return false;
        }
    }
    return true;
}

// What the file at `path` is among the files the run reads: its inputs
// DICTIN and DATAIN (opened only after the check), every file read so far
// (the run file, an included one) and, where `later` is set, those a later
// statement of a batch run reads; empty when none.
std::string read_by_run(const std::string& path, bool later) {
    const std::optional<platform::FileIdentity> file = platform::regular_file_identity(path);
    if (!file) return {};
    for (const char* unit : {"DICTIN", "DATAIN"}) {
        const std::string input = core::find_assigned_file(unit);
        if (!input.empty() && platform::regular_file_identity(input) == file)
            return "the " + std::string(unit) + " file " + input;
    }
    if (std::string what = core::file_read_by_run(path); !what.empty() || !later) return what;
    return core::file_read_later_by_run(path);
}

// The run's results (the imputed data and its dictionary, the step
// outputs): a later statement that reads one reads the new one, so an
// earlier run's file under that name is no clash.
bool written_anew(const QuorvexOptions& options, const std::string& pattern) {
    const std::string root(core::trim_right(options.root_name));
    if (pattern == root + "_impute.dic" || pattern == root + "_REGRESS.DAT") return true;
    const std::vector<std::string> stems = requested_stems(options);
    return std::any_of(stems.begin() + 1, stems.end(),
                       [&](const std::string& stem) { return pattern == root + "_" + stem + ".*"; });
}

// The run removes and writes its files by fixed names and patterns
// (<root>_DATA.* above all): a file it reads that stands among them (the
// dictionary and data of NAME=SURVEY on survey_data.dic and survey_data.dat,
// a run file <root>.SET) would be lost. Checked before anything is removed
// or written; false, with the clash and the way around it reported, when
// one does.
bool inputs_clear_of_run(const QuorvexOptions& options) {
    const std::string& directory = core::session_settings().DataDirectory;
    const std::string root(core::trim_right(options.root_name));
    // "QUORVEX NAME=SURVEY removes the files ./SURVEY_DATA.*: one of them is
    // the DATAIN file ./survey_data.dat, which this run reads. ..."
    const auto refuse = [&](const std::string& does, const std::string& what) {
        core::report_error("QUORVEX NAME=" + root + " " + does + what +
                           ", which this run reads. Give NAME= another root, or the file another name.");
        core::set_abort_flag();
        return false;
    };
    for (const char* suffix : {".SET", "_data", "_impute.dic"}) {
        const std::string path = run_file_path(options, suffix);
        if (const std::string what = read_by_run(path, !written_anew(options, root + suffix)); !what.empty())
            return refuse("writes " + path + " over its earlier file: that is ", what);
    }
    for (const std::string& pattern : removed_patterns(options)) {
        const bool later = !written_anew(options, pattern);
        for (const std::string& path : platform::matching_files(directory + pattern)) {
            if (const std::string what = read_by_run(path, later); !what.empty())
                return refuse("removes the files " + directory + pattern + ": one of them is ", what);
        }
    }
    return true;
}

// A cancel while the steps are read back ends the run at once, without the
// clean-up.
bool cancelled() {
    if (!core::run_status().CancelFlag) return false;
    core::set_abort_flag();
    return true;
}

// The setup and the exchange data take their names together, once both are
// written whole: a run that cannot write both leaves neither.
bool write_package_input(QuorvexOptions& options, const std::vector<std::string>& setup,
                         const std::string& setup_path) {
    StagedTextFile setup_file;
    if (!setup_file.write(setup_path, setup)) return false;
    write_exchange_data(options);
    if (core::aborted() || !setup_file.put_in_place()) return false;
    if (core::place_held_output("QVX_DATA")) return true;
    platform::remove_file_quietly(setup_path);
    return false;
}

// From the setup to the last step's listing.
RunEnd run_steps(QuorvexOptions& options, const SetupNames& names, bool& dictionary_written) {
    const std::string root(core::trim_right(options.root_name));
    const std::string setup_path = run_file_path(options, ".SET");
    const std::vector<std::string> setup = build_quorvex_setup(options, names);
    if (core::aborted()) return RunEnd::CleanUp;
    core::delete_data_files(root + "_DATA.*", 0);
    if (!write_package_input(options, setup, setup_path)) return RunEnd::CleanUp;

    print_and_count("0Executing Quorvex...\\");
    if (options.impute_requested) core::delete_data_files(root + "_IMPUTE.*", 0);
    if (options.describe_requested) core::delete_data_files(root + "_DESCRIBE.*", 0);
    if (options.regress_requested) core::delete_data_files(root + "_REGRESS.*", 0);
    // The step files are read only once the driver has ended.
    if (!run_quorvex_driver(setup_path) || core::stopped_by_user()) {
        delete_unfinished_run_files(options);
        return RunEnd::CleanUp;
    }
    if (cancelled()) return RunEnd::Return;
    core::run_status().AbortFlag = false;
    StepListing listing;
    if (filter_step_listing(options, "DATA", names, listing) || listing.unwritten) {
        // Neither the step's listing nor its log: nothing else would say why.
        if (!listing.unwritten && !platform::file_exists(listing.path))
            core::report_error("The imputation driver left no listing or log of its DATA step: it did not run");
        return RunEnd::CleanUp;
    }

    if (options.impute_requested) {
        bool failed = filter_step_listing(options, "IMPUTE", names, listing);
        if (listing.unwritten) return RunEnd::CleanUp;
        // The imputed data count as the step's success.
        if (failed && run_file_exists(options, "_impute.dat")) failed = false;
        core::run_status().AbortFlag = failed;
        if (!failed) {
            print_and_count(" Building dictionary for imputed data file...\\");
            switch (write_imputed_dictionary(options)) {
                case ImputedDictionary::Written: dictionary_written = true; break;
                case ImputedDictionary::Mismatch: failed = true; break;
                case ImputedDictionary::NotWritten: return RunEnd::CleanUp;
                case ImputedDictionary::VariablesMissing: return RunEnd::Return;
            }
        }
        print_step_listing(listing, failed);
    }
    if (cancelled()) return RunEnd::Return;
    if (options.describe_requested) {
        const bool failed = filter_step_listing(options, "DESCRIBE", names, listing);
        if (listing.unwritten) return RunEnd::CleanUp;
        print_step_listing(listing, failed);
        if (cancelled()) return RunEnd::Return;
    }
    if (options.regress_requested) {
        const bool failed = filter_step_listing(options, "REGRESS", names, listing);
        if (listing.unwritten || !convert_regress_outputs(options, names)) return RunEnd::CleanUp;
        print_step_listing(listing, failed);
    }
    if (run_file_exists(options, "_data.dat")) {
        core::print_line("-Created Quorvex/Kalvenstat data file " + root + "_data.dat_");
    } else {
        core::set_abort_flag();
    }
    return RunEnd::CleanUp;
}

// The imputed data and their dictionary become the next command's input.
void assign_imputed_data(const QuorvexOptions& options, bool dictionary_written) {
    const std::string root(core::trim_right(options.root_name));
    if (dictionary_written) core::print_line("0Created dictionary file " + root + "_impute.dic_");
    if (!dictionary_written || !run_file_exists(options, "_impute.dat")) {
        core::set_abort_flag();
        return;
    }
    core::print_line("0Created impute data file " + root + "_impute.dat_");
    if (core::assign_file("DATAIN", root + "_impute.dat") != core::AssignStatus::Done ||
        core::assign_file("DICTIN", root + "_impute.dic") != core::AssignStatus::Done) {
        core::set_abort_flag();
        return;
    }
    core::print_line("0" + root + "_impute.dic assigned to DICTIN_");
    core::print_line("0" + root + "_impute.dat assigned to DATAIN_");
}

}  // namespace

bool files_clear_of_run(const QuorvexOptions& options) {
    if (!print_file_clear_of_run(options)) return false;
    return inputs_clear_of_run(options);
}

QuorvexOptions& quorvex_options() {
    static QuorvexOptions options;
    return options;
}

void run_quorvex_command() {
    QuorvexOptions& options = quorvex_options();
    read_quorvex_options();
    if (core::aborted()) return;
    const SetupNames names = make_setup_names(options);
    const std::string root(core::trim_right(options.root_name));

    bool dictionary_written = false;
    if (run_steps(options, names, dictionary_written) == RunEnd::Return) return;

    // Whatever the outcome, the package's work files go.
    delete_run_files(options, kWorkExtensions);
    if (!core::aborted() && options.impute_requested) assign_imputed_data(options, dictionary_written);
    if (!core::aborted()) {
        delete_run_files(options, kListingExtensions);
        core::delete_data_files(root + "_REGRESS.DAT", 0);
    }
    core::end_data_pass(options.input_set, 3);
}

}  // namespace kalv::imputation_bridge
