// AGGREGATION's output layout and dictionary, and its data pass: the subsets
// found by their key, the accumulators each aggregated variable needs, and
// one output record per subset.
#include "datamgmt/aggregation/aggregation.h"

#include "core/cases/case_reader.h"
#include "core/cases/field_values.h"
#include "core/cases/getdic.h"
#include "core/cases/unit_sets.h"
#include "core/dictionary/dictionary_listing.h"
#include "core/dictionary/dictionary_records.h"
#include "core/dictionary/scratch_copy.h"
#include "core/files/logical_files.h"
#include "core/listing/listing.h"
#include "core/listing/number_column.h"
#include "core/listing/run_status.h"
#include "core/matrix/shifted_sums.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"
#include "datamgmt/common/dictionary_output.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace kalv::datamgmt {
namespace {

// Turns runs of consecutive cases with equal ID fields into single output records, and describes
// those records in a new dictionary. write_aggregation_dictionary must run first: it fixes the
// byte layout, sets up how cases are delivered and fills the AggregationLayout that
// aggregate_cases reads. AggregationPass then reads case by case, closing a subset whenever the
// key changes, so an ID value that comes back later in the file opens a new subset. The dictionary
// entries and the record's words are both produced through for_each_value, which keeps them in the
// same order.
constexpr int kWordLength = 8;
constexpr int kStemLength = 19;  // of a name before its statistic's suffix
constexpr std::size_t kNameLength = 24;
constexpr std::string_view kRealType = "F";
// Start values for the running minimum and maximum, chosen so far out that ordinary data replaces
// them at once. A variable without valid values never shows them, as statistic() tests the count
// first.
constexpr double kInitialMinimum = 1e31;
constexpr double kInitialMaximum = -1e31;

// The suffix of each statistic's name, by code; MEAN runs into a long name.
constexpr std::array<std::string_view, kAggregateStatisticCount + 1> kSuffixes = {
    "", " N  ", " WTN", " MIN", " MAX", " SUM", "MEAN", " VAR", " STD"};

// A generated name: a stem of 19 characters and a suffix, blanks squeezed.
std::string generated_name(std::string_view name, std::string_view suffix) {
    // The stem is cut or padded to 19 characters, so a suffix of four always fits within the 24 of
    // a name. For "INCOME" and " MAX" the padding is then squeezed away, giving "INCOME MAX".
    std::string text = core::format_text(name, kStemLength) + std::string(suffix);
    text.resize(static_cast<std::size_t>(core::squeeze_blanks(text, ' ')));
    return core::format_text(text, static_cast<int>(kNameLength));
}

// Stores the value low-order byte first whatever the machine's own order, at a 1-based position.
// The record must already reach loc + 7. The value 1.0 ends in the bytes F0 and 3F.
void put_real(std::string& record, int loc, double value) {
    auto bits = std::bit_cast<std::uint64_t>(value);
    for (int i = 0; i < kWordLength; ++i, bits >>= 8)
        record[static_cast<std::size_t>(loc - 1 + i)] = static_cast<char>(bits & 0xFFu);
}

// Writes the ID and transferred variables' records (and their labels) from
// the dictionary copy; returns the ID columns of the last one written, or
// false (AbortFlag) when the copy holds no variable record.
bool copy_transferred_records(const AggregationRequest& request, int set, DictionaryOutput& writer,
                              std::string& last_id) {
    const core::VariableTable& table = core::unit_set(set).variables;
    bool any_variable = false;
    bool taking = false;  // the records after a transferred variable's record are its labels
    for (;;) {
        // The loop tells the records apart by kind: 2 ends the dictionary, 1 is a record that
        // describes no variable itself, and the rest are variable records, with -1 for those
        // looked up under a negative number.
        const int kind = core::classify_next_dictionary_record(set);
        if (kind == 2) break;
        const std::string& record = core::dictionary_record_text();
        if (kind == 1) {
            // Records ahead of the first variable are copied unconditionally; later ones only
            // while they follow a variable that is being transferred.
            if (!any_variable || taking) writer.write(record);
            if (core::aborted()) return false;
            continue;
        }
        any_variable = true;
        core::DictionaryVariable variable;
        core::decode_dictionary_record(variable);
        const int number = kind == -1 ? -std::abs(variable.number) : variable.number;
        // The binary search relies on TransferList being ascending, negative numbers included.
        const auto found = std::lower_bound(request.TransferList.begin(), request.TransferList.end(), number);
        taking = found != request.TransferList.end() && *found == number;
        if (!taking) continue;
        // VariableList begins with the transfer list, so the place found here is also the
        // variable's 1-based index in the reader's table. The output location, width and decimals
        // come from there, since the input record's own no longer apply.
        const int position = static_cast<int>(found - request.TransferList.begin()) + 1;
        const core::VariableEntry& entry = table.entry(position);
        // The sign only served the lookup; the new dictionary carries the positive number, also as
        // the reference number.
        variable.number = std::abs(number);
        variable.ref = std::abs(number);
        variable.loc = entry.output_loc;
        variable.width = entry.output_width;
        variable.ndec = entry.output_ndec;
        if (static_cast<std::size_t>(position) <= table.names.size())
            variable.name = table.names[static_cast<std::size_t>(position - 1)];
        // Overwritten for each variable taken, so the caller ends up with the last one's and gives
        // it to the generated variables.
        last_id = variable.id;
        writer.write(core::format_dictionary_variable_record(variable));
        if (core::aborted()) return false;
    }
    if (!any_variable) {
        core::report_error("No variables in dictionary!");
        core::set_abort_flag();
        return false;
    }
    return true;
}

// ---- the data pass ----

// The sums, means and variances come from sums about each subset's first
// valid value (kMoments), so that values sharing their leading digits keep
// their spread; the others are plain reals.
enum Accumulator : std::size_t { kWeightSum, kMinimum, kMaximum, kMoments, kAccumulatorKinds };

// Which accumulators each aggregated variable needs: per kind an index into
// that kind's compact array (1-based; 0 not needed).
struct AccumulatorPlan {
    std::array<std::vector<int>, kAccumulatorKinds> index;
    std::array<int, kAccumulatorKinds> count{};
};

// Marks each needed accumulator with 1, then replaces the marks by running numbers. A variable
// named in several statements marks the same slot again and so shares one accumulator. N needs
// none, because valid values are counted for every variable.
AccumulatorPlan plan_aggregation_accumulators(const AggregationRequest& request) {
    const std::size_t variables = request.Aggregated.size();
    AccumulatorPlan plan;
    for (auto& index : plan.index) index.assign(variables, 0);
    request.for_each_value([&plan](int position, int code) {
        const auto i = static_cast<std::size_t>(position - 1);
        switch (code) {
            case kStatWtn: plan.index[kWeightSum][i] = 1; break;
            case kStatMin: plan.index[kMinimum][i] = 1; break;
            case kStatMax: plan.index[kMaximum][i] = 1; break;
            case kStatSum:
            case kStatMean:
            case kStatVar:
            case kStatStd: plan.index[kMoments][i] = 1; break;
            default: break;
        }
    });
    // Numbers the marked variables within each kind. If the first and third of three variables
    // want MIN, the marks 1, 0, 1 become 1, 0, 2 and the count is 2, so the minimum array holds
    // just two values.
    for (std::size_t kind = 0; kind < kAccumulatorKinds; ++kind)
        for (int& index : plan.index[kind])
            if (index != 0) index = ++plan.count[kind];
    return plan;
}

// Holds the state of one data pass. The flow per subset is start_subset, accumulate for each
// accepted case, then end_subset. The request and layout are kept by reference and must outlive
// the object, and the layout must already be filled in, since the buffers are sized from it.
class AggregationPass {
public:
    AggregationPass(const AggregationRequest& request, const AggregationLayout& layout)
        : request_(request), layout_(layout), data_(aggregation_module_data()),
          plan_(plan_aggregation_accumulators(request)), variable_count_(static_cast<int>(request.Aggregated.size())) {
        const core::VariableTable& table = core::unit_set(data_.InputSet).variables;
        // The aggregated variables directly follow the transfer list in VariableList. With four
        // transferred variables the first aggregated one is entry 5.
        const int first = static_cast<int>(request.TransferList.size()) + 1;
        for (int i = 0; i < variable_count_; ++i) {
            md1_.push_back(table.codes(first + i).md1_real);
            md2_.push_back(table.codes(first + i).md2_real);
        }
        if (request.WeightPosition != 0) {
            weight_md1_ = table.codes(request.WeightPosition).md1_real;
            weight_md2_ = table.codes(request.WeightPosition).md2_real;
        }
        counts_.assign(static_cast<std::size_t>(variable_count_), 0);
        for (std::size_t kind = 0; kind < kMoments; ++kind)
            values_[kind].assign(static_cast<std::size_t>(plan_.count[kind]), 0.0);
        moments_.assign(static_cast<std::size_t>(plan_.count[kMoments]), core::ShiftedMoments{});
        // Zero bytes fill the gap that can remain between the transferred fields and the count.
        // Nothing writes there later, so the gap is the same in each record.
        record_.assign(static_cast<std::size_t>(layout.RecordLength), '\0');
        key_.reserve(static_cast<std::size_t>(layout.KeyWidth));
        previous_key_.reserve(static_cast<std::size_t>(layout.KeyWidth));
    }
    ~AggregationPass() { core::close_logical_file(output_, "DELETE"); }  // a kept file is closed already
    AggregationPass(const AggregationPass&) = delete;
    AggregationPass& operator=(const AggregationPass&) = delete;

