/*
 * Runs correlation requests, carried as a fixed-column text record plus a shared variable list.
 * The request is parsed into the shared module data, GETDIC and SETDIC then ready an input set,
 * and one or two data passes accumulate the results. The steps talk through that module data and
 * the abort flag, so they must run in this order, each checked before the next. Once GETDIC has
 * taken the input set, every later exit frees it. The weight and repetition variables enter as
 * variable numbers and become list positions during preparation.
 */
#include "core/correlation/correlation_engine.h"

#include "core/cases/case_reader.h"
#include "core/cases/getdic.h"
#include "core/correlation/correlation_pass.h"
#include "core/listing/command_heading.h"
#include "core/listing/listing.h"
#include "core/listing/run_status.h"
#include "core/session_settings.h"
#include "core/shared_text.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"

#include <algorithm>
#include <charconv>

namespace kalv::core {

namespace {

// An I4 field as read: blanks ignored, blank reads 0.
bool read_i4(std::string_view field, int& value) {
    const std::string_view digits = trim(field);
    if (digits.empty()) {
        value = 0;
        return true;
    }
    const char* first = digits.data();
    // from_chars accepts a minus sign but not a plus, so the plus is skipped here.
    if (*first == '+') ++first;
    const auto [end, error] = std::from_chars(first, digits.data() + digits.size(), value);
    // The whole trimmed field must be used up: "12A" stops at the A and is refused, as is a number
    // too large for int.
    return error == std::errc() && end == digits.data() + digits.size();
}

bool read_l1(char field) { return field == 'T' || field == 't'; }

// Positions of the variable among positions 1..count of the list; 0 when absent.
int position_in_list(const std::vector<int>& list, int count, int variable) {
    // The count is held between 0 and the list's size, so a negative or excessive count cannot
    // move the end outside the list.
    const auto last = list.begin() + std::min<std::ptrdiff_t>(std::max(count, 0),
                                                              static_cast<std::ptrdiff_t>(list.size()));
    // The first match wins: variable 5 in 5, 9, 5 gives position 1.
    const auto found = std::find(list.begin(), last, variable);
    return found == last ? 0 : static_cast<int>(found - list.begin()) + 1;
}

void take_request(CorrelationRunOptions& run) {
    CorrelationModuleData& data = correlation_module_data();
    CorrelationRequest request;
    if (!parse_correlation_request(shared_text().MessageText, request)) {
        report_error("Invalid correlation request");
        set_abort_flag();
        return;
    }
    data.CorrelationMatrixNumber = request.MatrixNumber;
    data.DeletionMode = request.DeletionMode;
    data.AnalysisCount = request.VariableCount;
    run.RecodeSet = request.RecodeSet;
    data.WeightVariable = request.WeightVariable;
    data.PrintCrossProducts = request.PrintCrossProducts;
    run.ListDictionary = request.ListDictionary;
    run.ListCodeLabels = request.ListCodeLabels;
    data.PrintCovariances = request.PrintCovariances;
    data.PrintMeans = request.PrintMeans;
    data.PrintPairedStatistics = request.PrintPairedStatistics;
    // Starts equal to AnalysisCount, but preparation raises it for an appended weight or
    // repetition variable, which must be read without being analysed.
    data.SelectedCount = request.VariableCount;
    // Nothing of an earlier CORRELATIONS run may reach the caller's matrix.
    data.WriteCorrelationFile = false;
    data.PrintRegression = false;
    data.PrintPairedN = false;
    data.PartWhole = false;
    data.PrintPartialCorrelations = false;
    data.WriteCovarianceFile = false;
    data.PrintCorrelationMatrix = false;
    data.SignificanceLevel = 0.0;
    data.CovarianceMatrixNumber = 0;
    data.RepetitionVariable = 0;
    data.MatrixNumberStep = 1;
}

// Frees the input set once GETDIC had taken it.
void release_input_set() {
    CorrelationModuleData& data = correlation_module_data();
    // An InputSet of 0 means no set is held, so a repeated call does nothing.
    if (data.InputSet != 0) end_data_pass(data.InputSet, 3);
    data.InputSet = 0;
}

}  // namespace

// One instance lives for the whole program, so values stay from run to run until a request
// overwrites them.
CorrelationModuleData& correlation_module_data() {
    static CorrelationModuleData data;
    return data;
}

std::vector<int>& correlation_variable_list() {
    static std::vector<int> list;
    return list;
}

// Five 4-column numbers fill positions 0 to 19 and six one-column flags positions 20 to 25. The
// order must match parse_correlation_request, which reads by position alone.
std::string format_correlation_request(const CorrelationRequest& request) {
    std::string text = format_int(request.MatrixNumber, 4) + format_int(request.DeletionMode, 4) +
                       format_int(request.VariableCount, 4) + format_int(request.RecodeSet, 4) +
                       format_int(request.WeightVariable, 4);
    for (const bool flag : {request.PrintCrossProducts, request.ListDictionary,
                            request.ListCodeLabels, request.PrintCovariances, request.PrintMeans,
                            request.PrintPairedStatistics})
        text += format_logical(flag, 1);
    return text;
}

bool parse_correlation_request(std::string_view text, CorrelationRequest& request) {
    std::string record(text.substr(0, kCorrelationRequestLength));
    // Padding makes every fixed position exist: in a short record the absent numbers read as 0 and
    // the absent flags as false.
    record.resize(kCorrelationRequestLength, ' ');
    const std::string_view fields(record);
    const auto i4 = [&fields](int index, int& value) {
        return read_i4(fields.substr(static_cast<std::size_t>(4 * index), 4), value);
    };
    if (!i4(0, request.MatrixNumber) || !i4(1, request.DeletionMode) ||
        !i4(2, request.VariableCount) || !i4(3, request.RecodeSet) ||
        !i4(4, request.WeightVariable))
        return false;
    request.PrintCrossProducts = read_l1(record[20]);
    request.ListDictionary = read_l1(record[21]);
    request.ListCodeLabels = read_l1(record[22]);
    request.PrintCovariances = read_l1(record[23]);
    request.PrintMeans = read_l1(record[24]);
    request.PrintPairedStatistics = read_l1(record[25]);
    return true;
}

void request_correlations(const CorrelationRequest& request, std::span<const int> variables) {
    shared_text().MessageText = format_correlation_request(request);
    correlation_variable_list().assign(variables.begin(), variables.end());
    run_correlation_request();
}

void run_correlation_request() {
    CorrelationModuleData& data = correlation_module_data();
    data.InputSet = 0;  // no set is taken until GETDIC succeeds
    CorrelationRunOptions run;
    take_request(run);
    if (aborted()) return;
    // -1 asks for every variable of the dictionary, as ALL does.
    if (data.AnalysisCount < 0) data.SelectedCount = -session_settings().MaxMatrixDimension;
    prepare_correlation_input(run);
    if (aborted()) return;
    run_correlation_passes();
}

void prepare_correlation_input(const CorrelationRunOptions& run) {
    CorrelationModuleData& data = correlation_module_data();
    std::vector<int>& list = correlation_variable_list();
    const int level = listing_level(run.ListDictionary, run.ListCodeLabels);
    if (data.AnalysisCount >= 1) {
        // Cuts or zero-fills the list to exactly the analysis variables, so that appended ones
        // follow them. With 3 analysis variables and a weight, the weight is entry 4,
        // SelectedCount is 4 and AnalysisCount stays 3.
        list.resize(static_cast<std::size_t>(data.AnalysisCount), 0);
        // Recode variables (negative) are never appended.
        if (data.WeightVariable > 0) {
            list.push_back(data.WeightVariable);
            ++data.SelectedCount;
        }
        if (data.RepetitionVariable > 0) {
            list.push_back(data.RepetitionVariable);
            ++data.SelectedCount;
        }
    }
    print_line(std::string("0Missing-data option: ") + (data.DeletionMode == 2 ? "CASE" : "PAIR") +
               "-WISE deletion");
    data.InputSet = 0;
    // For an ALL request this call also replaces SelectedCount and the list with what the
    // dictionary held, and the lines below rely on both.
    getdic(data.InputSet, "IN  ", kGetdicRealsWithLabels, level, data.SelectedCount, list,
           kReplaceMissingData, run.RecodeSet);
    if (aborted()) {
        // GETDIC has already freed the set when it fails, so there is nothing to release.
        data.InputSet = 0;
        return;
    }
    // A near-perfect pair reads its cases again, from a pipe too.
    keep_cases_for_replay(data.InputSet);
    // Fixes the record layout, so it has to come before the first case is read.
    setdic(data.InputSet);
    if (aborted()) {
        release_input_set();
        return;
    }

    // After ALL the number found becomes the analysis count, so the negative request value never
    // reaches the pair computation.
    if (data.AnalysisCount < 0) data.AnalysisCount = data.SelectedCount;
    if (data.WeightVariable != 0) {
        // From here on WeightVariable is a 1-based position among the selected variables, no
        // longer a variable number. A weight that is also an analysis variable resolves to its
        // earlier position.
        data.WeightVariable = position_in_list(list, data.SelectedCount, data.WeightVariable);
        if (data.WeightVariable == 0) {
            report_error("Weight variable not in dictionary");
            set_abort_flag();
            release_input_set();
            return;
        }
    }
    if (data.RepetitionVariable != 0) {
        data.RepetitionVariable = position_in_list(list, data.SelectedCount, data.RepetitionVariable);
        if (data.RepetitionVariable == 0) {
            report_error("REPETITION variable not in dictionary");
            set_abort_flag();
            release_input_set();
            return;
        }
    }
    if (data.PartWhole && data.AnalysisCount < 3) data.PartWhole = false;
    // Counts each unordered pair once, a variable with itself included: 4 variables give 4 * 5 / 2
    // = 10. An appended weight or repetition variable takes no part.
    data.PairCapacity = data.AnalysisCount * (data.AnalysisCount + 1) / 2;
}

void run_correlation_passes() {
    CorrelationModuleData& data = correlation_module_data();
    data.UndefinedCorrelationSeen = false;
    if (data.RepetitionVariable != 0) data.PartWhole = false;
    const bool part_whole_wanted = data.PartWhole;
    if (part_whole_wanted) {
        // The first pass must run with PartWhole off. The flag is turned on only for the second
        // pass over the same work area, and the capacity is kept at one place per analysis
        // variable at least.
        data.PartWhole = false;
        data.PairCapacity = std::max(data.PairCapacity, data.AnalysisCount);
    }

    CorrelationWork work;
    if (!allocate_correlation_work(work)) {
        release_input_set();
        return;
    }
    accumulate_correlations(work);
    // The second pass is skipped when the first one aborted.
    if (part_whole_wanted && !aborted()) {
        data.PartWhole = true;
        accumulate_correlations(work);
        data.PartWhole = false;
    }
    // Reached after an aborted pass too, so the set is freed either way.
    release_input_set();
}

}  // namespace kalv::core
