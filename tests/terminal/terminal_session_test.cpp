// The terminal form as a user meets it: kalvenstat on a pseudo-terminal,
// keys typed, the screen read.
#include "pty_session.h"

#include "support/scratch_directory.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kalv::test_support {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view kReset = "\x1b[0m\x1b[?25h";
constexpr std::string_view kUp = "\x1b[A";
constexpr std::string_view kLeft = "\x1b[D";
constexpr std::string_view kF1 = "\x1bOP";
constexpr std::string_view kEsc = "\x1b";
constexpr std::string_view kCtrlC = "\x03";
constexpr std::string_view kCommandScreen = "== Command Screen ==";

// The last line the session showed, blank lines passed over.
std::string last_line(const PtySession& session) {
    std::vector<std::string> lines = session.lines();
    while (!lines.empty() && lines.back().find_first_not_of(' ') == std::string::npos) lines.pop_back();
    return lines.empty() ? std::string() : lines.back();
}

class TerminalSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
#if !KALV_LINE_EDITING
        GTEST_SKIP() << "built without libedit: the terminal reads plain lines";
#endif
        for (const char* name : {"example.dic", "example.dat"})
            fs::copy_file(std::string(KALV_SOURCE_DIR) + "/examples/" + name, scratch_.file(name));
    }

    // Rows enough for the Command Screen to show whole.
    std::unique_ptr<PtySession> start(int columns = 80, int rows = 40, std::vector<std::string> arguments = {},
                                      std::vector<std::string> environment = {}) {
        PtySession::Options options;
        options.program = KALVENSTAT_BINARY;
        options.arguments = std::move(arguments);
        options.directory = scratch_.path();
        options.columns = columns;
        options.rows = rows;
        options.environment = {"TERM=xterm", "HOME=" + scratch_.path(), "PAGER=cat",
                               "KALV_FIXED_CLOCK=2026-01-02 03:04:05", "KALV_DIALOG_SCRIPT="};
        options.environment.insert(options.environment.end(), environment.begin(), environment.end());
        return std::make_unique<PtySession>(options);
    }

    // Waits for the Command Screen's prompt.
    static void at_command_screen(PtySession& session) {
        ASSERT_TRUE(session.wait_for(kCommandScreen)) << session.screen();
        ASSERT_TRUE(session.wait_for("\n> ")) << session.screen();
    }

    // From the Command Screen to USTATS's own dialog over the example's
    // files, each key after its prompt; `keys` pick the command.
    static void open_ustats_on_example(PtySession& session, const std::string& keys = "43\r") {
        session.send(keys);
        ASSERT_TRUE(session.wait_for("== Assign Files ==")) << session.screen();
        ASSERT_TRUE(session.wait_for("\n> ")) << session.screen();
        session.send("1115 example.dic\r");
        ASSERT_TRUE(session.wait_for("DICTIN  1115 [example.dic]")) << session.screen();
        ASSERT_TRUE(session.wait_for("\n> ")) << session.screen();
        session.send("1061 example.dat\r");
        ASSERT_TRUE(session.wait_for("DATAIN  1061 [example.dat]")) << session.screen();
        ASSERT_TRUE(session.wait_for("\n> ")) << session.screen();
        session.send("\r");  // closes Assign Files
        at_command_screen(session);
        session.send("\r");  // leaves the Command Screen
        ASSERT_TRUE(session.wait_for("== Univariate Statistics ==")) << session.screen();
        ASSERT_TRUE(session.wait_for("\n> ")) << session.screen();
    }

    static void quit(PtySession& session) {
        session.send("1007\r");
        const int status = session.wait_for_exit();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << session.screen();
    }

    // A pipe at `name` that the test feeds with records of the example's
    // binary layout: a pass that reads it is surely under way, and waiting,
    // when the test acts. Its writing end, once the program has opened the
    // pipe to read it; -1 when the program ended first.
    int open_feed(PtySession& session, const std::string& name) {
        const std::string path = scratch_.file(name);
        int fd = -1;
        while (fd < 0 && session.wait_for_exit(0s) == -1) {
            fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) std::this_thread::sleep_for(10ms);
        }
        const std::string header("HDR\x01\x00\x08\x00\x00\x00 ", 10);
        if (fd >= 0 && ::write(fd, header.data(), header.size()) != static_cast<ssize_t>(header.size())) {
            ::close(fd);
            fd = -1;
        }
        return fd;
    }
    void make_feed(const std::string& name) { ASSERT_EQ(mkfifo(scratch_.file(name).c_str(), 0600), 0); }

    // As many records as the pipe takes now (all bytes zero, so that a part
    // of one does no harm); false once its reader has closed it.
    static bool feed(int fd, int records) {
        const std::string bytes(8 * static_cast<std::size_t>(records), '\0');
        return ::write(fd, bytes.data(), bytes.size()) >= 0 || errno == EAGAIN;
    }

    // While the test writes to a pipe whose reader may go; the program,
    // started before, keeps its own.
    struct IgnoredBrokenPipes {
        IgnoredBrokenPipes() : before(::signal(SIGPIPE, SIG_IGN)) {}
        ~IgnoredBrokenPipes() { ::signal(SIGPIPE, before); }
        sighandler_t before;
    };

    ScratchDirectory scratch_{"kalv-terminal"};
};