    // Returns early on any abort without keeping the output; the destructor then deletes the
    // partial file. Only the close at the very end makes it permanent.
    void run() {
        int record_length = layout_.RecordLength;
        int recfm = core::kFixedRecords;
        core::open_logical_file("DATAOUT", output_, record_length, recfm, core::kWriteMode | core::kHeldMode);
        if (core::aborted()) return;
        const bool weighted = request_.WeightPosition != 0;
        core::CaseValuesBuffer& values = core::case_values();
        bool started = false;
        for (;;) {
            int end = 0;
            core::read_case(data_.InputSet, end);
            if (core::aborted()) return;
            if (end != 0) break;
            double w = 1.0;
            if (weighted) {
                w = values.real_at(layout_.WeightLoc);
                // A case with an unusable weight is dropped before its key is looked at. It is
                // counted under the subset open at that moment and can neither open nor close one.
                if (!core::is_valid_weight(w, weight_md1_, weight_md2_)) {
                    ++rejected_;
                    continue;
                }
            }
            // The key is the raw text of the ID fields side by side, so subsets differ as soon as
            // one byte does. It is copied because the case buffer is filled again by the next
            // read.
            key_.assign(values.text(layout_.KeyStart, layout_.KeyWidth));
            if (!started) {
                started = true;
                // Passing false keeps the rejections met so far. If two cases are refused before
                // the first accepted one, they appear under subset 1.
                start_subset(values, false);
            } else if (key_ != previous_key_) {
                // The old subset must be written before the new one starts, because start_subset
                // overwrites the transferred fields and clears the accumulators.
                if (!end_subset()) return;
                start_subset(values, true);
            }
            accumulate(values, w);
        }
        // No key change follows the last case, so the last subset has to be closed here.
        if (started) {
            if (!end_subset()) return;
        } else {
            core::report_error("No aggregated subsets");
            // end_subset normally adds the rejections to the total; with no subset it never ran,
            // so they are added here and the total line still shows them.
            total_rejected_ += rejected_;
        }
        // The total stands under the subsets' N, the rejections under theirs.
        core::NumberColumn total(8 + subset_column_.extra() + case_column_.extra());
        core::NumberColumn rejected(9 + rejected_column_.extra());
        total.fit(static_cast<double>(total_cases_));
        rejected.fit(static_cast<double>(total_rejected_));
        std::string totals = "0TOTAL" + total.field(static_cast<double>(total_cases_));
        if (total_rejected_ != 0) totals += rejected.field(static_cast<double>(total_rejected_));
        core::print_line(totals);
        core::close_logical_file(output_, "KEEP");
    }

private:
    // The first accepted case opens a subset; its ID and transferred values
    // go to the output record. Cases refused before the first one count in it.
    void start_subset(const core::CaseValuesBuffer& values, bool reset_rejected) {
        ++subsets_;
        if (reset_rejected) rejected_ = 0;
        // The transferred fields lead the case buffer just as they lead the output record, so one
        // block copy from column 1 serves all of them.
        const std::string_view transferred = values.text(1, layout_.TransferWidth);
        std::copy(transferred.begin(), transferred.end(), record_.begin());
        previous_key_.assign(key_);
        std::fill(counts_.begin(), counts_.end(), 0);
        for (std::size_t kind = 0; kind < kMoments; ++kind) {
            const double initial = kind == kMinimum ? kInitialMinimum : kind == kMaximum ? kInitialMaximum : 0.0;
            std::fill(values_[kind].begin(), values_[kind].end(), initial);
        }
        std::fill(moments_.begin(), moments_.end(), core::ShiftedMoments{});
        cases_ = 0;
        weight_sum_ = 0.0;
    }

