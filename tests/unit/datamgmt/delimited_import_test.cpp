// IMPORT of delimited text: the layout, the records and the dictionary
// written, the listing, and the refusals. Expected values are worked out by
// hand from the input lines.
#include "import_test_fixture.h"

#include "core/cases/field_values.h"
#include "core/files/file_assignment.h"
#include "core/text/text_utils.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace kalv::datamgmt {
namespace {

using core::InvalidValue;
using core::MissingValue;

// Writes delimited text into the test's folder, imports it with chosen dialog actions, and
// compares the data file, dictionary, listing, counters and file assignments with worked-out
// values. The usual path is lines() to build the text, write_file() to store it, import() to run
// the command, core::aborted() for the outcome, then records(), variables() and printed() to read
// the results. The listing and the assignments outlive one import, so tests that import repeatedly
// search the listing from a remembered length or assign their inputs again. The survey lines below
// combine a quoted comma, a doubled quote, a bad number, empty fields and a short line.
const std::vector<std::string> kSurvey = {
    "id,name,score,weight", "1,\"Smith, J\",3.5,1", "2,\"O\"\"Brien\",2.25,", "3,Lee,x,2", "4,,7",
};
// Names row, V2 ten characters, double precision, comma, double quote.
const std::vector<std::string> kSurveyOptions = {"press 1544", "set 1186 V2:10"};

// The end is added after the last line too, so a file without a final line end has to be cut by
// the caller. An empty list gives an empty file.
std::string lines(const std::vector<std::string>& text, const std::string& end = "\n") {
    std::string file;
    for (const std::string& line : text) file += line + end;
    return file;
}

class DelimitedImportTest : public ImportTest {};

// Follows one import through its results: raw headers, variable descriptions, stored values,
// listing and final assignments. The later tests check single rules and rely on this one for the
// full layout.
TEST_F(DelimitedImportTest, SurveyBecomesADictionaryAndDataFile) {
    write_file("survey.csv", lines(kSurvey));
    write_file("before.dat", "x");
    // DATAIN starts on another file, so the final check of DATAIN shows that the import moved the
    // assignment. The file list at the end shows that before.dat itself stayed.
    core::assign_file("DATAIN", "before.dat");
    import("survey.csv", kSurveyOptions);
    ASSERT_FALSE(core::aborted());

    const std::string data = contents("survey.dat");
    // The header holds zero bytes, so the expected string is built with its length of 10; without
    // it the text would end at the first zero. Hex 22 is the record length 34, from widths 8 + 10
    // + 8 + 8.
    EXPECT_EQ(data.substr(0, 10), std::string("HDR\x01\x00\x22\x00\x00\x00 ", 10));
    const std::string dictionary = contents("survey.dic");
    EXPECT_EQ(dictionary.substr(0, 10), std::string("HDR\x01\x00\x50\x00\x00\x00 ", 10));
    // Four variables take four of the five 80-byte records, so one record describes no variable.
    // The 10 is the header's length.
    EXPECT_EQ(dictionary.size(), 10u + 5 * 80);

    const std::vector<core::DictionaryVariable> variables = this->variables("survey.dic");
    ASSERT_EQ(variables.size(), 4u);
    struct Expected {
        const char* name;
        char type;
        int loc, width, ndec;
    };
    // Locations count from 1 and add up the widths before them: 1, then 1 + 8 = 9, 9 + 10 = 19 and
    // 19 + 8 = 27. Score has 2 decimals because 2.25 is its longest fraction; the x in that column
    // does not count.
    const Expected expected[] = {
        {"id", 'F', 1, 8, 0}, {"name", 'A', 9, 10, 0}, {"score", 'F', 19, 8, 2}, {"weight", 'F', 27, 8, 0}};
    for (int i = 0; i < 4; ++i) {
        const core::DictionaryVariable& v = variables[static_cast<std::size_t>(i)];
        const Expected& e = expected[i];
        EXPECT_EQ(v.number, i + 1);
        EXPECT_EQ(v.ref, i + 1);
        EXPECT_EQ(std::string(core::trim(v.name)), e.name);
        EXPECT_EQ(v.type, e.type) << e.name;
        EXPECT_EQ(v.loc, e.loc) << e.name;
        EXPECT_EQ(v.width, e.width) << e.name;
        EXPECT_EQ(v.ndec, e.ndec) << e.name;
        EXPECT_EQ(v.md1, static_cast<int>(MissingValue)) << e.name;  // blank columns
        EXPECT_EQ(v.md2, static_cast<int>(InvalidValue)) << e.name;
        EXPECT_EQ(v.id, "IMP");
    }
    for (const std::string& record : records("survey.dic")) EXPECT_EQ(record.substr(75), "00000");

    const std::vector<std::string> cases = records("survey.dat");
    ASSERT_EQ(cases.size(), 4u);
    struct Case {
        double id;
        std::string name;
        double score, weight;
    };
    // The text field is padded with blanks to its ten characters, and a doubled quote inside
    // quotes becomes one. A number that is empty (weight of 2), unreadable (score of 3) or absent
    // from a short line (weight of 4) is stored as the same InvalidValue, so the listing's counts
    // alone tell these apart.
    const Case values[] = {{1, "Smith, J  ", 3.5, 1},
                           {2, "O\"Brien   ", 2.25, InvalidValue},
                           {3, "Lee       ", InvalidValue, 2},
                           {4, "          ", 7, InvalidValue}};
    for (std::size_t c = 0; c < 4; ++c) {
        EXPECT_EQ(real_at(cases[c], 1), values[c].id);
        // substr counts from 0 while real_at takes a location counted from 1, so location 9 is
        // offset 8 here.
        EXPECT_EQ(cases[c].substr(8, 10), values[c].name);
        EXPECT_EQ(real_at(cases[c], 19), values[c].score);
        EXPECT_EQ(real_at(cases[c], 27), values[c].weight);
    }

    const std::vector<std::string> listing = printed();
    ASSERT_GT(listing.size(), 3u);
    EXPECT_NE(listing[0].find("*** IMPORT -- IMPORT FILES ***"), std::string::npos);
    // The three missing values are the weight of record 2 and the name and weight of record 4,
    // whose line ends after three fields. The one bad value is the x. Missing text counts just
    // like a missing number.
    EXPECT_EQ(printed_from(3), (std::vector<std::string>{
                                   "", " Creating a Kalvenstat dataset from a CSV file.",
                                   "", " 4 variables and 4 records created; record length is 34",
                                   "", " 3 occurrences of missing data",
                                   "", " 1 occurrences of bad values",
                                   "", " " + path("survey.dic") + " reassigned to DICTIN from DICTOUT",
                                   "", " " + path("survey.dat") + " reassigned to DATAIN from DATAOUT"}));
    EXPECT_EQ(core::find_assigned_file("DICTIN"), path("survey.dic"));
    EXPECT_EQ(core::find_assigned_file("DATAIN"), path("survey.dat"));
    // After the outputs are handed on as the new inputs, these units must be free, or a following
    // command would find them still assigned.
    for (const char* unit : {"DICTOUT", "DATAOUT", "EXCELDAT"}) EXPECT_EQ(core::find_assigned_file(unit), "") << unit;
    EXPECT_EQ(files(), (std::vector<std::string>{"before.dat", "survey.csv", "survey.dat", "survey.dic"}));
}

// The first import supplies the reference files, and the same survey in other line forms must
// reproduce them byte for byte. Each variant reuses the same names, so it is written over the
// previous result.
TEST_F(DelimitedImportTest, LineEndsAndMarksDoNotChangeTheFiles) {
    write_file("survey.csv", lines(kSurvey));
    import("survey.csv", kSurveyOptions);
    ASSERT_FALSE(core::aborted());
    const std::string dictionary = contents("survey.dic");
    const std::string data = contents("survey.dat");
    struct Variant {
        const char* what;
        std::string file;
    };
    const Variant variants[] = {
        {"CR LF", lines(kSurvey, "\r\n")},
        {"trailing empty line", lines(kSurvey) + "\n"},
        {"blank lines", "  \n" + lines({kSurvey[0], kSurvey[1], "", kSurvey[2], kSurvey[3], kSurvey[4]}) + "   \r\n"},
        {"byte-order mark", "\xEF\xBB\xBF" + lines(kSurvey)},
        {"no end on the last line", lines(kSurvey).substr(0, lines(kSurvey).size() - 1)},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.what);
        write_file("survey.csv", v.file);
        import("survey.csv", kSurveyOptions);
        EXPECT_FALSE(core::aborted());
        EXPECT_EQ(contents("survey.dic"), dictionary);
        EXPECT_EQ(contents("survey.dat"), data);
        // Equal files alone would not show a blank line counted as a record of missing fields, so
        // the counter is checked as well.
        EXPECT_EQ(import_module_data().MissingCount, 3);
    }
}

