/*
 * Turns the bytes of the control file into an ImputeControlFile. read_control_file drives it: the
 * header is read and checked first, because its sizes decide how many bytes the following sections
 * take, and the sections are then read in file order, as nothing in the file marks where one
 * begins. ControlReader carries the number of unread bytes through these reads. Once the sections
 * are in memory, check_sections tests the values that refer from one section to another, and
 * index_interactions relies on that test. A failure goes through abort_with_error and does not
 * return, so no caller sees a half-filled result.
 */
#include "impute/procedure/control_file.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

#include "impute/runtime/block_file.h"
#include "impute/runtime/run_guard.h"
#include "impute/runtime/text.h"
#include "impute/runtime/tracked_memory.h"

namespace impute::procedure {
namespace {

using runtime::abort_with_error;
using runtime::format_text;

// The header, the word sections and the constants are read straight into arrays of integers and
// doubles with no byte swapping, so a big-endian build would misread them.
static_assert(std::endian::native == std::endian::little,
              "the control file's words are copied as they stand");

constexpr std::int64_t kHeaderBytes = kHeaderWordCount * 4;

// The control file while it is read: every section is measured against the
// bytes still unread before any memory is taken for it.
struct ControlReader {
    runtime::biofile* file = nullptr;
    // Starts at the file size and drops with each read. It never turns negative, since read_bytes
    // refuses a size larger than what is left.
    std::int64_t left = 0;
};

[[noreturn]] void fail_short(const ControlReader& in) { abort_with_error("Can't read " + in.file->name); }

[[noreturn]] void fail_invalid(const std::string& detail) {
    abort_with_error("Invalid control file: " + detail);
}

// The size is compared with the unread bytes first and the read itself is tested too, so a file
// that ends early fails with the same message either way. The size must not be negative:
// read_section filters such sizes out, and the header's size is fixed.
void read_bytes(ControlReader& in, void* to, std::int64_t size) {
    if (size > in.left) fail_short(in);
    if (runtime::read_block_record(in.file, to, size) == nullptr) fail_short(in);
    in.left -= size;
}

// size bytes into new tracked memory; nullptr for a size of 0 or less.
void* read_section(ControlReader& in, std::int64_t size) {
    // Such a size means that the section is absent: nothing is consumed, and the next section
    // starts at the same place.
    if (size <= 0) return nullptr;
    // Tested here as well as in read_bytes, so that a damaged size near 2 GB fails before getmem
    // is asked for it.
    if (size > in.left) fail_short(in);
    void* bytes = runtime::getmem(size);
    read_bytes(in, bytes, size);
    return bytes;
}

// The byte size becomes a word count: 14 bytes give 7 words. An absent section keeps null words
// and count 0, so WordSection::at answers with the caller's default for any index.
WordSection read_word_section(ControlReader& in, std::int64_t size) {
    WordSection section;
    section.words = static_cast<std::int16_t*>(read_section(in, size));
    if (section.words != nullptr) section.count = static_cast<std::int32_t>(size / 2);
    return section;
}

// The header's own faults, found before any of its sizes is used.
void check_header(const std::int32_t* h) {
    const int models = h[kModelVariableCountWord];
    const int variables = h[kVariableCountWord];
    if (models < 1) fail_invalid(format_text("model variable count %d", models));
    // The variables beyond the model variables are the interactions, so the total cannot be the
    // smaller count. The upper limit also keeps the index computed in restricted_by within 32
    // bits: 32767 squared is 1,073,676,289.
    if (variables < models || variables > kLargestVariableCount) {
        fail_invalid(format_text("variable count %d", variables));
    }
    // Each model variable reads an input of its own, so there must be at least as many inputs.
    if (h[kInputVariableCountWord] < models) {
        fail_invalid(format_text("input variable count %d", h[kInputVariableCountWord]));
    }
    struct Count {
        int word;
        const char* what;
        int largest = std::numeric_limits<std::int32_t>::max();
    };
    static constexpr Count kCounts[] = {
        {kCaseLimitWord, "case limit"},
        {kMultiplesWord, "multiples", kLargestMultiples},
        {kImplicatesWord, "synthetic implicates", kLargestImplicates},
        {kIterationsWord, "iterations", kLargestIterations},
        {kPrintLevelWord, "print level"},
    };
    for (const Count& count : kCounts) {
        // The case limit and the print level have no largest value of their own, so for them only
        // a negative word fails.
        if (h[count.word] < 0 || h[count.word] > count.largest) {
            fail_invalid(format_text("%s %d", count.what, h[count.word]));
        }
    }

    const int seed = h[kSeedWord];
    // Outside this range a draw is never a uniform in (0, 1).
    if (seed < 0 || seed == std::numeric_limits<std::int32_t>::max()) {
        abort_with_error(format_text("Invalid seed %d", seed));
    }

    static constexpr Count kWordSections[] = {
        {kInteractionBytesWord, "interaction bytes"},     {kOffsetBytesWord, "offset table bytes"},
        {kRestrictionBytesWord, "restriction bytes"},     {kBoundsBytesWord, "bounds bytes"},
        {kDrawCountBytesWord, "draw-count table bytes"},  {kPredictorLimitBytesWord, "predictor-limit table bytes"},
        {kRSquaredBytesWord, "R-squared index table bytes"},
    };
    for (const Count& section : kWordSections) {
        if (section.word == kDrawCountBytesWord && seed == 0) continue;  // not read
        // An odd size, say 7 bytes, would make 3 words and leave a byte that belongs to none. Zero
        // and negative sizes pass because they mean an absent section.
        if (h[section.word] > 0 && h[section.word] % 2 != 0) {
            fail_invalid(format_text("%s %d", section.what, h[section.word]));
        }
    }
    if (h[kConstantBytesWord] > 0 && h[kConstantBytesWord] % 8 != 0) {
        fail_invalid(format_text("constant table bytes %d", h[kConstantBytesWord]));
    }
    const std::int64_t matrix_bytes = std::int64_t{variables} * variables;
    // A matrix that is present needs one byte for each ordered pair of variables, so exactly 25
    // bytes for 5 variables, since restricted_by addresses it by row and column.
    if (h[kRestrictionMatrixBytesWord] > 0 && h[kRestrictionMatrixBytesWord] != matrix_bytes) {
        fail_invalid(format_text("restriction matrix bytes %d", h[kRestrictionMatrixBytesWord]));
    }
}

// The sections' faults: each would make a later step read or write outside an array.
void check_sections(const ImputeControlFile& control) {
    const int models = control.model_variable_count();
    const int variables = control.variable_count();
    for (int v = 0; v < models; ++v) {
        const int type = model_type_of(control.type_words[v]);
        // kNumericInteraction lies above kCount and is refused here: the engine sets that type
        // itself, and a file may not give it to a model variable.
        if (type < kContinuous || type > kCount) {
            fail_invalid(format_text("model type %d of %s", type, control.name_of(v)));
        }
        // holds_numbers goes by bit 0 of the type alone, so a character variable of a numeric type
        // would have its codes taken for numbers.
        if ((control.type_words[v] & kCharacterBit) != 0 && type != kBinary && type != kPolytomous) {
            fail_invalid(format_text("character variable %s of model type %d", control.name_of(v), type));
        }
    }

    struct Table {
        const WordSection& section;
        const char* what;
    };
    const Table tables[] = {
        {control.offsets, "offset table bytes"},
        {control.draw_counts, "draw-count table bytes"},
        {control.predictor_limits, "predictor-limit table bytes"},
        {control.rsquared_indexes, "R-squared index table bytes"},
    };
    for (const Table& table : tables) {
        // These tables have one word per model variable. An absent table passes, as the accessors
        // then return their defaults, and so does a longer one. A short one would silently give
        // the last variables the defaults.
        if (table.section.words != nullptr && table.section.count < models) {
            fail_invalid(format_text("%s %d", table.what, table.section.count * 2));
        }
    }
    for (int v = 0; v < models; ++v) {
        if (model_type_of(control.type_words[v]) != kCount) continue;
        const int offset = control.offset_variable(v);
        // A negative word means no offset. Otherwise the offset must be a model variable that
        // holds numbers, and not the count variable itself.
        if (offset >= 0 && (offset >= models || offset == v || !holds_numbers(control.type_words[offset]))) {
            fail_invalid(format_text("offset variable of %s", control.name_of(v)));
        }
    }
    for (int v = 0; v < models; ++v) {
        const int index = control.rsquared_index(v);
        // A negative index means no minimum gain and passes. Without a constant table
        // constant_count is 0, so any index from 0 up fails.
        if (index >= control.constant_count) {
            fail_invalid(format_text("R-squared index of %s", control.name_of(v)));
        }
    }
    const int tolerance_index = control.header[kToleranceIndexWord];
    if (tolerance_index >= control.constant_count) {
        fail_invalid(format_text("tolerance index %d", tolerance_index));
    }

    // The interaction definitions: each a count n of at least 1 and n model
    // variables, ending where the section ends.
    int at = 0;
    // With 3 model variables, 5 variables and the words {2, 0, 1, 3, 0, 1, 2}, the first
    // definition moves at from 0 to 3 and the second from 3 to 7, which is the section's count.
    for (int v = models; v < variables; ++v) {
        const int n = control.interactions.at(at, 0);
        // Past the end of the section at() yields 0, so a missing definition fails as a count
        // below 1. The second test keeps the n components inside the section, because the loop
        // below reads the words directly.
        if (n < 1 || n > control.interactions.count - at - 1) {
            fail_invalid(format_text("interaction definition of %s", control.name_of(v)));
        }
        for (int k = 1; k <= n; ++k) {
            const int component = control.interactions.words[at + k];
            // Components must be model variables, so an interaction never has another interaction
            // as a component.
            if (component < 0 || component >= models) {
                fail_invalid(format_text("interaction definition of %s", control.name_of(v)));
            }
        }
        at += n + 1;
    }
    // Words left over mean that the definitions and the section size disagree. Without
    // interactions the section must be empty.
    if (at != control.interactions.count) {
        fail_invalid(format_text("interaction bytes %d", control.header[kInteractionBytesWord]));
    }

    // The programs come after the plain tables. The bounds check looks up type words, names and
    // the number of constants, so those must already be loaded.
    check_restriction_program(control);
    check_bounds_program(control);
}

// Where each interaction's definition begins (the definitions are checked).
void index_interactions(ImputeControlFile& control) {
    // For the definitions {2, 0, 1, 3, 0, 1, 2} the starts are 0 and 3. The walk has no limit
    // tests of its own, so it must run after check_sections.
    const int interactions = control.variable_count() - control.model_variable_count();
    control.interaction_starts = runtime::getmem_array<std::int32_t>(interactions);
    int at = 0;
    for (int k = 0; k < interactions; ++k) {
        control.interaction_starts[k] = at;
        at += control.interactions.words[at] + 1;
    }
}

// The input selection: the inputs whose word has a bit of 0x00CF set are, in
// input order, the model variables.
void read_input_selection(ControlReader& in, ImputeControlFile& control) {
    const int models = control.model_variable_count();
    const int inputs = control.header[kInputVariableCountWord];
    control.input_of_model = runtime::getmem_array<std::int32_t>(models);
    // Equal counts mean that each input is a model variable. The file then holds no selection
    // section, and reading one would shift all later sections.
    if (models == inputs) {
        for (int v = 0; v < models; ++v) control.input_of_model[v] = v;
        return;
    }
    auto* words = static_cast<std::int16_t*>(read_section(in, std::int64_t{inputs} * 2));
    int selected = 0;
    for (int i = 0; i < inputs; ++i) {
        if ((words[i] & kSelectedInputBits) == 0) continue;
        // The array has room for the model variables only, so surplus selections are counted for
        // the message but not stored. For the words {1, 0, 2, 0x10} and 2 model variables the
        // result is inputs 0 and 2, as 0x10 lies outside the mask.
        if (selected < models) control.input_of_model[selected] = i;
        ++selected;
    }
    runtime::free_memory(words);
    if (selected != models) {
        fail_invalid(format_text("%d input variables selected for %d model variables", selected, models));
    }
}

}  // namespace

void read_control_file(const std::string& name, ImputeControlFile& control) {
    // Clears earlier contents, since absent sections leave their pointers and counts untouched.
    control = ImputeControlFile{};
    ControlReader in;
    // Unbuffered: each section is one read straight into its own memory.
    in.file = runtime::bopen(name, nullptr, runtime::BlockRead, 0, 0);
    in.left = in.file->file_size;

    std::int32_t* h = control.header;
    read_bytes(in, h, kHeaderBytes);
    // Tested before the counts, so that a setup of another kind gets this message and not one
    // about a count.
    if ((h[kProcedureFlagsWord] & (kImputeFlag | kSynthesizeFlag)) == 0) {
        abort_with_error("Not an Imputation or Synthesize setup");
    }
    check_header(h);
    const int models = h[kModelVariableCountWord];
    const int variables = h[kVariableCountWord];

    control.subtitle = static_cast<const char*>(read_section(in, h[kSubtitleBytesWord]));
    if (control.subtitle != nullptr) control.subtitle_length = h[kSubtitleBytesWord];
    if (h[kTextBlockBytesWord] > 0) {
        auto* text = static_cast<char*>(read_section(in, h[kTextBlockBytesWord]));
        control.data_set_name = runtime::copy_token(std::string_view(text, h[kTextBlockBytesWord]), 0, 1);
        runtime::free_memory(text);
    }

    auto* raw_names = static_cast<char*>(read_section(in, std::int64_t{variables} * kNameBytes));
    // Names fill all 32 bytes in the file with no room for a terminator, so they move to slots of
    // 33: variable 2 goes from byte 64 to byte 66. name_of counts on this spacing.
    control.names = runtime::getmem_array<char>(std::int64_t{variables} * (kNameBytes + 1));
    for (int v = 0; v < variables; ++v) {
        runtime::copy_token(control.names + v * (kNameBytes + 1), raw_names + v * kNameBytes, kNameBytes, 1);
    }
    runtime::free_memory(raw_names);

    control.type_words = static_cast<std::uint16_t*>(read_section(in, std::int64_t{variables} * 2));
    // For example 0x0152 becomes 0x0102, a binary variable with character codes. Interaction
    // variables keep their bits.
    for (int v = 0; v < models; ++v) control.type_words[v] &= static_cast<std::uint16_t>(~kUnusedModelBits);

    // The variable records are not used.
    runtime::free_memory(read_section(in, std::int64_t{variables} * kVariableRecordBytes));

    read_input_selection(in, control);
    control.interactions = read_word_section(in, h[kInteractionBytesWord]);
    control.offsets = read_word_section(in, h[kOffsetBytesWord]);
    control.restrictions = read_word_section(in, h[kRestrictionBytesWord]);
    control.bounds = read_word_section(in, h[kBoundsBytesWord]);
    // Without perturbation the draw counts are absent, whatever their size says.
    if (h[kSeedWord] != 0) control.draw_counts = read_word_section(in, h[kDrawCountBytesWord]);
    control.predictor_limits = read_word_section(in, h[kPredictorLimitBytesWord]);
    control.rsquared_indexes = read_word_section(in, h[kRSquaredBytesWord]);
    control.constants = static_cast<double*>(read_section(in, h[kConstantBytesWord]));
    if (control.constants != nullptr) control.constant_count = h[kConstantBytesWord] / 8;

    const std::int64_t matrix_bytes = std::int64_t{variables} * variables;
    control.restriction_matrix = static_cast<std::int8_t*>(read_section(in, h[kRestrictionMatrixBytesWord]));
    if (control.restriction_matrix == nullptr) {
        // The ordering and the predictor lists read it whatever the file holds.
        control.restriction_matrix = runtime::getmem_array<std::int8_t>(matrix_bytes);
        std::memset(control.restriction_matrix, 0, static_cast<std::size_t>(matrix_bytes));
    }
    runtime::close_block_file(in.file, runtime::BlockRelease);

    check_sections(control);
    index_interactions(control);
}

}  // namespace impute::procedure
