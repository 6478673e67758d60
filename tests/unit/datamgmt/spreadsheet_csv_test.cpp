// The spreadsheet converter, reached as IMPORT reaches it (a CSV whose first
// line begins "To Save") and, for FIXDICT, directly.
#include "import_test_fixture.h"

#include "core/cases/field_values.h"
#include "core/files/file_assignment.h"
#include "core/text/text_utils.h"
#include "datamgmt/import/spreadsheet_csv.h"

#include <gtest/gtest.h>

namespace kalv::datamgmt {
namespace {

using core::InvalidValue;
using core::MissingValue;

// Ends each line with CR LF, the last one included, so the converter reads CR LF files throughout;
// only the plain file of one later test ends in a bare LF.
std::string rows(const std::vector<std::string>& lines) {
    std::string file;
    for (const std::string& line : lines) file += line + "\r\n";
    return file;
}

// A template of three variables: V1 AGE (MD1 99, labelled), V2 SEX (A 3), V5.
const std::vector<std::string> kTemplate = {
    "To Save your data choose Save As and CSV,,,",
    "VARIABLE NUMBER,V1,V2,V5",
    "NAME,AGE,SEX,",
    "TYPE,,a,",
    "MD1,99,,",
    "MD2,,,",
    "NDEC,0,,1",
    "WIDTH,,3,",
    "LABELS,\"1=Young,2=Old\",,",
    "DATA,23,M,1.5",
    "DATA,99,F,",
};

// Keeps the first `from` lines and puts the replacement after them, so `from` is also the index of
// the first row dropped: 7 keeps "To Save" to NDEC and loses WIDTH, LABELS and DATA. The lines
// come by value, which leaves kTemplate unchanged for the other tests.
std::vector<std::string> with_rows(std::vector<std::string> lines, std::size_t from,
                                   const std::vector<std::string>& replacement) {
    lines.resize(from);
    lines.insert(lines.end(), replacement.begin(), replacement.end());
    return lines;
}

class SpreadsheetCsvTest : public ImportTest {
protected:
    // Names in the order of the dictionary's records, trimmed so that they compare with plain
    // literals.
    std::vector<std::string> names(const std::string& dictionary) const {
        std::vector<std::string> result;
        for (const core::DictionaryVariable& v : variables(dictionary)) result.emplace_back(core::trim(v.name));
        return result;
    }
};

// Follows one template through every output: the dictionary records, the data records, the printed
// lines and the units left assigned. The tests after it vary one part of the input each.
TEST_F(SpreadsheetCsvTest, ASavedTemplateBecomesADictionaryAndDataFile) {
    write_file("entry.csv", rows(kTemplate));
    import("entry.csv");
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(import_module_data().SpreadsheetFlag);

    const std::vector<std::string> records = this->records("entry.dic");
    // One header, three variables and one label record, which stands directly after the variable
    // it belongs to.
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0], core::format_dictionary_header_record(0));
    // Locations run on from the widths: AGE has the default 8 and starts at 1, SEX has 3 and
    // starts at 9, the third starts at 12. A blank MD2 gives InvalidValue here, where MD1 is set,
    // but MissingValue for the two variables that have no MD1 either.
    const core::DictionaryVariable age{1, 1, 8, 0, 'F', 0, 99, static_cast<int>(InvalidValue), "CSV", "AGE"};
    const core::DictionaryVariable sex{2, 9, 3, 0, 'A', 0, static_cast<int>(MissingValue),
                                       static_cast<int>(MissingValue), "CSV", "SEX"};
    // The default name counts columns, not variable numbers: the third column is "Variable V3"
    // although its number is 5.
    const core::DictionaryVariable third{5, 12, 8, 1, 'F', 0, static_cast<int>(MissingValue),
                                         static_cast<int>(MissingValue), "CSV", "Variable V3"};
    EXPECT_EQ(records[1], core::format_dictionary_variable_record(age));
    const std::vector<core::DictionaryLabel> labels = {{1, "Young"}, {2, "Old"}};
    EXPECT_EQ(records[2], core::format_dictionary_label_record(1, 0, labels, 10));
    EXPECT_EQ(records[3], core::format_dictionary_variable_record(sex));
    EXPECT_EQ(records[4], core::format_dictionary_variable_record(third));

