// The dictionaries QUORVEX writes for the imputed data and for the REGRESS
// step's output files.
#include "quorvex_test_fixture.h"

#include "imputation_bridge/quorvex_steps.h"

#include "core/cases/case_access.h"
#include "core/dictionary/dictionary_records.h"
#include "core/listing/run_status.h"
#include "core/recode/recode_set.h"
#include "core/text/text_utils.h"
#include "support/recode_set_writer.h"
#include "support/session_reset.h"

#include <gtest/gtest.h>

namespace kalv::imputation_bridge {
namespace {

// Checks the dictionaries by playing the part of the outside steps: a test writes the files a step
// would leave, calls write_imputed_dictionary() or convert_regress_outputs(), and decodes the
// records that result. read() has to come first, because the options it parses decide the
// variables, their order and the file names. It also marks the end of the print file, so that
// printed_now() returns just what was printed later. The first test goes on to read data through
// the new dictionary, and the derived fixture below covers the REGRESS outputs.
class QuorvexDictionariesTest : public QuorvexCommandTest {
protected:
    void read(const std::vector<std::string>& lines) {
        // A failed ASSERT leaves read() but not the test that called it, so the checks after it
        // still run.
        read_options(lines);
        ASSERT_FALSE(core::aborted());
        // Set after the options are read, which keeps whatever the reading printed out of
        // printed_now().
        printed_before_ = printed().size();
    }

    std::vector<std::string> printed_now() const {
        const std::vector<std::string> lines = printed();
        return {lines.begin() + static_cast<std::ptrdiff_t>(printed_before_), lines.end()};
    }

    // The 80-column records of a dictionary written after its 10-byte header.
    std::vector<std::string> fixed_records(const std::string& name) const {
        const std::string bytes = contents(name);
        EXPECT_EQ(bytes.substr(0, 3), "HDR");
        std::vector<std::string> records;
        // A file of 10 + 7 * 80 = 570 bytes gives 7 records. A last piece shorter than 80 bytes is
        // not returned.
        for (std::size_t at = 10; at + 80 <= bytes.size(); at += 80) records.push_back(bytes.substr(at, 80));
        return records;
    }

    static core::DictionaryVariable decoded(const std::string& record) {
        // The decoder takes its input from this shared text and not from an argument, so the
        // record must be put there before each call.
        core::dictionary_record_text() = record;
        core::DictionaryVariable variable;
        core::decode_dictionary_record(variable);
        return variable;
    }

    std::size_t printed_before_ = 0;
};

TEST_F(QuorvexDictionariesTest, TheImputedDataInListOrderWithTheMultipleAndObservationNumbers) {
    // V3 is a filter variable only: its record is dropped, its labels kept.
    read({"INCLUDE V3=1", "", "VARS=V9,V2,V5 MULTIPLES=5"});
    // The names are in mixed case and the lines end in CR LF; both must be accepted. The widths 1
    // and 6 are used for the two added variables.
    write_file("MYDATA_impute.met", "Imputed data\r\n_mult_ WIDTH=1\r\n_OBS_ WIDTH=6\r\n");
    ASSERT_EQ(write_imputed_dictionary(quorvex_options()), ImputedDictionary::Written);
    ASSERT_FALSE(core::aborted());

    const std::vector<std::string> records = fixed_records("MYDATA_impute.dic");
    // The descriptor, V2, V3's labels, V5, V9 and the two added variables make 7.
    ASSERT_EQ(records.size(), 7u);
    // The record length: three doubles of 8 bytes, then 1 and 6, make 31.
    EXPECT_EQ(core::check_dictionary_descriptor(records[0], ""), 31);
    struct Expected {
        int number, loc, width;
        char type;
        std::string name;
    };
    // Records go by variable number, but locations follow the VARS order V9, V2, V5: V9 starts at
    // 1, V2 at 9 and V5 at 17. The added variables follow at 25 and 26, numbered from one above
    // the highest listed number, 9.
    const Expected variables[] = {{2, 9, 8, 'F', "Income"}, {5, 17, 8, 'F', "Score"}, {9, 1, 8, 'F', "Wave"},
                                  {10, 25, 1, 'C', "Multiple number"}, {11, 26, 6, 'C', "Observation number"}};
    // Record 0 is the descriptor and record 2 holds V3's labels, so both are skipped.
    const std::size_t at[] = {1, 3, 4, 5, 6};
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(variables[i].name);
        const core::DictionaryVariable v = decoded(records[at[i]]);
        EXPECT_EQ(v.number, variables[i].number);
        EXPECT_EQ(v.loc, variables[i].loc);
        EXPECT_EQ(v.width, variables[i].width);
        EXPECT_EQ(v.type, variables[i].type);
        EXPECT_EQ(std::string(core::trim(v.name)), variables[i].name);
        EXPECT_EQ(v.id, "QVX");
        EXPECT_EQ(v.md1, 1500000000);  // both blank
        EXPECT_EQ(v.md2, 1600000000);
    }
    EXPECT_EQ(records[2][0], 'L');  // V3's labels
    const std::vector<std::string> lines = printed_now();
    const auto title = std::find(lines.begin(), lines.end(), " Variables added:");
    ASSERT_NE(title, lines.end());
    // The search starts at the title, so the line must come after it.
    EXPECT_NE(std::find_if(title, lines.end(), [](const std::string& line) {
                  return line.find("V10 Multiple number") != std::string::npos;
              }), lines.end());

