// The real program when its window can't open (a display no server answers,
// a module missing or broken), and the libraries a batch run, a dialog
// script and the terminal form load: never the window's.
#include "pty_session.h"

#include "support/child_program.h"
#include "support/scratch_directory.h"

#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace kalv::test_support {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kCommandScreen = "== Command Screen ==";
constexpr const char* kModuleName = "kalvenstat-window.so";
constexpr const char* kDigestName = "kalvenstat-window.so.digest";

// The module with the bytes of its segment of `type` (and, for PT_LOAD, of
// `flags`) from `skip` on overwritten by `fill` (up to 4 KiB of them): damage
// inside a whole file whose headers still hold.
std::string damaged(std::string module, ElfW(Word) type, ElfW(Word) flags, std::size_t skip, char fill) {
    const auto& header = *reinterpret_cast<const ElfW(Ehdr)*>(module.data());
    for (int i = 0; i < header.e_phnum; ++i) {
        const auto& segment = *reinterpret_cast<const ElfW(Phdr)*>(module.data() + header.e_phoff + i * sizeof(ElfW(Phdr)));
        if (segment.p_type != type || (type == PT_LOAD && (segment.p_flags & flags) != flags)) continue;
        // Never the ELF and program headers, which a segment may begin with.
        const std::size_t headers_end = header.e_phoff + header.e_phnum * sizeof(ElfW(Phdr));
        const std::size_t from = std::max<std::size_t>(segment.p_offset + skip, headers_end);
        const std::size_t end = segment.p_offset + segment.p_filesz;
        if (end <= from) continue;
        std::fill_n(module.begin() + static_cast<std::ptrdiff_t>(from), std::min<std::size_t>(end - from, 4096), fill);
        return module;
    }
    ADD_FAILURE() << "no segment of type " << type;
    return module;
}

// A display number no X server listens on (":99" unless one does).
std::string display_without_server() {
    for (int number = 99;; ++number)
        if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(number))) return ":" + std::to_string(number);
}

// Why a display beside QT_QPA_PLATFORM=`platform` opens no window.
std::string shown_nowhere(const std::string& platform) {
    return "QT_QPA_PLATFORM=" + platform + " names a platform that shows the window nowhere (--window opens it there)";
}

// The desktop variables a test session must not inherit, and DISPLAY.
std::vector<std::string> desktop_environment(const std::string& display) {
    return {"DISPLAY=" + display, "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "XDG_SESSION_TYPE="};
}

// The environment with each NAME=value of `changes` in place of NAME's.
std::vector<std::string> with_changes(std::vector<std::string> environment, const std::vector<std::string>& changes) {
    for (const std::string& change : changes) {
        const std::string name = change.substr(0, change.find('=') + 1);
        std::erase_if(environment, [&](const std::string& entry) { return entry.starts_with(name); });
        environment.push_back(change);
    }
    return environment;
}

class WindowChoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"example.dic", "example.dat"})
            fs::copy_file(std::string(KALV_SOURCE_DIR) + "/examples/" + name, scratch_.file(name));
    }

    std::unique_ptr<PtySession> start(const std::string& program, std::vector<std::string> environment,
                                      std::vector<std::string> arguments = {}, int rows = 40) {
        PtySession::Options options;
        options.program = program;
        options.arguments = std::move(arguments);
        options.directory = scratch_.path();
        options.rows = rows;
        options.environment = {"TERM=xterm", "HOME=" + scratch_.path(), "KALV_DIALOG_SCRIPT="};
        options.environment.insert(options.environment.end(), environment.begin(), environment.end());
        return std::make_unique<PtySession>(options);
    }

    static void quit(PtySession& session) {
        ASSERT_TRUE(session.wait_for(kCommandScreen)) << session.screen();
        ASSERT_TRUE(session.wait_for("\n> ")) << session.screen();
        session.send("1007\r");
        const int status = session.wait_for_exit();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << session.screen();
    }

    // A copy of the program in a folder of its own, with `module` written
    // beside it as its window module (none when empty), and `digest` as the
    // module's digest file (none when empty).
    std::string program_copy(const std::string& folder, const std::string& module, const std::string& digest = "") {
        fs::create_directory(scratch_.file(folder));
        const std::string program = scratch_.file(folder + "/kalvenstat");
        fs::copy_file(KALVENSTAT_BINARY, program);
        if (!module.empty()) std::ofstream(scratch_.file(folder + "/" + kModuleName), std::ios::binary) << module;
        if (!digest.empty()) std::ofstream(scratch_.file(folder + "/" + kDigestName), std::ios::binary) << digest;
        return program;
    }

    // The program with standard input from /dev/null and standard output
    // discarded; its wait status, and what it wrote to standard error. One
    // still running after a minute waits for good: it is killed.
    struct Ended {
        int status = -1;
        std::string error;
    };
    Ended run_unattended(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
        std::vector<std::string> words{KALVENSTAT_BINARY};
        words.insert(words.end(), arguments.begin(), arguments.end());
        const ChildEnd end = run_child({.words = words,
                                        .folder = scratch_.path(),
                                        .err = scratch_.file("stderr.txt"),
                                        .environment = environment,
                                        .end_within_seconds = 60});
        return {end.status, end.err};
    }

    ScratchDirectory scratch_{"kalv-window-choice"};
};

