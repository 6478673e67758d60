// IMPORT run as a batch session runs it: a scratch data directory, a print
// file, dialog 153 answered from a script, and the held outputs settled
// afterwards as the statement loop settles them.
#pragma once

#include "core/dictionary/dictionary_records.h"
#include "core/files/file_assignment.h"
#include "core/file_test_fixture.h"
#include "datamgmt/import/import.h"
#include "platform/os/system_info.h"
#include "written_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace kalv::datamgmt {

class ImportTest : public core::FileLayerTest {
protected:
    void SetUp() override {
        FileLayerTest::SetUp();
        core::set_batch_mode(true);
        core::session_settings().PageWidth = 256;
        core::session_settings().PageLength = 32000;
        core::session_settings().OverwriteFiles = true;  // a batch run would stop at an existing output
        core::session_state().CurrentCommandName = "IMPORT";
        platform::fix_clock_for_testing({2026, 1, 2, 3, 4, 5, 0});
        import_module_data() = ImportModuleData{};
    }
    void TearDown() override {
        platform::unfix_clock_for_testing();
        FileLayerTest::TearDown();
    }

    // IMPORT of `file` with these dialog actions before OK.
    void import(const std::string& file, const std::vector<std::string>& actions = {}) {
        std::vector<std::string> lines = {"expect 153", "set 1550 " + file};
        lines.insert(lines.end(), actions.begin(), actions.end());
        lines.push_back("press 1");
        script(lines);
        core::run_status() = core::RunStatus{};
        run_import_command();
        core::finish_held_outputs(!core::aborted());
    }

    // Imports `bytes` as `input` ("in." and an extension) and checks that the
    // run ended one of the two ways: a message, AbortFlag, no file left and no
    // unit assigned; or in.dic and in.dat, whose records the dictionary describes.
    void import_damaged(const std::string& input, const std::string& bytes, const std::vector<std::string>& options) {
        write_file(input, bytes);
        const std::size_t before = printed().size();
        import(input, options);
        const std::vector<std::string> after = printed_from(before);
        if (core::aborted()) {
            const bool reported = std::any_of(after.begin(), after.end(), [](const std::string& line) {
                return line.starts_with(" ***** ") || line.starts_with(" INVALID NAME LENGTH");
            });
            EXPECT_TRUE(reported) << testing::PrintToString(after);
            EXPECT_EQ(files(), std::vector<std::string>{input});
            for (const char* unit : {"DICTIN", "DATAIN", "DICTOUT", "DATAOUT", "EXCELDAT"})
                EXPECT_EQ(core::find_assigned_file(unit), "") << unit;
        } else {
            std::vector<std::string> written = {input, "in.dat", "in.dic"};
            std::sort(written.begin(), written.end());
            EXPECT_EQ(files(), written);
            EXPECT_EQ(core::find_assigned_file("DATAIN"), path("in.dat"));
            int record_length = 0;
            for (const core::DictionaryVariable& v : variables("in.dic"))
                record_length = std::max(record_length, v.loc + v.width - 1);
            EXPECT_EQ(header_length(contents("in.dat")), record_length);
        }
        std::filesystem::remove(path("in.dat"));
        std::filesystem::remove(path("in.dic"));
        core::clear_file_assignments();
    }

    static int header_length(const std::string& bytes) { return written::header_length(bytes); }
    std::vector<std::string> records(const std::string& name) const { return written::fixed_records(contents(name)); }
    std::vector<core::DictionaryVariable> variables(const std::string& name) const {
        return written::dictionary_variables(contents(name));
    }
    static double real_at(const std::string& record, int loc) { return written::real_at(record, loc); }
    static float float_at(const std::string& record, int loc) {
        float value = 0.0f;
        std::memcpy(&value, record.data() + loc - 1, sizeof value);
        return value;
    }
    // The files of the data directory besides the print file and the script.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(scratch_.path())) {
            const std::string file = entry.path().filename().string();
            if (file != "print.lst" && file != "dialogs.script") names.push_back(file);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // The print file's lines from `first` on.
    std::vector<std::string> printed_from(std::size_t first) const {
        const std::vector<std::string> lines = printed();
        return {lines.begin() + static_cast<std::ptrdiff_t>(std::min(first, lines.size())), lines.end()};
    }
};

}  // namespace kalv::datamgmt