    void accumulate(const core::CaseValuesBuffer& values, double w) {
        // The case counts for the subset even if all its aggregated variables are missing, so the
        // subset count can exceed a variable's own N.
        ++cases_;
        weight_sum_ += w;
        for (int i = 0; i < variable_count_; ++i) {
            const auto u = static_cast<std::size_t>(i);
            // The aggregated variables arrive as consecutive 8-byte reals. If the first starts at
            // 17, the second starts at 25.
            const double x = values.real_at(layout_.FirstValueLoc + kWordLength * i);
            // Missing data drops only this variable's value; the others of the same case are still
            // accumulated.
            if (core::is_md_missing(x, md1_[u], md2_[u])) continue;
            ++counts_[u];
            // Plan indexes are 1-based with 0 for not needed, hence the test and the subtraction
            // here and below.
            if (const int a = plan_.index[kWeightSum][u]; a != 0) values_[kWeightSum][static_cast<std::size_t>(a - 1)] += w;
            if (const int a = plan_.index[kMinimum][u]; a != 0) {
                double& minimum = values_[kMinimum][static_cast<std::size_t>(a - 1)];
                minimum = std::min(minimum, x);
            }
            if (const int a = plan_.index[kMaximum][u]; a != 0) {
                double& maximum = values_[kMaximum][static_cast<std::size_t>(a - 1)];
                maximum = std::max(maximum, x);
            }
            if (const int a = plan_.index[kMoments][u]; a != 0) moments_[static_cast<std::size_t>(a - 1)].add(x, w);
        }
    }

