// Runs of the engine on a control file and data set written by the test-only
// writer into a scratch folder: the whole procedure, or its first steps and
// then a routine under test. The clock is fixed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "impute/impute_test_support.h"
#include "impute/procedure/control_file.h"
#include "impute/procedure/impute_procedure.h"
#include "impute/procedure/input_data.h"
#include "impute/procedure/merge_file.h"
#include "impute/procedure/run_state.h"
#include "impute/runtime/block_file.h"
#include "impute/runtime/engine_options.h"
#include "impute/runtime/log_file.h"
#include "support/impute_control_writer.h"

namespace impute::test_support {

struct EngineOutcome {
    int code = -1;
    std::string log;      // the whole log
    std::string listing;  // the whole listing, "" when none was written
    bool has_listing = false;
    std::string cor;      // <base>.cor, "" when none was written
    std::set<std::string> files;  // the folder's files afterwards

    // The log's lines after "  Read data" (the run's own steps), without time lines.
    std::vector<std::string> steps() const;
    // The listing up to its second page.
    std::string first_page() const { return listing.substr(0, listing.find('\f')); }
};

class EngineFixture {
public:
    ControlDescription control;
    std::vector<DataRecord> records;
    std::vector<std::string> options = {"/batch"};
    std::string data_bytes_before;  // written before the records (the /SAS missing code)
    std::vector<std::string> extra_files;  // further (empty) files in the folder

    EngineFixture() { control.text_block = "survey"; }

    // The whole procedure on job.set.
    EngineOutcome run() { return run_with(nullptr); }
    // The steps up to the cycles (prepare_imputation_run), then body.
    EngineOutcome prepare_and(const std::function<void()>& body) {
        return run_with([&] {
            procedure::prepare_imputation_run();
            body();
        });
    }
    // The control file and the data read, then body.
    EngineOutcome read_and(const std::function<void()>& body) {
        return run_with([&] {
            runtime::write_log_line(false, "  Read setup");
            procedure::ImputeRun& run = procedure::impute_run();
            procedure::reset_impute_run();
            procedure::read_control_file(runtime::run_file_name("ctl"), run.control);
            procedure::settle_run_parameters(run);
            procedure::lay_out_work_record();
            procedure::prepare_variable_lists(run);
            procedure::read_input_data();
            body();
        });
    }

    // Where the run's files are while a run is in progress.
    std::string file(const std::string& name) const { return folder_ + name; }

private:
    EngineOutcome run_with(const std::function<void()>& body);
    std::string folder_;
};

// Inside a prepared run: the merge file the run would have left, kept in
// memory as the engine keeps it.
inline void install_merge_file(const std::vector<MergeRecordDescription>& records) {
    procedure::ImputeRun& run = procedure::impute_run();
    const std::string bytes = merge_file_bytes(records, procedure::merge_records_have_multiple(),
                                               procedure::merge_records_have_implicate());
    run.merge_file = runtime::bopen(runtime::run_file_name("wk3"), nullptr,
                                    runtime::BlockWrite | runtime::BlockInMemory, -1, 0);
    runtime::write_block_record(run.merge_file, bytes.data(), static_cast<std::int64_t>(bytes.size()));
    runtime::close_block_file(run.merge_file, runtime::BlockKeep);
}

// X missing in cases 1-5, Y and Z in cases 1-2, W complete, in that order;
// every observed X is 1, Y 4.5, Z 7: each target has a constant outcome.
inline EngineFixture order_fixture() {
    EngineFixture fixture;
    fixture.control.variables = {{"X", 1}, {"Y", 1}, {"Z", 1}, {"W", 1}};
    for (int k = 1; k <= 10; ++k) {
        fixture.records.push_back({k <= 5 ? missing() : 1.0, k <= 2 ? missing() : 4.5, k <= 2 ? missing() : 7.0,
                                   k * 1.5});
    }
    return fixture;
}

inline std::vector<std::string> EngineOutcome::steps() const {
    std::vector<std::string> lines;
    std::size_t start = log.find("  Read data\n");
    if (start == std::string::npos) return lines;
    start += 12;
    while (start < log.size()) {
        const std::size_t end = log.find('\n', start);
        const std::string line = log.substr(start, end - start);
        if (line != kFixedTime) lines.push_back(line);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

inline EngineOutcome EngineFixture::run_with(const std::function<void()>& body) {
    FixedClock clock;
    ScratchDirectory scratch("impute");
    folder_ = scratch.path();
    if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
    write_control_file(scratch.file("job.ctl"), control);
    const bool sas = std::find(options.begin(), options.end(), "/SAS") != options.end();
    {
        std::ofstream out(scratch.file(sas ? "job.dat" : "survey.dat"), std::ios::binary);
        out << data_bytes_before << data_set_bytes(records);
    }
    for (const std::string& name : extra_files) std::ofstream(scratch.file(name)).flush();
    EngineOutcome outcome;
    if (body) {
        outcome.code = run_guarded(scratch.file("job.set"), body, options);
    } else {
        std::vector<std::string> words = {"impute", scratch.file("job.set")};
        words.insert(words.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        outcome.code = runtime::run_procedure_guarded(static_cast<int>(words.size()), argv.data(),
                                                      procedure::run_impute_procedure);
    }
    outcome.log = read_file(scratch.file("job.log"));
    outcome.has_listing = std::filesystem::exists(scratch.file("job.lst"));
    if (outcome.has_listing) outcome.listing = read_file(scratch.file("job.lst"));
    outcome.cor = read_file(scratch.file("job.cor"));
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) {
        outcome.files.insert(entry.path().filename());
    }
    return outcome;
}

}  // namespace impute::test_support
