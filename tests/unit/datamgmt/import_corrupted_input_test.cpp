// Damaged input files: every cut of the fixtures, bytes replaced, NUL bytes,
// an unterminated quote, an overlong line and too many fields. Each ends in a
// normal import or in a message with AbortFlag and no file left; none may
// crash, hang or read outside a buffer (the sanitizer build runs these too).
#include "import_test_fixture.h"

#include "core/files/file_assignment.h"
#include "datamgmt/import/spreadsheet_csv.h"

#include <gtest/gtest.h>

#include <random>

namespace kalv::datamgmt {
namespace {

// Small but varied, so that a cut or a changed byte can fall in many states of the reader: a comma
// inside quotes, a doubled quote, an empty last field, a text where numbers stand, an empty name
// and a row one field short.
const std::string kDelimited =
    "id,name,score,weight\r\n1,\"Smith, J\",3.5,1\r\n2,\"O\"\"Brien\",2.25,\r\n3,Lee,x,2\r\n4,,7\r\n";
// Names in the first row, decimals in the second row, and a length of 10 for alphabetic V2. The
// same actions are used for the template text, so one set of options serves both formats.
const std::vector<std::string> kDelimitedOptions = {"press 1544", "press 1220", "set 1186 V2:10"};

// The other input format, with rows for the dictionary and DATA lines for the cases. It holds
// empty cells, labels containing a comma, a number with an exponent and a value ending in a
// doubled quote.
const std::string kTemplateText =
    "To Save,,\r\nVARIABLE NUMBER,V1,V2\r\nNAME,AGE,SEX\r\nTYPE,,A\r\nMD1,99,\r\nMD2,,\r\nNDEC,1,\r\n"
    "WIDTH,,2\r\nLABELS,\"1=Young,2=Old\",\r\nDATA,23,M\r\nDATA,1.5e1,\"F\"\"\"\r\n";

// The tests differ only in the bytes they produce. import_damaged checks the outcome, then removes
// the outputs and clears the assignments, so hundreds of inputs can run in one test without one
// seeing the files of another.
class CorruptedInputTest : public ImportTest {
protected:
    void import_checked(const std::string& bytes, const std::vector<std::string>& options) {
        import_damaged("in.csv", bytes, options);
    }
};

TEST_F(CorruptedInputTest, EveryCutOfTheFixtures) {
    for (const auto& [text, options] : {std::pair{kDelimited, kDelimitedOptions}, std::pair{kTemplateText, kDelimitedOptions}}) {
        // Runs from 0 up to and including the full size, so both the empty file and the undamaged
        // text are tried.
        for (std::size_t length = 0; length <= text.size(); ++length) {
            SCOPED_TRACE(testing::PrintToString(text.substr(0, length)));
            import_checked(text.substr(0, length), options);
        }
    }
}

TEST_F(CorruptedInputTest, BytesReplacedAtFixedSeeds) {
    for (const std::string& text : {kDelimited, kTemplateText}) {
        for (unsigned seed = 1; seed <= 40; ++seed) {
            // The standard fixes the sequence std::mt19937 gives for a seed, so a failing seed
            // produces the same bytes on another machine.
            std::mt19937 random(seed);
            std::string bytes = text;
            const int changes = 1 + static_cast<int>(random() % 4);
            // One to four replacements. A position may be drawn twice, or a byte replaced by
            // itself, so fewer bytes may really differ. The right side of the assignment is
            // evaluated first, so the value is drawn before the position.
            for (int i = 0; i < changes; ++i)
                bytes[random() % bytes.size()] = static_cast<char>(random() % 256);
            SCOPED_TRACE(testing::PrintToString(bytes));
            import_checked(bytes, kDelimitedOptions);
        }
    }
}

TEST_F(CorruptedInputTest, AwkwardLines) {
    std::string many_fields = "1";
    for (int i = 0; i < 1000; ++i) many_fields += ",1";  // MAXV 1000 + 1 fields
    // The first text needs an explicit length, because a string built from the bare literal would
    // stop at its first NUL. The 17 bytes are the 16 written out plus the literal's own
    // terminating NUL, so that file also ends in one.
    const std::string cases[] = {
        std::string("a,b\r\n1,\0\0\r\n\0,2\r\n", 17),
        "a,b\r\n\"1,2\r\n3,4\r\n",  // an unterminated quote
        "a,b\r\n\"\"\"\"\"\r\n1,2\r\n",
        "a,b\r\n1,2\r\n" + std::string(70000, 'x') + "\r\n",
        "a\r\n" + many_fields + "\r\n",
        "To Save\r\nVARIABLE NUMBER," + many_fields + "\r\n",
        "To Save\r\nVARIABLE NUMBER,1\r\nNAME\r\nTYPE\r\nMD1\r\nMD2\r\nNDEC\r\nWIDTH\r\nDATA," +
            std::string(70000, '1') + "\r\n",
        "To Save\r\nVARIABLE NUMBER,1e300,V2\r\nNAME,\"\r\n",
        "To Save\r\nVARIABLE NUMBER,V99999,0\r\nNAME\r\nTYPE,C\r\nMD1,1e300\r\nMD2,-1e300\r\nNDEC,99999999999\r\n"
        "WIDTH,-5\r\nDATA,\"\r\n",
    };
    for (const std::string& bytes : cases) {
        // Shortened because some of these inputs run to 70000 characters.
        SCOPED_TRACE(testing::PrintToString(bytes.substr(0, 80)));
        import_checked(bytes, kDelimitedOptions);
    }
}

// FIXDICT's correction file, whose LOC row places the fields, cut and
// damaged: a dictionary whose fields all lie within a record, or nothing.
TEST_F(CorruptedInputTest, DamagedCorrectionFiles) {
    // V2 is placed at 63999, far beyond its neighbours, so that damage to LOC or WIDTH can easily
    // push a field past the longest record allowed.
    const std::string correction =
        "\"Make corrections\"\r\nVARIABLE NUMBER,V1,V2,V5\r\nNAME,\"AGE\",\"SEX\",\"NAME\"\r\nTYPE,C,C,A\r\n"
        "MD1,99,,\r\nMD2,,,\r\nNDEC,0,0,0\r\nWIDTH,2,1,4\r\nLOC,1,63999,10\r\nLABELS,,\"1=Male,2=Female\",\r\n";
    std::vector<std::string> inputs;
    for (std::size_t length = 0; length <= correction.size(); ++length) inputs.push_back(correction.substr(0, length));
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 random(seed);
        std::string bytes = correction;
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < changes; ++i) bytes[random() % bytes.size()] = static_cast<char>(random() % 256);
        inputs.push_back(bytes);
    }
    // A field of 9 characters at 63999 would end at 63999 + 9 - 1 = 64007. The message expected
    // after the loop needs at least one input refused for its record length.
    inputs.push_back("x\r\nVARIABLE NUMBER,1\r\nNAME\r\nTYPE,A\r\nMD1\r\nMD2\r\nNDEC\r\nWIDTH,9\r\nLOC,63999\r\n");
    inputs.push_back("x\r\nVARIABLE NUMBER,1,2\r\nNAME\r\nTYPE\r\nMD1\r\nMD2\r\nNDEC\r\nWIDTH\r\n"
                     "LOC,99999999999,-3," + std::string(70000, '7') + "\r\n");
    core::session_state().CurrentCommandName = "FIXDICT";
    for (const std::string& bytes : inputs) {
        SCOPED_TRACE(testing::PrintToString(bytes.substr(0, 200)));
        write_file("fix.csv", bytes);
        // The units are assigned by hand because convert_excel_csv is called directly here,
        // without dialog 153 to set them.
        core::assign_file("EXCELDAT", "fix.csv");
        core::assign_file("DICTOUT", "fixed.dic");
        // Cleared for each input; an abort left from the one before would be taken for this one's
        // result.
        core::run_status() = core::RunStatus{};
        convert_excel_csv(13);
        // Settles the outputs by the result before the files are looked at: after an abort none
        // may remain, otherwise fixed.dic must be in place to be read.
        core::finish_held_outputs(!core::aborted());
        if (core::aborted()) {
            EXPECT_EQ(files(), std::vector<std::string>{"fix.csv"});
        } else {
            for (const core::DictionaryVariable& v : variables("fixed.dic")) {
                EXPECT_GE(v.loc, 1);
                // loc counts from 1, so a field's last column is loc + width - 1: width 4 at 10
                // ends at 13.
                EXPECT_LE(v.loc + v.width - 1, core::kMaxRecordLength);
            }
        }
        std::filesystem::remove(path("fixed.dic"));
        core::clear_file_assignments();
    }
    EXPECT_TRUE(was_printed(" ***** Record length exceeds maximum allowed"));
}

}  // namespace
}  // namespace kalv::datamgmt
