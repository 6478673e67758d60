// The controls of CLUSTER's dialog 179.
#pragma once

namespace kalv::resources::cluster {

inline constexpr int kClusterDialog = 179;
inline constexpr int kInputMatrixBox = 1343;
inline constexpr int kDissimilarityMatrixBox = 1333;
// Prints the standardized matrix; kStandardizeBox is the one that asks for the standardizing.
inline constexpr int kStandardizedMatrixBox = 1342;
inline constexpr int kTraceBox = 1159;
inline constexpr int kMissingCodeField = 1346;
inline constexpr int kSimilaritiesRadio = 1685;
inline constexpr int kDissimilaritiesRadio = 1351;
inline constexpr int kEuclideanRadio = 1349;
inline constexpr int kCityblockRadio = 1348;
inline constexpr int kStandardizeBox = 1290;
inline constexpr int kSquareBox = 1367;
inline constexpr int kAbsoluteBox = 1687;
inline constexpr int kMaximizeBox = 1369;
// The eleven method radios, from here to kMonotheticRadio, are declared in the order of
// ClusterTypeWords, but their ids are scattered. A method code cannot be computed from an id:
// kMedoidsRadio is seventh, code 7 (PAM), yet its id 1336 is lower than this one.
inline constexpr int kMaximumRadio = 1365;
inline constexpr int kCentralVectorRadio = 1353;
inline constexpr int kAlphaRadio = 1275;
inline constexpr int kMinimumRadio = 1364;
inline constexpr int kCentroidRadio = 1354;
inline constexpr int kMeanRadio = 1231;
inline constexpr int kMedoidsRadio = 1336;
inline constexpr int kAgglomerativeRadio = 1339;
inline constexpr int kFuzzyRadio = 1337;
inline constexpr int kDivisiveRadio = 1340;
inline constexpr int kMonotheticRadio = 1341;
// The fewest clusters to try, not to be confused with the method kMinimumRadio.
inline constexpr int kMinimumField = 1344;
inline constexpr int kMaximumField = 1253;

}  // namespace kalv::resources::cluster
