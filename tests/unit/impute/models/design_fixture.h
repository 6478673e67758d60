// A small run for the design and selection tests: variables with their type
// words, category counts and slots, hand-built work records, and the model
// workspace pointed at the fixture's arrays.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "impute/models/model_design.h"
#include "impute/models/model_workspace.h"
#include "impute/models/predictor_selection.h"
#include "impute/runtime/block_file.h"
#include "impute/runtime/log_file.h"
#include "impute/impute_test_support.h"

namespace impute::test_support {

class DesignFixture {
public:
    // Model types: 1 continuous, 2 binary, 3 mixed, 4 polytomous, 5 count,
    // 6 numeric interaction with categorical components.
    int add_variable(const std::string& name, int type, int categories = 1) {
        names_.push_back(name);
        type_words_.push_back(static_cast<std::uint16_t>(type));
        category_counts_.push_back(static_cast<std::int16_t>(categories));
        slot_offsets_.push_back(record_length_);
        codes_.emplace_back();
        const bool numeric = type % 2 == 1;
        record_length_ += type == 6 ? 16 : numeric ? 8 : 2;
        return static_cast<int>(names_.size()) - 1;
    }

    // One work record: values[v] is variable v's value (numeric) or code
    // index (categorical); factors[v] the numeric factor of a type-6 variable.
    void add_case(const std::vector<double>& values, const std::vector<double>& factors = {}) {
        std::vector<unsigned char> record(static_cast<std::size_t>(record_length_), 0);
        for (std::size_t v = 0; v < values.size(); ++v) {
            unsigned char* slot = record.data() + slot_offsets_[v];
            const int type = type_words_[v] & 0x0F;
            if (type % 2 == 1) {
                std::memcpy(slot, &values[v], sizeof(double));
            } else {
                const auto code = static_cast<std::int16_t>(values[v]);
                std::memcpy(slot, &code, sizeof code);
                if (type == 6 && v < factors.size()) std::memcpy(slot + 8, &factors[v], sizeof(double));
            }
        }
        records_.push_back(std::move(record));
    }

    // Points the workspace at the fixture for the target, its predictors and
    // (for a count target) its offset variable.
    void bind(int target, const std::vector<int>& predictors, int offset = -1) {
        models::ModelWorkspace& ws = models::model_workspace();
        ws = models::ModelWorkspace{};
        ws.type_words = type_words_.data();
        ws.category_counts = category_counts_.data();
        ws.slot_offsets = slot_offsets_.data();
        ws.variable_name = [this](int v) { return names_[static_cast<std::size_t>(v)]; };
        ws.target = target;
        ws.target_type = type_words_[static_cast<std::size_t>(target)] & 0x0F;
        ws.target_categories = category_counts_[static_cast<std::size_t>(target)];
        ws.target_slot = slot_offsets_[static_cast<std::size_t>(target)];
        ws.offset_slot = offset >= 0 ? slot_offsets_[static_cast<std::size_t>(offset)] : -1;
        predictors_.assign(predictors.begin(), predictors.end());
        predictors_.resize(2 * predictors.size() + 1);  // room for a mixed fit's second list
        ws.predictors = predictors_.data();
        ws.predictor_count = static_cast<int>(predictors.size());
        ws.predictor_limit = ws.predictor_count;
        ws.model_variable_count = static_cast<int>(names_.size());
        ws.tolerance = 1e-10;
        ws.iteration_limit = 100;
        ws.seed = &seed;
        ws.code_text = [this](int v, int index) {
            models::CodeText text;
            text.number = codes_[static_cast<std::size_t>(v)][static_cast<std::size_t>(index)];
            return text;
        };
        // Room for the layouts of the fits: blocks of a polytomous target, two parts of a mixed one.
        const int columns = models::design_width();
        const std::size_t blocks = static_cast<std::size_t>(std::max(2, ws.target_categories));
        model_elements_ = static_cast<std::size_t>(numerics::packed_size(columns));
        matrix_.assign(blocks * model_elements_, 0.0);
        flags_.assign(blocks * static_cast<std::size_t>(columns), 0);
        map_.assign(blocks * static_cast<std::size_t>(columns), 0);
        coefficients_.assign(blocks * static_cast<std::size_t>(columns), 0.0);
        origins_.assign(blocks * static_cast<std::size_t>(columns), 0.0);
        ws.matrix = matrix_.data();
        ws.column_flags = flags_.data();
        ws.column_map = map_.data();
        ws.coefficients = coefficients_.data();
        ws.origins = origins_.data();
    }

    // Adds every record into the cross-products (inside a guarded run).
    void accumulate() {
        for (const auto& record : records_) {
            models::model_workspace().record = record.data();
            models::add_case_to_crossproducts();
        }
    }

    // The records as the fit cases of <base>.wk2, open for reading (inside a guarded run).
    void open_fit_cases() {
        runtime::biofile* file = runtime::bopen("", nullptr, runtime::BlockWrite | runtime::BlockInMemory, -1,
                                                static_cast<std::int64_t>(record_length_));
        for (const auto& record : records_) runtime::write_block_record(file, record.data(), 0);
        runtime::close_block_file(file, runtime::BlockKeep);
        models::model_workspace().fit_cases = runtime::bopen("", file, runtime::BlockRead, 0, 0);
    }

    // The codes of a categorical variable, by code index (for labels and "Code:" lines).
    void set_codes(int variable, std::vector<double> codes) {
        codes_[static_cast<std::size_t>(variable)] = std::move(codes);
    }

    std::int32_t seed = 0;

    // Runs body under the guard in a scratch folder; the log's text after it.
    int run(const std::function<void()>& body) {
        ScratchDirectory scratch("impute");
        const int code = run_guarded(scratch.file("job.set"), [&] {
            runtime::write_log_line(false, "  Update data");
            body();
        });
        log_ = read_file(scratch.file("job.log"));
        return code;
    }
    const std::string& log() const { return log_; }
    const unsigned char* record(int k) const { return records_[static_cast<std::size_t>(k)].data(); }

    // The bound model's packed matrix.
    std::vector<double> matrix() const { return {matrix_.begin(), matrix_.begin() + model_elements_}; }
    double element(int i, int j) const { return matrix_[static_cast<std::size_t>(numerics::packed_index(i, j))]; }
    std::vector<models::ColumnFlag> flags(int count) const { return {flags_.begin(), flags_.begin() + count}; }
    std::vector<std::int16_t> map(int count) const { return {map_.begin(), map_.begin() + count}; }
    std::vector<std::int16_t> predictors() const {
        const models::ModelWorkspace& ws = models::model_workspace();
        return {ws.predictors, ws.predictors + ws.predictor_count};
    }

private:
    std::vector<std::string> names_;
    std::vector<std::uint16_t> type_words_;
    std::vector<std::int16_t> category_counts_;
    std::vector<std::int32_t> slot_offsets_;
    std::vector<std::vector<double>> codes_;
    std::int32_t record_length_ = 4;  // the case number first
    std::vector<std::vector<unsigned char>> records_;
    std::vector<std::int16_t> predictors_;
    std::vector<double> matrix_;
    std::size_t model_elements_ = 0;
    std::vector<models::ColumnFlag> flags_;
    std::vector<std::int16_t> map_;
    std::vector<double> coefficients_;
    std::vector<double> origins_;
    std::string log_;
};

}  // namespace impute::test_support
