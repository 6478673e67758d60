// AGGREGATION: condenses a data file grouped by up to ten ID variables into
// one record per subset: the ID and transferred values of the subset's first
// case, the number of cases, the sum of weights and the requested statistics
// (N, WTN, MIN, MAX, SUM, MEAN, VAR, STD) of the aggregated variables. The new
// dictionary (DICTOUT) and data file (DATAOUT) become DICTIN and DATAIN.
#pragma once

#include "resources/aggregation_keywords.h"

#include <string>
#include <vector>

namespace kalv::datamgmt {

using resources::kAggregateStatisticCount;
using resources::kAggregationMaxIds;

// Statistic codes, in the order they stand in the output.
enum AggregateStatistic : int { kStatN = 1, kStatWtn, kStatMin, kStatMax, kStatSum, kStatMean, kStatVar, kStatStd };

// The command's private block, kept for the session: the dialog shows the ID
// and weight texts of the previous run.
struct AggregationModuleData {
    std::string IdText;      // as typed in the dialog
    std::string WeightText;
    std::vector<int> IdVariables;  // the subset key, in the order given
    bool ListInput = false;        // PRINT=DI
    bool ListInputLabels = false;  // PRINT=CO
    bool ListOutput = false;       // PRINT=OUTD
    bool ListOutputLabels = false; // PRINT=OUTC
    bool PrintSubsetCounts = false;  // PRINT=N
    int RecodeSet = 0;
    int FirstAggregateVariable = 0;  // VSTART=; 0 when not given
    int WeightVariable = 0;          // WT=; 0 none
    int InputSet = 0;
};

AggregationModuleData& aggregation_module_data();

// The statistics statements and the variable request built from them.
struct AggregationRequest {
    std::vector<int> StatisticCounts;  // k(s) per counted statement
    std::vector<int> VariableCounts;   // v(s)
    std::vector<int> Codes;            // each statement's codes, ascending, one statement after another
    std::vector<int> Variables;        // each statement's variables; after build_request their
                                       // positions (1-based) among the aggregated variables
    std::vector<int> TransferList;     // ID and TRANS variables, ascending, no duplicates
    // Built by build_request: the sub-lists of VariableList.
    std::vector<int> Aggregated;       // every statement variable, ascending, no duplicates
    std::vector<int> VariableList;     // transfer list, aggregated, weight, IDs in the order given
    int WeightPosition = 0;            // in VariableList; 0 unweighted
    int KeyPosition = 0;               // the first ID entry of the last sub-list

    // Calls f(position among the aggregated variables, statistic code) for
    // each value of an output record, in its order: statement by statement,
    // variable by variable, code by code (after build_request).
    template <typename F>
    void for_each_value(F&& f) const {
        std::size_t code_at = 0;
        std::size_t variable_at = 0;
        for (std::size_t s = 0; s < StatisticCounts.size(); ++s) {
            const auto k = static_cast<std::size_t>(StatisticCounts[s]);
            const auto v = static_cast<std::size_t>(VariableCounts[s]);
            for (std::size_t j = 0; j < v; ++j)
                for (std::size_t c = 0; c < k; ++c) f(Variables[variable_at + j], Codes[code_at + c]);
            code_at += k;
            variable_at += v;
        }
    }
};

// The output layout (byte positions 1-based).
struct AggregationLayout {
    int KeyWidth = 0;
    int KeyStart = 0;        // CaseValues column of the key, after SETDIC
    int TransferWidth = 0;   // L1: bytes of the ID and transferred fields
    int CountLoc = 0;        // the subset count in the output record
    int WeightLoc = 0;       // the weight in CaseValues; 0 unweighted
    int FirstValueLoc = 0;   // the first aggregated variable in CaseValues
    int RecordLength = 0;    // bytes of an output record, a multiple of 8
};

// The command entry.
void run_aggregation_command();

// Reads the options and statistics statements (run file or dialog 176),
// builds the request, prints the heading and opens DICTIN and DATAIN with
// GETDIC. AbortFlag on failure or cancel.
void read_aggregation_options(AggregationRequest& request);

// Takes one statistics statement: its variables, codes (each 1-8) and TRANS.
// Returns the message that refuses it, empty when taken.
std::string add_aggregation_statement(AggregationRequest& request, const std::vector<int>& variables,
                                      const std::vector<int>& codes, bool transfer);

// Dialog 176, one showing per statement until DONE; fills the module block and
// the request and logs the statements. AbortFlag on cancel.
void read_aggregation_dialog(AggregationRequest& request);

// Lays out the output, readies the reader (UPDIC, SETDIC) and writes DICTOUT,
// listing it on request. AbortFlag on failure.
void write_aggregation_dictionary(const AggregationRequest& request, AggregationLayout& layout);

// The data pass: one output record per subset on DATAOUT, the subset counts
// and the totals. AbortFlag on failure.
void aggregate_cases(const AggregationRequest& request, const AggregationLayout& layout);

}  // namespace kalv::datamgmt