TEST_F(TerminalSessionTest, CommandsArePickedByNumberNameOrFirstLetters) {
    auto session = start();
    at_command_screen(*session);
    struct Case {
        std::string keys;
        const char* command;
    };
    const Case cases[] = {
        {"43\r", "USTATS"},                                   // the number shown beside it
        {"UT" + std::string(kLeft) + "S\r", "USTATS"},         // a line edited with the arrow keys
        {std::string(kUp) + "\r", "USTATS"},                  // Up recalls the line before
        {"WILD\t\r", "WILDCODE"},                             // Tab completes the name
        {"1072 40\r", "TRANSFORM"},                           // a list's item by its number
    };
    for (const Case& c : cases) {
        session->send(c.keys);
        EXPECT_TRUE(session->wait_for("== Assign Files ==")) << c.keys << "\n" << session->screen();
        EXPECT_TRUE(session->wait_for(c.command)) << c.keys << "\n" << session->screen();
        session->send(kEsc);  // Esc cancels the Assign Files dialog
        at_command_screen(*session);
    }
    // An ambiguous beginning stays in the field: OK then runs nothing, not
    // the TRANSFORM the field held.
    session->send("T\r");
    EXPECT_TRUE(session->wait_for("T could be TABLES, TRANSFORM, T-TEST, TEXT-TO-CSV.")) << session->screen();
    EXPECT_TRUE(session->wait_for("[T]")) << session->screen();
    session->send("\r");
    EXPECT_TRUE(session->wait_for("Not a recognizable command. T\nT is not a command")) << session->screen();
    EXPECT_TRUE(session->wait_for("Press Enter.")) << session->screen();
    session->send("\r");
    at_command_screen(*session);
    // F1 presses HELP: the page comes through $PAGER.
    session->send(kF1);
    EXPECT_TRUE(session->wait_for("WHAT KALVENSTAT DOES")) << session->screen();
    quit(*session);
}

// Esc on the Command Screen asks before it ends the session, as the window
// does: No (or Esc again) stays, Yes ends it.
TEST_F(TerminalSessionTest, EscOnTheCommandScreenAsksBeforeEndingTheSession) {
    auto session = start();
    at_command_screen(*session);
    for (const std::string_view answer : {std::string_view("n\r"), kEsc}) {
        session->send(kEsc);
        ASSERT_TRUE(session->wait_for("Command Screen: End the session?")) << session->screen();
        ASSERT_TRUE(session->wait_for("yes or no? (Enter: yes)\n")) << session->screen();
        session->send(answer);
        ASSERT_TRUE(session->wait_for("\n> ")) << session->screen();
        EXPECT_EQ(session->wait_for_exit(0s), -1) << "the session ended";
    }
    session->send("1072 43\r");  // the Command Screen still takes a command
    ASSERT_TRUE(session->wait_for("== Assign Files ==")) << session->screen();
    session->send(kEsc);  // Esc in any other dialog is Cancel at once
    at_command_screen(*session);
    session->send(kEsc);
    ASSERT_TRUE(session->wait_for("End the session?")) << session->screen();
    session->send("y\r");
    const int status = session->wait_for_exit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << session->screen();
}