// A separator at the end of a line opens one more field, even in the names row, where the empty
// name is replaced by the variable's number. The fifth variable starts at 27 + 8 = 35. Missing
// fields by record are 1 + 2 + 1 + 3 = 7.
TEST_F(DelimitedImportTest, LinesEndingInASeparatorHaveAnEmptyLastField) {
    std::vector<std::string> text;
    for (const std::string& line : kSurvey) text.push_back(line + ",");
    write_file("survey.csv", lines(text));
    import("survey.csv", kSurveyOptions);
    ASSERT_FALSE(core::aborted());
    const std::vector<core::DictionaryVariable> variables = this->variables("survey.dic");
    ASSERT_EQ(variables.size(), 5u);
    EXPECT_EQ(std::string(core::trim(variables[4].name)), "Variable 5");
    EXPECT_EQ(variables[4].loc, 35);
    for (const std::string& record : records("survey.dat")) EXPECT_EQ(real_at(record, 35), InvalidValue);
    // One more empty field on each line; "4,,7," still lacks its fifth.
    EXPECT_EQ(import_module_data().MissingCount, 7);
}

TEST_F(DelimitedImportTest, NamesAndDecimalsRowsLeaveGapsToTheData) {
    // The names row has three fields and the data four, so the second name is empty and the fourth
    // absent; both get a made-up name. In the decimals row the second field is empty, and the data
    // decide: 2.5 and 1.25 give 2. A given count wins over the data, as the third column shows
    // with 3 decimals for whole numbers.
    write_file("rows.csv", lines({"a,,c", "0,,3,1", "1,2.5,3,4", "2,1.25,3,4"}));
    import("rows.csv", {"press 1544", "press 1220"});
    ASSERT_FALSE(core::aborted());
    const std::vector<core::DictionaryVariable> variables = this->variables("rows.dic");
    ASSERT_EQ(variables.size(), 4u);
    const char* names[] = {"a", "Variable 2", "c", "Variable 4"};
    const int decimals[] = {0, 2, 3, 1};  // the row's, but measured where it is empty
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(std::string(core::trim(variables[i].name)), names[i]);
        EXPECT_EQ(variables[i].ndec, decimals[i]) << names[i];
    }
    // The two leading rows are not data, so four lines give two records.
    EXPECT_EQ(records("rows.dat").size(), 2u);
}

