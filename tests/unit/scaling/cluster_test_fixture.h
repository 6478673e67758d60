// CLUSTER run as the statement loop runs it in batch, with the fixtures of
// its tests:
//   O  matrix 1 "TEN OBJECTS": ten objects P01-P10 measured on X and Y;
//   S  matrix 2 "FIVE OBJECTS": O1-O5 on A, B, C, with C missing (99.999)
//      for O2 and O5;
//   R  a dictionary of V1-V6 and twelve cases for the correlation engine.
// Matrix session copies live for the whole test program: a test that needs
// another matrix stores it under a number of its own.
#pragma once

#include "core/correlation/correlation_engine.h"
#include "core/listing/run_status.h"
#include "core/matrix/matrix_files.h"
#include "core/options/option_parser.h"
#include "descriptive/command_test_fixture.h"
#include "scaling/cluster/cluster.h"
#include "scaling/cluster/objects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace kalv::scaling {

using core::aborted;

// Fixture O's measurements, object by object.
inline const std::vector<std::pair<double, double>> kTenObjects = {
    {1.0, 1.2}, {1.5, 0.8}, {0.7, 1.9}, {5.1, 4.8}, {5.9, 5.3},
    {4.6, 5.8}, {9.2, 1.1}, {8.7, 1.8}, {9.8, 0.4}, {6.0, 2.6},
};

inline std::vector<std::string> ten_objects_file() {
    std::vector<std::string> lines = {"MATRIX,1", "TITLE,TEN OBJECTS", "NAMES,V1 X,V2 Y"};
    for (std::size_t i = 0; i < kTenObjects.size(); ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "V%zu P%02zu,%.1f,%.1f", i + 1, i + 1, kTenObjects[i].first,
                      kTenObjects[i].second);
        lines.emplace_back(line);
    }
    return lines;
}

inline const std::vector<std::string> kFiveObjectsFile = {
    "MATRIX,2",           "TITLE,FIVE OBJECTS",   "NAMES,V1 A,V2 B,V3 C",
    "V1 O1,2.0,10,3.5",   "V2 O2,4.0,12,99.999",  "V3 O3,3.0,15,4.0",
    "V4 O4,8.0,11,5.5",   "V5 O5,5.0,18,99.999",
};

// Fixture R: twelve cases of V1-V6, two columns each.
inline const std::vector<std::string> kTwelveCases = {
    " 3 4 3 7 1 6", " 5 5 6 2 6 3", " 2 3 2 6 2 7", " 6 7 6 3 5 2", " 4 4 5 5 3 5", " 7 6 7 1 7 1",
    " 1 2 2 7 2 6", " 5 6 4 4 4 4", " 6 5 7 2 6 2", " 2 1 3 6 1 7", " 4 5 4 3 5 3", " 3 3 2 5 3 6",
};

// n objects on a packed dissimilarity matrix of their own; the labels must
// outlive the result.
inline ObjectData packed_objects(std::vector<double> packed, int n, const std::vector<std::string>& labels) {
    ObjectData data;
    data.n = n;
    data.m = n;
    data.dissimilarities.assign(packed.begin(), packed.end());
    data.object_labels = labels;
    data.variable_labels = labels;
    data.max_dissimilarity = max_dissimilarity(data.dissimilarities);
    return data;
}

class ClusterTest : public descriptive::BatchCommandTest {
protected:
    explicit ClusterTest(int page_width = 80) : BatchCommandTest("CLUSTER", page_width) {}

    void SetUp() override {
        BatchCommandTest::SetUp();
        core::option_parser_state() = core::OptionParserState{};
        cluster_options() = ClusterOptions{};
        core::correlation_variable_list().clear();
    }

    void write_fixture_r() {
        std::vector<core::TestVariable> variables;
        for (int v = 1; v <= 6; ++v)
            variables.emplace_back(v, 'C', 2 * v - 1, 2, 0, 1500000000, 1600000000, "Item " + std::to_string(v));
        write_dictionary(variables);
        write_text_data(kTwelveCases);
    }

    // Runs CLUSTER on these lines (title, option statement) in batch.
    void run(const std::vector<std::string>& lines) {
        open_run_file(lines);
        ::testing::internal::CaptureStderr();
        run_cluster_command();
        ::testing::internal::GetCapturedStderr();
    }

    int count_of(const std::string& line) const {
        const std::vector<std::string> lines = printed();
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }
    // The words of the first line that starts with `prefix`.
    std::vector<std::string> row(const std::string& prefix, std::size_t from = 0) const {
        for (const std::string& line : printed_since(from)) {
            if (!line.starts_with(prefix)) continue;
            std::vector<std::string> words;
            std::size_t at = prefix.size();
            while ((at = line.find_first_not_of(' ', at)) != std::string::npos) {
                const std::size_t end = std::min(line.find(' ', at), line.size());
                words.push_back(line.substr(at, end - at));
                at = end;
            }
            return words;
        }
        return {};
    }
};

}  // namespace kalv::scaling
