#include "core/cases/case_filter.h"
#include "core/cases/case_reader.h"
#include "core/cases/field_values.h"
#include "core/cases/getdic.h"
#include "core/cases/unit_sets.h"
#include "core/dictionary/scratch_copy.h"
#include "core/session_settings.h"
#include "core/text/text_utils.h"
#include "support/recode_set_writer.h"
#include "support/sanitizers.h"
#include "unit_set_test_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace kalv::core {
namespace {

class GetdicTest : public UnitSetTest {};

TEST_F(GetdicTest, RequestOrderGivesEntryOrderAndOutputLocations) {
    write_dictionary({{1, 'C', 1, 3}, {2, 'C', 4, 2, 1}, {3, 'F', 6, 8}});
    const int set = take({3, 1});
    ASSERT_EQ(set, 1);
    EXPECT_EQ(last_count_, 2);
    const UnitSetBlock& block = unit_set(set);
    EXPECT_EQ(block.state, -1);
    EXPECT_EQ(block.variable_count, 2);
    EXPECT_EQ(block.suffix, "IN  ");

    const VariableEntry& first = entry(set, 1);
    EXPECT_EQ(first.number, 3);
    EXPECT_EQ(first.input_type, 'F');
    EXPECT_EQ(first.input_loc, 6);
    EXPECT_EQ(first.input_width, 8);
    EXPECT_EQ(first.output_type, 'F');
    EXPECT_EQ(first.output_loc, 1);
    EXPECT_EQ(first.output_width, 8);
    const VariableEntry& second = entry(set, 2);
    EXPECT_EQ(second.number, 1);
    EXPECT_EQ(second.input_loc, 1);
    EXPECT_EQ(second.input_width, 3);
    EXPECT_EQ(second.output_loc, 9);
    EXPECT_EQ(block.variables.names[0].substr(0, 5), "Var 3");
    EXPECT_EQ(block.variables.names[0].size(), 24u);
}

TEST_F(GetdicTest, FailuresReportAndFreeTheSet) {
    struct Case {
        std::vector<TestVariable> dictionary;
        std::vector<int> list;
        int count;  // negative: ALL
        std::string flags;
        std::string message;
    };
    const std::vector<TestVariable> four = {{1, 'C', 1, 1}, {2, 'C', 2, 1}, {3, 'C', 3, 1}, {4, 'C', 4, 1}};
    const Case cases[] = {
        // The text variable is named as the dictionary listing names it.
        {{{1, 'C', 1, 2}, {2, 'A', 3, 4}}, {2}, 1, "110010F", "Non-numeric variable requested: V2 Var 2"},
        {{{1, 'C', 1, 2}, {2, 'A', 3, 4, 0, 99, 1600000000, "City of birth"}}, {1, 2}, 2, "110010I",
         "Non-numeric variable requested: V2 City of birth"},
        {{{1, 'C', 1, 2}, {2, 'A', 3, 4, 0, 99, 1600000000, " "}}, {2}, 1, "110010F",
         "Non-numeric variable requested: V2"},
        {{{1, 'C', 1, 2}, {2, 'C', 3, 4}}, {1, 7}, 2, "110010F", "Variable V7 not defined in dictionary"},
        {four, {}, -3, "110010F", "Too many variables."},
        {{{1, 'C', 1, 2}}, {1, -4}, 2, "110010F", "Variable R4 not defined"},
        {{{1, 'C', 1, 2}, {2, 'C', 64000, 2}}, {2}, 1, "110010F",
         "Variable V2 lies beyond the record length limit of 64000"},
        // A record whose field no data record holds is invalid: nobody takes it.
        {{{1, 'C', 1, 2}, {2, 'C', 0, 2}}, {2}, 1, "110010F", "Variable V2 not defined in dictionary"},
        {{{1, 'C', 1, 2}, {2, 'A', 1, -3}}, {1, 2}, 2, "110010O", "Variable V2 not defined in dictionary"},
        {{{1, 'C', 1, 2}, {2, 'C', 3, 0}}, {2}, 1, "110010F", "Variable V2 not defined in dictionary"},
        {{{1, 'C', 1, 2}, {2, 'C', 3, 2, -1}}, {2}, 1, "110010F", "Variable V2 not defined in dictionary"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        run_status().AbortFlag = false;
        write_dictionary(c.dictionary);
        std::vector<int> list = c.list;
        EXPECT_EQ(take(list, c.count, c.flags), 0);
        EXPECT_TRUE(aborted());
        EXPECT_TRUE(error_printed(c.message));
        EXPECT_TRUE(unit_set_is_free(unit_set(1)));
    }
}

TEST_F(GetdicTest, AlphabeticVariableKeptByOutputTypeO) {
    write_dictionary({{1, 'C', 1, 2}, {2, 'A', 3, 4}});
    const int set = take({2}, "110010O");
    ASSERT_EQ(set, 1);
    EXPECT_EQ(entry(set, 1).output_type, 'A');
    EXPECT_EQ(entry(set, 1).output_width, 4);
}

TEST_F(GetdicTest, ThirdSetIsAUnitError) {
    write_dictionary({{1, 'C', 1, 2}});
    ASSERT_EQ(take({1}), 1);
    std::vector<int> list = {1};
    int set = 0;
    int count = 1;
    getdic(set, "IN  ", "110010F", 0, count, list, 0, 0);
    EXPECT_EQ(set, 2);
    EXPECT_FALSE(aborted());
    getdic(set, "IN  ", "110010F", 0, count, list, 0, 0);
    EXPECT_TRUE(aborted());
    EXPECT_TRUE(error_printed("GETDIC UNIT ERROR"));
}

TEST_F(GetdicTest, FilterVariableIsAddedAfterTheRequestedOnes) {
    ASSERT_EQ(compile_filter_statement("INCLUDEV9=1", case_filter()), "");
    write_dictionary({{1, 'C', 1, 2}, {5, 'C', 3, 1}, {9, 'C', 4, 3}});
    const int set = take({1});
    ASSERT_EQ(set, 1);
    EXPECT_EQ(last_count_, 1);
    ASSERT_EQ(unit_set(set).variables.size(), 2);
    EXPECT_EQ(entry(set, 2).number, 9);
    EXPECT_EQ(entry(set, 2).input_loc, 4);
    EXPECT_EQ(entry(set, 2).input_width, 3);
    EXPECT_EQ(case_filter().Position[0], 2);
}

TEST_F(GetdicTest, FilterVariableMissingFromTheDictionary) {
    ASSERT_EQ(compile_filter_statement("INCLUDEV9=1", case_filter()), "");
    write_dictionary({{1, 'C', 1, 2}});
    EXPECT_EQ(take({1}), 0);
    EXPECT_TRUE(error_printed("Variable V9 not defined in dictionary"));
}

TEST_F(GetdicTest, OutputWidthsOfLayoutD) {
    struct Case {
        TestVariable variable;
        int width;
    };
    const Case cases[] = {
        {{1, 'I', 1, 4, 2}, 11},  // 2 x 4 + 2, plus 1 for the decimals
        {{1, 'I', 1, 4, 0}, 10},
        {{1, 'F', 1, 8, 0}, 10},
        {{1, 'F', 1, 8, 3}, 11},
        {{1, 'C', 1, 5, 0}, 5},
        {{1, 'C', 1, 5, 1}, 6},
        {{1, 'D', 1, 7, 2}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.variable.type) + std::to_string(c.variable.ndec));
        free_both_sets();
        write_dictionary({c.variable});
        const int set = take({1}, "011000D");
        ASSERT_EQ(set, 1);
        EXPECT_EQ(entry(set, 1).output_type, 'D');
        EXPECT_EQ(entry(set, 1).output_width, c.width);
        EXPECT_EQ(entry(set, 1).output_ndec, c.variable.ndec);
    }
}

TEST_F(GetdicTest, OutputTypesOAndI) {
    write_dictionary({{1, 'C', 1, 5, 2}, {2, 'F', 6, 4}});
    int set = take({1, 2}, "110010O");
    ASSERT_EQ(set, 1);
    EXPECT_EQ(entry(set, 1).output_type, 'C');
    EXPECT_EQ(entry(set, 1).output_width, 5);
    EXPECT_EQ(entry(set, 1).output_ndec, 2);
    EXPECT_EQ(entry(set, 2).output_loc, 6);
    EXPECT_EQ(entry(set, 2).output_width, 4);
    free_both_sets();
    set = take({1, 2}, "110010I");
    EXPECT_EQ(entry(set, 1).output_type, 'I');
    EXPECT_EQ(entry(set, 2).output_loc, 5);
    EXPECT_EQ(entry(set, 2).output_width, 4);
}

TEST_F(GetdicTest, AllSkipsAlphabeticVariablesForNumericOutput) {
    write_dictionary({{1, 'C', 1, 2}, {2, 'A', 3, 4}, {3, 'C', 7, 1}});
    std::vector<int> list;
    ASSERT_EQ(take(list, -10), 1);
    EXPECT_EQ(last_count_, 2);
    EXPECT_EQ(list, (std::vector<int>{1, 3}));
    EXPECT_EQ(entry(1, 2).number, 3);
    EXPECT_EQ(entry(1, 2).output_loc, 9);
}

TEST_F(GetdicTest, DuplicateVariableNumbers) {
    write_dictionary({{5, 'C', 1, 2}, {5, 'C', 10, 3}, {6, 'C', 3, 1}});
    const int set = take({5, 6});
    ASSERT_EQ(set, 1);
    EXPECT_TRUE(was_printed("      Duplicate variable number in dictionary."));
    EXPECT_TRUE(was_printed("      First copy used."));
    EXPECT_EQ(entry(set, 1).input_loc, 1);
    EXPECT_EQ(entry(set, 1).input_width, 2);
    EXPECT_EQ(entry(set, 2).input_loc, 3);
    EXPECT_EQ(unit_set(set).variables.size(), 2);

    // ALL takes both copies.
    free_both_sets();
    std::vector<int> list;
    ASSERT_EQ(take(list, -10), 1);
    EXPECT_EQ(list, (std::vector<int>{5, 5, 6}));
}

TEST_F(GetdicTest, AllPassesOverRecordsWithoutAField) {
    write_dictionary({{1, 'C', 1, 2}, {2, 'C', 3, 0}, {3, 'C', -4, 2}, {4, 'C', 3, 1}});
    std::vector<int> list;
    ASSERT_EQ(take(list, -10), 1);
    EXPECT_EQ(list, (std::vector<int>{1, 4}));
    for (const TestVariable& skipped : {TestVariable(2, 'C', 3, 0), TestVariable(3, 'C', -4, 2)}) {
        const std::string record = variable_record(skipped);
        EXPECT_TRUE(error_printed("Invalid dictionary record: " + std::string(trim_right(record))));
    }
}

TEST_F(GetdicTest, DictionaryRecordLengthAbove64000IsRefused) {
    write_dictionary({{1, 'C', 1, 2}}, 99999);
    EXPECT_EQ(take({1}), 0);
    EXPECT_TRUE(error_printed("Invalid record length 99999 in " + path("DICTIN.dic")));
    EXPECT_TRUE(unit_set_is_free(unit_set(1)));
}

TEST_F(GetdicTest, SameNumberFurtherOnIsNotTakenTwice) {
    write_dictionary({{1, 'C', 1, 2}, {2, 'C', 3, 1}, {1, 'C', 9, 4}});
    const int set = take({1, 2});
    ASSERT_EQ(set, 1);
    EXPECT_EQ(entry(set, 1).input_loc, 1);
}

TEST_F(GetdicTest, ScratchCopyHoldsSelectedRecordsAndTheirLabels) {
    const std::vector<DictionaryLabel> labels = {{1, "Male"}, {2, "Female"}};
    const std::string v1 = variable_record({1, 'C', 1, 1});
    const std::string v1_labels = format_dictionary_label_record(1, 0, labels, 10);
    const std::string v2 = variable_record({2, 'C', 2, 1});
    const std::string v2_labels = format_dictionary_label_record(2, 0, labels, 10);
    const std::string v3 = variable_record({3, 'C', 3, 1});
    write_dictionary_records({v1, v1_labels, v2, v2_labels, v3});

    ASSERT_EQ(take({3, 1}, "111010F"), 1);
    const DictionaryScratchCopy& copy = dictionary_scratch_copy(1);
    EXPECT_TRUE(copy.exists);
    EXPECT_EQ(copy.records, (std::vector<std::string>{v1, v1_labels, v3}));
    EXPECT_EQ(copy.next, 0u);

    free_both_sets();
    EXPECT_FALSE(dictionary_scratch_copy(1).exists);
    ASSERT_EQ(take({2}, "110000F"), 1);
    EXPECT_FALSE(dictionary_scratch_copy(1).exists);
}

TEST_F(GetdicTest, ListingOfSelectedRecordsAndLabels) {
    const std::vector<DictionaryLabel> labels = {{1, "Male"}, {2, "Female"}};
    write_dictionary_records({variable_record({1, 'C', 1, 1}), format_dictionary_label_record(1, 0, labels, 10),
                              variable_record({2, 'C', 2, 1}), format_dictionary_label_record(2, 0, labels, 10)});
    LoadedRecodeSet set;
    set.variables = {-4};
    set.instructions = {test_support::end_instruction()};
    store_recode_set(1, test_support::serialise_recode_set(set));
    ASSERT_EQ(take({1, -4}, "110010F", 0, 1, kListRecordsAndLabels), 1);

    const std::vector<std::string> lines = printed();
    auto count_containing = [&lines](const std::string& text) {
        return std::count_if(lines.begin(), lines.end(),
                             [&text](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    EXPECT_EQ(count_containing("Var 1"), 1);
    EXPECT_EQ(count_containing("1=Male"), 1);
    EXPECT_EQ(count_containing("Var 2"), 0);  // not selected
    EXPECT_EQ(count_containing("Recode variable R4"), 1);
}

TEST_F(GetdicTest, LowerCaseNames) {
    session_settings().LowerCaseNames = true;
    write_dictionary({{1, 'C', 1, 1, 0, 1500000000, 1600000000, "AGE OF HEAD"}});
    ASSERT_EQ(take({1}), 1);
    EXPECT_EQ(unit_set(1).variables.names[0].substr(0, 11), "Age of head");
}

TEST_F(GetdicTest, MissingDataCodesAsIntegersAndReals) {
    write_dictionary({{1, 'C', 1, 1, 0, 9, -1}, {2, 'C', 2, 1}});
    ASSERT_EQ(take({1, 2}), 1);
    const VariableTable& table = unit_set(1).variables;
    EXPECT_EQ(table.codes(1).md1, 9);
    EXPECT_EQ(table.codes(1).md2_real, -1.0);
    EXPECT_EQ(table.codes(2).md1_real, MissingValue);
    EXPECT_EQ(table.codes(2).md2_real, InvalidValue);
}

// ---- with a recode set ------------------------------------------------------

using test_support::end_instruction;

// A set of one END instruction over the variable list.
LoadedRecodeSet recode_set_over(std::vector<std::int32_t> variables) {
    LoadedRecodeSet set;
    set.variables = std::move(variables);
    set.instructions = {end_instruction()};
    return set;
}

TEST_F(GetdicTest, RecodeRowsAndACreatedVariable) {
    write_dictionary({{1, 'C', 1, 2}, {2, 'C', 3, 2}, {3, 'C', 5, 2}});
    LoadedRecodeSet set = recode_set_over({1, -4, -5, 2});
    set.carry = {-5};
    set.header.default_decimals = 3;
    store_recode_set(2, test_support::serialise_recode_set(set));

    ASSERT_EQ(take({-4, 1, 3}, "111010F", 0, 2), 1);
    const UnitSetBlock& block = unit_set(1);
    EXPECT_EQ(block.recode_set_number, 2);
    ASSERT_EQ(block.variables.size(), 3 + 4);

    const VariableEntry& created = entry(1, 1);
    EXPECT_EQ(created.number, -4);
    EXPECT_EQ(created.input_type, 'F');
    EXPECT_EQ(created.input_loc, 0);
    EXPECT_EQ(created.input_width, 8);
    EXPECT_EQ(created.input_ndec, 3);
    EXPECT_EQ(created.output_loc, 1);
    EXPECT_EQ(block.variables.codes(1).md1_real, MissingValue);
    EXPECT_EQ(block.variables.codes(1).md2_real, InvalidValue);
    EXPECT_EQ(block.variables.names[0], "Recode variable R4      ");
    EXPECT_EQ(entry(1, 4).number, 1);  // the appended entries follow the list
    EXPECT_EQ(entry(1, 4).input_loc, 1);
    EXPECT_EQ(entry(1, 7).number, 2);
    EXPECT_EQ(entry(1, 7).input_loc, 3);

    struct Row {
        int destination;
        int source;
    };
    const Row expected[] = {{2, 4}, {1, 0}, {0, -1}, {0, 7}};
    ASSERT_EQ(block.recode_variables.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(block.recode_variables[k].destination, expected[k].destination);
        EXPECT_EQ(block.recode_variables[k].source, expected[k].source);
    }

    // The 'R' record follows the selected 'T' records in the copy.
    const DictionaryScratchCopy& copy = dictionary_scratch_copy(1);
    ASSERT_EQ(copy.records.size(), 3u);
    EXPECT_EQ(copy.records[0], variable_record({1, 'C', 1, 2}));
    EXPECT_EQ(copy.records[1], variable_record({3, 'C', 5, 2}));
    const std::string& r4 = copy.records[2];
    EXPECT_EQ(r4[0], 'R');
    dictionary_record_text() = r4;
    DictionaryVariable decoded;
    EXPECT_EQ(decode_dictionary_record(decoded), 2);  // F
    EXPECT_EQ(decoded.number, 4);
    EXPECT_EQ(decoded.ref, 4);
    EXPECT_EQ(decoded.loc, 0);
    EXPECT_EQ(decoded.width, 8);
    EXPECT_EQ(decoded.ndec, 3);
    EXPECT_EQ(decoded.id, "REC");
    EXPECT_EQ(decoded.name, "Recode variable R4      ");
}

TEST_F(GetdicTest, RecodeDeclarationsOverrideTheDictionary) {
    write_dictionary({{1, 'C', 1, 2, 0, 8, 1600000000}, {2, 'C', 3, 2}});
    LoadedRecodeSet set = recode_set_over({1, -4});
    set.names = {{-4, "Income class"}, {1, "Renamed"}};
    set.missing_data = {{-4, 9, 1600000000}, {1, 1500000000, 90}};
    set.decimals = {{-4, 1}, {1, 2}};
    store_recode_set(1, test_support::serialise_recode_set(set));

    ASSERT_EQ(take({-4, 1}, "110010F", 0, 1), 1);
    const UnitSetBlock& block = unit_set(1);
    EXPECT_EQ(block.variables.names[0].substr(0, 12), "Income class");
    EXPECT_EQ(block.variables.names[1].substr(0, 7), "Renamed");
    EXPECT_EQ(entry(1, 1).input_ndec, 1);
    EXPECT_EQ(entry(1, 2).input_ndec, 2);  // the requested entry
    EXPECT_EQ(entry(1, 3).input_ndec, 0);  // the set's own copy reads the field as it is
    // MDATA replaces only the codes it gives.
    EXPECT_EQ(block.variables.codes(1).md1, 9);
    EXPECT_EQ(block.variables.codes(1).md2, 1600000000);
    EXPECT_EQ(block.variables.codes(2).md1, 8);
    EXPECT_EQ(block.variables.codes(2).md2, 90);
    EXPECT_EQ(block.recode_variables[0].md1, 8.0);
    EXPECT_EQ(block.recode_variables[0].md2, 90.0);
    EXPECT_EQ(block.recode_variables[1].md1, 9.0);
}

TEST_F(GetdicTest, AllWithARecodeSet) {
    write_dictionary({{1, 'C', 1, 2}, {2, 'A', 3, 4}, {3, 'C', 7, 1}});
    store_recode_set(1, test_support::serialise_recode_set(recode_set_over({2, -1})));
    std::vector<int> list;
    ASSERT_EQ(take(list, -10, "110010F", 0, 1), 1);
    EXPECT_EQ(list, (std::vector<int>{1, 2, 3}));  // V2 is read by the set: not skipped
    const UnitSetBlock& block = unit_set(1);
    ASSERT_EQ(block.variables.size(), 5);
    EXPECT_EQ(entry(1, 4).number, 2);
    EXPECT_EQ(entry(1, 4).input_type, 'A');
    EXPECT_EQ(entry(1, 4).input_loc, 3);
    EXPECT_EQ(entry(1, 5).number, -1);
    EXPECT_EQ(entry(1, 5).input_type, 'F');
    EXPECT_EQ(block.recode_variables[0].destination, 2);
    EXPECT_EQ(block.recode_variables[0].source, 4);
    EXPECT_EQ(block.recode_variables[1].destination, 0);
    EXPECT_EQ(block.recode_variables[1].source, 0);
}

TEST_F(GetdicTest, RecodeSetFailures) {
    write_dictionary({{1, 'C', 1, 2}});
    std::vector<char> truncated = test_support::serialise_recode_set(recode_set_over({1}));
    truncated.resize(truncated.size() - 4);
    store_recode_set(3, truncated);
    store_recode_set(4, test_support::serialise_recode_set(recode_set_over({-4})));
    struct Case {
        std::vector<int> list;
        int recode;
        std::string message;
    };
    const Case cases[] = {
        {{1}, 7, "RECODE 7 not defined"},
        {{1}, 3, "RECODE 3 not defined"},
        {{-4, -4}, 4, "Can't have more than one copy of a recoded variable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        run_status().AbortFlag = false;
        EXPECT_EQ(take(c.list, "110010F", 0, c.recode), 0);
        EXPECT_TRUE(aborted());
        EXPECT_TRUE(error_printed(c.message));
        EXPECT_TRUE(unit_set_is_free(unit_set(1)));
    }
    EXPECT_TRUE(error_printed("Invalid RECODE interface"));
}

// ---- UPDIC and SETDIC -------------------------------------------------------

TEST_F(GetdicTest, SetdicMovesOverlappingFieldsRight) {
    write_dictionary({{1, 'C', 1, 5}, {2, 'C', 30, 2}, {3, 'C', 6, 1}, {9, 'C', 70, 3}});
    ASSERT_EQ(compile_filter_statement("INCLUDEV9=1", case_filter()), "");
    ASSERT_EQ(take({1, 2, 3}, "110010I"), 1);
    updic(1, 3, -1, -1, 'X', 3);  // LOCs 1, 5, 3 with widths 4
    EXPECT_EQ(entry(1, 3).output_loc, 3);
    setdic(1);
    EXPECT_FALSE(aborted());
    EXPECT_EQ(entry(1, 1).output_loc, 1);
    EXPECT_EQ(entry(1, 2).output_loc, 5);
    EXPECT_EQ(entry(1, 3).output_loc, 9);
    EXPECT_EQ(unit_set(1).state, 0);
    EXPECT_EQ(unit_set(1).required_input_length, 31);  // not the filter's 72
}

TEST_F(GetdicTest, UpdicPlacesAFieldFurtherRight) {
    write_dictionary({{1, 'C', 1, 1}, {2, 'C', 2, 1}, {3, 'C', 3, 1}});
    ASSERT_EQ(take({1, 2, 3}), 1);
    updic(1, 20, 0, -1, 'X', 2);
    setdic(1);
    EXPECT_EQ(entry(1, 1).output_loc, 1);
    EXPECT_EQ(entry(1, 2).output_loc, 20);
    EXPECT_EQ(entry(1, 3).output_loc, 28);
}

TEST_F(GetdicTest, UpdicChangesOnlyWhatItIsGiven) {
    write_dictionary({{1, 'C', 1, 5, 2}, {2, 'C', 6, 1}});
    ASSERT_EQ(take({1, 2}, "110010O"), 1);
    updic(1, 0, -1, -1, 'X', 1);
    EXPECT_EQ(entry(1, 1).output_ndec, 2);
    EXPECT_EQ(entry(1, 1).output_width, 5);
    EXPECT_EQ(entry(1, 1).output_type, 'C');
    updic(1, 0, 12, 0, 'D', 1);
    EXPECT_EQ(entry(1, 1).output_ndec, 0);
    EXPECT_EQ(entry(1, 1).output_width, 12);
    EXPECT_EQ(entry(1, 1).output_type, 'D');
    updic(1, 40, 40, 4, 'A', 0);  // index 0 changes nothing
    EXPECT_EQ(entry(1, 1).output_width, 12);
}

TEST_F(GetdicTest, SetdicOutOfTurn) {
    write_dictionary({{1, 'C', 1, 1}});
    setdic(1);  // no GETDIC
    EXPECT_TRUE(aborted());
    EXPECT_TRUE(error_printed("INVALID SETDIC CALL"));

    run_status().AbortFlag = false;
    ASSERT_EQ(take({1}), 1);
    setdic(1);
    EXPECT_FALSE(aborted());
    setdic(1);  // twice
    EXPECT_TRUE(aborted());
    EXPECT_EQ(unit_set(1).state, 0);
}

TEST_F(GetdicTest, ReadCaseWithoutSetdic) {
    write_dictionary({{1, 'C', 1, 1}});
    write_text_data({"1"});
    ASSERT_EQ(take({1}), 1);
    int end = 0;
    read_case(1, end);
    EXPECT_EQ(end, -1);
    EXPECT_TRUE(aborted());
    EXPECT_TRUE(error_printed("SETDIC NOT CALLED"));
}

TEST_F(GetdicTest, SetdicGrowsCaseValuesToTheLayout) {
    write_dictionary({{1, 'C', 1, 1}, {2, 'C', 2, 1}});
    ASSERT_EQ(take({1, 2}), 1);
    updic(1, 70000, 0, -1, 'X', 2);
    setdic(1);
    EXPECT_GE(case_values().size(), 70007u);
}

// ---- a dictionary of 64000 variables ----------------------------------------

class LargeDictionaryTest : public GetdicTest {
protected:
    static constexpr int kCount = 64000;
    void SetUp() override {
        GetdicTest::SetUp();
        session_settings().MaxVariables = kCount;
        std::vector<std::string> records;
        records.reserve(kCount);
        for (int v = 1; v <= kCount; ++v) records.push_back(variable_record({v, 'C', v, 1}));
        write_dictionary_records(records);
    }
    static double seconds_since(std::chrono::steady_clock::time_point start) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // GETDIC and SETDIC take about 0.04 s here (RelWithDebInfo); the bound
    // leaves room for a slow, busy CI machine, and none is set under the sanitizers.
    static void expect_quick(double elapsed) {
        if (!test_support::kSanitized) {
            EXPECT_LT(elapsed, 1.0);
        }
    }
};

TEST_F(LargeDictionaryTest, EveryVariableInReverseOrder) {
    std::vector<int> list;
    for (int v = kCount; v >= 1; --v) list.push_back(v);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(take(list, kCount), 1);
    setdic(1);
    expect_quick(seconds_since(start));
    EXPECT_EQ(entry(1, 1).number, kCount);
    EXPECT_EQ(entry(1, 1).input_loc, kCount);
    EXPECT_EQ(entry(1, kCount).number, 1);
    EXPECT_EQ(entry(1, kCount).output_loc, 8 * (kCount - 1) + 1);
    EXPECT_GE(case_values().size(), 512000u);
}

TEST_F(LargeDictionaryTest, All) {
    std::vector<int> list;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(take(list, -session_settings().MaxVariables), 1);
    setdic(1);
    expect_quick(seconds_since(start));
    EXPECT_EQ(last_count_, kCount);
    ASSERT_EQ(list.size(), static_cast<std::size_t>(kCount));
    EXPECT_EQ(list.back(), kCount);
    EXPECT_EQ(unit_set(1).required_input_length, kCount);
    EXPECT_GE(case_values().size(), 512000u);
}

}  // namespace
}  // namespace kalv::core