    const std::vector<std::string> cases = this->records("entry.dat");
    ASSERT_EQ(cases.size(), 2u);
    // 8 + 3 + 8 bytes: numeric fields are stored as 8-byte reals and the character field at its
    // own width.
    EXPECT_EQ(cases[0].size(), 19u);
    EXPECT_EQ(real_at(cases[0], 1), 23.0);
    // Type A is left-justified and filled with blanks.
    EXPECT_EQ(cases[0].substr(8, 3), "M  ");
    EXPECT_EQ(real_at(cases[0], 12), 1.5);
    // A cell that holds the MD1 code itself is ordinary data. The count printed below stays at 1,
    // for the empty V5 cell alone.
    EXPECT_EQ(real_at(cases[1], 1), 99.0);
    EXPECT_EQ(real_at(cases[1], 12), MissingValue);  // V5's MD1 code: none given

    // No IMPORT summary: the converter's own lines.
    EXPECT_EQ(printed_from(5), (std::vector<std::string>{
                                   "", " 3 variables and 2 cases",
                                   "", " 1 missing or bad data found; set to MD1 code.",
                                   "", " " + path("entry.dat") + " reassigned to DATAIN from DATAOUT",
                                   "", " " + path("entry.dic") + " reassigned to DICTIN from DICTOUT"}));
    // The output units and the input CSV are released, and the new files become DICTIN and DATAIN,
    // so that a following command can read them.
    for (const char* unit : {"DICTOUT", "DATAOUT", "EXCELDAT"}) EXPECT_EQ(core::find_assigned_file(unit), "") << unit;
    EXPECT_EQ(core::find_assigned_file("DICTIN"), path("entry.dic"));
    EXPECT_EQ(core::find_assigned_file("DATAIN"), path("entry.dat"));
}

// Builds a second file from the same template with quotes round each cell, then expects both
// conversions to give identical bytes. Quotes must therefore not affect the row labels, the
// numbers or the label list with its inner comma.
TEST_F(SpreadsheetCsvTest, EveryCellQuotedConvertsLikeThePlainFile) {
    write_file("plain.csv", rows(kTemplate));
    import("plain.csv");
    ASSERT_FALSE(core::aborted());
    std::string quoted;
    for (const std::string& line : kTemplate) {
        // The splitter gets a copy, and the field positions are used on that same copy; kTemplate
        // is const and other tests need it as it stands.
        std::string copy = line;
        std::vector<core::DelimitedField> fields = core::split_delimited_fields(copy, 100, '"', ",");
        // Each field quoted, its quotes doubled; a line ending in "," keeps its empty field.
        std::string out;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            // Field starts count from 1, so one is taken off for substr.
            std::string text = copy.substr(static_cast<std::size_t>(fields[i].start - 1),
                                           static_cast<std::size_t>(fields[i].length));
            // The search goes on two places further, past the inserted quote and the one it
            // doubles. With a step of one it would find the old quote again and never end.
            for (std::size_t at = text.find('"'); at != std::string::npos; at = text.find('"', at + 2))
                text.insert(at, 1, '"');
            out += (i > 0 ? ",\"" : "\"") + text + "\"";
        }
        if (line.ends_with(",")) out += ",\"\"";
        quoted += out + "\r\n";
    }
    // Makes sure the file really opens with a quote, since IMPORT has to recognise "To Save"
    // behind it.
    ASSERT_EQ(quoted.substr(0, 10), "\"To Save y");
    write_file("quoted.csv", quoted);
    import("quoted.csv");
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(contents("quoted.dic"), contents("plain.dic"));
    EXPECT_EQ(contents("quoted.dat"), contents("plain.dat"));
}