    // The dictionary reads the data it describes.
    std::string data;
    // Two cases of 31 bytes, with the values in VARS order and not in number order. The
    // observation number is right-aligned text in 6 columns.
    for (int m = 1; m <= 2; ++m) data += real_bytes(90 + m) + real_bytes(20 + m) + real_bytes(50 + m) + "1" + "    12";
    write_file("MYDATA_impute.dat", data);
    // The survey's own pass is ended before DICTIN and DATAIN are pointed at the new files.
    core::end_data_pass(quorvex_options().input_set, 3);
    // The filter INCLUDE V3=1 is still set, and the new dictionary has no variable record for V3.
    core::clear_case_filter();
    ASSERT_EQ(core::assign_file("DICTIN", path("MYDATA_impute.dic")), core::AssignStatus::Done);
    ASSERT_EQ(core::assign_file("DATAIN", path("MYDATA_impute.dat")), core::AssignStatus::Done);
    const int set = take({5, 11}, "110010F", core::kReplaceMissingData);
    ASSERT_NE(set, 0);
    core::setdic(set);
    // False means that a case was read.
    ASSERT_FALSE(core::read_next_case(set));
    // V5 of the first case is 50 + 1, which proves location 17; the 12 below proves the added
    // variable at 26.
    EXPECT_EQ(core::value_at(core::output_loc(set, 1)), 51.0);
    EXPECT_EQ(core::value_at(core::output_loc(set, 2)), 12.0);
}

TEST_F(QuorvexDictionariesTest, WithoutMultiplesNothingIsAdded) {
    read({"", "VARS=V1-V3"});
    write_file("MYDATA_impute.met", "_MULT_ WIDTH=1\r\n_OBS_ WIDTH=6\r\n");
    ASSERT_EQ(write_imputed_dictionary(quorvex_options()), ImputedDictionary::Written);
    const std::vector<std::string> records = fixed_records("MYDATA_impute.dic");
    // _MULT_ and _OBS_ are described in the .met file, but without MULTIPLES they are ignored: 3 *
    // 8 = 24, not 31.
    EXPECT_EQ(core::check_dictionary_descriptor(records[0], ""), 24);
    EXPECT_EQ(records.size(), 5u);  // header, V1, V2, V3 and its labels
    EXPECT_EQ(std::count_if(records.begin(), records.end(), [](const std::string& r) { return r[0] == 'T'; }), 3);
}

TEST_F(QuorvexDictionariesTest, ARecodeVariableGetsItsPositiveNumber) {
    core::LoadedRecodeSet set;
    // A recode variable has a negative number internally, so -3 is R3.
    set.variables = {-3};
    set.instructions = {test_support::end_instruction()};
    set.header.default_decimals = 2;
    // Stored before the options are read, because RECODE=1 refers to it.
    core::store_recode_set(1, test_support::serialise_recode_set(set));
    read({"", "VARS=V1 CATV=R3 RECODE=1"});
    ASSERT_EQ(write_imputed_dictionary(quorvex_options()), ImputedDictionary::Written);
    const std::vector<std::string> records = fixed_records("MYDATA_impute.dic");
    ASSERT_EQ(records.size(), 3u);
    const core::DictionaryVariable r3 = decoded(records[2]);
    EXPECT_EQ(records[2][0], 'T');
    EXPECT_EQ(r3.number, 3);
    // The set's default of 2 decimals is not carried over to the dictionary.
    EXPECT_EQ(r3.ndec, 0);
    EXPECT_EQ(r3.type, 'F');
    // V1 takes the first 8 bytes, so R3 starts at 9.
    EXPECT_EQ(r3.loc, 9);
    // Recode sets are shared by the session; R3 must not remain for later tests.
    core::clear_recode_sets();
}

TEST_F(QuorvexDictionariesTest, ImputedDataThatDoNotMatchTheirDictionary) {
    // The data size must be a multiple of the record length. With widths 1 and 2 that is 3 * 8 + 3
    // = 27: 1000 bytes leave 1 over, while 2700 are 100 cases. A negative width is a mismatch even
    // with no data. In the last case both widths are 2, so 28 * 3 bytes are 3 cases.
    const struct {
        std::string met;
        std::size_t data_size;
        ImputedDictionary result;
    } cases[] = {
        {"_MULT_ WIDTH=1\n_OBS_ WIDTH=2\n", 1000, ImputedDictionary::Mismatch},
        {"_MULT_ WIDTH=1\n_OBS_ WIDTH=2\n", 2700, ImputedDictionary::Written},
        {"_MULT_ WIDTH=-1\n_OBS_ WIDTH=2\n", 0, ImputedDictionary::Mismatch},
        // Without its own width the observation number takes the multiple's.
        {"_MULT_ WIDTH=2\n_OBS_ \n", 28 * 3, ImputedDictionary::Written},
    };
    for (const auto& c : cases) {
        restart();
        read({"", "VARS=V1-V3 MULTIPLES=2"});
        write_file("MYDATA_impute.met", c.met);
        // The name on disk differs in case from the one in the message, so the file must be found
        // whatever its case.
        write_file("mydata_impute.DAT", std::string(c.data_size, 'x'));
        EXPECT_EQ(write_imputed_dictionary(quorvex_options()), c.result) << c.met << c.data_size;
        const bool reported = was_printed(" ***** MYDATA_impute.dat does not match its dictionary");
        EXPECT_EQ(reported, c.result == ImputedDictionary::Mismatch) << c.met;
    }
}

class QuorvexRegressOutputsTest : public QuorvexDictionariesTest {
protected:
    void SetUp() override {
        QuorvexDictionariesTest::SetUp();
        // The highest number here is 4, so output variables that are not survey variables are
        // numbered from 5. The names are made from the options and must come after this read.
        read({"", "VARS=V3,V1,V2,V4 DEPV=V1 PRED=V2"});
        names_ = make_setup_names(quorvex_options());
    }
    // A test writes the data files it needs before this call, since the conversion checks their
    // sizes and renames them.
    void convert(const std::string& description) {
        write_file("MYDATA_regress.out", description);
        convert_regress_outputs(quorvex_options(), names_);
    }
    // The variables come back in file order. record_length is set to -1 when the file has no
    // lines, so that case differs from a bad record.
    std::vector<core::DictionaryVariable> dictionary(const std::string& name, int& record_length) {
        std::vector<core::DictionaryVariable> variables;
        const std::vector<std::string> lines = test_support::read_records(path(name));
        record_length = lines.empty() ? -1 : core::check_dictionary_descriptor(lines[0], "");
        for (std::size_t i = 1; i < lines.size(); ++i) variables.push_back(decoded(lines[i]));
        return variables;
    }
    SetupNames names_;
};

TEST_F(QuorvexRegressOutputsTest, APredictionsFileGetsItsDictionary) {
    // Two cases of 3 * 8 = 24 bytes, which agrees with the description.
    write_file("MYDATA_REGRESS.PRE", std::string(48, ' '));
    convert("Regress outputs\ndata pre, predicted values\nvariables:\n"
            "  NAME=V3 TYPE=F WIDTH=8\n  NAME=PRED TYPE=F WIDTH=8\n  NAME=RESID TYPE=C WIDTH=8\nEND\n");
    int length = 0;
    const std::vector<core::DictionaryVariable> v = dictionary("MYDATA_REGRESS.PRE.DIC", length);
    EXPECT_EQ(length, 24);
    ASSERT_EQ(v.size(), 3u);
    // V3 is recognised as a survey variable and keeps its number and its name, Sex. PRED and RESID
    // are new and become 5 and 6.
    EXPECT_EQ(v[0].number, 3);
    EXPECT_EQ(std::string(core::trim(v[0].name)), "Sex");
    EXPECT_EQ(v[0].loc, 1);
    EXPECT_EQ(v[1].number, 5);
    EXPECT_EQ(std::string(core::trim(v[1].name)), "PRED");
    EXPECT_EQ(v[1].loc, 9);
    EXPECT_EQ(v[1].ndec, 4);
    EXPECT_EQ(v[1].type, 'F');
    EXPECT_EQ(v[2].number, 6);
    EXPECT_EQ(v[2].loc, 17);
    EXPECT_EQ(v[2].type, 'A');
    EXPECT_EQ(v[2].ndec, 0);
    EXPECT_EQ(v[2].ref, 6);
    // The data file is renamed and not copied: the name without .DAT is gone afterwards.
    EXPECT_TRUE(platform::file_exists(path("MYDATA_REGRESS.PRE.DAT")));
    EXPECT_FALSE(platform::file_exists(path("MYDATA_REGRESS.PRE")));
    EXPECT_EQ(printed_now(), (std::vector<std::string>{"", " Created " + path("MYDATA_REGRESS.PRE.DIC"), "",
                                                       " Created " + path("MYDATA_REGRESS.PRE.DAT")}));
}

TEST_F(QuorvexRegressOutputsTest, TypesWidthsAndTwoSections) {
    // One case of 12 + 8 = 20 bytes, under a lower-case name; the dictionary still gets the
    // upper-case one. The replicates are five cases of 8 bytes.
    write_file("mydata_regress.est", std::string(20, ' '));
    write_file("MYDATA_REGRESS.REP", std::string(40, ' '));
    convert("DATA EST, estimates\nVARIABLES\nNAME=B TYPE=C WIDTH=12\nNAME=SE TYPE=F WIDTH=8\nEND\n"
            "DATA REP, replicates\nVARIABLES\nNAME=R1 TYPE=C WIDTH=8\nEND\n");
    int length = 0;
    const std::vector<core::DictionaryVariable> est = dictionary("MYDATA_REGRESS.EST.DIC", length);
    EXPECT_EQ(length, 20);
    ASSERT_EQ(est.size(), 2u);
    EXPECT_EQ(est[0].width, 12);
    EXPECT_EQ(est[0].type, 'A');
    EXPECT_EQ(est[1].loc, 13);
    const std::vector<core::DictionaryVariable> rep = dictionary("MYDATA_REGRESS.REP.DIC", length);
    ASSERT_EQ(rep.size(), 1u);
    // TYPE=C becomes F in the replicates file, though it becomes A in the estimates above and in
    // the predictions file.
    EXPECT_EQ(rep[0].type, 'F');
    EXPECT_EQ(rep[0].number, 5);  // numbers start afresh in each section
    // Four lines for each section, two blank and two "Created".
    EXPECT_EQ(printed_now().size(), 8u);
    EXPECT_TRUE(platform::file_exists(path("MYDATA_REGRESS.EST.DAT")));
    EXPECT_TRUE(platform::file_exists(path("MYDATA_REGRESS.REP.DAT")));
}

TEST_F(QuorvexRegressOutputsTest, AnEarlierDataFileIsNotReplaced) {
    // The 8 bytes match the description, so the existing .DAT file is the sole reason to stop.
    write_file("MYDATA_REGRESS.PRE", std::string(8, ' '));
    write_file("MYDATA_REGRESS.PRE.DAT", "earlier");
    convert("DATA PRE,\nVARIABLES\nNAME=P TYPE=F WIDTH=8\nEND\n");
    EXPECT_EQ(contents("MYDATA_REGRESS.PRE.DAT"), "earlier");
    EXPECT_TRUE(platform::file_exists(path("MYDATA_REGRESS.PRE")));
    // Not even the dictionary is reported as created.
    EXPECT_TRUE(printed_now().empty());
}

TEST_F(QuorvexRegressOutputsTest, ADataFileThatDoesNotMatchIsLeftAlone) {
    // 10 bytes are one record of 8 and 2 left over.
    write_file("MYDATA_REGRESS.PRE", std::string(10, ' '));
    convert("DATA PRE,\nVARIABLES\nNAME=P TYPE=F WIDTH=8\nEND\n");
    EXPECT_TRUE(was_printed(" ***** MYDATA_REGRESS.PRE does not match its dictionary"));
    EXPECT_FALSE(platform::file_exists(path("MYDATA_REGRESS.PRE.DAT")));
    // A mismatch is reported, but the run goes on.
    EXPECT_FALSE(core::aborted());
}

TEST_F(QuorvexRegressOutputsTest, AnUnknownKindEndsTheConversion) {
    write_file("MYDATA_REGRESS.PRE", std::string(8, ' '));
    convert("DATA XYZ\nVARIABLES\nNAME=P TYPE=F WIDTH=8\nEND\nDATA PRE,\nVARIABLES\nNAME=P TYPE=F WIDTH=8\nEND\n");
    // The PRE section after the unknown one is complete and its data match, yet it is not reached:
    // the conversion stops and does not skip to the next section.
    EXPECT_FALSE(platform::file_exists(path("MYDATA_REGRESS.PRE.DIC")));
}

}  // namespace
}  // namespace kalv::imputation_bridge
