// A QUORVEX run with scripted fake drivers: the driver's arguments and the
// wait for it, each step judged by its files, the imputed data assigned, and
// the clean-up of this run's files only.
#include "quorvex_test_fixture.h"

#include "imputation_bridge/quorvex_steps.h"

#include "core/dictionary/dictionary_records.h"
#include "core/files/file_assignment.h"
#include "core/files/logical_files.h"
#include "core/listing/run_status.h"
#include "platform/os/files.h"
#include "support/file_size_limit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>

namespace kalv::imputation_bridge {
namespace {

namespace fs = std::filesystem;

class QuorvexRunTest : public QuorvexCommandTest {
protected:
    void SetUp() override {
        QuorvexCommandTest::SetUp();
        core::session_state().ProgramDirectory = path("program/");
        fs::create_directories(path("program/drvlib/canned"));
    }

    // The driver: records its arguments, may wait, then copies the canned
    // step files into the data directory.
    void install_driver(const std::map<std::string, std::string>& files, const std::string& before = "") {
        for (const auto& [name, bytes] : files) write_file("program/drvlib/canned/" + name, bytes);
        const std::string script = "#!/bin/sh\n"
                                   "printf '%s\\n' \"$0\" \"$@\" > \"$(dirname \"$1\")/driver.args\"\n" +
                                   before + "cp \"$(dirname \"$0\")\"/canned/* \"$(dirname \"$1\")/\" 2>/dev/null\n"
                                            "exit 0\n";
        write_file("program/drvlib/dravlin", script);
        fs::permissions(path("program/drvlib/dravlin"), fs::perms::owner_all);
    }

    // What a good run of the DATA and IMPUTE steps leaves: 3 cases, 2
    // multiples, 1 column for each number.
    std::map<std::string, std::string> good_steps() const {
        std::string data;
        for (int m = 1; m <= 2; ++m)
            for (int c = 1; c <= 3; ++c)
                data += real_bytes(c) + real_bytes(10 * c) + real_bytes(1) + std::to_string(m) + std::to_string(c);
        return {{"MYDATA_DATA.LST", "Data step Procedure\n"},
                {"MYDATA_DATA.log", "  Begin data step\n"},
                {"MYDATA_data.dat", "the package's data set\n"},
                {"MYDATA_IMPUTE.LST", "Imputation Procedure\nMean of V2    20\n"},
                {"MYDATA_IMPUTE.log", "  Begin execution\n"},
                {"MYDATA_impute.met", "_MULT_ WIDTH=1\n_OBS_ WIDTH=1\n"},
                {"MYDATA_impute.dat", data}};
    }

    void run(const std::string& statement = "VARS=V1,V2 CATV=V3 MULTIPLES=2") {
        open_run_file({"", statement});
        run_quorvex_command();
    }

