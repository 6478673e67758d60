// The package's setup written from the options: whole setups, the statements
// each option leads to, and texts that must not end a statement early.
#include "quorvex_test_fixture.h"

#include "imputation_bridge/quorvex_steps.h"

#include "core/listing/run_status.h"

#include <gtest/gtest.h>

namespace kalv::imputation_bridge {
namespace {

// Runs option lines through the real option reader and compares the setup text built from them,
// line by line. Apart from the test on names, a test writes its own survey or keeps the fixture's,
// then calls setup(), which reads title and statement, makes the variable names and builds the
// lines. The options stay in the one object behind quorvex_options(), so they can be inspected
// after setup(), and a test that builds several setups has to call restart() between them. Lines
// are compared as whole strings, so trailing and doubled blanks in the expected texts matter.
class QuorvexSetupTest : public QuorvexCommandTest {
protected:
    // The setup of a run file's options on the survey of V1-V12.
    std::vector<std::string> setup(const std::string& title, const std::string& statement) {
        read_options({title, statement});
        EXPECT_FALSE(core::aborted()) << statement;
        // EXPECT_FALSE records the failure but carries on, so this return keeps a setup from being
        // built out of half-read options.
        if (core::aborted()) return {};
        QuorvexOptions& options = quorvex_options();
        return build_quorvex_setup(options, make_setup_names(options));
    }