TEST_F(TerminalSessionTest, EnteringAFieldRunsItsCallbackAndKeepsItsValue) {
    auto session = start();
    at_command_screen(*session);
    session->send("43\r");
    ASSERT_TRUE(session->wait_for("== Assign Files ==")) << session->screen();
    session->send("1115 example.dic\r");
    ASSERT_TRUE(session->wait_for("DICTIN  1115 [example.dic]")) << session->screen();
    // DATAIN's callback derives the data file's name; the line offers it.
    session->send("1061\r");
    ASSERT_TRUE(session->wait_for("1061> example.dat")) << session->screen();
    session->send("\r");
    EXPECT_TRUE(session->wait_for("DATAIN  1061 [example.dat]")) << session->screen();
    // Entered again, the field keeps its value unless the user changes it.
    session->send("1061\r");
    ASSERT_TRUE(session->wait_for("1061> example.dat")) << session->screen();
    session->send(std::string(3, '\x7f') + "txt\r");  // Backspace over "dat"
    EXPECT_TRUE(session->wait_for("DATAIN  1061 [example.txt]")) << session->screen();
    session->send(kEsc);
    at_command_screen(*session);
    quit(*session);
}

// A field refused with "?" in front is offered without the mark, so that
// the corrected value does not carry it.
TEST_F(TerminalSessionTest, ARefusedFieldIsOfferedWithoutItsMark) {
    auto session = start();
    at_command_screen(*session);
    ASSERT_NO_FATAL_FAILURE(open_ustats_on_example(*session));
    session->send("1129 Q7\r");
    ASSERT_TRUE(session->wait_for("1129 [Q7]")) << session->screen();
    ASSERT_TRUE(session->wait_for("\n> ")) << session->screen();
    session->send("\r");
    ASSERT_TRUE(session->wait_for("1129 [?Q7]")) << session->screen();
    ASSERT_TRUE(session->wait_for("\n> ")) << session->screen();
    session->send("1129\r");
    ASSERT_TRUE(session->wait_for("1129> Q7")) << session->screen();
    session->send(std::string(2, '\x7f') + "V1\r");  // Backspace over "Q7"
    EXPECT_TRUE(session->wait_for("1129 [V1]")) << session->screen();
    ASSERT_TRUE(session->wait_for("\n> ")) << session->screen();
    session->send(kEsc);
    ASSERT_TRUE(session->wait_for("USTATS cancelled by user")) << session->screen();
    ASSERT_TRUE(session->wait_for("\n> ")) << session->screen();
    session->send("\r");
    at_command_screen(*session);
    quit(*session);
}

TEST_F(TerminalSessionTest, CtrlCCancelsADialogAndStopsALongPass) {
    make_feed("long.dat");
    std::ofstream(scratch_.file("long.run")) << "USTATS DICTIN=example.dic DATAIN=long.dat\nA long pass\nVARS=V1\n";
    auto session = start();
    at_command_screen(*session);
    session->send("43\r");
    ASSERT_TRUE(session->wait_for("== Assign Files ==")) << session->screen();
    session->send(kCtrlC);
    at_command_screen(*session);

    session->send("1646 long.run\r");
    ASSERT_TRUE(session->wait_for("1646 [long.run]")) << session->screen();
    session->send("\r");
    const int fd = open_feed(*session, "long.dat");
    ASSERT_GE(fd, 0) << session->screen();
    const IgnoredBrokenPipes ignored;
    // The progress line comes after 10,000 cases.
    while (feed(fd, 1000) && !session->wait_for("Reading data...", 0s)) {
    }
    ASSERT_NE(session->screen().find("Reading data..."), std::string::npos) << session->screen();
    std::this_thread::sleep_for(1200ms);  // not taken for a second Ctrl-C within a second
    session->send(kCtrlC);
    // More records wake the reader, which stops at the next one.
    while (feed(fd, 100) && !session->wait_for("***** Stopped by the user", 0s)) {
    }
    ::close(fd);
    EXPECT_TRUE(session->wait_for("Abnormal termination of USTATS")) << session->screen();
    // The progress line stays (an echoed ^C lands on it, after the count or
    // inside a text the pty took in two pieces); the message starts a line
    // of its own.
    const std::vector<std::string> lines = session->lines();
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& line) { return line.starts_with(" Readin"); }),
              lines.end())
        << session->output();
    EXPECT_NE(std::find(lines.begin(), lines.end(), " ***** Stopped by the user"), lines.end()) << session->output();
    session->send("\r");  // the termination box
    at_command_screen(*session);
    quit(*session);
}