    double accumulated(Accumulator kind, std::size_t variable) const {
        const int a = plan_.index[kind][variable];
        return a == 0 ? 0.0 : values_[kind][static_cast<std::size_t>(a - 1)];
    }

    // Works out one output value from the finished accumulators. It changes nothing, so the
    // statistics of a variable can be asked for in any order.
    double statistic(int code, std::size_t i) const {
        const int n = counts_[i];
        // Without valid values the two counts are truly zero, while the other statistics are
        // undefined and become missing data.
        if (n <= 0) return code == kStatN || code == kStatWtn ? 0.0 : core::MissingValue;
        const int a = plan_.index[kMoments][i];
        const core::ShiftedMoments moments = a == 0 ? core::ShiftedMoments{} : moments_[static_cast<std::size_t>(a - 1)];
        const double weights = moments.weight;
        double variance = 0.0;
        // The factor n / (n - 1) uses the number of cases and the division uses the weights, so
        // multiplying all weights by a constant leaves the variance as it was. For 2, 4, 6
        // unweighted, the squares about the mean sum to 8 and 8 * 3 / 2 / 3 gives 4. A single
        // valid value gives 0, as n - 1 would be zero.
        if ((code == kStatVar || code == kStatStd) && n > 1 && weights > 0)
            variance = moments.sum_of_squares() * n / (n - 1) / weights;
        switch (code) {
            case kStatN: return n;
            case kStatWtn: return accumulated(kWeightSum, i);
            case kStatMin: return accumulated(kMinimum, i);
            case kStatMax: return accumulated(kMaximum, i);
            case kStatSum: return moments.raw_sum();
            // Valid values whose weights sum to zero give a mean of 0, which avoids dividing by
            // that sum.
            case kStatMean: return weights == 0 ? 0.0 : moments.mean();
            case kStatVar: return variance;
            case kStatStd: return std::sqrt(variance);
            default: return core::MissingValue;
        }
    }

