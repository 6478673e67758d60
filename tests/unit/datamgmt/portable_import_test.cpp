// IMPORT of SPSS portable files written by PSPP: the dictionary, the records
// (numbers equal to R's reading of the same files, portable_files/R_output.txt),
// the missing-value codes, the output names and the refusals.
#include "import_test_fixture.h"
#include "portable_fixtures.h"

#include "core/cases/field_values.h"
#include "core/files/file_assignment.h"
#include "core/session_settings.h"
#include "core/text/text_utils.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>

namespace kalv::datamgmt {
namespace {

// Imports portable files through the full IMPORT command and checks what it leaves behind: printed
// lines, dictionary, records, assigned files and, after a refusal, an untouched directory. Tests
// write a fixture or an edited copy to disk, run the import with scripted actions and read the
// output back by column, so a variable's position depends on the widths before it. Dictionary
// positions count from 1, as do those given to real_at and float_at, while substr counts from 0.
// ASSERT_FALSE on the abort flag comes before the output of a successful import is read.
class PortableImportTest : public ImportTest {
protected:
    // IMPORT of a fixture copied into the data directory.
    void import_fixture(const std::string& name, std::vector<std::string> actions = {}) {
        write_file(name, portable_fixture(name));
        import_portable(name, std::move(actions));
    }
    void import_portable(const std::string& name, std::vector<std::string> actions = {}) {
        // The action that every portable import needs goes in front, so a test passes just its
        // extra ones. The vector is taken by value, and the caller's list stays unchanged.
        actions.insert(actions.begin(), "press 1197");
        import(name, actions);
    }
    // The label records of a dictionary written with a data-file header.
    std::vector<std::string> label_records(const std::string& name) const {
        std::vector<std::string> result;
        for (const std::string& record : records(name))
            if (record[0] == 'L' || record[0] == 'K') result.push_back(record);
        return result;
    }
};

// Follows one file from the printed notes through dictionary, label records and data to the
// assigned files. The widths 8+8+1+12+10+8+8 add up to the record length 55 that the summary line
// and the data header must both show.
TEST_F(PortableImportTest, PeopleBecomeADictionaryAndRecords) {
    import_fixture("people.por");
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(was_printed(" SPSS portable file was created by GNU pspp 1.6.2 on 14-12-2026."));
    EXPECT_TRUE(was_printed(" File contains 7 variables."));
    EXPECT_TRUE(was_printed(" Note: missing value 98 of Income is not kept"));
    EXPECT_TRUE(was_printed(" Note: missing value 97 of Income is not kept"));
    EXPECT_TRUE(was_printed(" 7 variables and 3 records created; record length is 55"));

    const std::vector<core::DictionaryVariable> v = variables("people.dic");
    ASSERT_EQ(v.size(), 7u);
    struct Expected {
        const char* name;
        char type;
        int width;
        int loc;
        int ndec;
    };
    // Each position is the one before plus its width, for example Name at 18 with width 12 puts
    // Bdate at 30. Bdate is numeric in the portable file but becomes text of 10 characters.
    const Expected expected[] = {{"Id", 'F', 8, 1, 0},    {"Income", 'F', 8, 9, 2}, {"Sex", 'A', 1, 17, 0},
                                 {"Name", 'A', 12, 18, 0}, {"Bdate", 'A', 10, 30, 0}, {"Small", 'F', 8, 40, 5},
                                 {"Big", 'F', 8, 48, 0}};
    for (std::size_t i = 0; i < v.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(core::trim(v[i].name), expected[i].name);
        EXPECT_EQ(v[i].number, static_cast<int>(i) + 1);
        EXPECT_EQ(v[i].type, expected[i].type);
        EXPECT_EQ(v[i].width, expected[i].width);
        EXPECT_EQ(v[i].loc, expected[i].loc);
        EXPECT_EQ(v[i].ndec, expected[i].ndec);
        EXPECT_EQ(v[i].ref, 0);
        EXPECT_EQ(core::trim(v[i].id), "");
    }
    // Id: 900 THRU 999 is a threshold; Income keeps 99, while 98 as a
    // threshold would make the income 1234.56 missing.
    EXPECT_EQ(v[0].md1, static_cast<int>(core::MissingValue));
    // A positive md2 marks its own value and everything above as missing, so 900 stands for the
    // whole range. MissingValue in md1 means no single code, InvalidValue in md2 no threshold.
    EXPECT_EQ(v[0].md2, 900);
    EXPECT_EQ(v[1].md1, 99);
    EXPECT_EQ(v[1].md2, static_cast<int>(core::InvalidValue));
    for (std::size_t i = 2; i < v.size(); ++i) EXPECT_EQ(v[i].md2, static_cast<int>(core::InvalidValue)) << i;

    const std::vector<std::string> labels = label_records("people.dic");
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].substr(0, 15), "L    1    1  0*");
    // Code in columns 16-25, label 26-41, the second pair from column 43.
    EXPECT_EQ(labels[0].substr(15, 53), "         1First                     2Second          ");
    // Column 76 to the end of the record; a longer record would fail here too, because substr runs
    // to its end.
    EXPECT_EQ(labels[0].substr(75), "00010");