// Shows where the variable count and the numbers come from. The V before a number is optional, and
// a template needs no LABELS row and no filled DATA row.
TEST_F(SpreadsheetCsvTest, NumbersAndNamesDefineTheVariables) {
    struct Case {
        const char* what;
        std::string numbers, names;
        std::vector<int> expected_numbers;
        std::vector<std::string> expected_names;
    };
    // A 0 takes the number before it plus one: 0,V7,0 gives 1, 7, 8. Without any numbers the names
    // are counted from 1. When there are numbers they set the count, so a missing name gets a
    // default, and the first cell that is no number ends the list: V4 after "total" is dropped
    // together with its name.
    const Case cases[] = {
        {"no numbers", "VARIABLE NUMBER,,", "NAME,AGE,SEX", {1, 2}, {"AGE", "SEX"}},
        {"first number 0", "VARIABLE NUMBER,0,V7,0", "NAME,A,B,C", {1, 7, 8}, {"A", "B", "C"}},
        {"a name row shorter than the numbers", "VARIABLE NUMBER,V3,4", "NAME,X", {3, 4}, {"X", "Variable V2"}},
        {"numbers end at a word", "VARIABLE NUMBER,V1,V2,total,V4", "NAME,A,B,C,D", {1, 2}, {"A", "B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t n = c.expected_numbers.size();
        std::vector<std::string> lines = {"To Save", c.numbers, c.names};
        // These rows must be present even when they hold nothing but their label; each variable
        // then gets the defaults, type F and width 8.
        for (const char* label : {"TYPE", "MD1", "MD2", "NDEC", "WIDTH"}) lines.push_back(label);
        lines.push_back("DATA" + std::string(n, ','));  // the data end at once
        write_file("t.csv", rows(lines));
        import("t.csv");
        ASSERT_FALSE(core::aborted());
        std::vector<int> numbers;
        for (const core::DictionaryVariable& v : variables("t.dic")) numbers.push_back(v.number);
        EXPECT_EQ(numbers, c.expected_numbers);
        EXPECT_EQ(names("t.dic"), c.expected_names);
        // A template without data still gives a data file, of no records.
        EXPECT_EQ(contents("t.dat").size(), 10u);
        // The 10 bytes are the file header alone. It still carries the record length, for example
        // 16 for two variables of 8 bytes.
        EXPECT_EQ(header_length(contents("t.dat")), static_cast<int>(8 * n));
    }
}

// Sorting applies to the dictionary only. The data stay in column order, so each variable must
// take its location along: V5 is the first column at 1, V2 the second at 9, and V2 is still listed
// first.
TEST_F(SpreadsheetCsvTest, NumbersOutOfOrderAreSortedWithTheirLocations) {
    write_file("t.csv", rows({"To Save", "VARIABLE NUMBER,V5,V2", "NAME,FIVE,TWO", "TYPE,,A", "MD1", "MD2", "NDEC",
                              "WIDTH,,2", "LABELS,,1=One", "DATA,5,xy"}));
    import("t.csv");
    ASSERT_FALSE(core::aborted());
    // The local name hides the fixture's method, hence the call through this.
    const std::vector<core::DictionaryVariable> variables = this->variables("t.dic");
    ASSERT_EQ(variables.size(), 2u);
    EXPECT_EQ(variables[0].number, 2);
    EXPECT_EQ(variables[0].loc, 9);
    EXPECT_EQ(variables[1].number, 5);
    EXPECT_EQ(variables[1].loc, 1);
    const std::vector<std::string> records = this->records("t.dic");
    ASSERT_EQ(records.size(), 4u);
    // Labels have to move with their variable. Left in column order, the record would come last,
    // after V5.
    EXPECT_EQ(records[2][0], 'L');  // V2's label follows V2
    const std::vector<std::string> cases = this->records("t.dat");
    ASSERT_EQ(cases.size(), 1u);
    EXPECT_EQ(real_at(cases[0], 1), 5.0);
    EXPECT_EQ(cases[0].substr(8, 2), "xy");
    // The input and the two outputs are the only files left; no work file from the sorting may
    // remain.
    EXPECT_EQ(files(), (std::vector<std::string>{"t.csv", "t.dat", "t.dic"}));
}

// Type letters may be in either case, and N becomes F. The columns start at 1, 3, 11, 15 and 39,
// which gives the offsets 0, 2, 10, 14 and 38 used below.
TEST_F(SpreadsheetCsvTest, TypesAndWidths) {
    write_file("t.csv", rows({"To Save", "VARIABLE NUMBER,1,2,3,4,5", "NAME,a,b,c,d,e", "TYPE,a,N,c,A,C", "MD1",
                              "MD2", "NDEC", "WIDTH,2,5,4", "DATA,ab,7,12,x,345", "DATA,abc,8,12345"}));
    import("t.csv");
    ASSERT_FALSE(core::aborted());
    const std::vector<core::DictionaryVariable> variables = this->variables("t.dic");
    ASSERT_EQ(variables.size(), 5u);
    const std::string types = {variables[0].type, variables[1].type, variables[2].type, variables[3].type,
                               variables[4].type};
    EXPECT_EQ(types, "AFCAC");
    // N stays F of 8; the row ends before d and e, which get 24.
    const int widths[] = {2, 8, 4, 24, 24};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(variables[i].width, widths[i]) << i;
    const std::vector<std::string> cases = records("t.dat");
    ASSERT_EQ(cases.size(), 2u);
    EXPECT_EQ(cases[0].substr(0, 2), "ab");
    EXPECT_EQ(cases[0].substr(10, 4), "  12");  // C right-justified
    // A right-justifies nothing, but C does: 21 blanks and three digits fill the default width of
    // 24.
    EXPECT_EQ(cases[0].substr(38, 24), std::string(21, ' ') + "345");
    EXPECT_EQ(cases[1].substr(0, 2), "ab");  // cut to its width
    // A value too long for its field loses its end, not its start, even though C is
    // right-justified: 12345 in four places gives 1234.
    EXPECT_EQ(cases[1].substr(10, 4), "1234");
    EXPECT_EQ(cases[1].substr(14, 48), std::string(48, ' '));  // missing: blanks
}

// Each column has its own MD1 code, so a substituted value also shows that the code was taken from
// the right variable.
TEST_F(SpreadsheetCsvTest, DataCellsAndTheirCounts) {
    const std::vector<std::string> header = {"To Save", "VARIABLE NUMBER,1,2,3", "NAME,a,b,c", "TYPE",
                                             "MD1,99,98,97", "MD2", "NDEC", "WIDTH"};
    struct Case {
        const char* what;
        std::vector<std::string> data;
        std::vector<std::vector<double>> values;
        long long missing;
    };
    // Empty, blank, absent and non-numeric cells all become the MD1 code and count once each. One
    // filled cell is enough to make a line a case; a DATA line with none ends the data, and the
    // lines after it are not read. The 15-digit number must come back exactly, which a 4-byte real
    // could not hold.
    const Case cases[] = {
        {"an empty cell", {"DATA,1,,3"}, {{1, 98, 3}}, 1},
        {"a blank cell", {"DATA,1,  ,3"}, {{1, 98, 3}}, 1},
        {"a short line", {"DATA,1"}, {{1, 98, 97}}, 2},
        {"a cell that is no number", {"DATA,abc,2,3"}, {{99, 2, 3}}, 1},
        {"numbers read whole", {"DATA,123456789012345,1.5e-3,-2E2"}, {{123456789012345.0, 0.0015, -200}}, 0},
        {"a line of empty cells ends the data", {"DATA,1,2,3", "DATA,,,", "DATA,4,5,6"}, {{1, 2, 3}}, 0},
        {"a line without cells ends the data", {"DATA,1,2,3", "DATA", "DATA,4,5,6"}, {{1, 2, 3}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> lines = header;
        lines.insert(lines.end(), c.data.begin(), c.data.end());
        write_file("t.csv", rows(lines));
        // Printed lines pile up over the loop, so each case looks only at those added since this
        // point.
        const std::size_t before = printed().size();
        import("t.csv");
        ASSERT_FALSE(core::aborted());
        const std::vector<std::string> cases_written = records("t.dat");
        ASSERT_EQ(cases_written.size(), c.values.size());
        for (std::size_t r = 0; r < c.values.size(); ++r)
            for (std::size_t v = 0; v < 3; ++v)
                EXPECT_EQ(real_at(cases_written[r], static_cast<int>(8 * v + 1)), c.values[r][v]) << r << " " << v;
        const std::vector<std::string> after = printed_from(before);
        const std::string line = " " + std::to_string(c.missing) + " missing or bad data found; set to MD1 code.";
        // Checks both ways: the line must appear with the right count, and must be absent when the
        // count is 0.
        EXPECT_EQ(std::find(after.begin(), after.end(), line) != after.end(), c.missing > 0);
    }
}

// Blank codes take their defaults without being counted; only cells that cannot be used are
// errors. The 7.9 is cut to 7 and is no error, so MD1 has one error (x), MD2 one (y) and NDEC two
// (z and 16).
TEST_F(SpreadsheetCsvTest, BadCodesAreCountedAndDefaulted) {
    write_file("t.csv", rows({"To Save", "VARIABLE NUMBER,1,2,3", "NAME,a,b,c", "TYPE", "MD1,x,7.9,",
                              "MD2,y,,-3", "NDEC,z,16,2", "WIDTH", "DATA,1,2,3"}));
    import("t.csv");
    ASSERT_FALSE(core::aborted());
    const std::vector<core::DictionaryVariable> variables = this->variables("t.dic");
    ASSERT_EQ(variables.size(), 3u);
    EXPECT_EQ(variables[0].md1, static_cast<int>(MissingValue));
    EXPECT_EQ(variables[1].md1, 7);
    // A bad MD2 gives InvalidValue even where MD1 fell back to MissingValue.
    EXPECT_EQ(variables[0].md2, static_cast<int>(InvalidValue));
    EXPECT_EQ(variables[2].md2, -3);
    EXPECT_EQ(variables[0].ndec, 0);
    EXPECT_EQ(variables[1].ndec, 0);
    EXPECT_EQ(variables[2].ndec, 2);
    EXPECT_TRUE(was_printed(" 2 errors in display decimal places requested; set to 0."));
    EXPECT_TRUE(was_printed(" 1 errors in MD1 and 1 errors in MD2 values found; set to default MD codes."));
}

// One quoted cell holds all hundred labels, so the label list must not depend on a short fixed
// length.
TEST_F(SpreadsheetCsvTest, ManyLabelsForOneVariable) {
    std::string labels = "\"";
    for (int code = 1; code <= 100; ++code) labels += (code > 1 ? "," : "") + std::to_string(code) + "=Label " + std::to_string(code);
    labels += "\"";
    // Guards the test itself: the cell has to be longer than 512 characters to prove anything.
    ASSERT_GT(labels.size(), 512u);
    write_file("t.csv", rows({"To Save", "VARIABLE NUMBER,1", "NAME,a", "TYPE", "MD1", "MD2", "NDEC", "WIDTH",
                              "LABELS," + labels, "DATA,1"}));
    import("t.csv");
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> records = this->records("t.dic");
    // The header and the variable, then 100 labels at two to a record.
    ASSERT_EQ(records.size(), 2u + 50u);
    // The sequence number rises by 10 with each label record, so the fiftieth has 500. Checking
    // the last record shows that no label was lost on the way.
    EXPECT_EQ(records.back(), core::format_dictionary_label_record(1, 0, std::vector<core::DictionaryLabel>{
                                                                             {99, "Label 99"}, {100, "Label 100"}},
                                                                   500));
}

TEST_F(SpreadsheetCsvTest, TheStorageHintFromTenThousandAndOneBytes) {
    // The fixed start of the message is enough to prove its absence, whatever size would follow.
    const std::string hint_start = " ***** Use TRANS to change variable types";
    for (const int cases : {416, 417}) {  // 24 bytes a case: 9984 and 10008 bytes
        std::vector<std::string> lines = {"To Save", "VARIABLE NUMBER,1,2,3", "NAME,a,b,c", "TYPE", "MD1", "MD2",
                                          "NDEC", "WIDTH"};
        for (int i = 0; i < cases; ++i) lines.push_back("DATA,1,2,3");
        write_file("t.csv", rows(lines));
        const std::size_t before = printed().size();
        import("t.csv");
        ASSERT_FALSE(core::aborted());
        const std::vector<std::string> after = printed_from(before);
        if (cases == 416) {
            EXPECT_TRUE(std::none_of(after.begin(), after.end(),
                                     [&](const std::string& line) { return line.starts_with(hint_start); }));
            continue;
        }
        // 10008 x 0.875 / 10^6 = 0.008757
        ASSERT_GE(after.size(), 6u);
        // Counted from the end, because the lines before it vary: the DICTIN line is last and a
        // blank line precedes it. The saving of 0.008757 is rounded to two decimals.
        EXPECT_EQ(after[after.size() - 3],
                  " ***** Use TRANS to change variable types and field widths to character numeric or integer to "
                  "save up to 0.01MB and run time.");
        EXPECT_EQ(after.back(), " " + path("t.dic") + " reassigned to DICTIN from DICTOUT");
    }
}

// A refusal must leave no trace: the run aborts with its message, no output file exists and no
// unit stays assigned.
TEST_F(SpreadsheetCsvTest, RefusedTemplatesWriteNothing) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::string message;
    };
    // The rows from VARIABLE NUMBER to WIDTH are required in that order. An empty first name means
    // no variables, even if a later one is filled. In V1,0,V2 the 0 becomes 2, so the V2 after it
    // is the duplicate. The long line is the eleventh, after a good DATA row, so the refusal there
    // comes when cases have already been read.
    const Case cases[] = {
        {"no WIDTH row", with_rows(kTemplate, 7, {"LABELS,,,", "DATA,1,2,3"}), " ***** Invalid Kalvenstat Excel CSV file"},
        {"rows out of order", with_rows(kTemplate, 1, {"NAME,A", "VARIABLE NUMBER,1"}),
         " ***** Invalid Kalvenstat Excel CSV file"},
        {"the file ends in the header", with_rows(kTemplate, 5, {}), " ***** Invalid Kalvenstat Excel CSV file"},
        {"no variables", with_rows(kTemplate, 1, {"VARIABLE NUMBER", "NAME,,AGE"}),
         " ***** No variable numbers or names found"},
        {"a number twice", with_rows(kTemplate, 1, {"VARIABLE NUMBER,V1,0,V2", "NAME,a,b,c", "TYPE", "MD1", "MD2",
                                                    "NDEC", "WIDTH", "DATA,1,2,3"}),
         " ***** Duplicate variable number: V2"},
        {"a line too long", with_rows(kTemplate, 10, {"DATA," + std::string(64001, '1')}),
         " ***** Line 11 is longer than 64000 characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("t.csv", rows(c.lines));
        const std::size_t before = printed().size();
        import("t.csv");
        EXPECT_TRUE(core::aborted());
        const std::vector<std::string> after = printed_from(before);
        EXPECT_NE(std::find(after.begin(), after.end(), c.message), after.end()) << testing::PrintToString(after);
        // Only the input is left, also in the last case, where the header rows and a first case
        // were valid.
        EXPECT_EQ(files(), std::vector<std::string>{"t.csv"});
        for (const char* unit : {"DICTIN", "DATAIN", "DICTOUT", "DATAOUT", "EXCELDAT"})
            EXPECT_EQ(core::find_assigned_file(unit), "") << unit;
    }
}

// The template has one missing cell of its own. If its counts or its mode carried over, the plain
// file would report 2 missing values or be read as a template.
TEST_F(SpreadsheetCsvTest, APlainFileAfterATemplateCountsOnlyItself) {
    write_file("entry.csv", rows(kTemplate));
    import("entry.csv");
    ASSERT_FALSE(core::aborted());
    // The empty cell is the one missing value and x the one bad value; three fields of 8 bytes
    // make the record length 24.
    write_file("plain.csv", "1,,x\n");
    const std::size_t before = printed().size();
    import("plain.csv");
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> after = printed_from(before);
    EXPECT_NE(std::find(after.begin(), after.end(), " 3 variables and 1 records created; record length is 24"),
              after.end());
    EXPECT_NE(std::find(after.begin(), after.end(), " 1 occurrences of missing data"), after.end());
    EXPECT_NE(std::find(after.begin(), after.end(), " 1 occurrences of bad values"), after.end());
}

// FIXDICT calls the converter directly, so the first line need not begin "To Save", and the rows
// may stop after WIDTH.
TEST_F(SpreadsheetCsvTest, FixdictWritesTheDictionaryOnly) {
    // The converter goes by the command name, so it has to be set before the call.
    core::session_state().CurrentCommandName = "FIXDICT";
    write_file("fix.csv", rows({"\"Make corrections, save, and exit\"", "VARIABLE NUMBER,V1,V2", "NAME,\"A\",\"B\"",
                                "TYPE,I,n", "MD1,9,", "MD2,,", "NDEC,2,0", "WIDTH,4,3"}));
    // Without IMPORT in front, the test assigns the input and output units itself. There is no
    // DATAOUT, as no data file is written.
    core::assign_file("EXCELDAT", "fix.csv");
    core::assign_file("DICTOUT", "fixed.dic");
    // The number passed here ends up in the dictionary's header record, checked below.
    convert_excel_csv(120);
    // Closes the run with its success flag, as the converter is called here without IMPORT; the
    // files and units are checked only afterwards.
    core::finish_held_outputs(!core::aborted());
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> records = this->records("fixed.dic");
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0], core::format_dictionary_header_record(120));
    const std::vector<core::DictionaryVariable> variables = this->variables("fixed.dic");
    // An IMPORT would change types and widths, for example N with 3 to F with 8. Here the
    // dictionary must describe data that already exist, so I, N and their widths stay as entered.
    EXPECT_EQ(variables[0].type, 'I');
    EXPECT_EQ(variables[1].type, 'N');  // taken as given
    EXPECT_EQ(variables[0].width, 4);
    EXPECT_EQ(variables[1].width, 3);
    EXPECT_EQ(variables[0].ndec, 2);
    EXPECT_EQ(files(), (std::vector<std::string>{"fix.csv", "fixed.dic"}));
    EXPECT_EQ(core::find_assigned_file("DICTIN"), path("fixed.dic"));
    EXPECT_EQ(core::find_assigned_file("EXCELDAT"), "");
}

// FIXDICT keeps the data file, so its dictionary keeps the locations the LOC
// row gives; a field it cannot use takes the running location.
TEST_F(SpreadsheetCsvTest, LocRowPlacesFixdictFieldsAndIsSkippedOtherwise) {
    // The widths 2, 1, 4 and 3 give running locations 1, 3, 4 and 8. The LOC row stands between
    // WIDTH and LABELS, so a reader that stumbled on it would also lose the labels.
    const std::vector<std::string> header = {"VARIABLE NUMBER,V1,V2,V3,V4", "NAME,A,B,C,D", "TYPE,C,C,A,C",
                                             "MD1,,,,", "MD2,,,,", "NDEC,,,,", "WIDTH,2,1,4,3",
                                             "LOC,20,  ,x,0", "LABELS,\"1=Yes,2=No\",,,"};
    const std::vector<core::DictionaryLabel> labels = {{1, "Yes"}, {2, "No"}};

    core::session_state().CurrentCommandName = "FIXDICT";
    std::vector<std::string> lines = {"\"Make corrections\""};
    lines.insert(lines.end(), header.begin(), header.end());
    write_file("fix.csv", rows(lines));
    core::assign_file("EXCELDAT", "fix.csv");
    core::assign_file("DICTOUT", "fixed.dic");
    convert_excel_csv(40);
    core::finish_held_outputs(!core::aborted());
    ASSERT_FALSE(core::aborted());
    std::vector<int> locs;
    for (const core::DictionaryVariable& v : variables("fixed.dic")) locs.push_back(v.loc);
    // A given location does not shift the ones after it: V1 is placed at 20, yet V2 gets 3 (1 +
    // 2), not 22.
    EXPECT_EQ(locs, (std::vector<int>{20, 3, 4, 8}));  // given; blank, word and 0: running
    EXPECT_EQ(records("fixed.dic")[2], core::format_dictionary_label_record(1, 0, labels, 10));

    // IMPORT of the same rows: running locations, the labels and data still read.
    core::session_state().CurrentCommandName = "IMPORT";
    // The same header rows under a first line that makes IMPORT treat the file as a template.
    lines = {"To Save"};
    lines.insert(lines.end(), header.begin(), header.end());
    lines.push_back("DATA,12,1,abcd,7");
    write_file("entry.csv", rows(lines));
    import("entry.csv");
    ASSERT_FALSE(core::aborted());
    locs.clear();
    for (const core::DictionaryVariable& v : variables("entry.dic")) locs.push_back(v.loc);
    // V1 is at 1, not 20, because IMPORT writes new data and lays the fields out itself.
    EXPECT_EQ(locs, (std::vector<int>{1, 3, 4, 8}));
    EXPECT_EQ(records("entry.dic")[2], core::format_dictionary_label_record(1, 0, labels, 10));
    // The fields join without gaps, in 2 + 1 + 4 + 3 bytes, and the 7 is right-justified in its
    // three places.
    EXPECT_EQ(records("entry.dat"), std::vector<std::string>{"121abcd  7"});
}

}  // namespace
}  // namespace kalv::datamgmt