TEST_F(DelimitedImportTest, DecimalsAreMeasuredFromTheNumbersWritten) {
    // R and Python write exponents in lower case.
    write_file("numbers.csv", lines({"1.5E2,1e-05,3.5,7,1.50", "2e1,1E-5,2.25,8,3"}));
    import("numbers.csv");
    ASSERT_FALSE(core::aborted());
    const std::vector<core::DictionaryVariable> variables = this->variables("numbers.dic");
    ASSERT_EQ(variables.size(), 5u);
    // The largest count in a column wins, after the exponent has moved the decimal point: 1.5E2 is
    // 150 and needs none, 1e-05 needs five. Written zeros count, so 1.50 gives 2 although its
    // value needs one.
    const int decimals[] = {0, 5, 2, 0, 2};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(variables[i].ndec, decimals[i]) << "V" << i + 1;
    const std::vector<std::string> cases = records("numbers.dat");
    ASSERT_EQ(cases.size(), 2u);
    EXPECT_EQ(real_at(cases[0], 1), 150.0);
    EXPECT_EQ(real_at(cases[0], 9), 0.00001);
    EXPECT_EQ(real_at(cases[1], 1), 20.0);
    EXPECT_EQ(import_module_data().BadValueCount, 0);
}

// Numbers of every form, usual and not: each value written is what the
// converter makes of its text (exponents in upper case), bit for bit, and
// each text it refuses is stored as InvalidValue and counted as a bad value.
TEST_F(DelimitedImportTest, EveryNumberFormIsStoredAsTheConverterReadsIt) {
    // The fixed seed makes a failure repeat on the next run of the same program.
    std::mt19937 random(31);
    const auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const auto number_text = [&] {
        // Neither a comma nor a quote is among these characters, so a random text cannot change
        // how its line is split. There are 19 of them, the bound used in the draw below.
        static const std::string kJunk = "0123456789 -+.eEdDx";
        std::string text;
        // Half of the draws, 4 to 7, reach the default: an ordinary number from -10000 to 10000
        // with 0 to 5 decimals. The other four forms get one draw in eight each. The first form is
        // 1 to 12 characters long, since its loop also runs for 0.
        switch (below(8)) {
        case 0: for (int i = below(12); i >= 0; --i) text += kJunk[static_cast<std::size_t>(below(19))]; break;
        case 1: text = std::to_string(below(2000001) - 1000000) + "e" + std::to_string(below(9) - 4); break;
        case 2: text = "+" + std::to_string(below(1000)); break;
        case 3: text = std::string(25, '9'); break;  // beyond the usual reader's 19 characters
        default: {
            char buffer[40];
            std::snprintf(buffer, sizeof buffer, "%.*f", below(6), (below(2000001) - 1000000) / 100.0);
            text = buffer;
        }
        }
        // Blanks on either side are added independently, so a field may have both. They check that
        // padding does not turn a good number into a bad one.
        if (below(6) == 0) text += "  ";
        if (below(6) == 0) text.insert(0, " ");
        return text;
    };
    constexpr int kFields = 6;
    std::vector<std::string> file;
    std::vector<std::vector<std::string>> texts;
    for (int n = 0; n < 600; ++n) {
        std::vector<std::string> row;
        std::string line;
        for (int f = 0; f < kFields; ++f) {
            row.push_back(number_text());
            line += (f > 0 ? "," : "") + row.back();
        }
        // A blank last field would shorten the line; keep every line six wide.
        if (core::trim(row.back()).empty()) continue;
        file.push_back(line);
        texts.push_back(row);
    }
    write_file("forms.csv", lines(file));
    import("forms.csv");
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> cases = records("forms.dat");
    // Lines left out of the file were left out of texts too, so record c belongs to texts[c]. The
    // loop below depends on that.
    ASSERT_EQ(cases.size(), texts.size());
    int bad = 0;
    for (std::size_t c = 0; c < cases.size(); ++c) {
        for (int f = 0; f < kFields; ++f) {
            // The field as split: from its first character that is not a blank.
            std::string text = texts[c][static_cast<std::size_t>(f)];
            // For a text of blanks alone the search returns npos, and erase then removes the whole
            // text. The field counts as empty: InvalidValue is expected and bad does not grow.
            text.erase(0, text.find_first_not_of(' '));
            double expected = InvalidValue;
            if (!core::trim(text).empty()) {
                for (char& letter : text)
                    if (letter == 'e' || letter == 'd') letter = static_cast<char>(letter - 'a' + 'A');
                std::array<char, 8> bytes{};
                // The whole text is converted from column 1 into an 8-byte real, and a result of 0
                // is taken as success. Any other result leaves expected at InvalidValue and adds
                // to the bad count.
                if (core::convert_field_value(text, 1, static_cast<int>(text.size()), 0, core::kCharacterReal, bytes,
                                              1, 8, 0, core::kBinaryReal) == 0) {
                    expected = std::bit_cast<double>(bytes);
                } else {
                    ++bad;
                }
            }
            const double value = real_at(cases[c], 1 + 8 * f);
            // Comparing the bits is stricter than ==, which would let -0.0 pass for 0.0.
            ASSERT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(expected))
                << "\"" << texts[c][static_cast<std::size_t>(f)] << "\"";
        }
    }
    // Guards the test itself: with few refused texts, the equal counts below would prove little.
    EXPECT_GT(bad, 50);
    EXPECT_EQ(import_module_data().BadValueCount, bad);
}