    const std::vector<std::string> r = records("people.dat");
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(header_length(contents("people.dat")), 55);
    // R: ID, INCOME, SMALL, BIG in hex.
    const double id[] = {0x1p+0, 0x1p+1, 0x1.8p+1};
    // Hex literals carry every bit, so the comparisons are exact and need no tolerance. The
    // incomes are 1234.56, -2.5 and 99; the last is the missing code of the dictionary and stays
    // in the data as a plain number.
    const double income[] = {0x1.34a3d70a3d70ap+10, -0x1.4p+1, 0x1.8cp+6};
    const double small[] = {0x1.4f8b588e368f1p-17, 0x1.f9a6b50b0f27cp-4, 0x1p+0};
    const double big[] = {0x1.d1a94a2p+39, 0x1.cbe991a14p+36, 0x1.4p+2};
    // Columns 17 to 39 in one piece: Sex 1, Name 12, Bdate 10. The third person has no date, which
    // gives ten blanks rather than a number or a marker.
    const char* text[] = {"mAnna Smith   1/15/1970", "fO'Brien     12/31/1999", "mZed                   "};
    for (std::size_t i = 0; i < r.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(real_at(r[i], 1), id[i]);
        EXPECT_EQ(real_at(r[i], 9), income[i]);
        EXPECT_EQ(r[i].substr(16, 23), text[i]);
        EXPECT_EQ(real_at(r[i], 40), small[i]);
        EXPECT_EQ(real_at(r[i], 48), big[i]);
    }

    // The new files are the input; EXCELDAT keeps the portable file.
    EXPECT_EQ(core::find_assigned_file("DICTIN"), path("people.dic"));
    EXPECT_EQ(core::find_assigned_file("DATAIN"), path("people.dat"));
    EXPECT_EQ(core::find_assigned_file("EXCELDAT"), path("people.por"));
}

// The extra action puts the variable label in place of the name. Id has no label and keeps its
// name, and its value labels must still be written, as the single label record shows.
TEST_F(PortableImportTest, LongNamesKeepTheLabelsOfTheShortNames) {
    import_fixture("people.por", {"press 1724"});
    ASSERT_FALSE(core::aborted());
    const std::vector<core::DictionaryVariable> v = variables("people.dic");
    ASSERT_EQ(v.size(), 7u);
    EXPECT_EQ(core::trim(v[1].name), "Household income");
    EXPECT_EQ(core::trim(v[2].name), "Sex of respondent");
    EXPECT_EQ(core::trim(v[0].name), "Id");
    ASSERT_EQ(label_records("people.dic").size(), 1u);
}