    static bool holds(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    // The lines from `first` on, as many as `expected` holds.
    static std::vector<std::string> lines_from(const std::vector<std::string>& lines, const std::string& first,
                                               std::size_t count) {
        // Finds the first exact match only. A line that several steps repeat, such as "ITERATIONS
        // 5;", gives the earliest step, so callers start from a line that is unique or first
        // occurs where they look.
        const auto at = std::find(lines.begin(), lines.end(), first);
        if (at == lines.end()) return {};
        // Clamped to what is left: with 3 lines remaining and a count of 5, 3 come back, and the
        // caller's comparison fails on size instead of reading past the end.
        return {at, at + static_cast<std::ptrdiff_t>(std::min<std::size_t>(count, lines.end() - at))};
    }
};

TEST_F(QuorvexSetupTest, TheWholeSetupOfAnImputation) {
    write_variables({{"AGE"}, {"INCOME"}, {"SEX", {{1, "Male"}, {2, "Female"}}, 9}}, {{23, 173, 1}});
    // The whole list is compared, so an extra, missing or moved line fails. V1 has the missing
    // code 999 and V3 has 9, yet both get the same MISSING value; only V3 has labels and so a
    // CODEFRAME. MULTIPLES=2 gives the two closing %PUTDATA lines, and MAXLOGI 50 appears although
    // the statement does not set it.
    const std::vector<std::string> expected = {
        "%GETDATA(NAME=MYDATA_DATA, SETUP=NEW);",
        "datain mydata_data;",
        "PRINT STANDARD;",
        "TITLE Test of QUORVEX;",
        "METADATA;",
        "VARIABLES",
        "  NAME=V1       LABEL=\"AGE\" TYPE FLOATING WIDTH 8 MISSING 1500000000;",
        "  NAME=V2       LABEL=\"INCOME\" TYPE FLOATING WIDTH 8 MISSING 1500000000;",
        "  NAME=V3       LABEL=\"SEX\" TYPE FLOATING WIDTH 8 MISSING 1500000000 CODEFRAME V3;",
        "CODEFRAME NAME V3",
        " 1 Male",
        " 2 Female",
        ";",
        "END;",
        "RUN;",
        "%IMPUTE(name=MYDATA_impute, setup=new);",
        "DATAIN MYDATA_data;",
        "PRINT STANDARD;",
        "TITLE Test of QUORVEX;",
        "DEFAULT CONTINUOUS;",
        "CATEGORICAL V3;",
        "ITERATIONS 3;",
        "SEED 7;",
        "MULTIPLES 2;",
        "DATAOUT MYDATA_impute ALL;",
        "MAXLOGI 50;",
        "RUN;",
        "%PUTDATA(NAME=MYDATA_MULT1,SETUP=NEW);MULT=1; IMPUTATION MYDATA_impute;RUN;",
        "%PUTDATA(NAME=MYDATA_MULT2,SETUP=NEW);MULT=2; IMPUTATION MYDATA_impute;RUN;",
    };
    EXPECT_EQ(setup("Test of QUORVEX", "VARS=V1,V2 CATV=V3 MULTIPLES=2 ITERATIONS=3 SEED=7"), expected);
    EXPECT_TRUE(quorvex_options().impute_requested);
}

TEST_F(QuorvexSetupTest, DescribeAndRegressRepeatTheImputationsStatements) {
    // One statement asks for all three steps: MEANS, TABLE and PAIR lead to the describe step,
    // DEPV and PREDICTORS to the regress step, both after the imputation.
    const std::vector<std::string> lines =
        setup("Wave 1",
              "VARS=V1-V4 CATV=V5 STRATUM=V6 MULTIPLES=3 SEED=7 ITERATIONS=5 BOUNDS='V2 > = 0' MEANS=V2 "
              "TABLE=V5 PAIR=(1 2) DEPV=V2 PREDICTORS=V1,V3 CATP=V5 LINK=LOGI WRITE=(PRED,ID=V1)");
    // "CATEGORICAL V5;" also occurs in the regress step; the first match is the imputation's. The
    // blank inside '> =' is gone in the output.
    EXPECT_EQ(lines_from(lines, "CATEGORICAL V5;", 3),
              (std::vector<std::string>{"CATEGORICAL V5;", "BOUNDS V2 >= 0;", "ITERATIONS 5;"}));
    // The lines both later steps must share after their own opening line. MULTIPLES=3 gives three
    // input names, and the title is expected twice.
    const std::vector<std::string> head = {"DATAIN MYDATA_MULT1 MYDATA_MULT2 MYDATA_MULT3;",
                                           "TITLE Wave 1;", "BOUNDS V2 >= 0;", "ITERATIONS 5;", "SEED 7;",
                                           "PRINT STANDARD;", "TITLE Wave 1;", "STRATUM V6;"};
    std::vector<std::string> describe = {"%DESCRIBE(name=MYDATA_describe, setup=new);"};
    describe.insert(describe.end(), head.begin(), head.end());
    describe.insert(describe.end(), {"MEAN V2;", "TABLE V5;", "MODEL PAIR (1 2);", "RUN;"});
    EXPECT_EQ(lines_from(lines, describe.front(), describe.size()), describe);
    std::vector<std::string> regress = {"%REGRESS(name=MYDATA_regress, setup=new);"};
    regress.insert(regress.end(), head.begin(), head.end());
    // The CATP variable V5 is expected both among the predictors and as CATEGORICAL. The ID name
    // keeps its padding to eight characters, hence the blanks before the semicolon.
    regress.insert(regress.end(), {"DEPENDENT V2;", "PREDICTOR V1 V3 V5;", "CATEGORICAL V5;", "LINK LOGISTIC;",
                                   "MAXLOGI 50;", "PREDOUT PRE;", "ID V1      ;", "RUN;"});
    EXPECT_EQ(lines_from(lines, regress.front(), regress.size()), regress);
    EXPECT_EQ(lines.back(), "RUN;");
}

TEST_F(QuorvexSetupTest, StatementsOfSingleOptions) {
    // SEED=0 must be written, while a missing SEED must not come out as "SEED -1;". With a single
    // multiple the describe step reads MYDATA_impute rather than a MYDATA_MULT name.
    const struct {
        std::string statement;
        std::string line;  // a line of the setup; prefixed "!" when it must be absent
    } cases[] = {
        {"VARS=V1-V3 SEED=0", "SEED 0;"},
        {"VARS=V1-V3", "!SEED -1;"},
        {"VARS=V1-V5 INTERACT=(V1*V2,V5)", "INTERACT V1*V2 V5;"},
        {"VARS=V1-V3 PRINT=(COEF)", "PRINT COEF"},
        {"VARS=V1-V3 STRATUM=V4 DIFF=(1 3)", "MODEL MULT   DIFF (1 3);"},
        {"VARS=V1-V3 STRATUM=V4 PAIR=(1 2) DIFF=(1 3)", "MODEL PAIR (1 2) DIFF (1 3);"},
        {"VARS=V1-V3 STRATUM=V4 MEANS=V1", "MODEL MULT  ;"},
        {"VARS=V1-V3 MEANS=V1", "!MODEL MULT  ;"},
        {"VARS=V1-V9 DEPV=V1 PRED=V2 CENSOR=(V9,0) LINK=PHRE", "CENSOR V9(0);"},
        {"VARS=V1-V9 DEPV=V1 PRED=V2 OFFSETS=(V7,V8) LINK=LOG", "OFFSETS V7 (V8 );"},
        {"VARS=V1-V9 DEPV=V1 PRED=V2 NOINTER", "NOINTER;"},
        {"VARS=V1-V9 DEPV=V1 PRED=V2", "PREDICTOR V2;"},
        {"VARS=V1-V9 DEPV=V1 PRED=V2 MAXP=4 MINCODI=0.001", "MINCODI 0.001;"},
        {"VARS=V1-V5 BOUNDS=' V3 > = 0 ,V4< =10'", "BOUNDS V3 >= 0,V4<=10;"},
        {"VARS=V1-V5 RESTRICT='V003 <> V4'", "RESTRICT V3 <> V4;"},
        {"VARS=V1-V5 MULTIPLES=1 WT=V2 MEANS=V1", "DATAIN MYDATA_impute;"},
        {"VARS=V1-V5 MEANS=V1", "!DATAIN MYDATA_MULT1;"},
    };
    for (const auto& c : cases) {
        // Without this, options set by one row would still be in the shared object for the next.
        restart();
        const std::vector<std::string> lines = setup("", c.statement);
        if (c.line.starts_with("!")) {
            // Proves only that this exact line is absent; a differently spelled one would pass. An
            // aborted setup also gives no lines, but then setup() has already recorded a failure.
            EXPECT_FALSE(holds(lines, c.line.substr(1))) << c.statement;
        } else {
            EXPECT_TRUE(holds(lines, c.line)) << c.statement;
        }
    }
}

TEST_F(QuorvexSetupTest, TheRegressLimitsComeInTheirOwnOrder) {
    const std::vector<std::string> lines =
        setup("", "VARS=V1-V4 DEPV=V1 PRED=V2 MAXP=4 MINRSQD=0.5 MINCODI=0.001 MAXLOGI=20");
    const std::vector<std::string> impute = {"MAXPRED 4;", "MINRSQD 0.5;", "MAXLOGI 20;", "MINCODI 0.001;", "RUN;"};
    EXPECT_EQ(lines_from(lines, "MAXPRED 4;", 5), impute);
    // The search starts at the LINK line, with its two trailing blanks, because "MAXLOGI 20;"
    // would be found in the imputation step first. There MAXPRED leads; here MAXLOGI does.
    EXPECT_EQ(lines_from(lines, "LINK LINEAR;  ", 5),
              (std::vector<std::string>{"LINK LINEAR;  ", "MAXLOGI 20;", "MINCODI 0.001;", "MAXPRED 4;",
                                        "MINRSQD 0.5;"}));
}

TEST_F(QuorvexSetupTest, AReferenceToNoAnalysisVariableIsReportedAndWritten) {
    // V9 exists in the survey but is not in VARS, so it is no analysis variable.
    const std::vector<std::string> lines = setup("", "VARS=V1-V3 BOUNDS='V9 > 0, V2 < 100'");
    EXPECT_TRUE(holds(lines, "BOUNDS V9 > 0, V2 < 100;"));
    EXPECT_TRUE(was_printed(" ***** BOUNDS variable 9 invalid or not available"));
    // setup() checks this before building; here it also covers the build itself, so the message
    // must not stop the run.
    EXPECT_FALSE(core::aborted());
}

TEST_F(QuorvexSetupTest, SetupNamesOfVariablesAndRecodeVariables) {
    QuorvexOptions options;
    // A negative entry names a recode variable: -4 becomes R4. Names are padded with blanks to
    // eight characters, and variable_count has to agree with the list.
    options.variable_list = {3, -4, 1234};
    options.variable_count = 3;
    EXPECT_EQ(make_setup_names(options), (SetupNames{"V3      ", "R4      ", "V1234   "}));
}

TEST_F(QuorvexSetupTest, TextsThatWouldEndAStatementAreEscaped) {
    write_variables({{"Say \"hi\""}, {"B"}, {"C", {{1, "yes;no"}, {2, "a%b c"}}}}, {{1, 2, 1}});
    const std::vector<std::string> lines = setup("Wave 1; adults", "VARS=V1-V3");
    EXPECT_TRUE(holds(lines, "  NAME=V1       LABEL=\"Say \"\"hi\"\"\" TYPE FLOATING WIDTH 8 MISSING 1500000000;"));
    // The semicolon turns into a blank, so with the one already there two blanks stand before
    // "adults". Quotes in a variable label are doubled instead.
    EXPECT_TRUE(holds(lines, "TITLE Wave 1  adults;"));
    EXPECT_TRUE(holds(lines, " 1 yes_no"));
    // In a code label the percent sign and the blank both become underscores, as the semicolon
    // does above.
    EXPECT_TRUE(holds(lines, " 2 a_b_c"));
}

TEST_F(QuorvexSetupTest, ALongNameListContinuesBetweenNames) {
    std::vector<core::TestVariable> variables;
    // One column per variable: V1001 sits in column 1 and V1120 in column 120, matching the 120
    // digits of the single record.
    for (int v = 1001; v <= 1120; ++v) variables.emplace_back(v, 'C', v - 1000, 1);
    write_dictionary(variables);
    write_text_data({std::string(120, '1')});
    // On one line the statement would take 11 characters for the keyword, 119 names of 6 with
    // their blank, and a semicolon: 715, which is over 512 but fits on two lines.
    const std::vector<std::string> lines = setup("", "VARS=V1001 CATV=V1002-V1120");
    const auto first = std::find_if(lines.begin(), lines.end(),
                                    [](const std::string& line) { return line.starts_with("CATEGORICAL"); });
    ASSERT_NE(first, lines.end());
    ASSERT_LT(first + 1, lines.end());
    const std::string& second = *(first + 1);
    EXPECT_LE(first->size(), 512u);
    EXPECT_LE(second.size(), 512u);
    // A semicolon here would end the statement and cut off the names on the next line.
    EXPECT_FALSE(first->ends_with(";"));
    EXPECT_TRUE(second.ends_with("V1120;"));
    EXPECT_EQ(*(first + 2), "ITERATIONS 2;");
    // Every name whole, each once, in order.
    std::string names = *first + second;
    std::string expected = "CATEGORICAL";
    for (int v = 1002; v <= 1120; ++v) expected += " V" + std::to_string(v);
    // The two lines are joined with nothing between them, so this holds only if the break keeps
    // exactly one blank and splits no name.
    EXPECT_EQ(names, expected + ";");
}

}  // namespace
}  // namespace kalv::imputation_bridge