TEST_F(TerminalSessionTest, TwoCtrlCWithinASecondEndTheProgram) {
    auto session = start();
    at_command_screen(*session);
    session->send("43\r");
    ASSERT_TRUE(session->wait_for("== Assign Files ==")) << session->screen();
    // The first cancels the dialog; the next, once the program has shown
    // that it took the first, ends the program. (Sent together, the terminal
    // could deliver them as one signal.) A machine so slow that a second
    // passed in between takes it as a first one again: the next goes on.
    session->send(kCtrlC);
    at_command_screen(*session);
    int status = -1;
    for (int attempt = 0; attempt < 10 && status == -1; ++attempt) {
        session->send(kCtrlC);
        if (session->wait_for_any({"\n> "}) < 0) status = session->wait_for_exit();
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status << "\n" << session->screen();
    EXPECT_NE(session->output().rfind(kReset), std::string::npos);
    EXPECT_EQ(last_line(*session), "Kalvenstat Terminated with status 130") << session->screen();
}

// Bytes no key sends (broken sequences, bytes that are no character of the
// locale's) are passed over or taken as typed; a field's bytes survive
// being entered and accepted.
TEST_F(TerminalSessionTest, GarbledInputLeavesTheSessionWorking) {
    auto session = start(80, 40, {}, {"LC_ALL=C.UTF-8"});
    at_command_screen(*session);
    session->send("\x1b[99999999999999999999999~\xff\xfe\xc3\r");
    session->send(std::string("\x1b[") + std::string(300, '7') + "\r");
    session->send("\x1bO\x1b\x1b[[\xe2\x82\r");
    session->send("\x15" "43\r");  // Ctrl-U clears what is left on the line
    ASSERT_TRUE(session->wait_for("== Assign Files ==")) << session->screen();
    // UTF-8, then a Latin-1 byte: the name of a file that exists, picked
    // from the file list.
    const std::string name = "caf\xc3\xa9 na\xefve.dic";
    fs::copy_file(scratch_.file("example.dic"), scratch_.file(name));
    session->send("1540\r");  // DICTIN's Browse
    ASSERT_TRUE(session->wait_for("1 caf")) << session->screen();
    ASSERT_TRUE(session->wait_for("\nfile> ")) << session->screen();
    session->send("1\r");
    ASSERT_TRUE(session->wait_for("DICTIN  1115 [" + scratch_.path() + "caf")) << session->screen();
    session->send("1061 example.dat\r");
    ASSERT_TRUE(session->wait_for("DATAIN  1061 [example.dat]")) << session->screen();
    session->send("1115\r");
    ASSERT_TRUE(session->wait_for("1115> " + scratch_.path() + "caf")) << session->screen();
    session->send("\r1\r");  // accepted as offered, then OK: the file is found
    ASSERT_TRUE(session->wait_for(kCommandScreen)) << session->screen();
    EXPECT_EQ(session->screen().find("does not exist"), std::string::npos) << session->screen();
    quit(*session);
}

// Every signal that ends the program restores the terminal first.
TEST_F(TerminalSessionTest, SignalsThatEndTheProgramRestoreTheTerminal) {
    for (const int signal_number : {SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(signal_number);
        auto session = start();
        at_command_screen(*session);
        // The line editor switches echo off while it reads (a moment after
        // its prompt shows, on a slow machine).
        for (int waited = 0; session->echoes() && waited < 300; ++waited) std::this_thread::sleep_for(10ms);
        ASSERT_FALSE(session->echoes());
        session->signal(signal_number);
        const int status = session->wait_for_exit();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
        const std::string& output = session->output();
        ASSERT_GE(output.size(), kReset.size());
        EXPECT_EQ(output.substr(output.size() - kReset.size()), kReset);
        EXPECT_TRUE(session->echoes());
        EXPECT_EQ(last_line(*session), "Kalvenstat Terminated with status " + std::to_string(128 + signal_number));
    }
}

TEST_F(TerminalSessionTest, QuitResetsTheColours) {
    auto session = start();
    at_command_screen(*session);
    EXPECT_NE(session->output().find("\x1b[97;44m"), std::string::npos);  // white on blue
    quit(*session);
    EXPECT_NE(session->output().rfind(kReset), std::string::npos);
    EXPECT_TRUE(session->echoes());
}

TEST_F(TerminalSessionTest, BrowseListsTheMatchingFilesAndPicksOne) {
    for (const char* name : {"b.run", "a.RUN", "notes.txt"}) std::ofstream(scratch_.file(name)) << "\n";
    fs::create_directory(scratch_.file("old"));
    std::ofstream(scratch_.file("old/c.run")) << "\n";
    auto session = start();
    at_command_screen(*session);
    session->send("1558\r");  // the run file's Browse
    ASSERT_TRUE(session->wait_for("RUN FILES (*.RUN) in " + scratch_.path())) << session->screen();
    ASSERT_TRUE(session->wait_for("\nfile> ")) << session->screen();
    const std::string listing = session->screen();
    const std::string shown = listing.substr(listing.rfind("RUN FILES"));
    EXPECT_NE(shown.find("0 ../"), std::string::npos) << shown;
    EXPECT_NE(shown.find("1 old/"), std::string::npos) << shown;
    EXPECT_NE(shown.find("2 a.RUN"), std::string::npos) << shown;
    EXPECT_NE(shown.find("3 b.run"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("notes.txt"), std::string::npos) << shown;

    session->send("nowhere/x.run\r");  // a folder that does not exist is refused
    EXPECT_TRUE(session->wait_for("There is no folder " + scratch_.path() + "nowhere/.")) << session->screen();
    session->send("1\r");  // a subfolder opens
    ASSERT_TRUE(session->wait_for("RUN FILES (*.RUN) in " + scratch_.path() + "old/")) << session->screen();
    ASSERT_TRUE(session->wait_for("1 c.run")) << session->screen();
    session->send("0\r");  // and .. goes back
    ASSERT_TRUE(session->wait_for("RUN FILES (*.RUN) in " + scratch_.path() + "\n")) << session->screen();
    session->send("3\r");
    EXPECT_TRUE(session->wait_for("Run file  1646 [" + scratch_.path() + "b.run]")) << session->screen();
    quit(*session);
}

TEST_F(TerminalSessionTest, ANarrowScreenKeepsTheCommandNameAndPageNumber) {
    std::ofstream(scratch_.file("u.run")) << "USTATS DICTIN=example.dic DATAIN=example.dat\nNarrow\nVARS=V1\n";
    auto session = start(70, 40);
    at_command_screen(*session);
    session->send("1646 u.run\r");
    ASSERT_TRUE(session->wait_for("1646 [u.run]")) << session->screen();
    session->send("\r");
    // The heading centred on 70 columns: (66 - 39 + 1) div 2 = 14 after
    // column 3. The page header: the date, the job title centred in
    // columns 26-45, the command name ending in column 65, the page number
    // in column 70.
    EXPECT_TRUE(session->wait_for("\n" + std::string(16, ' ') + "*** USTATS -- UNIVARIATE STATISTICS ***\n"))
        << session->screen();
    EXPECT_TRUE(session->wait_for(" KALVENSTAT\n Fri Jan  2 03:04:05 2026" + std::string(7, ' ') + "Narrow" +
                                  std::string(21, ' ') + "USTATS    1\n"))
        << session->screen();
    EXPECT_TRUE(session->wait_for("Normal termination of USTATS")) << session->screen();
    session->send("\r");
    at_command_screen(*session);
    quit(*session);
}

TEST_F(TerminalSessionTest, BelowSixtyColumnsItSaysSoOnce) {
    auto session = start(50, 60);
    // Folded between words at the screen's edge, as every line of the window.
    ASSERT_TRUE(session->wait_for("This terminal is 50 columns wide; Kalvenstat needs\n    at least 60, so longer lines are folded."))
        << session->screen();
    at_command_screen(*session);
    quit(*session);
    EXPECT_EQ(session->screen().find("needs at least 60", session->screen().find("needs at least 60") + 1),
              std::string::npos);
}

// The session's last line, after all it showed, says how it ended.
TEST_F(TerminalSessionTest, TheLastLineOfTheSessionSaysItsStatus) {
    auto session = start();
    at_command_screen(*session);
    quit(*session);
    EXPECT_EQ(last_line(*session), "Kalvenstat Terminated with status 0") << session->screen();
}

// The README's session, with its keys, on screens of 24 rows: Enter is OK
// wherever it says so (no dialog waits for a page to be read), and no line
// of the listing is cut or wider than the screen.
TEST_F(TerminalSessionTest, TheReadmeSessionReadsWellOnSmallScreens) {
    for (const int columns : {50, 70, 80}) {
        SCOPED_TRACE(columns);
        auto session = start(columns, 24);
        at_command_screen(*session);
        // Each key waits for the prompt: keys typed ahead are echoed at the
        // end of the dialog's last line, past the screen's width.
        ASSERT_NO_FATAL_FAILURE(open_ustats_on_example(*session, "1072 USTATS\r"));
        session->send("\r");  // runs USTATS with its defaults
        for (;;) {  // Enter shows each next page
            const int seen = session->wait_for_any({"Page full", "Normal termination of USTATS"});
            ASSERT_GE(seen, 0) << session->screen();
            if (seen == 1) break;
            ASSERT_TRUE(session->wait_for("q stops --")) << session->screen();
            session->send("\r");
        }
        ASSERT_TRUE(session->wait_for("\n> ")) << session->screen();
        session->send("\r");  // closes the box after the command
        at_command_screen(*session);
        session->send("1072 QUIT\r");
        ASSERT_TRUE(session->wait_for("Command  1072 [QUIT]")) << session->screen();
        ASSERT_TRUE(session->wait_for("\n> ")) << session->screen();
        session->send("\r");
        const int status = session->wait_for_exit();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << session->screen();

        const std::string screen = session->screen();
        EXPECT_EQ(screen.find("-- more"), std::string::npos) << screen;
        for (const std::string& line : session->lines())
            EXPECT_LE(line.size(), static_cast<std::size_t>(columns)) << line;
        // Skewness (whole) of each variable, and the widest numbers.
        for (const char* text : {"Skewness", "0.435", "1.103", "-0.213", "0.812", "2,809.091", "4,800.000"})
            EXPECT_NE(screen.find(text), std::string::npos) << text << "\n" << screen;
    }
}

// Every dialog fits the screen it opens on (TABLES, the longest, too), a
// full page fills the screen before it pauses, q alone stops there, and a
// column's heading folds between words.
TEST_F(TerminalSessionTest, DialogsAndPagesFitTheScreen) {
    std::ofstream(scratch_.file("u.run"))
        << "USTATS DICTIN=example.dic DATAIN=example.dat\nAll\nVARS=V1-V3 REPETITION=(V3=1$Male/2$Female) NDEC=2\n";
    struct Size {
        int columns;
        int rows;
    };
    for (const Size size : {Size{80, 24}, Size{50, 30}, Size{80, 30}}) {
        SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
        auto session = start(size.columns, size.rows);
        at_command_screen(*session);
        // TABLES, the longest dialog; SEARCH, whose title is wider than 50 columns.
        const std::pair<std::string, std::string> dialogs[] = {{"TABLES", "== Tables and nonparametric tests =="},
                                                               {"SEARCH", "== Search - Binary"}};
        for (const auto& [command, title] : dialogs) {
            session->send("1072 " + command + "\r");
            ASSERT_TRUE(session->wait_for("== Assign Files ==")) << session->screen();
            session->send("1115 example.dic\r");
            ASSERT_TRUE(session->wait_for("1115 [example.dic]")) << session->screen();
            session->send("\r");
            at_command_screen(*session);
            session->send("\r");
            ASSERT_TRUE(session->wait_for(title)) << session->screen();
            ASSERT_TRUE(session->wait_for("\n> ")) << session->screen();
            const std::vector<std::string> lines = session->lines();
            const auto first = std::find_if(lines.rbegin(), lines.rend(),
                                            [&title](const std::string& line) { return line.starts_with(title); });
            ASSERT_NE(first, lines.rend());
            EXPECT_LE(first - lines.rbegin() + 1, size.rows) << session->screen();  // the prompt's line too
            // No line folds on the screen, which would take one more row.
            for (auto line = lines.rbegin(); line != first + 1; ++line)
                EXPECT_LE(static_cast<int>(line->size()), size.columns) << *line;
            session->send(kEsc);
            ASSERT_TRUE(session->wait_for(command + " cancelled by user")) << session->screen();
            ASSERT_TRUE(session->wait_for("\n> ")) << session->screen();
            session->send("\r");
            at_command_screen(*session);
        }

        session->send("1646 u.run\r");
        ASSERT_TRUE(session->wait_for("1646 [u.run]")) << session->screen();
        session->send("\r");
        ASSERT_TRUE(session->wait_for("q stops --")) << session->screen();
        const std::vector<std::string> lines = session->lines();
        // From the command's title, the line above the system's name.
        const auto name = std::find(lines.rbegin(), lines.rend(), " KALVENSTAT");
        ASSERT_NE(name, lines.rend()) << session->screen();
        const auto shown = name - lines.rbegin() + 2;  // the pause's line too
        EXPECT_LE(shown, size.rows) << session->screen();
        EXPECT_GE(shown, size.rows - 1) << session->screen();  // the screen is full
        session->send("q");  // no Enter
        // The rest of the output is held back; the command stops at its
        // next page, or ends when it had none.
        ASSERT_GE(session->wait_for_any({"USTATS cancelled by user", "Normal termination of USTATS"}), 0)
            << session->screen();
        ASSERT_TRUE(session->wait_for("\n> ")) << session->screen();
        const std::string screen = session->screen();
        const std::size_t pause = screen.rfind("q stops --");
        EXPECT_EQ(screen.substr(pause, screen.find("== ", pause) - pause).find(" V1 "), std::string::npos) << screen;
        session->send("\r");
        at_command_screen(*session);
        for (const std::string& line : session->lines()) {
            if (line.find("Jarque") != std::string::npos || line.find("que-Bera") != std::string::npos) {
                EXPECT_NE(line.find("Jarque-Bera"), std::string::npos) << line;
            }
        }
        quit(*session);
    }
}

// Tables fold at the screen's width, and a resized terminal is followed from
// the next command on.
TEST_F(TerminalSessionTest, TablesFoldAtTheScreensWidthAndFollowAResize) {
    std::ofstream(scratch_.file("u.run")) << "USTATS DICTIN=example.dic DATAIN=example.dat\nResized\nVARS=V1-V2\n";
    auto session = start(100, 60);
    // The statistics row of V1 as the last run showed it.
    const auto run = [&] {
        session->send("1646 u.run\r");
        EXPECT_TRUE(session->wait_for("1646 [u.run]")) << session->screen();
        session->send("\r");
        EXPECT_TRUE(session->wait_for("Normal termination of USTATS")) << session->screen();
        const std::vector<std::string> lines = session->lines();
        const auto row = std::find_if(lines.rbegin(), lines.rend(), [](const std::string& line) {
            return line.starts_with(" Age in years    V1           12");
        });
        session->send("\r");
        at_command_screen(*session);
        return row == lines.rend() ? std::string() : *row;
    };
    at_command_screen(*session);
    // N, mean, deviation, skewness, kurtosis and the Jarque-Bera test.
    EXPECT_EQ(run(), " Age in years    V1           12       42.500       16.594        0.435       -0.749        0.659");
    const std::size_t before = session->lines().size();
    session->resize(80, 60);
    EXPECT_EQ(run(), " Age in years    V1           12       42.500       16.594        0.435");
    const std::vector<std::string> lines = session->lines();
    for (std::size_t i = before; i < lines.size(); ++i) EXPECT_LE(lines[i].size(), 80u) << lines[i];
    quit(*session);
}

// A message box folds between words at the terminal's width.
TEST_F(TerminalSessionTest, MessageBoxesFoldBetweenWords) {
    auto session = start(50, 40);
    at_command_screen(*session);
    ASSERT_NO_FATAL_FAILURE(open_ustats_on_example(*session));
    session->send("1561\r");  // the box with the repetition statement's examples
    ASSERT_TRUE(session->wait_for("Press Enter.\n> ")) << session->screen();
    const std::vector<std::string> lines = session->lines();
    const auto first = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.starts_with("Repetition statement: ");
    });
    const auto blank = std::find(first, lines.end(), "");
    ASSERT_NE(blank, lines.end()) << session->screen();
    std::string joined;
    for (auto line = first; line != blank; ++line) {
        EXPECT_LT(line->size(), 50u) << *line;
        joined += (joined.empty() ? "" : " ") + *line;
    }
    EXPECT_EQ(joined,
              "Repetition statement: A REPETITION or GROUP statement defines multiple analyses for up to 25 "
              "categories in the format: Vn=list1[$name1]/list2$name2/... A case not belonging to any "
              "repetition is eliminated. Use \"?\" to browse for variables. If names are omitted, sequential "
              "numbers are used to label the groups.");
    EXPECT_EQ(*(blank + 1), "Examples:");
    EXPECT_EQ(*(blank + 2), "V3=1$One/2$Two");
    session->send("\r");
    ASSERT_TRUE(session->wait_for("\n> ")) << session->screen();
    session->send(kEsc);
    ASSERT_TRUE(session->wait_for("USTATS cancelled by user")) << session->screen();
    ASSERT_TRUE(session->wait_for("\n> ")) << session->screen();
    session->send("\r");
    at_command_screen(*session);
    quit(*session);
}

// A saved run file repeats the session: a RECODE statement corrected in the
// session is saved as corrected, whether it was typed or read from a run
// file, and the saved file runs in batch.
TEST_F(TerminalSessionTest, ACorrectedRecodeStatementIsSavedAsCorrected) {
    std::ofstream(scratch_.file("r.run")) << "RECODE\n RECODE=2\n R3=V1+ & the sum\nEND\n";
    struct Case {
        const char* keys;       // from the Command Screen to the first statement's error
        const char* saved_as;
        const char* expected;   // the saved run file
    };
    const Case cases[] = {
        {"RECODE\r\r1564 R2=V1+\r\r", "typed.run", "RECODE\r\n\r\n RECODE=  1\r\n R2=V1+V2\r\nEND\r\n"},
        {"1646 r.run\r\r", "read.run", "RECODE\r\n\r\n RECODE=2\r\n R2=V1+V2\r\nEND\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved_as);
        auto session = start();
        at_command_screen(*session);
        session->send(c.keys);
        ASSERT_TRUE(session->wait_for("== Recode statement error ==")) << session->screen();
        ASSERT_TRUE(session->wait_for("\n> ")) << session->screen();
        session->send("1564 R2=V1+V2\r\r");
        if (std::string(c.saved_as) == "typed.run") {
            ASSERT_TRUE(session->wait_for("== Recode statements ==")) << session->screen();
            ASSERT_TRUE(session->wait_for("\n> ")) << session->screen();
            session->send("1563\r");  // DONE
        }
        ASSERT_TRUE(session->wait_for("Normal termination of RECODE")) << session->screen();
        ASSERT_TRUE(session->wait_for("\n> ")) << session->screen();
        session->send("1578\r\r");  // Save Runfile, OK
        ASSERT_TRUE(session->wait_for("Enter the name for the runfile:")) << session->screen();
        ASSERT_TRUE(session->wait_for("\n> ")) << session->screen();
        session->send(std::string("1550 ") + c.saved_as + "\r\r");
        ASSERT_TRUE(session->wait_for("RUNFILE saved")) << session->screen();
        session->send("\r");
        at_command_screen(*session);
        quit(*session);
        EXPECT_EQ(read_file(scratch_.file(c.saved_as)), c.expected);

        PtySession::Options batch;
        batch.program = KALVENSTAT_BINARY;
        batch.arguments = {c.saved_as, "saved.lst"};
        batch.directory = scratch_.path();
        batch.environment = {"KALV_DIALOG_SCRIPT="};
        PtySession again(batch);
        const int status = again.wait_for_exit();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << again.screen();
    }
}

// In batch Ctrl-C ends the command abnormally too: exit 90, the reason in the
// print file, and the outputs it held left unplaced. The data come through a
// pipe the test feeds, so that the pass is surely under way, and waiting,
// when the signal comes.
TEST_F(TerminalSessionTest, CtrlCStopsABatchCommandAndKeepsItsOutputsOut) {
    make_feed("feed.dat");
    std::ofstream(scratch_.file("t.run")) << "TRANSFORM DICTIN=example.dic DATAIN=feed.dat DICTOUT=t.dic DATAOUT=t.dat\n"
                                             "Binary\nTYPE=F\n";
    auto session = start(80, 40, {"t.run", "t.lst"});
    const int fd = open_feed(*session, "feed.dat");
    ASSERT_GE(fd, 0) << session->screen();
    const IgnoredBrokenPipes ignored;
    ASSERT_TRUE(feed(fd, 100));
    // The pass has its output's temporary once it writes cases.
    const auto output_staged = [&] {
        for (const fs::directory_entry& entry : fs::directory_iterator(scratch_.path()))
            if (entry.path().filename().string().starts_with("t.dat.kalvnew-")) return true;
        return false;
    };
    while (!output_staged() && session->wait_for_exit(0s) == -1) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(output_staged()) << session->screen();
    session->signal(SIGINT);
    // More records wake the reader, which stops at the next one.
    while (feed(fd, 100) && session->wait_for_exit(0s) == -1) {
    }
    ::close(fd);
    const int status = session->wait_for_exit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 90) << status;
    EXPECT_NE(read_file(scratch_.file("t.lst")).find("***** Stopped by the user"), std::string::npos)
        << read_file(scratch_.file("t.lst"));
    EXPECT_FALSE(fs::exists(scratch_.file("t.dic")));
    EXPECT_FALSE(fs::exists(scratch_.file("t.dat")));
}

}  // namespace
}  // namespace kalv::test_support