// Numbers shrink to 4 bytes while text keeps its width, so the record is 4+4+1+12+10+4+4 = 39 and
// Small and Big move to 32 and 36. The expected floats are the double values rounded once,
// compared exactly.
TEST_F(PortableImportTest, SinglePrecisionRoundsRsValues) {
    import_fixture("people.por", {"press 1167"});
    ASSERT_FALSE(core::aborted());
    const std::vector<core::DictionaryVariable> v = variables("people.dic");
    const int widths[] = {4, 4, 1, 12, 10, 4, 4};
    for (std::size_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i].width, widths[i]) << i;
    const std::vector<std::string> r = records("people.dat");
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(header_length(contents("people.dat")), 39);
    EXPECT_EQ(float_at(r[0], 5), static_cast<float>(0x1.34a3d70a3d70ap+10));
    EXPECT_EQ(float_at(r[0], 36), static_cast<float>(0x1.d1a94a2p+39));
    EXPECT_EQ(float_at(r[1], 32), static_cast<float>(0x1.f9a6b50b0f27cp-4));
}

TEST_F(PortableImportTest, PrintFormatsGiveNumbersTextAndDates) {
    import_fixture("formats.por");
    ASSERT_FALSE(core::aborted());
    const std::vector<core::DictionaryVariable> v = variables("formats.dic");
    ASSERT_EQ(v.size(), 8u);
    // Pct Dol Cm E1 T Dt Wk S
    const char types[] = {'F', 'F', 'F', 'F', 'F', 'A', 'F', 'A'};
    const int widths[] = {8, 8, 8, 8, 8, 10, 8, 4};
    const int ndec[] = {1, 2, 2, 3, 0, 0, 0, 0};
    for (std::size_t i = 0; i < v.size(); ++i) {
        SCOPED_TRACE(v[i].name);
        EXPECT_EQ(v[i].type, types[i]);
        EXPECT_EQ(v[i].width, widths[i]);
        EXPECT_EQ(v[i].ndec, ndec[i]);
    }
    const std::vector<std::string> r = records("formats.dat");
    ASSERT_EQ(r.size(), 2u);
    // One row for each record, without the two text variables. In decimal the first is 12.5, 5.25,
    // 1234.56, 0.000123, 3723 and 3. The date fills columns 41 to 50, which is why the last
    // position jumps from 33 to 51.
    const double numbers[2][6] = {{0x1.9p+3, 0x1.5p+2, 0x1.34a3d70a3d70ap+10, 0x1.01f31f46ed246p-13, 0x1.d16p+11, 0x1.8p+1},
                                  {0x1.9p+5, 0x1.9p+6, 0x1.8ff5c28f5c28fp+6, 0x1.2d687p+20, 0x1.194p+15, 0x1.cp+2}};
    const int locs[] = {1, 9, 17, 25, 33, 51};
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(real_at(r[c], locs[i]), numbers[c][i]) << c << " " << i;
    EXPECT_EQ(r[0].substr(40, 10), " 1/15/1970");
    EXPECT_EQ(r[1].substr(40, 10), "10/14/1582");
    EXPECT_EQ(r[0].substr(58, 4), "ab  ");
    EXPECT_EQ(r[1].substr(58, 4), "cd  ");

    // MTIME is seconds, YMDHMS a date (values from times.sps).
    import_fixture("times.por");
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> t = records("times.dat");
    ASSERT_EQ(t.size(), 1u);
    // 3723 seconds are 1 hour, 2 minutes and 3 seconds; the date in the next field starts at
    // column 9.
    EXPECT_EQ(real_at(t[0], 1), 3723.0);
    EXPECT_EQ(t[0].substr(8, 10), " 1/15/1970");
}