TEST_F(DelimitedImportTest, SinglePrecisionWritesFourByteReals) {
    write_file("single.csv", lines({"0.1,123456789", "2.5,7"}));
    import("single.csv", {"press 1167"});
    ASSERT_FALSE(core::aborted());
    const std::vector<core::DictionaryVariable> variables = this->variables("single.dic");
    ASSERT_EQ(variables.size(), 2u);
    EXPECT_EQ(variables[0].width, 4);
    // Four-byte fields halve the layout: V2 starts at 1 + 4 = 5 and the record is 8 bytes long.
    EXPECT_EQ(variables[1].loc, 5);
    const std::vector<std::string> cases = records("single.dat");
    ASSERT_EQ(cases.size(), 2u);
    EXPECT_EQ(cases[0].size(), 8u);
    EXPECT_EQ(float_at(cases[0], 1), 0.1f);
    // Near this size single-precision values lie 8 apart, so 123456789 falls between 123456784 and
    // 123456792 and goes to the closer one.
    EXPECT_EQ(float_at(cases[0], 5), 123456792.0f);  // the nearest single-precision value
    EXPECT_EQ(float_at(cases[1], 1), 2.5f);
}

TEST_F(DelimitedImportTest, TabsAndSemicolonsSeparateWhenChosen) {
    // The semicolon inside the quotes stays in the text, since the tab separates here. V2 has
    // three characters at 9 to 11, which puts V3 at 12.
    write_file("tabs.txt", lines({"1\t'a;b'\t2", "3\t'c'\t4"}));
    import("tabs.txt", {"press 1591", "set 1184 '", "set 1186 V2:3"});
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> cases = records("tabs.dat");
    ASSERT_EQ(cases.size(), 2u);
    EXPECT_EQ(cases[0].substr(8, 3), "a;b");
    EXPECT_EQ(real_at(cases[1], 12), 4.0);

    // With the semicolon as separator a comma is an ordinary character, so the first line has two
    // fields and not three.
    write_file("semi.csv", lines({"1;2,5", "3;4"}));
    import("semi.csv", {"press 1203"});
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(import_module_data().VariableCount, 2);
    EXPECT_EQ(import_module_data().BadValueCount, 1);  // "2,5" is no number
}