    void print_subset_heading() {
        std::string heading = "-                 REJECTED";
        std::string columns = " SUBSET      N    MD ON WT";
        // Only a weight can cause rejections, so an unweighted run cuts both lines after the first
        // 14 characters, the subset and case columns.
        if (request_.WeightPosition == 0) {
            heading.resize(14);
            columns.resize(14);
        }
        const auto widen = [this](const std::string& line) {
            // Widening goes from the right column to the left: blanks put in at 14 do not move
            // positions 7 and 1, whereas the opposite order would shift the later ones.
            return subset_column_.widen(case_column_.widen(rejected_column_.widen(line, 14), 7), 1);
        };
        core::print_line(widen(heading));
        core::print_line(widen(columns));
    }

    // Prints the subset's line and writes its record; false after a failure.
    bool end_subset() {
        if (data_.PrintSubsetCounts) {
            // The lines print as the subsets end: a count too wide for its
            // column widens the column from this line on, under a heading of its own.
            bool wider = subset_column_.fit(subsets_);
            // The fit call stands left of the || on purpose, so it runs even when an earlier
            // column has already grown. Swapped round, this column would not be fitted.
            wider = case_column_.fit(cases_) || wider;
            wider = rejected_column_.fit(static_cast<double>(rejected_)) || wider;
            if (subsets_ == 1 || wider) print_subset_heading();
            core::print_line(subset_column_.field(subsets_) + case_column_.field(cases_) +
                             rejected_column_.field(static_cast<double>(rejected_)));
        }
        // The words go out as count, weight sum if weighted, then the statistics.
        // write_aggregation_dictionary generates its variables in this same order; a change in one
        // needs the same change in the other.
        int loc = layout_.CountLoc;
        put_real(record_, loc, cases_);
        loc += kWordLength;
        if (request_.WeightPosition != 0) {
            put_real(record_, loc, weight_sum_);
            loc += kWordLength;
        }
        request_.for_each_value([this, &loc](int position, int code) {
            put_real(record_, loc, statistic(code, static_cast<std::size_t>(position - 1)));
            loc += kWordLength;
        });
        core::write_record(output_, record_, layout_.RecordLength);
        if (core::aborted()) return false;
        // The totals grow only once the record has been written without an abort.
        total_cases_ += cases_;
        total_rejected_ += rejected_;
        return true;
    }

    const AggregationRequest& request_;
    const AggregationLayout& layout_;
    const AggregationModuleData& data_;
    AccumulatorPlan plan_;
    int variable_count_;
    std::vector<double> md1_, md2_;
    double weight_md1_ = core::MissingValue;
    double weight_md2_ = core::InvalidValue;
    // Valid values of each aggregated variable in the current subset, whatever their weight.
    std::vector<int> counts_;
    // One array per kind that precedes kMoments in the enumeration. A new plain accumulator must
    // therefore be placed before kMoments.
    std::array<std::vector<double>, kMoments> values_;
    std::vector<core::ShiftedMoments> moments_;
    std::string record_;
    std::string key_, previous_key_;
    core::LogicalFile output_;
    int subsets_ = 0;
    int cases_ = 0;
    double weight_sum_ = 0.0;
    long long rejected_ = 0;
    long long total_cases_ = 0;
    long long total_rejected_ = 0;
    // The subset lines' columns (2I7,I9); the first holds the carriage control.
    core::NumberColumn subset_column_{7};
    core::NumberColumn case_column_{7};
    core::NumberColumn rejected_column_{9};
};

}  // namespace

