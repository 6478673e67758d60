// The control file <base>.ctl that the package's driver prepares: a header of
// 46 little-endian 32-bit words, then up to 15 sections in a fixed order. It
// has no magic number and no version; every size in it is checked before use.
#pragma once

#include <cstdint>
#include <string>

namespace impute::procedure {

// VariableTypeWord, 16 bits per variable.
constexpr std::uint16_t kModelTypeBits = 0x000F;
constexpr std::uint16_t kTransferBit = 0x0020;     // carried along, never imputed
constexpr std::uint16_t kSynthesizeBit = 0x0080;
constexpr std::uint16_t kCharacterBit = 0x0100;    // 8-character codes instead of numbers
constexpr std::uint16_t kUnusedModelBits = 0x0050; // bits 4 and 6, cleared on model variables
constexpr std::uint16_t kSelectedInputBits = 0x00CF;  // an input selection word that picks its input

// The model type in the low four bits. Bit 0 set: the values are numbers.
enum ModelType : int {
    kContinuous = 1,
    kBinary = 2,
    kMixed = 3,
    kPolytomous = 4,
    kCount = 5,
    kNumericInteraction = 6,  // numeric interaction with categorical components (set by the engine)
};
inline int model_type_of(std::uint16_t type_word) { return type_word & kModelTypeBits; }
inline bool holds_numbers(std::uint16_t type_word) { return (type_word & 1) != 0; }

// Procedure flag bits.
constexpr int kImputeFlag = 0x1;
constexpr int kQuietFlags = 0x6;  // print level 1 prints nothing; /SAS keeps the control file
constexpr int kSynthesizeFlag = 0x8;

// Header word positions.
enum HeaderWord : int {
    kProcedureFlagsWord = 0,
    kModelVariableCountWord = 1,
    kVariableCountWord = 2,
    kInputVariableCountWord = 3,
    kCaseLimitWord = 4,
    kInteractionBytesWord = 5,
    kOffsetBytesWord = 6,
    kRestrictionBytesWord = 7,
    kBoundsBytesWord = 8,
    kMultiplesWord = 9,
    kImplicatesWord = 10,
    kIterationsWord = 11,
    kDrawCountBytesWord = 12,
    kSeedWord = 13,
    kPredictorLimitBytesWord = 14,
    kRSquaredBytesWord = 15,
    kFitIterationLimitWord = 16,
    kToleranceIndexWord = 17,
    kPrintLevelWord = 18,
    kConstantBytesWord = 19,
    kRestrictionMatrixBytesWord = 20,
    kSubtitleBytesWord = 43,
    kTextBlockBytesWord = 44,
};
constexpr int kHeaderWordCount = 46;
constexpr int kNameBytes = 32;
constexpr int kVariableRecordBytes = 200;
// Variable indexes are 16-bit in the work, merge and output files.
constexpr int kLargestVariableCount = 32767;
// The largest counts a setup may ask for: beyond them one header word would
// mean days of work or a listing of hundreds of megabytes.
constexpr int kLargestMultiples = 1000;
constexpr int kLargestImplicates = 1000;
constexpr int kLargestIterations = 10000;

// A section of signed 16-bit words; absent: no words.
struct WordSection {
    std::int16_t* words = nullptr;
    std::int32_t count = 0;
    // Word i, or absent beyond the section.
    int at(int i, int absent) const { return i >= 0 && i < count ? words[i] : absent; }
};

// The control file as read and checked. Every array lives in tracked memory
// and is released with the run.
struct ImputeControlFile {
    std::int32_t header[kHeaderWordCount] = {};
    const char* subtitle = nullptr;  // the listing's subtitle, raw bytes
    std::int32_t subtitle_length = 0;
    std::string data_set_name;       // the text block's file name, trailing blanks dropped
    char* names = nullptr;           // per variable kNameBytes + 1 bytes, NUL-terminated
    std::uint16_t* type_words = nullptr;  // bits 4 and 6 of model variables cleared
    std::int32_t* input_of_model = nullptr;  // per model variable the 0-based input it reads
    WordSection interactions;        // per interaction variable: a count n and n model-variable indexes
    std::int32_t* interaction_starts = nullptr;  // per interaction variable: where its count stands
    WordSection offsets;             // per model variable (count variables only): offset variable
    WordSection restrictions;        // restriction program
    WordSection bounds;              // bounds program
    WordSection draw_counts;         // per model variable: perturbation candidates (seed not 0)
    WordSection predictor_limits;    // per model variable
    WordSection rsquared_indexes;    // per model variable: constant of the minimum R-squared gain
    double* constants = nullptr;
    std::int32_t constant_count = 0;
    std::int8_t* restriction_matrix = nullptr;  // variable count squared, row-major; zeros when absent

    int model_variable_count() const { return header[kModelVariableCountWord]; }
    int variable_count() const { return header[kVariableCountWord]; }
    const char* name_of(int variable) const { return names + variable * (kNameBytes + 1); }
    // Negative: none.
    int offset_variable(int variable) const { return offsets.at(variable, -1); }
    // 0 or less: the default of the model.
    int draw_count(int variable) const { return draw_counts.at(variable, 0); }
    int predictor_limit(int variable) const { return predictor_limits.at(variable, 0); }
    // Negative: no minimum gain.
    int rsquared_index(int variable) const { return rsquared_indexes.at(variable, -1); }
    // Word offsets of a variable's first clause; 0 or less: none.
    int restriction_start(int variable) const { return restrictions.at(variable, 0); }
    int bounds_start(int variable) const { return bounds.at(variable, 0); }
    // Variable a is restricted by variable b: a waits for b and never predicts it.
    bool restricted_by(int a, int b) const { return restriction_matrix[a * variable_count() + b] > 0; }
};

// Reads and checks the control file (its name as the run names it): a file
// shorter than it says is "Can't read <name>", a setup that neither imputes
// nor synthesizes "Not an Imputation or Synthesize setup", any other fault
// "Invalid control file: ..." or "Invalid seed %d". The file is kept.
void read_control_file(const std::string& name, ImputeControlFile& control);

// The restriction and bounds programs, checked where they are interpreted;
// called with the other checks, right after the file is read.
void check_restriction_program(const ImputeControlFile& control);
void check_bounds_program(const ImputeControlFile& control);

}  // namespace impute::procedure
