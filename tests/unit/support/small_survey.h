// A small survey for session tests: three variables (a score with missing
// code 999, sex with 9, region), eight cases.
#pragma once

namespace kalv::test_support {

inline constexpr const char* kSurveyDictionary =
    "   5                    0                                                  00000\r\n"
    "T    1    1   Test score              C      1  3 0        999          TST00000\r\n"
    "T    2    2   Sex of respondent       C      4  1 0          9          TST00000\r\n"
    "T    3    3   Region                  C      5  1 0                     TST00000\r\n";
inline constexpr const char* kSurveyData = "  111\r\n  221\r\n 5013\r\n  312\r\n  492\r\n10022\r\n99913\r\n99911\r\n";

}  // namespace kalv::test_support