TEST_F(DelimitedImportTest, ManyRecordsPrintTheStorageHint) {
    std::string file;
    for (int i = 0; i < 2000; ++i) file += "1,2,3,4,5,6,7,8\n";
    write_file("big.csv", file);
    import("big.csv");
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> listing = printed();
    // 2000 x 64 bytes x 0.875 / 10^6 = 0.112
    const std::string hint = " Use TRANS to change variable types and field widths to character numeric or "
                             "integer to save up to 0.11MB and run time.";
    const auto at = std::find(listing.begin(), listing.end(), hint);
    // This must stop the test on failure, because the lines below step back and forth from the
    // position found.
    ASSERT_NE(at, listing.end());
    EXPECT_EQ(*(at - 1), "");
    EXPECT_EQ(*(at - 2), "");
    EXPECT_EQ(*(at - 3), " Creating a Kalvenstat dataset from a CSV file.");
    EXPECT_EQ(*(at + 2), " 8 variables and 2000 records created; record length is 64");

    // One record less than 10001 bytes: no hint.
    write_file("small.csv", lines({"1,2", "3,4"}));
    // The listing still holds the first import's hint, so the search starts after the lines
    // already printed.
    const std::size_t before = printed().size();
    import("small.csv");
    const std::vector<std::string> after = printed_from(before);
    EXPECT_EQ(std::find(after.begin(), after.end(), hint), after.end());
}

