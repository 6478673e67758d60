// DICTIONARY from run files: transfer, change and creation of variables,
// labels, renumbering, the trailer, and the refusals (no file handed on).
#include "core/files/file_assignment.h"
#include "core/session_settings.h"
#include "core/text/field_format.h"
#include "core/text/text_utils.h"
#include "data_command_fixture.h"
#include "datamgmt/dictionary/dictionary_command.h"

#include <algorithm>
#include <string>
#include <vector>

namespace kalv::datamgmt {
namespace {

// Runs the DICTIONARY command on a small input dictionary written for each test, then decodes
// out.dic to see what came of it. SetUp writes ten variables and assigns both files; dictionary()
// supplies the statements, and the readers numbers(), variable() and labels_of() look at the
// result. A successful run makes its output the next DICTIN, so a test that runs the command again
// from the same input calls reassign() first. Refusals go through expect_refused(), which also
// checks that neither an output file nor a new DICTIN is left behind.
class DictionaryTest : public DataCommandTest {
protected:
    DictionaryTest() : DataCommandTest("DICTIONARY", run_dictionary_command) {}

    void SetUp() override {
        DataCommandTest::SetUp();
        write_input();
        reassign();
    }

    // V1-V10 of type C, width 2, at LOCs 1, 3, ... 19 (those in `numbers`);
    // V5 with labels 1=yes and 2=no; a trailer of three records.
    void write_input(const std::vector<int>& numbers = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) {
        std::vector<std::string> records;
        for (int n : numbers) {
            // The location follows the variable's number, not its place in the list: V8 stays at
            // 15 when V7 is left out, and a repeated 5 gives two records at 9, each with its
            // labels.
            records.push_back(variable_record({n, 'C', 2 * n - 1, 2, 0, kBlank1, kBlank2, "ITEM " + std::to_string(n)}));
            if (n == 5)
                records.push_back(core::format_dictionary_label_record(
                    5, 5, std::vector<core::DictionaryLabel>{{1, "yes"}, {2, "no"}}, 10));
        }
        records.push_back(core::format_text("M trailer", 80));
        records.push_back(core::format_text("X first note", 80));
        records.push_back(core::format_text("X second note", 80));
        write_dictionary_records(records);
    }

    // A run hands DICTOUT on as DICTIN: the test's input again.
    void reassign() {
        // A failed ASSERT leaves this helper but not the test that called it, which then runs on
        // with the old assignments.
        ASSERT_EQ(core::assign_file("DICTIN", path("DICTIN.dic")), core::AssignStatus::Done);
        ASSERT_EQ(core::assign_file("DICTOUT", path("out.dic")), core::AssignStatus::Done);
    }

    // The first entry is the options statement, and an empty string there gives no options; the
    // entries after it describe variables.
    void dictionary(const std::vector<std::string>& statements) {
        std::vector<std::string> lines = {"Dictionary"};
        lines.insert(lines.end(), statements.begin(), statements.end());
        run(lines);
    }

    // Numbers come back in file order, unsorted, so comparing them also checks the order in which
    // the command wrote the variables.
    std::vector<int> numbers() const {
        std::vector<int> result;
        for (const core::DictionaryVariable& v : variables("out.dic")) result.push_back(v.number);
        return result;
    }
    // An absent number yields a default-constructed variable, so a missing record shows up as a
    // failed comparison of its fields.
    core::DictionaryVariable variable(int number) const {
        for (const core::DictionaryVariable& v : variables("out.dic"))
            if (v.number == number) return v;
        return {};
    }
    // The label records (their codes and labels) after variable `number`'s record.
    std::vector<std::string> labels_of(int number) const {
        std::vector<std::string> result;
        const std::vector<std::string> all = records("out.dic");
        bool in = false;
        for (const std::string& record : all) {
            // The M record must end the current variable as a T record does; otherwise the X notes
            // of the trailer would be decoded as labels of the last variable.
            if (record[0] == 'T' || record[0] == 'M') {
                in = record[0] == 'T' && std::stoi(record.substr(1, 5)) == number;
                continue;
            }
            if (!in) continue;
            bool error = false;
            for (const core::DictionaryLabel& label : core::decode_dictionary_label_pairs(record, error))
                result.push_back(std::to_string(label.code) + "=" + std::string(core::trim_right(label.label)));
        }
        return result;
    }

