// The text descriptions of the end-to-end cases give the same bytes as the
// writer's own description.
#include <gtest/gtest.h>

#include <cfloat>
#include <stdexcept>

#include "support/impute_control_writer.h"

namespace impute::test_support {
namespace {

// Checks the parser of text descriptions against a ControlDescription filled in by hand. The first
// test describes the same control file both ways, turns both into bytes and compares them, then
// pins sizes and positions so that an error common to both sides still shows. The second feeds
// faulty texts and expects the exact error message.
TEST(ControlWriter, TextDescriptionGivesTheDescribedBytes) {
    const std::string text = R"(# every item once
flags 9
model-variables 2
variable X 1
variable "CODE \x00junk" 0x0102   # a name with a zero byte
variable XC 2
case-limit 50
multiples 2
implicates 3
iterations 4
seed 7
fit-iterations 20
tolerance-index 0
print-level 3
subtitle "first\\nsecond"
text-block "wave1"
selection 1 0 0x40
interactions 2 0 1
offsets -1 -1
restrictions 0 0
bounds 0 0xFFFF
draw-counts 3 3
predictor-limits 1 1
r-squared -1 0
constants 1e-10 0.5
constants 2
restriction-matrix 0 1 0 0 0 0 0 0 -1
word 45 99
data-file wave1.dat
record 1.5 "AB" .
record -2 "ABCDEFGH" 0
)";
    ControlDescription c;
    c.procedure_flags = 9;
    c.model_variable_count = 2;
    // The name is joined from pieces because a plain literal converted to a string would stop at
    // the zero byte.
    c.variables = {{"X", 1}, {std::string("CODE ") + '\0' + "junk", 0x0102}, {"XC", 2}};
    c.case_limit = 50;
    c.multiples = 2;
    c.implicates = 3;
    c.iterations = 4;
    c.seed = 7;
    c.fit_iteration_limit = 20;
    c.tolerance_index = 0;
    c.print_level = 3;
    // This is 13 characters with one backslash. The raw text above has two, which the parser has
    // to reduce to one.
    c.subtitle = "first\\nsecond";
    c.text_block = "wave1";
    c.input_selection = {1, 0, 0x40};
    c.interactions = {2, 0, 1};
    c.offsets = {-1, -1};
    c.restrictions = {0, 0};
    // The text says 0xFFFF; in a 16-bit entry that has the same bits as -1.
    c.bounds = {0, -1};
    c.draw_counts = {3, 3};
    c.predictor_limits = {1, 1};
    c.rsquared_indexes = {-1, 0};
    // Two "constants" lines feed one list, so a repeated item must append and not replace.
    c.constants = {1e-10, 0.5, 2};
    c.restriction_matrix = {0, 1, 0, 0, 0, 0, 0, 0, -1};
    c.header_words[45] = 99;

    const ImputeFixture fixture = parse_fixture_description(text);
    EXPECT_EQ(control_file_bytes(fixture.control), control_file_bytes(c));
    EXPECT_EQ(fixture.data_file, "wave1.dat");
    EXPECT_EQ(data_set_bytes(fixture.records),
              data_set_bytes({{1.5, DataValue::text("AB"), missing()}, {-2.0, DataValue::text("ABCDEFGH"), 0.0}}));
    // Fixed bytes for a missing value, since comparing two results of data_set_bytes() would not
    // notice a changed marker.
    EXPECT_EQ(data_set_bytes({{missing()}}), std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xEF\xFF", 8));
    EXPECT_EQ(data_set_bytes({{DataValue::text("AB")}}), "AB      ");

    // 184 header bytes, then the sections in the file's order.
    const std::string bytes = control_file_bytes(c);
    // The terms follow the sections: subtitle 13, text block 5, three variables of 234, selection
    // and interactions 6 each, six pairs of 4, three constants of 8, nine matrix bytes. Together
    // 973.
    EXPECT_EQ(bytes.size(), 184u + 13 + 5 + 3 * 234 + 6 + 6 + 4 + 4 + 4 + 4 + 4 + 4 + 24 + 9);
    EXPECT_EQ(bytes.substr(184, 13), "first\\nsecond");
    // Skips the header and 18 text bytes, then 32 more to the second name. All ten characters must
    // be there, including those after the zero byte.
    EXPECT_EQ(bytes.substr(184 + 18 + 32, 10), std::string("CODE ") + '\0' + "junk");
}

TEST(ControlWriter, FaultsInADescriptionNameTheirLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Lines count from 1. The last fault belongs to the description as a whole, so its message has
    // no line number.
    const Case cases[] = {
        {"flags 1\nflavour 2\n", "line 2: unknown item flavour"},
        {"seed x\n", "line 1: not an integer: x"},
        {"seed 1 2\n", "line 1: seed takes 1 value(s)"},
        {"interactions 70000\n", "line 1: out of range: 70000"},
        {"record \"NINECHARS\"\n", "line 1: a character value has at most 8 characters"},
        {"subtitle \"open\n", "line 1: unterminated quoted text"},
        {"record 1\n", "records without a data-file"},
    };
    for (const Case& c : cases) {
        try {
            parse_fixture_description(c.text);
            // Reached only when the parser accepts the faulty text.
            ADD_FAILURE() << c.text;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.error) << c.text;
        }
    }
}

}  // namespace
}  // namespace impute::test_support