// The display's server is gone, the module is missing, cut short or no
// library, Qt can't start the platform it is asked for, a Wayland display
// is gone: one line says so (naming the variable that is set), and the
// terminal form runs. Nothing aborts or crashes.
TEST_F(WindowChoiceTest, AWindowThatCannotOpenLeavesTheTerminalFormAndOneLine) {
    const std::string display = display_without_server();
    struct Case {
        std::string program;
        std::string says;
        std::vector<std::string> environment;  // over the desktop's
    };
    const std::string alone = program_copy("alone", "");
    std::vector<Case> cases = {
        {program_copy("broken", "not a library\n"), "kalvenstat: the window could not be loaded (", {}},
    };
#if KALV_WINDOW_MODULE
    cases.push_back({alone, "kalvenstat: the window's module was not found beside the program (looked for " +
                                scratch_.file("alone/") + kModuleName + "); the Command Screen runs in the terminal.",
                     {}});
    // A copy that stopped early is never mapped: the loader would touch pages
    // beyond its end.
    const std::string module = read_file(fs::path(KALVENSTAT_BINARY).parent_path() / kModuleName);
    for (const std::size_t size : {std::size_t{1024}, module.size() / 2, module.size() - 1}) {
        const std::string folder = "cut" + std::to_string(size);
        cases.push_back({program_copy(folder, module.substr(0, size)),
                         "kalvenstat: the window could not be loaded (" + scratch_.file(folder + "/") + kModuleName +
                             " is cut short: its " + std::to_string(size) + " bytes end before its ",
                         {}});
    }
    // Damage inside the file, its size and headers whole: the loader would
    // run zeroed or trapping code, follow a spoiled dynamic section, or stop
    // on spoiled relocations. The digest the build wrote beside it tells.
    const std::string digest = read_file(fs::path(KALVENSTAT_BINARY).parent_path() / kDigestName);
    struct Damage {
        const char* folder;
        std::string module;
    };
    const Damage damages[] = {
        {"text-zeroed", damaged(module, PT_LOAD, PF_X, 0, '\0')},
        {"text-int3", damaged(module, PT_LOAD, PF_X, 256, '\xcc')},
        {"dynamic-ff", damaged(module, PT_DYNAMIC, 0, 0, '\xff')},
        {"data-zeroed", damaged(module, PT_LOAD, PF_W, 0, '\0')},
    };
    for (const Damage& damage : damages) {
        const std::string folder = damage.folder;
        cases.push_back({program_copy(folder, damage.module, digest),
                         "kalvenstat: the window could not be loaded (" + scratch_.file(folder + "/") + kModuleName +
                             " is damaged: it does not match its digest in " + kDigestName +
                             "); the Command Screen runs in the terminal.",
                         {}});
    }
    cases.push_back({program_copy("undigested", module),
                     "kalvenstat: the window could not be loaded (" + scratch_.file("undigested/") + kModuleName +
                         " cannot be checked: its digest " + scratch_.file("undigested/") + kDigestName +
                         " is missing); the Command Screen runs in the terminal.",
                     {}});
    cases.push_back({program_copy("bad-digest", module, "not a digest\n"),
                     "kalvenstat: the window could not be loaded (" + scratch_.file("bad-digest/") + kDigestName +
                         " holds no digest of the module); the Command Screen runs in the terminal.",
                     {}});
    // A library for another machine: not "No such file or directory".
    std::string other_machine = module;
    auto& machine = reinterpret_cast<ElfW(Ehdr)*>(other_machine.data())->e_machine;
    machine = machine == EM_AARCH64 ? EM_X86_64 : EM_AARCH64;
    cases.push_back({program_copy("other-machine", other_machine, digest),
                     "kalvenstat: the window could not be loaded (" + scratch_.file("other-machine/") + kModuleName +
                         " is not a library of this machine's kind); the Command Screen runs in the terminal.",
                     {}});
    // A module, or a program's folder, that another user could change
    // between the checks and the load: refused with the reason.
    const std::string open_folder = program_copy("open-folder", module, digest);
    fs::permissions(scratch_.file("open-folder"), fs::perms::all);
    cases.push_back({open_folder,
                     "kalvenstat: the window could not be loaded (the program's folder " +
                         scratch_.file("open-folder") +
                         " can be written by other users (mode 0777)); the Command Screen runs in the terminal.",
                     {}});
    const std::string open_module = program_copy("open-module", module, digest);
    fs::permissions(scratch_.file("open-module/") + kModuleName, fs::perms::others_write, fs::perm_options::add);
    cases.push_back({open_module,
                     "kalvenstat: the window could not be loaded (the module " + scratch_.file("open-module/") +
                         kModuleName + " can be written by other users (mode 0646)); the Command Screen runs in the "
                         "terminal.",
                     {}});
    // Something that is no file at the module's name is said to be that, not
    // missing; a pipe there is never opened (the program would wait on it).
    const std::vector<std::pair<std::string, std::function<void(const std::string&)>>> irregular = {
        {"folder", [](const std::string& path) { fs::create_directory(path); }},
        {"pipe", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
        {"dev-zero", [](const std::string& path) { fs::create_symlink("/dev/zero", path); }},
    };
    for (const auto& [folder, plant] : irregular) {
        const std::string program = program_copy(folder, "");
        plant(scratch_.file(folder + "/") + kModuleName);
        cases.push_back({program,
                         "kalvenstat: the window could not be loaded (" + scratch_.file(folder + "/") + kModuleName +
                             " is not a regular file); the Command Screen runs in the terminal.",
                         {}});
    }
    // The program copied with its module and the module's digest, as the
    // build leaves them: the module is whole and loads, and only the display
    // is missing.
    cases.push_back(
        {program_copy("copied", module, digest),
         "kalvenstat: DISPLAY=" + display + ": the display cannot be opened; the Command Screen runs in the terminal.",
         {}});
    cases.push_back(
        {KALVENSTAT_BINARY,
         "kalvenstat: DISPLAY=" + display + ": the display cannot be opened; the Command Screen runs in the terminal.",
         {}});
    // A platform that can't be loaded, and one that loads but has no screen
    // (no frame buffer), where Qt would abort at the first window.
    for (const std::string platform : {"nonexistent", "linuxfb"})
        cases.push_back({KALVENSTAT_BINARY,
                         "kalvenstat: Qt cannot start the window's platform \"" + platform +
                             "\" (QT_QPA_PLATFORM); the Command Screen runs in the terminal.",
                         {"QT_QPA_PLATFORM=" + platform}});
    cases.push_back({KALVENSTAT_BINARY,
                     "kalvenstat: WAYLAND_DISPLAY=wayland-gone: the Wayland display cannot be opened; the Command "
                     "Screen runs in the terminal.",
                     {"DISPLAY=", "WAYLAND_DISPLAY=wayland-gone", "XDG_RUNTIME_DIR=" + scratch_.path()}});
#else
    cases.push_back({alone,
                     "kalvenstat: this build has no window (it was built without Qt 6); the Command Screen runs in "
                     "the terminal.",
                     {}});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        auto session = start(c.program, with_changes(desktop_environment(display), c.environment));
        ASSERT_TRUE(session->wait_for(c.says)) << session->screen();
        quit(*session);
        const std::string screen = session->screen();
        EXPECT_EQ(screen.find("kalvenstat:"), screen.rfind("kalvenstat:")) << "said more than once:\n" << screen;
        EXPECT_EQ(screen.find("Reinstalling"), std::string::npos) << screen;
    }
}

