// The controls of AGGREGATION's dialog 176 and MERGE's dialog 184.
#pragma once

namespace kalv::resources::aggregation {

inline constexpr int kAggregationDialog = 176;
inline constexpr int kIdField = 1133;
inline constexpr int kFirstAggregateField = 1134;
inline constexpr int kSubsetCountsBox = 1135;
inline constexpr int kStatementCaption = 1137;
inline constexpr int kTransferBox = 1136;
// The eight statistics boxes run from 1141 to 1148 in the order of the statistics codes 1 to 8 in
// aggregation_keywords.h, so code c has box 1140 + c: MEAN, code 6, is 1146.
inline constexpr int kCountBox = 1141;
inline constexpr int kWeightSumBox = 1142;
inline constexpr int kMinimumBox = 1143;
inline constexpr int kMaximumBox = 1144;
inline constexpr int kSumBox = 1145;
inline constexpr int kMeanBox = 1146;
inline constexpr int kVarianceBox = 1147;
inline constexpr int kStandardDeviationBox = 1148;

}  // namespace kalv::resources::aggregation

namespace kalv::resources::merge {

inline constexpr int kMergeDialog = 184;
// The same number as the ID field of the AGGREGATION dialog; the namespaces keep the two apart, so
// a control number means something only together with its dialog.
inline constexpr int kIdField = 1133;
inline constexpr int kFileTwoField = 1130;        // its browser lists DICTIN2
inline constexpr int kRenumberField = 1138;
inline constexpr int kIntersectionRadio = 1151;
inline constexpr int kUnionRadio = 1152;
inline constexpr int kFileOneRadio = 1153;
// This box's number falls between two runs of radio buttons, 1151 to 1153 and 1155 to 1157, so
// 1151 to 1157 cannot be handled as one range.
inline constexpr int kManyToOneBox = 1154;
inline constexpr int kMd1Radio = 1155;
inline constexpr int kMd2Radio = 1156;
inline constexpr int kNinesRadio = 1157;
inline constexpr int kUnmatchedBox = 1158;

}  // namespace kalv::resources::merge