TEST_F(PortableImportTest, RangesDocumentsWeightAndLineEnds) {
    import_fixture("extras.por");
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(was_printed(" Weight variable: W"));
    EXPECT_TRUE(was_printed(" Note: missing value 9.5 of C is not kept"));
    EXPECT_TRUE(was_printed(" Note: missing value xyz of S is not kept"));
    const std::vector<core::DictionaryVariable> v = variables("extras.dic");
    ASSERT_EQ(v.size(), 5u);
    EXPECT_EQ(v[0].md2, -1);  // LO THRU -1
    // Neither a single code nor a threshold is set: 9.5 is not whole and was reported as not kept.
    EXPECT_EQ(v[1].md1, static_cast<int>(core::MissingValue));
    EXPECT_EQ(v[1].md2, static_cast<int>(core::InvalidValue));
    EXPECT_EQ(v[4].width, 60);
    const std::vector<std::string> r = records("extras.dat");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(real_at(r[0], 1), 1.5);
    EXPECT_EQ(real_at(r[1], 1), -0.25);
    EXPECT_EQ(real_at(r[0], 9), -7.0);
    EXPECT_EQ(r[0].substr(16, 8), "abc     ");
    EXPECT_EQ(r[0].substr(32, 60), "This is a fairly long string that will need to span lines ok");
    EXPECT_EQ(r[1].substr(32, 60), "short" + std::string(55, ' '));
    const std::string dictionary = contents("extras.dic");
    const std::string data = contents("extras.dat");

    // The plain file (no documents, no weight) and copies of it with LF line
    // ends or without trailing blanks give the same files.
    const std::string plain = portable_fixture("extras-plain.por");
    std::string lf;
    std::string trimmed;
    // Rebuilds the file line by line from its CR LF ends. The copies differ only in what stands at
    // the end of a line, which the reader has to make up by padding, so identical output shows
    // that the padding restores every string and number.
    for (std::size_t start = 0, end; (end = plain.find("\r\n", start)) != std::string::npos; start = end + 2) {
        const std::string line = plain.substr(start, end - start);
        lf += line + "\n";
        trimmed += std::string(core::trim_right(line)) + "\r\n";
    }
    // Without a line that ends in blanks the trimmed copy would equal the original and test
    // nothing.
    ASSERT_NE(trimmed, plain);
    for (const std::string& bytes : {plain, lf, trimmed}) {
        write_file("extras.por", bytes);
        import_portable("extras.por");
        ASSERT_FALSE(core::aborted());
        EXPECT_EQ(contents("extras.dic"), dictionary);
        EXPECT_EQ(contents("extras.dat"), data);
    }
}

// PSPP pads its strings to the width; other writers need not.
TEST_F(PortableImportTest, ShortStringsArePaddedInTheirFields) {
    std::string bytes = portable_fixture("people.por");
    // Each name becomes its first letter; blanks stand before the next number.
    for (const std::string name : {"C/Anna Smith", "C/O'Brien", "C/Zed"}) {
        const std::size_t at = bytes.find(name);
        ASSERT_NE(at, std::string::npos) << name;
        // C is 12 in base 30, the declared length, and becomes 1. The freed characters turn into
        // blanks, so the replacement is as long as the original and the line layout does not
        // shift: "C/Zed" becomes "1/Z" and two blanks.
        bytes.replace(at, name.size(), "1/" + name.substr(2, 1) + std::string(name.size() - 3, ' '));
    }
    write_file("people.por", bytes);
    import_portable("people.por");
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> r = records("people.dat");
    ASSERT_EQ(r.size(), 3u);
    const char* text[] = {"mA            1/15/1970", "fO           12/31/1999", "mZ                     "};
    for (std::size_t i = 0; i < r.size(); ++i) {
        EXPECT_EQ(r[i].substr(16, 23), text[i]) << i;
        // Big is the last number of the record; its right value shows that reading stayed in step
        // after the shortened string.
        EXPECT_EQ(real_at(r[i], 48), (std::array{0x1.d1a94a2p+39, 0x1.cbe991a14p+36, 0x1.4p+2}[i])) << i;
    }
}