// The lines from the last Command Screen's title to its prompt.
std::vector<std::string> last_command_screen(const std::string& screen) {
    std::vector<std::string> lines;
    const std::size_t from = screen.rfind(kCommandScreen);
    if (from == std::string::npos) return lines;
    std::size_t start = from;
    while (start < screen.size()) {
        const std::size_t end = std::min(screen.find('\n', start), screen.size());
        lines.push_back(screen.substr(start, end - start));
        if (lines.back() == "> ") break;
        start = end + 1;
    }
    return lines;
}

// At 80x24 the reason is said again under the first Command Screen, which
// fits the screen with it: it stays to be read, where the line said at
// start-up is gone with the screen cleared for the Command Screen. A Command
// Screen shown later does not repeat it.
TEST_F(WindowChoiceTest, TheReasonIsShownAgainUnderTheFirstCommandScreen) {
#if KALV_WINDOW_MODULE
    const std::string reason = "Qt cannot start the window's platform \"nonexistent\" (QT_QPA_PLATFORM)";
    const std::vector<std::string> environment = {"QT_QPA_PLATFORM=nonexistent"};
#else
    const std::string reason = "this build has no window (it was built without Qt 6)";
    const std::vector<std::string> environment;
#endif
    auto session = start(KALVENSTAT_BINARY, with_changes(desktop_environment(display_without_server()), environment),
                         {}, 24);
    ASSERT_TRUE(session->wait_for(kCommandScreen)) << session->screen();
    ASSERT_TRUE(session->wait_for("\n> ")) << session->screen();
    std::vector<std::string> shown = last_command_screen(session->screen());
    ASSERT_GE(shown.size(), 3u) << session->screen();
    EXPECT_LE(shown.size(), 24u) << "the Command Screen and the reason do not fit 24 rows:\n" << session->screen();
    EXPECT_EQ(shown[shown.size() - 2], reason) << session->screen();
    EXPECT_TRUE(shown[shown.size() - 3].starts_with("NUMBER acts;")) << session->screen();

    // Enter with no command shows the Command Screen again.
    session->send("\r");
    ASSERT_TRUE(session->wait_for(kCommandScreen)) << session->screen();
    ASSERT_TRUE(session->wait_for("\n> ")) << session->screen();
    shown = last_command_screen(session->screen());
    EXPECT_TRUE(std::none_of(shown.begin(), shown.end(), [&](const std::string& line) { return line == reason; }))
        << session->screen();
    session->send("1007\r");
    const int status = session->wait_for_exit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << session->screen();
}