void write_aggregation_dictionary(const AggregationRequest& request, AggregationLayout& layout) {
    AggregationModuleData& data = aggregation_module_data();
    const int set = data.InputSet;
    core::VariableTable& table = core::unit_set(set).variables;
    const int transferred = static_cast<int>(request.TransferList.size());
    const int aggregated = static_cast<int>(request.Aggregated.size());
    const int ids = static_cast<int>(data.IdVariables.size());

    layout.KeyWidth = 0;
    // The ID variables stand once more at the end of VariableList, in the order given, which puts
    // them side by side as a single key.
    for (int i = 0; i < ids; ++i) layout.KeyWidth += table.entry(request.KeyPosition + i).output_width;
    // The entry after the transfer list starts right behind the transferred fields. It has to be
    // read before the updic calls below, which move that entry.
    layout.TransferWidth = table.entry(transferred + 1).output_loc - 1;
    // Rounds down to a whole word. A width of 11 gives a base of 8, so the count starts at 17 and
    // bytes 12 to 16 stay unused.
    const int base = layout.TransferWidth - layout.TransferWidth % kWordLength;
    // The output record: the transferred fields within the first base + 8
    // bytes, then an 8-byte word for the count, the weight sum and each statistic.
    long long words = request.WeightPosition != 0 ? 2 : 1;
    request.for_each_value([&words](int, int) { ++words; });
    // For base 8, a weight and three statistics there are five words, and 8 + 8 + 40 makes 56
    // bytes. The sum is held in a wide integer so that it can be checked before it is narrowed to
    // int.
    const long long record_length = base + kWordLength + kWordLength * words;
    if (!record_length_fits(record_length)) return;
    const int reals = aggregated + (request.WeightPosition != 0 ? 1 : 0);
    // Has the aggregated variables, and the weight right after them, delivered as 8-byte reals
    // from base + 9 on. This is what lets the pass step through them by word.
    for (int j = 1; j <= reals; ++j)
        core::updic(set, base + 9 + kWordLength * (j - 1), kWordLength, 0, core::kBinaryReal, transferred + j);
    core::setdic(set);
    if (core::aborted()) return;
    // The locations of the key and the weight are read only now, after setdic, since the changes
    // above shift whatever follows the transferred fields.
    layout.KeyStart = table.entry(request.KeyPosition).output_loc;
    layout.WeightLoc = request.WeightPosition != 0 ? table.entry(request.WeightPosition).output_loc : 0;
    // The same number in two places: this one is a column of the case buffer, the next a position
    // in the output record.
    layout.FirstValueLoc = base + 9;
    layout.CountLoc = base + 9;

    DictionaryOutput writer;
    if (core::aborted()) return;
    std::string last_id = "   ";
    if (!copy_transferred_records(request, set, writer, last_id)) return;

    // The generated variables are numbered in sequence from here. With 101 the subset count is
    // 101, a weight sum 102 and the first statistic 103.
    int number = data.FirstAggregateVariable;
    int loc = layout.CountLoc;
    // Each call moves the number and the location on by one variable, so the calls must follow the
    // order of the words in the record.
    const auto generate = [&](std::string name, int ndec, int ref) {
        core::DictionaryVariable variable;
        variable.number = number++;
        variable.ref = ref;
        variable.name = std::move(name);
        variable.type = kRealType[0];
        variable.loc = loc;
        variable.width = kWordLength;
        variable.ndec = ndec;
        // These are the codes that mark missing data, so a statistic stored as MissingValue for an
        // empty variable is recognised as missing by later commands.
        variable.md1 = static_cast<int>(core::MissingValue);
        variable.md2 = static_cast<int>(core::InvalidValue);
        variable.id = last_id;
        writer.write(core::format_dictionary_variable_record(variable));
        loc += kWordLength;
    };
    const auto name_of = [&table](int index) {
        return static_cast<std::size_t>(index) <= table.names.size() ? table.names[static_cast<std::size_t>(index - 1)]
                                                                      : std::string();
    };
    generate(core::format_text("N for subset", static_cast<int>(kNameLength)), 0, 0);
    if (request.WeightPosition != 0) {
        const core::VariableEntry& weight = table.entry(request.WeightPosition);
        generate(generated_name(name_of(request.WeightPosition), " SUM"), weight.input_ndec, weight.number);
    }
    request.for_each_value([&](int position, int code) {
        const int index = transferred + position;
        // MEAN, VAR and STD have the highest codes and get two decimals more than their variable:
        // with one decimal, SUM keeps 1 and MEAN has 3.
        const int ndec = table.entry(index).input_ndec + (code >= kStatMean ? 2 : 0);
        generate(generated_name(name_of(index), kSuffixes[static_cast<std::size_t>(code)]), ndec,
                 table.entry(index).number);
    });
    if (core::aborted()) return;
    writer.keep();
    if (core::aborted()) return;
    // Set only after the dictionary has been kept; the early returns above leave the record length
    // untouched.
    layout.RecordLength = static_cast<int>(record_length);
    core::list_dictionary_file("DICTOUT", "-OUTPUT DICTIONARY",
                               core::listing_level(data.ListOutput, data.ListOutputLabels));
}

// The pass object lives for this one statement, so its destructor has dealt with an unfinished
// DATAOUT before the function returns.
void aggregate_cases(const AggregationRequest& request, const AggregationLayout& layout) {
    AggregationPass(request, layout).run();
}

}  // namespace kalv::datamgmt
