// Dialog 187 of TRANSFORM: page 0 with the options, one page per further
// variable line, DONE, refused fields, and the logged statements replayed.
#include "core/files/file_assignment.h"
#include "core/options/statement_log.h"
#include "data_command_fixture.h"
#include "datamgmt/transform/transform.h"
#include "platform/dialogs/dialog.h"

#include <string>
#include <vector>

namespace kalv::datamgmt {
namespace {

class TransformDialogTest : public DataCommandTest {
protected:
    TransformDialogTest() : DataCommandTest("TRANSFORM", run_transform_command) {}

    void SetUp() override {
        DataCommandTest::SetUp();
        transform_module_data() = TransformModuleData{};
        write_dictionary({{1, 'C', 1, 3, 0}, {2, 'C', 4, 5, 2}, {3, 'A', 9, 2, 0}});
        write_text_data({"  7 1275AB", " -3 -570XY"});
        assign_files();
        start_interactive_session();
    }
    void run_script(const std::vector<std::string>& lines) {
        script(lines);
        run_entry();
    }
    struct Layout {
        int number;
        char type;
        int width;
        bool operator==(const Layout&) const = default;
    };
    std::vector<Layout> layout(const std::string& name = "out.dic") const {
        std::vector<Layout> result;
        for (const core::DictionaryVariable& v : variables(name)) result.push_back({v.number, v.type, v.width});
        return result;
    }
};

TEST_F(TransformDialogTest, PagesEndWithDoneAndTheLogReplays) {
    // Page 0: options and a variable line; page 1: ALL (nothing, not logged);
    // page 2: another variable line; DONE on page 3.
    run_script({"expect 187", "set 1217 0", "press 1243", "press 1162", "set 1129 V2", "set 1033 8", "press 1438",
                "press 1", "expect 187", "set 1129 ALL", "press 1", "expect 187", "set 1129 V1", "press 1428",
                "set 1033 6", "press 1", "expect 187", "press 1563"});
    ASSERT_FALSE(core::aborted());
    const std::vector<std::string> statements = logged();
    EXPECT_EQ(statements, (std::vector<std::string>{"VARS=ALL PRINT=(DI) TYPE=I", "WIDTH=8 TYPE=F VARS=V2",
                                                    "WIDTH=6 TYPE=C VARS=V1", "END"}));
    const std::vector<Layout> expected = {{1, 'C', 6}, {2, 'F', 8}, {3, 'A', 2}};
    EXPECT_EQ(layout(), expected);

    // The saved statements give the same files from a run file.
    core::session_state().StatementSourceUnit = core::kMainRunfileSource;
    assign_files("replay.dic", "replay.dat");
    std::vector<std::string> lines = {"Replay"};
    lines.insert(lines.end(), statements.begin(), statements.end());
    run(lines);
    ASSERT_FALSE(core::aborted());
    EXPECT_EQ(contents("replay.dic"), contents("out.dic"));
    EXPECT_EQ(contents("replay.dat"), contents("out.dat"));
}

TEST_F(TransformDialogTest, RecodeIsLoggedOnceAndAnEmptyFirstSpecificationEnds) {
    run_script({"expect 187", "set 1217 5", "press 1162", "press 1243", "press 1"});
    // Recode set 5 does not exist: the log is what matters here.
    EXPECT_EQ(logged().front(), "VARS=ALL RECODE=5 PRINT=(DI) TYPE=I");
    EXPECT_EQ(logged().size(), 2u);  // and END
}

TEST_F(TransformDialogTest, FirstPageStateAndLaterPages) {
    const std::string shown = run_from_terminal("1129 V2\n\n");
    for (const char* text : {"[ALL]", "(*) No input dictionary", "(*) No output dictionary", "(*) Original",
                             "(*) Default", "Variable specification 2"})
        EXPECT_NE(shown.find(text), std::string::npos) << text << "\n" << shown;
    EXPECT_TRUE(core::run_status().CancelFlag);  // the second page found no answer

    // DONE is disabled on page 0, the options on later pages.
    EXPECT_EXIT(run_script({"expect 187", "press 1563"}), testing::ExitedWithCode(platform::kDialogFailureExitCode),
                "control 1563 is disabled");
    for (const char* control : {"1432", "1217", "1243", "1162", "1159", "1263"}) {
        EXPECT_EXIT(run_script({"expect 187", "set 1129 V2", "press 1", "expect 187",
                                std::string("press ") + control}),
                    testing::ExitedWithCode(platform::kDialogFailureExitCode),
                    std::string("control ") + control + " is disabled");
    }
}

TEST_F(TransformDialogTest, RefusedFieldsAreMarked) {
    // A width or decimals no dictionary record can hold is refused like text.
    for (const std::string& input :
         {std::string("1129 V2X\n\n"), std::string("1432 Q\n\n"), std::string("1033 W\n1129 V1\n\n"),
          std::string("1033 1000\n1129 V1\n\n"), std::string("1033 -1\n1129 V1\n\n"),
          std::string("1220 100\n1129 V1\n\n")}) {
        core::reset_statement_log();
        core::begin_command_statement_log();
        const std::string shown = run_from_terminal(input);
        const std::size_t refused = shown.find("[?");
        EXPECT_NE(refused, std::string::npos) << input << shown;
        EXPECT_TRUE(core::run_status().CancelFlag);
        EXPECT_TRUE(logged().empty());
    }
}

}  // namespace
}  // namespace kalv::datamgmt