// With nothing to show the Command Screen on, neither a window nor a
// terminal, the program says why and ends with code 3: a session that can
// do nothing does not end as a success.
TEST_F(WindowChoiceTest, WithoutAWindowOrATerminalTheProgramEndsWithCode3) {
    const std::string display = display_without_server();
    const std::string either = ", and there is no terminal for the Command Screen either.\n";
    struct Case {
        std::vector<std::string> environment;  // over the desktop's
        std::vector<std::string> arguments;
        std::string says;
    };
    std::vector<Case> cases = {
        {{}, {"--terminal"}, "kalvenstat: there is no terminal for the Command Screen (standard input is not one).\n"},
    };
#if KALV_WINDOW_MODULE
    cases.push_back({{}, {}, "kalvenstat: DISPLAY=" + display + ": the display cannot be opened" + either});
    cases.push_back({{"DISPLAY="}, {},
                     "kalvenstat: no display for the window (DISPLAY and WAYLAND_DISPLAY are not set)" + either});
    for (const std::string platform : {"nonexistent", "linuxfb"})
        cases.push_back({{"QT_QPA_PLATFORM=" + platform}, {"--window"},
                         "kalvenstat: Qt cannot start the window's platform \"" + platform + "\" (QT_QPA_PLATFORM)" +
                             either});
    // A display beside a platform that shows the window nowhere is no desktop.
    cases.push_back({{"QT_QPA_PLATFORM=offscreen"}, {}, "kalvenstat: " + shown_nowhere("offscreen") + either});
#else
    cases.push_back({{"DISPLAY="}, {}, "kalvenstat: this build has no window (it was built without Qt 6)" + either});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        const Ended ended = run_unattended(c.arguments, with_changes(desktop_environment(display), c.environment));
        EXPECT_TRUE(WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 3) << ended.status;
        EXPECT_EQ(ended.error, c.says);
    }
}