TEST_F(DelimitedImportTest, RefusedFilesLeaveEveryFileAndAssignmentAsItWas) {
    // 65 text fields of 999 characters: 64935 bytes a record.
    std::string wide_line = "a";
    std::string wide_pairs = "V1:999";
    for (int v = 2; v <= 65; ++v) {
        wide_line += ",a";
        wide_pairs += ",V" + std::to_string(v) + ":999";
    }
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::string> actions;
        int max_variables;
        std::string message;
    };
    // The first line fixes the number of fields, so 5,6,7 is refused after 1,2, while a shorter
    // line would pass. The long line has 64002 characters, its first field and comma included.
    // MAXV is checked against the names row as well as the data.
    const Case cases[] = {
        {"a later line with more fields", lines({"1,2", "3,4", "5,6,7"}), {}, 1000,
         " ***** Inconsistent number of fields in CSV record lines"},
        {"more fields than MAXV", lines({"1,2,3,4,5,6"}), {}, 5, " ***** More than 5 variables found; increase MAXV"},
        {"more names than MAXV", lines({"a,b,c,d,e,f", "1"}), {"press 1544"}, 5,
         " ***** More than 5 variables found; increase MAXV"},
        {"an empty file", "", {}, 1000, " ***** No data lines in the input file"},
        {"only blank lines", "\n  \n", {}, 1000, " ***** No data lines in the input file"},
        {"a names row only", lines({"a,b"}), {"press 1544"}, 1000, " ***** No data lines in the input file"},
        {"a line too long", lines({"1,2", "1," + std::string(64000, '3')}), {}, 1000,
         " ***** Line 2 is longer than 64000 characters"},
        {"records too long", lines({wide_line}), {"set 1186 " + wide_pairs}, 1000,
         " ***** Record length exceeds maximum allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        core::session_settings().MaxVariables = c.max_variables;
        write_file("in.csv", c.file);
        // These are the names the import of in.csv would write. Their old contents make it visible
        // if a refused import replaces or removes them.
        write_file("in.dat", "old data");
        write_file("in.dic", "old dictionary");
        write_file("earlier.dat", "x");
        core::assign_file("DATAIN", "earlier.dat");
        core::assign_file("DICTIN", "earlier.dat");
        const std::size_t before = printed().size();
        import("in.csv", c.actions);
        EXPECT_TRUE(core::aborted());
        // A refusal is an error and must not look like a cancel by the user, though both end in an
        // aborted run.
        EXPECT_FALSE(core::run_status().CancelFlag);
        if (!c.message.empty()) {
            const std::vector<std::string> after = printed_from(before);
            EXPECT_NE(std::find(after.begin(), after.end(), c.message), after.end()) << testing::PrintToString(after);
        }
        EXPECT_EQ(contents("in.dat"), "old data");
        EXPECT_EQ(contents("in.dic"), "old dictionary");
        // The exact list also catches a partly written or temporary output left in the folder.
        EXPECT_EQ(files(), (std::vector<std::string>{"earlier.dat", "in.csv", "in.dat", "in.dic"}));
        EXPECT_EQ(core::find_assigned_file("DATAIN"), path("earlier.dat"));
        EXPECT_EQ(core::find_assigned_file("DICTIN"), path("earlier.dat"));
        for (const char* unit : {"DICTOUT", "DATAOUT", "EXCELDAT"}) EXPECT_EQ(core::find_assigned_file(unit), "") << unit;
    }
}