    bool exists(const std::string& name) const { return fs::exists(path(name)); }
    std::vector<std::string> driver_arguments() const {
        std::vector<std::string> lines;
        read_text_lines(path("driver.args"), lines);
        return lines;
    }
};

TEST_F(QuorvexRunTest, TheDriverGetsTheSetupAndIsWaitedFor) {
    // The driver writes its files only after a pause.
    install_driver(good_steps(), "sleep 2\n");
    const auto start = std::chrono::steady_clock::now();
    run();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(driver_arguments(), (std::vector<std::string>{path("program/drvlib/dravlin"), path("MYDATA.SET"), "/batch"}));
    EXPECT_TRUE(was_printed(" IMPUTE PROCEDURE"));
    EXPECT_TRUE(was_printed(" NORMAL TERMINATION OF DRAVLIN IMPUTE"));
    EXPECT_TRUE(was_printed(" Created Quorvex/Kalvenstat data file MYDATA_data.dat"));
    EXPECT_TRUE(was_printed(" Created dictionary file MYDATA_impute.dic"));
    EXPECT_TRUE(was_printed(" Created impute data file MYDATA_impute.dat"));
    EXPECT_TRUE(was_printed(" MYDATA_impute.dic assigned to DICTIN"));
    EXPECT_TRUE(was_printed(" MYDATA_impute.dat assigned to DATAIN"));
    EXPECT_EQ(core::find_assigned_file("DATAIN"), path("MYDATA_impute.dat"));
    EXPECT_EQ(core::find_assigned_file("DICTIN"), path("MYDATA_impute.dic"));
}

TEST_F(QuorvexRunTest, ARefusedRootNeverReachesTheDriver) {
    install_driver(good_steps());
    run("VARS=V1-V3 NAME=A_DATA");
    EXPECT_TRUE(core::aborted());
    EXPECT_FALSE(exists("driver.args"));
    EXPECT_FALSE(exists("A_DATA.SET"));
}

// Nobody reads the setup and the exchange data: they go, as after a stop.
TEST_F(QuorvexRunTest, WithoutADriverTheSetupAndDataGo) {
    run();
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(was_printed(" ***** DRAVLIN software not installed."));
    EXPECT_FALSE(exists("MYDATA.SET"));
    EXPECT_FALSE(exists("MYDATA_data"));
    EXPECT_FALSE(was_printed(" IMPUTE PROCEDURE"));
}

// In a session too, a print file among the files the run writes or removes
// (or whose temporary is) goes beside them, and the command ends before it
// writes anything; a name the run leaves alone is no clash.
TEST_F(QuorvexRunTest, APrintFileAmongTheRunsFilesEndsTheCommandFirst) {
    struct Case {
        const char* print_file;
        bool clash;
    };
    const Case cases[] = {{"MYDATA.SET", true},          {"MYDATA_data", true},       {"MYDATA_impute.dic", true},
                          {"MYDATA_DATA.lst", true},     {"MYDATA_impute.met", true}, {"MYDATA_IMPUTE", true},
                          {"MYDATA_MULT2.dat", true},    {"MYDATA_DESCRIBE.LST", true},
                          {"MYDATA_DESCRIBE.txt", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.print_file);
        restart();
        // The data directory outlives the restart: the last case's files go.
        for (const auto& entry : fs::directory_iterator(path("")))
            if (entry.path().filename().string().starts_with("MYDATA") || entry.path().filename() == "driver.args")
                fs::remove(entry.path());
        core::set_batch_mode(false);
        install_driver(good_steps());
        write_file(c.print_file, "earlier");
        ::testing::internal::CaptureStderr();  // the headless ERROR box
        ASSERT_TRUE(core::open_print_file(path(c.print_file), false));
        run();
        const std::string said = ::testing::internal::GetCapturedStderr();
        core::end_command_listing();
        core::close_print_file();
        if (!c.clash) {
            EXPECT_FALSE(core::aborted());
            EXPECT_NE(contents(c.print_file), "earlier");
            continue;
        }
        EXPECT_TRUE(core::aborted());
        EXPECT_NE(said.find("the listing is kept in " + path(c.print_file) + ".lst"), std::string::npos) << said;
        EXPECT_EQ(contents(c.print_file), "earlier");
        EXPECT_FALSE(exists("driver.args"));
        for (const std::string name : {"MYDATA.SET", "MYDATA_data"})
            if (name != c.print_file) {
                EXPECT_FALSE(exists(name)) << name;
            }
    }
}

// A root whose files would take one the run reads (NAME=SURVEY removes
// SURVEY_DATA.*, and writes SURVEY.SET and SURVEY_data) is refused before
// anything is written or removed, with the clash and the way around it.
TEST_F(QuorvexRunTest, ARootWhoseFilesAreTheInputsIsRefusedFirst) {
    struct Case {
        const char* dictionary;
        const char* data;
        std::string says;  // empty: no clash
    };
    const Case cases[] = {
        {"survey_data.dic", "survey_data.dat",
         "removes the files " + path("SURVEY_DATA.*") + ": one of them is the DATAIN file " + path("survey_data.dat")},
        {"Survey_Data.DIC", "other.dat",
         "removes the files " + path("SURVEY_DATA.*") + ": one of them is the DICTIN file " + path("Survey_Data.DIC")},
        {"survey.dic", "SURVEY_data",
         "writes " + path("SURVEY_data") + " over its earlier file: that is the DATAIN file " + path("SURVEY_data")},
        {"survey.dic", "survey_impute.dat",
         "removes the files " + path("SURVEY_IMPUTE.*") + ": one of them is the DATAIN file " +
             path("survey_impute.dat")},
        {"survey.dic", "survey_data2.dat", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        restart();
        install_driver(good_steps());
        fs::copy_file(path("DICTIN.dic"), path(c.dictionary), fs::copy_options::overwrite_existing);
        fs::copy_file(path("DATAIN.dat"), path(c.data), fs::copy_options::overwrite_existing);
        const std::string dictionary = contents(c.dictionary);
        const std::string data = contents(c.data);
        core::assign_file("DICTIN", c.dictionary);
        core::assign_file("DATAIN", c.data);
        run("VARS=V1,V2 CATV=V3 MULTIPLES=2 NAME=SURVEY");
        EXPECT_EQ(contents(c.dictionary), dictionary);
        EXPECT_EQ(contents(c.data), data);
        if (c.says.empty()) {
            EXPECT_TRUE(exists("driver.args"));
            continue;
        }
        EXPECT_TRUE(core::aborted());
        EXPECT_TRUE(was_printed(" ***** QUORVEX NAME=SURVEY " + c.says +
                                ", which this run reads. Give NAME= another root, or the file another name."));
        EXPECT_FALSE(exists("driver.args"));
        EXPECT_FALSE(exists("SURVEY.SET"));
        EXPECT_FALSE(was_printed(" *** QUORVEX -- INTERFACE ***"));
        fs::remove(path(c.dictionary));
        fs::remove(path(c.data));
    }
}

TEST_F(QuorvexRunTest, AnErrorInTheImputeLogWithImputedDataStillAssignsThem) {
    std::map<std::string, std::string> steps = good_steps();
    steps["MYDATA_IMPUTE.log"] = "  Begin execution\nError: something\n";
    install_driver(steps);
    run();
    EXPECT_FALSE(core::aborted());
    const std::vector<std::string> lines = printed();
    const std::vector<std::string> order = {" ***** IMPUTE: ERROR: SOMETHING", " Building dictionary for imputed data file...",
                                            " NORMAL TERMINATION OF DRAVLIN IMPUTE", " MYDATA_impute.dat assigned to DATAIN"};
    auto at = lines.begin();
    for (const std::string& line : order) {
        at = std::find(at, lines.end(), line);
        EXPECT_NE(at, lines.end()) << line;
    }
}

TEST_F(QuorvexRunTest, AFailedImputeStepAnnouncesNoDictionary) {
    std::map<std::string, std::string> steps = good_steps();
    steps.erase("MYDATA_impute.dat");
    steps["MYDATA_IMPUTE.log"] = "  Warning: No valid values for V3\nError: User interrupt\n";
    install_driver(steps);
    run();
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(was_printed(" IMPUTE:   WARNING: NO VALID VALUES FOR V3"));
    EXPECT_TRUE(was_printed(" ***** IMPUTE: ERROR: USER INTERRUPT"));
    EXPECT_TRUE(was_printed(" ABNORMAL TERMINATION OF DRAVLIN IMPUTE"));
    EXPECT_FALSE(was_printed(" Building dictionary for imputed data file..."));
    EXPECT_FALSE(was_printed(" Created dictionary file MYDATA_impute.dic"));
    EXPECT_FALSE(was_printed(" MYDATA_impute.dat assigned to DATAIN"));
}

TEST_F(QuorvexRunTest, ADataStepErrorAfterAWarningEndsTheRun) {
    std::map<std::string, std::string> steps = good_steps();
    steps["MYDATA_DATA.log"] = "  Warning: odd\nERROR: bad record\n";
    steps["MYDATA_IMPUTE.ctl"] = "control";
    install_driver(steps);
    run();
    EXPECT_TRUE(core::aborted());
    EXPECT_FALSE(was_printed(" IMPUTE PROCEDURE"));
    EXPECT_FALSE(exists("MYDATA_IMPUTE.ctl"));  // the work files go whatever the outcome
    EXPECT_TRUE(exists("MYDATA_IMPUTE.LST"));    // the listings only after a success
}

TEST_F(QuorvexRunTest, StepFilesAreFoundWithoutRegardToCase) {
    std::map<std::string, std::string> steps = good_steps();
    steps["MYDATA_IMPUTE.lst"] = steps["MYDATA_IMPUTE.LST"];
    steps.erase("MYDATA_IMPUTE.LST");
    steps["mydata_impute.DAT"] = steps["MYDATA_impute.dat"];
    steps.erase("MYDATA_impute.dat");
    install_driver(steps);
    run();
    EXPECT_FALSE(core::aborted());
    EXPECT_TRUE(was_printed(" NORMAL TERMINATION OF DRAVLIN IMPUTE"));
    EXPECT_TRUE(was_printed(" MYDATA_impute.dat assigned to DATAIN"));
}

TEST_F(QuorvexRunTest, WithoutTheDataStepsDataSetTheRunEndsAbnormally) {
    std::map<std::string, std::string> steps = good_steps();
    steps.erase("MYDATA_data.dat");
    install_driver(steps);
    const std::size_t errors_before = printed().size();
    run();
    EXPECT_TRUE(core::aborted());
    EXPECT_FALSE(was_printed(" Created Quorvex/Kalvenstat data file MYDATA_data.dat"));
    EXPECT_FALSE(was_printed(" MYDATA_impute.dat assigned to DATAIN"));
    const std::vector<std::string> lines = printed();
    EXPECT_TRUE(std::none_of(lines.begin() + static_cast<std::ptrdiff_t>(errors_before), lines.end(),
                             [](const std::string& line) { return line.starts_with(" *****"); }));
}

// A driver that ends without running anything: the run ends abnormally and
// says why, the step having left neither listing nor log.
TEST_F(QuorvexRunTest, ADriverThatRanNoStepIsSaidSo) {
    install_driver({});
    run();
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(was_printed(" ***** The imputation driver left no listing or log of its DATA step: it did not run"));
    EXPECT_FALSE(was_printed(" IMPUTE PROCEDURE"));
}

TEST_F(QuorvexRunTest, ImputedDataThatDoNotMatchTheirDictionaryAreNotAssigned) {
    std::map<std::string, std::string> steps = good_steps();
    steps["MYDATA_impute.met"] = "_MULT_ WIDTH=1\n_OBS_ WIDTH=2\n";
    steps["MYDATA_impute.dat"] = std::string(1000, ' ');
    install_driver(steps);
    run();
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(was_printed(" ***** MYDATA_impute.dat does not match its dictionary"));
    EXPECT_TRUE(was_printed(" ABNORMAL TERMINATION OF DRAVLIN IMPUTE"));
    EXPECT_FALSE(was_printed(" Created dictionary file MYDATA_impute.dic"));
    EXPECT_EQ(core::find_assigned_file("DATAIN"), path("DATAIN.dat"));
}

TEST_F(QuorvexRunTest, TheCleanUpRemovesThisRunsFilesOnly) {
    std::map<std::string, std::string> steps = good_steps();
    steps["MYDATA_regress.out"] = "no sections\n";
    steps["MYDATA_REGRESS.LST"] = "Regress Procedure\n";
    steps["MYDATA_REGRESS.PRE"] = std::string(8, ' ');
    steps["MYDATA_IMPUTE.wk0"] = "work";
    steps["MYDATA_IMPUTE.cor"] = "output";
    steps["MYDATA_IMPUTE.SET"] = "engine setup";
    install_driver(steps);
    // Files of other roots that begin with the same letters.
    for (const char* other : {"MYDATA2_IMPUTE.LST", "MYDATA_X_IMPUTE.LST", "MYDATA2.wk0", "MYDATA_REGRESS.EST.DIC"})
        write_file(other, "another run's");
    run("VARS=V1,V2 CATV=V3 MULTIPLES=2 DEPV=V1 PRED=V2");
    ASSERT_FALSE(core::aborted());
    for (const char* gone : {"MYDATA_DATA.LST", "MYDATA_DATA.log", "MYDATA_IMPUTE.LST", "MYDATA_IMPUTE.log",
                             "MYDATA_impute.met", "MYDATA_regress.out", "MYDATA_REGRESS.LST", "MYDATA_IMPUTE.wk0",
                             "MYDATA_IMPUTE.cor", "MYDATA_IMPUTE.SET"})
        EXPECT_FALSE(exists(gone)) << gone;
    for (const char* kept : {"MYDATA.SET", "MYDATA_data", "MYDATA_data.dat", "MYDATA_impute.dat", "MYDATA_impute.dic",
                             "MYDATA2_IMPUTE.LST", "MYDATA_X_IMPUTE.LST", "MYDATA2.wk0", "MYDATA_REGRESS.PRE"})
        EXPECT_TRUE(exists(kept)) << kept;
    // An earlier run's REGRESS outputs went before the driver started.
    EXPECT_FALSE(exists("MYDATA_REGRESS.EST.DIC"));
}

// Every file the run names for itself, with a link planted at its name by
// someone who may write in the data directory: whatever the link points at
// (a file of someone else's, a folder, a device, nothing) stays as it was,
// and the run's own file takes the name.
TEST_F(QuorvexRunTest, ALinkAtANameTheRunWritesIsReplacedNeverFollowed) {
    enum class Target { File, Folder, Device, Nothing };
    struct Case {
        std::string name;     // where the link stands
        Target target;
        std::string written;  // how the run's file there begins; empty: the run removed it
        std::string victim;   // what the file the link points at holds
    };
    const std::string pre_data(32, 'p');
    const std::vector<Case> cases = {
        {"MYDATA.SET", Target::File, "%GETDATA(NAME=MYDATA_DATA, SETUP=NEW);\r\n", "someone's file\n"},
        {"MYDATA.SET", Target::Folder, "%GETDATA(NAME=MYDATA_DATA, SETUP=NEW);\r\n", ""},
        {"MYDATA.SET", Target::Device, "%GETDATA(NAME=MYDATA_DATA, SETUP=NEW);\r\n", ""},
        {"MYDATA.SET", Target::Nothing, "%GETDATA(NAME=MYDATA_DATA, SETUP=NEW);\r\n", ""},
        {"MYDATA_data", Target::File, real_bytes(5) + real_bytes(10) + real_bytes(2), "someone's file\n"},
        {"MYDATA_data", Target::Folder, real_bytes(5) + real_bytes(10) + real_bytes(2), ""},
        {"MYDATA_data", Target::Device, real_bytes(5) + real_bytes(10) + real_bytes(2), ""},
        {"MYDATA_data", Target::Nothing, real_bytes(5) + real_bytes(10) + real_bytes(2), ""},
        {"MYDATA_impute.dic", Target::File, "HDR", "someone's file\n"},
        {"MYDATA_impute.dic", Target::Folder, "HDR", ""},
        {"MYDATA_impute.dic", Target::Device, "HDR", ""},
        {"MYDATA_impute.dic", Target::Nothing, "HDR", ""},
        {"MYDATA_REGRESS.PRE.DIC", Target::File, core::format_dictionary_header_record(16), "someone's file\n"},
        {"MYDATA_REGRESS.PRE.DIC", Target::Folder, core::format_dictionary_header_record(16), ""},
        {"MYDATA_REGRESS.PRE.DAT", Target::File, pre_data, "someone's file\n"},
        {"MYDATA_REGRESS.PRE.DAT", Target::Nothing, pre_data, ""},
        // The package left a link where its listing belongs: the listing is
        // read through it, and its rewrite replaces the link.
        {"MYDATA_DATA.LST", Target::File, "", "Data step Procedure\n"},
        {"MYDATA_IMPUTE.LST", Target::File, "", "Imputation Procedure\nMean of V2    20\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " -> " + std::to_string(static_cast<int>(c.target)));
        restart();
        for (const auto& entry : fs::directory_iterator(path("")))
            if (entry.path().filename().string().starts_with("MYDATA")) fs::remove_all(entry.path());
        fs::remove_all(path("program/drvlib/canned"));
        fs::remove_all(path("victims"));
        fs::create_directories(path("victims"));
        fs::create_directories(path("program/drvlib/canned"));

        std::map<std::string, std::string> steps = good_steps();
        steps["MYDATA_REGRESS.LST"] = "Regress Procedure\n";
        steps["MYDATA_regress.out"] = "DATA PRE, OUT\nVARIABLES\nNAME=V1 TYPE=F WIDTH=8\nNAME=PRED TYPE=F WIDTH=8\nEND\n";
        steps["MYDATA_REGRESS.PRE"] = pre_data;
        steps.erase(c.name);
        install_driver(steps);

        const std::string victim = c.target == Target::Device ? "/dev/null" : path("victims/target");
        if (c.target == Target::File) write_file("victims/target", c.victim);
        if (c.target == Target::Folder) fs::create_directory(victim);
        fs::create_symlink(victim, path(c.name));

        run("VARS=V1,V2 CATV=V3 MULTIPLES=2 DEPV=V1 PRED=V2");
        EXPECT_FALSE(core::aborted());
        EXPECT_TRUE(was_printed(" MYDATA_impute.dat assigned to DATAIN"));
        switch (c.target) {
            case Target::File: EXPECT_EQ(contents("victims/target"), c.victim); break;
            case Target::Folder: EXPECT_TRUE(fs::is_empty(victim)); break;
            case Target::Device: EXPECT_TRUE(fs::is_character_file(victim)); break;
            case Target::Nothing: EXPECT_FALSE(fs::exists(fs::symlink_status(victim))); break;
        }
        EXPECT_FALSE(fs::is_symlink(path(c.name)));
        if (c.written.empty()) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(path(c.name))));
        } else {
            EXPECT_TRUE(contents(c.name).starts_with(c.written));
        }
        // The listing read through the link was printed as rewritten.
        if (c.name == "MYDATA_IMPUTE.LST") {
            EXPECT_TRUE(printed_containing("Mean of V2: Income"));
        }
        for (const auto& entry : fs::directory_iterator(path("")))
            EXPECT_EQ(entry.path().filename().string().find(".kalvnew-"), std::string::npos) << entry.path();
    }
}

// The exchange data cannot be written whole (a file-size limit stops them):
// the run ends before the driver is started and says why; no file of this
// run is left, and the earlier exchange data stay as they were.
TEST_F(QuorvexRunTest, ExchangeDataThatCannotBeWrittenStopTheRunBeforeTheDriver) {
    // 2000 cases: 48 KB of exchange data.
    write_survey(std::vector<std::vector<int>>(2000, {5, 10, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    write_file("MYDATA_data", "an earlier run's");
    install_driver(good_steps());
    {
        test_support::FileSizeLimit limit(16 * 1024);
        run();
    }
    // As the statement loop ends a failed command.
    core::finish_held_outputs(!core::aborted());
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(was_printed(" ***** File too large " + path("MYDATA_data")));
    EXPECT_FALSE(printed_containing("cases written"));
    EXPECT_FALSE(was_printed(" Executing Quorvex..."));
    EXPECT_FALSE(exists("driver.args"));
    EXPECT_FALSE(exists("MYDATA.SET"));
    EXPECT_EQ(contents("MYDATA_data"), "an earlier run's");
    for (const auto& entry : fs::directory_iterator(path("")))
        EXPECT_EQ(entry.path().filename().string().find(".kalvnew-"), std::string::npos) << entry.path();
}

// A step listing whose rewrite cannot be written (the rewrite outgrows a
// file-size limit the listing itself stays within) ends the run abnormally,
// the listing as the package left it.
TEST_F(QuorvexRunTest, AListingThatCannotBeRewrittenEndsTheRun) {
    std::map<std::string, std::string> steps = good_steps();
    std::string listing = "Imputation Procedure\n";
    for (int i = 0; i < 700; ++i) listing += "Mean of V2    20\n";
    steps["MYDATA_IMPUTE.LST"] = listing;
    install_driver(steps);
    {
        test_support::FileSizeLimit limit(16 * 1024);
        run();
    }
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(was_printed(" ***** File too large " + path("MYDATA_IMPUTE.LST")));
    EXPECT_FALSE(printed_containing("TERMINATION OF DRAVLIN IMPUTE"));
    EXPECT_FALSE(was_printed(" MYDATA_impute.dat assigned to DATAIN"));
    EXPECT_EQ(contents("MYDATA_IMPUTE.LST"), listing);
}

// A REGRESS output's dictionary that cannot be written ends the run
// abnormally; its data file keeps its name.
TEST_F(QuorvexRunTest, ARegressDictionaryThatCannotBeWrittenEndsTheRun) {
    std::map<std::string, std::string> steps = good_steps();
    steps["MYDATA_REGRESS.LST"] = "Regress Procedure\n";
    steps["MYDATA_regress.out"] = "DATA PRE, OUT\nVARIABLES\nNAME=V1 TYPE=F WIDTH=8\nEND\n";
    steps["MYDATA_REGRESS.PRE"] = std::string(16, 'p');
    install_driver(steps);
    fs::create_directory(path("MYDATA_REGRESS.PRE.DIC"));
    run("VARS=V1,V2 CATV=V3 MULTIPLES=2 DEPV=V1 PRED=V2");
    EXPECT_TRUE(core::aborted());
    EXPECT_TRUE(line_starting(" ***** ").ends_with(path("MYDATA_REGRESS.PRE.DIC"))) << line_starting(" ***** ");
    EXPECT_FALSE(printed_containing("Created " + path("MYDATA_REGRESS.PRE")));
    EXPECT_FALSE(printed_containing("TERMINATION OF DRAVLIN REGRESS"));
    EXPECT_TRUE(exists("MYDATA_REGRESS.PRE"));
}

}  // namespace
}  // namespace kalv::imputation_bridge
