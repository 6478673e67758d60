// LOGIT_LINEAR's residual file: per analysis a set of recode statements that
// gives every case the model's fitted P(Y=1) as R10000 and the outcome less
// it as R10001, rejecting the cases the analysis deleted.
#include "regression/logit_linear/logit_linear.h"

#include "core/cases/unit_sets.h"
#include "core/files/logical_files.h"
#include "core/listing/run_status.h"
#include "core/options/lists.h"
#include "core/recode/provenance_header.h"
#include "core/text/field_format.h"
#include "regression/regression/regression.h"

namespace kalv::regression {
namespace {

// One handle serves the writing and the closing of the file, and it outlives each call, so the
// sets of successive analyses go to the same file. The state's ResidualOpen tells whether it is
// open.
core::LogicalFile& residual_file() {
    static core::LogicalFile file;
    return file;
}

std::string variable_text(int number) { return core::format_variable_number(number, 0, false); }

// The test that rejects a case the analysis deleted for this variable.
std::string reject_line(int variable, const core::MissingDataCodes& codes, bool md1, bool md2) {
    const std::string v = variable_text(variable);
    if (md1 && md2) return "  IF MDATA(" + v + ") THEN REJECT";
    if (md1) return "  IF " + v + " EQ MD1(" + v + ") THEN REJECT";
    // MD2 deletes the values beyond it, as the data pass does.
    return "  IF " + v + (codes.md2_real > 0 ? " GE" : " LE") + " MD2(" + v + ") THEN REJECT";
}

}  // namespace

// Takes b as estimated, with the constant in b[0] and column k in b[k-1]. The statements build the
// sum in R10000 one column at a time, so deviation-coded coefficients would give wrong fitted
// values here.
std::vector<std::string> logit_residual_statements(const std::vector<double>& b, int set) {
    const LogitLinearState& state = logit_linear_state();
    const LogitWork& work = logit_work();
    const LogitLinearOptions& options = state.Options;
    const LogitColumnMap& map = state.Columns;
    const core::VariableTable& table = core::unit_set(state.InputSet).variables;

    std::vector<std::string> lines = {"RECODE", " RECODE=" + core::format_int(set, 0)};
    for (int entry = 1; entry <= state.VariablesRead; ++entry) {
        // Entry 1 is the dependent variable and the later entries are predictors, each kind with
        // its own deletion options.
        const bool md1 = entry == 1 ? options.DeleteDependentMd1 : options.DeletePredictorMd1;
        const bool md2 = entry == 1 ? options.DeleteDependentMd2 : options.DeletePredictorMd2;
        if (md1 || md2)
            lines.push_back(reject_line(state.VariableList[static_cast<std::size_t>(entry - 1)], table.codes(entry),
                                        md1, md2));
    }
    lines.push_back("  R10000=" + format_recode_number(b[0]));
    for (int k = 2; k <= state.ColumnCount; ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        lines.push_back("  R10002=" + variable_text(map.Variables[i]));
        // A case in the reference category matches no indicator of its block, so it adds nothing
        // to the sum. Other predictors are centred on the means, which the constant in b[0]
        // presumes.
        if (map.is_indicator(k))
            lines.push_back("  IF TRUNC(R10002) EQ " + core::format_int(map.Codes[i], 0) +
                            " THEN R10002=1 ELSE R10002=0");
        else
            lines.push_back("  R10002=R10002-" + format_recode_number(work.Means[i]));
        lines.push_back("  R10000=R10000+R10002*" + format_recode_number(b[i]));
    }
    // The sum is bounded before it becomes a power of e, which keeps the power in range. A sum of
    // 0 then gives 1/(1+1) = 0.5.
    if (options.Logit) {
        lines.insert(lines.end(), {"  IF R10000 GT 100 THEN R10000=100", "  IF R10000 LT -100 THEN R10000=-100",
                                   "  R10000=2.718281828 EXP R10000", "  R10000=R10000/(1+R10000)"});
    } else {
        // A linear fit can leave the range of a probability: a fitted 1.2 becomes .99999.
        lines.insert(lines.end(),
                     {"  IF R10000 LT .00001 THEN R10000=.00001", "  IF R10000 GT .99999 THEN R10000=.99999"});
    }
    lines.push_back("  R10001=" + variable_text(options.Dependent));
    // The outcome must be 1 or 0 before the subtraction. With a fitted 0.7 the residual is 0.3 for
    // a 1 and -0.7 for any other value.
    lines.insert(lines.end(), {"  IF R10001 NE 1 THEN R10001=0", "  R10001=R10001-R10000",
                               "  NAME R10000'LOGIT_LINEAR PREDICTOR',R10001'LOGIT_LINEAR RESIDUAL'", "END"});
    return lines;
}

// The file is opened at the first set and stays open for later ones. ResidualOpen is set only
// after the open succeeds, so the close skips a file that never opened.
void write_logit_residual_recodes(const std::vector<double>& b) {
    LogitLinearState& state = logit_linear_state();
    core::LogicalFile& file = residual_file();
    if (!state.ResidualOpen) {
        core::open_file_with_provenance("RESIDUAL", file, "RESIDUALS");
        if (core::aborted()) return;
        state.ResidualOpen = true;
    }
    ++state.ResidualSets;
    for (const std::string& line : logit_residual_statements(b, state.ResidualSets)) {
        core::write_record(file, line, static_cast<int>(line.size()));
        // ResidualOpen stays set here, which lets the close delete the partly written file.
        if (core::aborted()) return;
    }
}

void close_logit_residual_file() {
    LogitLinearState& state = logit_linear_state();
    if (!state.ResidualOpen) return;
    state.ResidualOpen = false;
    if (core::aborted()) {
        // An earlier file stays as it was.
        core::close_logical_file(residual_file(), "DELETE");
        // Set again after the close, so the run is still marked as aborted on return.
        core::set_abort_flag();
        return;
    }
    core::close_logical_file(residual_file(), "KEEP");
}

}  // namespace kalv::regression