    // Removing out.dic first matters when one test calls this repeatedly or after a successful
    // run: an old file would make the check for a missing output meaningless.
    void expect_refused(const std::vector<std::string>& statements, const std::string& message) {
        std::filesystem::remove(path("out.dic"));
        reassign();
        dictionary(statements);
        EXPECT_TRUE(error_printed(message)) << statements.back();
        EXPECT_TRUE(core::aborted()) << statements.back();
        EXPECT_FALSE(exists("out.dic")) << statements.back();
        EXPECT_EQ(core::find_assigned_file("DICTIN"), path("DICTIN.dic"));
    }
};

TEST_F(DictionaryTest, TransferChangesOneVariableAndCopiesTheTrailer) {
    dictionary({"VARS=V1-V10", "VARS=V5 WIDTH=3"});
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> all = records("out.dic");
    // One header, ten variable records, V5's label record and the three trailer records.
    ASSERT_EQ(all.size(), 1u + 10 + 1 + 3);
    EXPECT_EQ(all[0].substr(20, 5), "    0");
    EXPECT_EQ(numbers(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(variable(5).width, 3);
    EXPECT_EQ(variable(4).width, 2);
    // V5 now covers 9 to 11, yet V6 stays at 11: transferred variables keep their input locations
    // when an earlier width changes.
    EXPECT_EQ(variable(6).loc, 11);
    EXPECT_EQ(labels_of(5), (std::vector<std::string>{"1=yes", "2=no"}));
    // Columns 76-80 hold a sequence number that starts again at 00000 on each T or M record and
    // rises by ten. The loop pins those starts and the record after M; the label record and the
    // last note are checked below.
    for (std::size_t i = 1; i < all.size(); ++i) {
        const bool starts = all[i][0] == 'T' || all[i][0] == 'M';
        EXPECT_EQ(all[i].substr(75), starts ? "00000" : all[i - 1][0] == 'M' ? "00010" : all[i].substr(75)) << i;
    }
    EXPECT_EQ(all[6].substr(75), "00010");  // V5's label record
    EXPECT_EQ(all.back().substr(0, 13), "X second note");
    EXPECT_EQ(all.back().substr(75), "00020");
    EXPECT_EQ(core::find_assigned_file("DICTIN"), path("out.dic"));
}

TEST_F(DictionaryTest, StatementCreatesAVariableAfterTheInput) {
    dictionary({"VARS=ALL", "VARS=V12"});
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(numbers(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12}));
    const core::DictionaryVariable v = variable(12);
    // The new variable starts just past the last one: V10 is at 19 with width 2, so V12 goes to
    // 21. Width, type, reference number and name are defaults, as the statement gives only the
    // number.
    EXPECT_EQ(v.loc, 21);
    EXPECT_EQ(v.width, 1);
    EXPECT_EQ(v.type, 'C');
    EXPECT_EQ(v.ref, 12);
    EXPECT_EQ(std::string(core::trim_right(v.name)), "Variable 12");
    const std::vector<std::string> all = records("out.dic");
    // The trailer must still close the file, so its M record is third from the end, behind the
    // created variable.
    EXPECT_EQ(all[all.size() - 3].substr(0, 1) + all[all.size() - 3].substr(75), "M00000");
}

TEST_F(DictionaryTest, TransferVariableMissingFromTheInput) {
    // V7 is left out while V3 remains, so a single bad entry in the list is enough to refuse the
    // run.
    write_input({1, 2, 3, 4, 5, 6, 8, 9, 10});
    expect_refused({"VARS=V3,V7"}, "V7 is not in the input dictionary");
    EXPECT_TRUE(printed_in_order({"", "", " ***** V7 is not in the input dictionary"}));
}

TEST_F(DictionaryTest, LabelsAreReplacedRemovedOrAdded) {
    struct Case {
        std::string labels;
        std::vector<std::string> expected;
    };
    // REPLACE drops the old labels, in either letter case: with only 1=yes given, 2=no disappears.
    // Without a keyword the pair is added to the labels already there.
    const std::vector<Case> cases = {
        {"LABELS='REPLACE:1=Yes,2=No'", {"1=Yes", "2=No"}},
        {"LABELS='NONE'", {}},
        {"LABELS='replace:1=yes'", {"1=yes"}},
        {"LABELS='3=maybe'", {"1=yes", "2=no", "3=maybe"}},
    };
    for (const Case& c : cases) {
        // Without this the second case would read the output of the first, whose labels are
        // already changed.
        reassign();
        dictionary({"VARS=ALL", "VARS=V5 " + c.labels});
        ASSERT_FALSE(core::aborted()) << c.labels;
        EXPECT_EQ(labels_of(5), c.expected) << c.labels;
    }
}

TEST_F(DictionaryTest, RenumberingAndCreatingWithoutAnInput) {
    struct Case {
        std::vector<std::string> statements;
        std::vector<int> expected;
    };
    // A single number numbers the listed variables consecutively, so 101 turns V5,V9 into 101,102.
    // Pairs change just the variables they name, and the output is sorted afterwards: V5:V50 and
    // V9:V90 with V10 untouched give 10, 50, 90.
    const std::vector<Case> cases = {
        {{"RENUMBER=1 VARS=ALL"}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {{"RENUMBER=101 VARS=V5,V9"}, {101, 102}},
        {{"RENUMBER=V5:V50,V9:V90 VARS=V5,V9,V10"}, {10, 50, 90}},
        {{"RENUMBER=V1:V20 VARS=V1,V2"}, {2, 20}},
        {{"RENUMBER=V1-V2:V30-V31 VARS=V1-V3"}, {3, 30, 31}},
        // No transfer variables: the statements' variables only.
        {{"PRINT=OUTD", "VARS=V3,V4 WIDTH=2"}, {3, 4}},
    };
    for (const Case& c : cases) {
        reassign();
        dictionary(c.statements);
        ASSERT_FALSE(core::aborted()) << c.statements[0];
        EXPECT_EQ(numbers(), c.expected) << c.statements[0];
    }
    // Reads the output of the last case, so that case must stay last. V3 takes columns 1-2 and V4
    // starts at 3, whereas V4 of the input is at 7.
    EXPECT_EQ(variable(4).loc, 3);
}

TEST_F(DictionaryTest, RenumberedVariableKeepsItsLabelsAfterTheSort) {
    // V5 becomes V3 and sorts ahead of V4. If the sort moved variable records without their label
    // records, V5's labels would end up under V4.
    dictionary({"RENUMBER=V5:V3 VARS=V4,V5"});
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(numbers(), (std::vector<int>{3, 4}));
    EXPECT_EQ(labels_of(3), (std::vector<std::string>{"1=yes", "2=no"}));
    EXPECT_TRUE(labels_of(4).empty());
}

TEST_F(DictionaryTest, DuplicateOutputNumbersAreRefused) {
    const std::string message = "Duplicate variable numbers in output dictionary; renumber before using.";
    // V5 becomes V9 while the original V9 is transferred too. In the next call V1 collides with V5
    // in the same way.
    expect_refused({"RENUMBER=V5:V9 VARS=V5,V9"}, message);
    expect_refused({"RENUMBER=V1:V5 VARS=V1-V5"}, message);

    // An input holding V5 twice, repaired by numbering every variable anew.
    write_input({1, 2, 3, 4, 5, 5, 6, 7, 8, 9, 10});
    expect_refused({"VARS=ALL"}, message);
    reassign();
    // The eleven input records, both V5s included, become 1 to 11, so the duplicate in the input
    // is harmless once the output numbers differ.
    dictionary({"VARS=ALL RENUMBER=1"});
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(numbers(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST_F(DictionaryTest, OptionErrors) {
    expect_refused({"RENUMBER=V5:V50"}, "Need to supply a variable list when renumbering");
    expect_refused({"RENUMBER=1,2,3 VARS=V1-V3"}, "Unmatched renumbering pairs or lists");
    expect_refused({}, "No options statement");
    write_dictionary_records({});
    // Cut to zero bytes, so that not even a header is left to read.
    std::filesystem::resize_file(path("DICTIN.dic"), 0);
    expect_refused({"VARS=ALL"}, "Input dictionary is empty!");
}

TEST_F(DictionaryTest, StatementValues) {
    // The empty options line means nothing is transferred; V1 to V7 come from the statements
    // alone. One NAME over a range gets each variable's number appended.
    dictionary({"", "VARS=V1-V3 NAME='ITEM'", "VARS=V4 TYPE=F WIDTH=8", "VARS=V5 WIDTH=16 TYPE=C",
                "VARS=V6 WIDTH=4 NDEC=1 MD1=NINES", "VARS=V7 WIDTH=3 MD1=12345 MD2=-99"});
    ASSERT_FALSE(core::aborted());
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(std::string(core::trim_right(variable(n).name)), "ITEM" + std::to_string(n));
    EXPECT_EQ(variable(4).type, 'F');
    EXPECT_EQ(variable(5).width, 16);
    // The last type given carries to V6 and V7.
    EXPECT_EQ(variable(6).type, 'C');
    // Width 4 with one decimal gives three nines, not four. V7 shows that an MD1 too long for its
    // field is reported and set to none while the run goes on, whereas -99 fits its three columns.
    EXPECT_EQ(variable(6).md1, 999);
    EXPECT_EQ(variable(7).md1, kBlank1);
    EXPECT_EQ(variable(7).md2, -99);
    EXPECT_TRUE(was_printed(" V7 has an illegal MD1 value: 12345; SET TO NONE"));
    // LOCs follow the widths written.
    EXPECT_EQ(variable(2).loc, 2);
    // V1-V3 take one column each, so V4 starts at 4; its width of 8 puts V5 at 12.
    EXPECT_EQ(variable(4).loc, 4);
    EXPECT_EQ(variable(5).loc, 12);
}

TEST_F(DictionaryTest, StatementRefusals) {
    struct Case {
        std::vector<std::string> statements;
        std::string message;
    };
    // A field has to end by byte 64000: LOC=63003 with width 999 ends at 64001, one too far. The
    // largest 32-bit integer must not overflow when the width is added, and 4294967299, which is
    // 2^32 + 3, must not wrap round to LOC 3.
    const std::vector<Case> cases = {
        {{"", "VARS=V1 WIDTH=5 TYPE=I"}, "Improper WIDTH"},
        {{"", "VARS=V1 WIDTH=17 TYPE=C"}, "Improper WIDTH"},
        {{"", "VARS=V3", "VARS=V2"}, "Variables are not in ascending order"},
        {{"", "WIDTH=3"}, "You haven't specified any variable numbers."},
        {{"", "VARS=V1 LOC=0"}, "Invalid LOC or REC number"},
        // What the dictionary's columns and a data record cannot hold.
        {{"", "VARS=V1 WIDTH=1000 TYPE=A"}, "Improper WIDTH"},
        {{"", "VARS=V1 NDEC=100"}, "Improper NDEC"},
        {{"", "VARS=V1 NDEC=-11"}, "Improper NDEC"},
        {{"", "VARS=V1 LOC=64001"}, "Invalid LOC or REC number"},
        {{"", "VARS=V1 LOC=2147483647"}, "Invalid LOC or REC number"},
        {{"", "VARS=V1 LOC=4294967299"}, "Option keyword error near: \"299\""},
        {{"", "VARS=V1 LOC=63003 TYPE=A WIDTH=999"}, "Record length exceeds maximum allowed"},
        // The location carried from variable to variable: V65 would end at 64,935.
        {{"", "VARS=V1-V65 TYPE=A WIDTH=999"}, "Record length exceeds maximum allowed"},
    };
    for (const Case& c : cases) expect_refused(c.statements, c.message);
}

// The last byte a data record can hold is described; the field ends there.
TEST_F(DictionaryTest, FieldEndingAtTheLongestRecordIsWritten) {
    // Sixty-four fields of 999 fill 63936 bytes, so V65 runs from 63937 to 64000. V66 needs its
    // explicit LOC, since the carried location would be 64001; sharing a byte with V65 is allowed.
    dictionary({"", "VARS=V1-V64 TYPE=A WIDTH=999", "VARS=V65 WIDTH=64", "VARS=V66 LOC=64000 WIDTH=1"});
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(variable(65).loc, 64 * 999 + 1);
    EXPECT_EQ(variable(65).width, 64);
    EXPECT_EQ(variable(66).loc, 64000);
}

TEST_F(DictionaryTest, CorruptedInputEndsOrIsReadSafely) {
    const std::string good = variable_record({1, 'C', 1, 2, 0});
    const std::vector<std::vector<std::string>> inputs = {
        {"T    1", "L", "T"},                                    // cut records
        {good, "T  abc  xyz   name" + std::string(60, '\xff')},  // numbers that do not read
        {good, std::string(200, 'T')},                           // longer than a record
        {"M", good},                                             // a trailer first
    };
    for (const std::vector<std::string>& records : inputs) {
        write_dictionary_records(records);
        reassign();
        dictionary({"VARS=ALL", "VARS=V3"});
        // Either outcome is accepted for these inputs, a refusal or a finished run. A finished run
        // must have written variables, as V3 is asked for by statement.
        if (!core::aborted()) {
            EXPECT_FALSE(variables("out.dic").empty());
        }
    }
    // A header that is no header.
    write_file("DICTIN.dic", "not a dictionary\r\n" + good + "\r\n");
    reassign();
    // A run in the loop above may have left an output file, which would spoil the check at the
    // end.
    std::filesystem::remove(path("out.dic"));
    dictionary({"VARS=ALL"});
    EXPECT_TRUE(core::aborted());
    EXPECT_FALSE(exists("out.dic"));
}

TEST_F(DictionaryTest, PageBreaksAreOffOnlyWhileStatementsAreRead) {
    // Both starting values are tried because the command has to put back what it found; one that
    // simply switched page breaks on at the end would pass the first half and fail the second.
    core::session_settings().PageBreaks = true;
    dictionary({"VARS=ALL", "VARS=V5 WIDTH=3"});
    ASSERT_FALSE(core::aborted());
    EXPECT_TRUE(core::session_settings().PageBreaks);
    core::session_settings().PageBreaks = false;
    reassign();
    dictionary({"VARS=ALL"});
    EXPECT_FALSE(core::session_settings().PageBreaks);
}

}  // namespace
}  // namespace kalv::datamgmt
