// IMPORT run as a batch session runs it: a scratch data directory, a print
// file, dialog 153 answered from a script, and the held outputs settled
// afterwards as the statement loop settles them.
#pragma once

#include "core/dictionary/dictionary_records.h"
#include "core/file_test_fixture.h"
#include "datamgmt/import/import.h"
#include "platform/system_info.h"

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

    // The record length in a data-file header.
    static int header_length(const std::string& bytes) {
        std::uint32_t length = 0;
        for (int i = 8; i >= 5; --i) length = (length << 8) | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
        return static_cast<int>(length);
    }
    // The records of a file written with a data-file header.
    std::vector<std::string> records(const std::string& name) const {
        const std::string bytes = contents(name);
        std::vector<std::string> result;
        if (bytes.size() < 10) return result;
        const auto length = static_cast<std::size_t>(header_length(bytes));
        for (std::size_t at = 10; length > 0 && at + length <= bytes.size(); at += length)
            result.push_back(bytes.substr(at, length));
        return result;
    }
    // The variable records of a written dictionary.
    std::vector<core::DictionaryVariable> variables(const std::string& name) const {
        std::vector<core::DictionaryVariable> result;
        for (const std::string& record : records(name)) {
            if (record[0] != 'T') continue;
            core::dictionary_record_text() = record;
            core::DictionaryVariable variable;
            core::decode_dictionary_record(variable);
            result.push_back(variable);
        }
        return result;
    }
    static double real_at(const std::string& record, int loc) {
        double value = 0.0;
        std::memcpy(&value, record.data() + loc - 1, sizeof value);
        return value;
    }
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