TEST_F(PortableImportTest, OutputNamesGoToTheDataDirectory) {
    const test_support::ScratchDirectory elsewhere("kalv-elsewhere");
    {
        // The temporary stream is destroyed at the end of the statement, so the file is closed and
        // complete before the import opens it.
        std::ofstream(elsewhere.file("PEOPLE"), std::ios::binary) << portable_fixture("people.por");
    }
    import_portable(elsewhere.file("PEOPLE"));
    ASSERT_FALSE(core::aborted());
    // The output takes the input's base name without its directory, and an upper-case name gets
    // upper-case extensions.
    EXPECT_EQ(files(), (std::vector<std::string>{"PEOPLE.DAT", "PEOPLE.DIC"}));
    EXPECT_EQ(core::find_assigned_file("EXCELDAT"), elsewhere.file("PEOPLE"));

    // Here the data file's name would be that of the input. The import has to stop before it opens
    // its output for writing, or the user's file would be lost; the last check compares its bytes.
    write_file("people.dat", portable_fixture("people.por"));
    import_portable("people.dat");
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(was_printed(" ***** Output file " + path("people.dat") + " is the input file"));
    EXPECT_EQ(contents("people.dat"), portable_fixture("people.por"));
}

// Hand-edited copies of people.por: each is an abnormal end that leaves no
// output and DICTIN, DATAIN as they were.
TEST_F(PortableImportTest, RefusalsLeaveNoOutput) {
    const std::string people = portable_fixture("people.por");
    // Replaces the first occurrence of a pattern in a fresh copy. EXPECT is used because ASSERT
    // needs a function that returns void; a pattern that is not found fails the test and gives the
    // unedited text back.
    const auto edited = [&people](const std::string& from, const std::string& to) {
        std::string bytes = people;
        const std::size_t at = bytes.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? bytes : bytes.replace(at, from.size(), to);
    };
    const std::string refusal = " ***** Not an SPSS PC PORT file or unknown code found in file";
    struct Case {
        const char* what;
        std::string bytes;
        std::string line;
    };
    // Numbers are in base 30. Precision B is 11 and C is 12, format D is 13, and TTT is 29*900 +
    // 29*30 + 29 = 26999 characters of product name. The label count 2M9426K is 2000000000, which
    // still fits a 32-bit integer, so it has to be refused against the size of the file. The cut
    // falls just before the second income, -2.5.
    const Case cases[] = {
        {"precision", edited("47/5B/", "47/5C/"), refusal},
        {"signature", edited("SPSSPORT", "SPSSPOR "), refusal},
        {"cut in the second case", people.substr(0, people.find("-2.F/")), " ***** Premature end of file."},
        {"name length 0", edited("70/2/ID5/3/0/", "70/0/5/3/0/"), " INVALID NAME LENGTH: NV=0"},
        {"print format 13", edited("ID5/3/0/", "IDD/3/0/"), " ***** Unrecognized variable type (1); can't import"},
        {"string beyond the file", edited("1E/GNU", "1TTT/GNU"), refusal},
        {"label count of 2000000000", edited("ID2/1/5/First", "ID2M9426K/1/5/First"), refusal},
    };
    write_file("earlier.dic", "x");
    write_file("earlier.dat", "x");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Assigned anew for each case, so that a case that changed them cannot affect the next
        // one.
        core::assign_file("DICTIN", "earlier.dic");
        core::assign_file("DATAIN", "earlier.dat");
        write_file("people.por", c.bytes);
        import_portable("people.por");
        EXPECT_TRUE(core::aborted());
        EXPECT_TRUE(was_printed(c.line));
        // The exact listing rules out a partly written people.dic or people.dat.
        EXPECT_EQ(files(), (std::vector<std::string>{"earlier.dat", "earlier.dic", "people.por"}));
        EXPECT_EQ(core::find_assigned_file("DICTIN"), path("earlier.dic"));
        EXPECT_EQ(core::find_assigned_file("DATAIN"), path("earlier.dat"));
    }

    // MAXV below the file's variables: a box of its own.
    core::session_settings().MaxVariables = 5;
    write_file("people.por", people);
    testing::internal::CaptureStderr();
    import_portable("people.por");
    // Ends the capture before the checks, so their failure messages reach the terminal again.
    const std::string box = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(core::aborted());
    EXPECT_NE(box.find("More than 5 variables found; increase MAXV"), std::string::npos) << box;
    EXPECT_EQ(files(), (std::vector<std::string>{"earlier.dat", "earlier.dic", "people.por"}));
}

}  // namespace
}  // namespace kalv::datamgmt
