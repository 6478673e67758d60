// Case access: how a command's data pass reaches the values of each case.
//
// A command reads its data in four steps:
//
//   1. Options (read_<command>_options): getdic() takes an input set for the
//      requested variables in VariableList order (analysis variables first,
//      then the special ones such as the weight), updic() moves an entry when
//      the command wants another layout, setdic() freezes the layout:
//          core::getdic(set, "IN  ", core::kGetdicRealsWithLabels,
//                       core::listing_level(dictionary, labels), count, list,
//                       core::kReplaceMissingData, recode_set);
//          if (core::aborted()) return;
//          core::setdic(set);
//   2. Layout: before the first case, look up once where each entry lands in
//      CaseValues (positions are 1-based indexes into VariableList):
//          const std::vector<int> analysis = core::output_locs(set, count);
//          const int weight = core::output_loc(set, weight_position);  // 0: none
//   3. The pass:
//          bool end = core::read_next_case(set);
//          if (core::aborted()) return;
//          while (!end) {
//              const double w = weight != 0 ? core::value_at(weight) : 1.0;
//              const double x = core::value_at(analysis[0]);
//              if (x != core::MissingValue) ...      // MD codes were replaced
//              const int run = core::code_at(repvar);  // kMissingCode when missing
//              end = core::read_next_case(set);
//              if (core::aborted()) return;
//          }
//      A REPVAR run ends on the first case of the next run; that case stays in
//      CaseValues and opens the next run without another read.
//   4. core::release_unit_set(set) frees the set on every path out of the
//      command, failures included.
//
// These routines read the usual 8-byte real ("F") layout. Values are valid
// until the next read_case of either set.
#pragma once

#include "core/cases/case_reader.h"

#include <vector>

namespace kalv::core {

// MissingValue as a code: a REPVAR or group value that was missing.
inline constexpr int kMissingCode = 1500000000;

// The 1-based byte position in CaseValues of requested entry `position`
// (1-based) of the set; 0 for position 0, an optional variable not given.
int output_loc(int set, int position);

// The positions of requested entries 1..count.
std::vector<int> output_locs(int set, int count);

// The 8-byte real of the current case at byte `loc`; InvalidValue when the
// field lies outside CaseValues (loc 0 among them). Inline: a pass reads
// every value through it.
inline double value_at(int loc) { return case_values().real_at(loc); }

// A value truncated toward zero to a 32-bit code: NaN gives 0, values beyond
// the 32-bit range the nearest end of it.
int truncated_code(double value);

// The code of the current case's value at `loc` (REPVAR runs, group codes).
int code_at(int loc);

// Reads the next case of the set into CaseValues; true at the end of the data,
// when no case was delivered (a failure also ends it: test aborted()).
bool read_next_case(int set);

}  // namespace kalv::core