// With a display set, so that nothing but the form chosen keeps the window
// out: a batch run, a dialog script and the terminal form load no GUI
// library and not the window's module; nor does a session beside a Qt
// platform that shows the window nowhere (a container's offscreen), which
// says so and runs in the terminal.
TEST_F(WindowChoiceTest, BatchRunsDialogScriptsAndTheTerminalFormLoadNoGuiLibrary) {
    std::ofstream(scratch_.file("trivial.run")) << "USTATS DICTIN=example.dic DATAIN=example.dat\r\n"
                                                   "Trivial\r\nVARS=V1-V3\r\n";
    std::ofstream(scratch_.file("quit.script")) << "expect 117\nset 1072 QUIT\npress 1\n";
    const std::vector<std::string> gui = {"Qt6", "libX", "libxcb", "libxkb", "wayland", "libEGL",
                                          "libGL", "libOpenGL", "fontconfig", "freetype", "harfbuzz",
                                          "libicu", "libpng", "glib", "dbus", std::string(kModuleName)};
    const std::string display = display_without_server();
    enum class Form { Batch, Script, Terminal, ShownNowhere };
    struct Case {
        const char* name;
        Form form;
        std::string platform;   // QT_QPA_PLATFORM
    };
    for (const Case& c : {Case{"batch run", Form::Batch, ""}, Case{"dialog script", Form::Script, ""},
                          Case{"terminal form", Form::Terminal, ""},
                          Case{"beside offscreen", Form::ShownNowhere, "offscreen"},
                          Case{"beside minimal", Form::ShownNowhere, "minimal"}}) {
        SCOPED_TRACE(c.name);
        const std::string traces = scratch_.file(std::string("trace-") + c.name);
        fs::create_directory(traces);
        std::vector<std::string> environment =
            with_changes(desktop_environment(display), {"QT_QPA_PLATFORM=" + c.platform});
        environment.insert(environment.end(), {"LD_DEBUG=files", "LD_DEBUG_OUTPUT=" + traces + "/ld"});
        if (c.form == Form::Terminal) {
            auto session = start(KALVENSTAT_BINARY, environment, {"--terminal"});
            quit(*session);
        } else if (c.form == Form::ShownNowhere) {
#if KALV_WINDOW_MODULE
            const std::string why = shown_nowhere(c.platform);
#else
            const std::string why = "this build has no window (it was built without Qt 6)";
#endif
            auto session = start(KALVENSTAT_BINARY, environment);
            ASSERT_TRUE(session->wait_for("kalvenstat: " + why + "; the Command Screen runs in the terminal."))
                << session->screen();
            quit(*session);
        } else {
            if (c.form == Form::Script) environment.push_back("KALV_DIALOG_SCRIPT=" + scratch_.file("quit.script"));
            const Ended ended = run_unattended(c.form == Form::Batch ? std::vector<std::string>{"trivial.run"}
                                                                     : std::vector<std::string>{},
                                               environment);
            EXPECT_TRUE(WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 0) << ended.status << ended.error;
        }
        const std::vector<std::string> libraries = loaded_libraries(traces);
        // The trace works: the C library is in it.
        EXPECT_TRUE(std::any_of(libraries.begin(), libraries.end(),
                                [](const std::string& name) { return name.find("libc.so") != std::string::npos; }));
        for (const std::string& library : libraries)
            for (const std::string& name : gui) EXPECT_EQ(library.find(name), std::string::npos) << library;
    }
}

}  // namespace
}  // namespace kalv::test_support