TEST_F(DelimitedImportTest, ARelativeDataDirectoryStandsOnceInFrontOfTheNames) {
    // The current directory belongs to the whole process, so it is put back on the last line. The
    // checks in between are EXPECT, which carry on after a failure; a failing ASSERT would return
    // before that line.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(scratch_.path());
    core::session_settings().DataDirectory = "./";
    write_file("earlier.dat", "x");
    core::assign_file("DATAIN", "earlier.dat");
    write_file("in.csv", lines({"1,2", "3,4,5"}));
    import("in.csv");
    EXPECT_TRUE(core::aborted());
    EXPECT_EQ(core::find_assigned_file("DATAIN"), "./earlier.dat");

    write_file("in.csv", lines({"1,2", "3,4"}));
    import("in.csv");
    EXPECT_FALSE(core::aborted());
    EXPECT_EQ(core::find_assigned_file("DATAIN"), "./in.dat");
    EXPECT_EQ(core::find_assigned_file("DICTIN"), "./in.dic");
    std::filesystem::current_path(previous);
}

TEST_F(DelimitedImportTest, AnOutputThatIsTheInputIsRefusedBeforeWriting) {
    // The content would import without error, so the refusal can come from the file name alone.
    const std::string csv = lines({"1,2", "3,4"});
    write_file("SURVEY.DAT", csv);
    write_file("earlier.dat", "x");
    core::assign_file("DATAIN", "earlier.dat");
    import("SURVEY.DAT");
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(was_printed(" ***** Output file " + path("SURVEY.DAT") + " is the input file"));
    EXPECT_EQ(contents("SURVEY.DAT"), csv);
    EXPECT_EQ(files(), (std::vector<std::string>{"SURVEY.DAT", "earlier.dat"}));
    EXPECT_EQ(core::find_assigned_file("DATAIN"), path("earlier.dat"));

    // Also when the names differ only in case.
    write_file("survey.dat", csv);
    std::filesystem::remove(path("SURVEY.DAT"));
    import("survey.DAT");
    EXPECT_TRUE(core::aborted());
    EXPECT_EQ(contents("survey.dat"), csv);
}

TEST_F(DelimitedImportTest, OutputNames) {
    struct Case {
        const char* input;
        const char* data;
        const char* dictionary;
    };
    // A .txt, .csv or .tab ending is replaced, and the new one follows its letter case, as Csv
    // gives Dat. Any other name keeps all its characters and gets the ending in capitals, so a.b
    // becomes a.b.DAT.
    const Case cases[] = {
        {"SURVEY", "SURVEY.DAT", "SURVEY.DIC"},
        {"SURVEY.TXT", "SURVEY.DAT", "SURVEY.DIC"},
        {"survey.csv", "survey.dat", "survey.dic"},
        {"Survey.Csv", "Survey.Dat", "Survey.Dic"},
        {"/d/v.1/x", "/d/v.1/x.DAT", "/d/v.1/x.DIC"},  // not inside the folder's name
        {"/d/v.1/x.tab", "/d/v.1/x.dat", "/d/v.1/x.dic"},
        {"a.b", "a.b.DAT", "a.b.DIC"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(import_output_name(c.input, "DAT"), c.data);
        EXPECT_EQ(import_output_name(c.input, "DIC"), c.dictionary);
    }
}

}  // namespace
}  // namespace kalv::datamgmt
