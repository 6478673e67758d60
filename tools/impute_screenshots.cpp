// Writes PNG pictures of impute's window and of its run window (RunLog) in
// the middle of a small run, drawn offscreen (no display needed), for the
// README:
//   impute_screenshots DIRECTORY
// tools/screenshots.sh builds and runs it into docs/screenshots/.
#include <QApplication>
#include <QDir>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "impute/shell/console_shell.h"
#include "impute/window/shell_window.h"
#include "support/impute_survey.h"
#include "support/offscreen_screen.h"

namespace {

// QPixmap picks the image format from the file suffix, so the .png in the name matters. A failed
// write is reported on stderr and returned as false for main to turn into its exit code.
bool save(QWidget& widget, const QString& file) {
    if (widget.grab().save(file)) return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    // The added slash lets file names be appended directly: "docs" gives "docs/impute-shell.png".
    const QString directory = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    // Has to come before the QApplication below, because Qt chooses its platform plugin when that
    // object is constructed.
    kalv::test_support::use_offscreen_screen(1280, 800);
    kalv::test_support::quiet_offscreen_notes();
    // The same pictures on every machine: the clock fixed, no recent files
    // of the user's, a run in a folder of its own.
    setenv("KALV_FIXED_CLOCK", "2026-01-02 03:04:05", 1);
    // The process id keeps two simultaneous runs out of each other's folder; applicationPid() is
    // static, so it works before the application object exists.
    const QString work =
        QDir::temp().filePath(QStringLiteral("impute-screenshots-%1").arg(QCoreApplication::applicationPid()));
    QDir().mkpath(work + "/config");
    setenv("XDG_CONFIG_HOME", qPrintable(work + "/config"), 1);
    QApplication application(argc, argv);

    impute::test_support::SurveySpec spec;
    spec.variables = {{"AGE", impute::test_support::SurveyKind::Continuous, 0.0},
                      {"INCOME", impute::test_support::SurveyKind::Continuous, 0.2},
                      {"OWNER", impute::test_support::SurveyKind::Binary, 0.2},
                      {"CHILDREN", impute::test_support::SurveyKind::Count, 0.2}};
    spec.cases = 500;
    spec.control.multiples = 2;
    spec.control.iterations = 2;
    spec.control.seed = 7;
    const std::string folder = work.toStdString() + "/";
    impute::test_support::write_survey(folder, "survey", spec);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the window opens it.
    std::ofstream(folder + "survey.set") << "Household survey 2026: AGE, INCOME, OWNER, CHILDREN\n"
                                            "Two multiples, two iterations, seed 7\n";

    static char name[] = "impute";
    static char* arguments[] = {name, nullptr};
    impute::shell::ShellServices services = impute::shell::window_services(1, arguments, {});
    // The hook below needs the window, but the window is constructed from services that already
    // hold the hook. The hook therefore captures this pointer by reference, and it is filled in
    // before any run starts.
    impute::window::ShellWindow* shown = nullptr;
    bool written = true;
    // A copy of the original function, taken before the member is replaced; calling
    // services.run_setup from inside the hook would recurse.
    const auto engine = services.run_setup;
    services.run_setup = [&](const std::string& run_path, bool from_command_line, impute::shell::LineShown show_line,
                             impute::shell::EventsDispatched dispatch) {
        bool frame_drawn = false;
        const impute::shell::RunEnd end = engine(run_path, from_command_line, show_line, [&] {
            // Only the first dispatch takes the picture, while engine is still running; each call
            // then forwards to the real dispatch and returns its answer.
            if (!frame_drawn) {
                frame_drawn = true;
                // save() stands left of && so it runs even after an earlier failure, and one false
                // result sticks.
                written = save(*shown, directory + QStringLiteral("impute-shell.png")) && written;
            }
            return dispatch();
        });
        // Taken after engine has returned but before the caller gets the run's result.
        written = save(*shown->run_log(), directory + QStringLiteral("impute-runlog.png")) && written;
        return end;
    };
    impute::window::ShellWindow window(services);
    shown = &window;
    window.resize(720, 420);
    window.show();
    // Stays 1 if the document does not open; otherwise the saves decide.
    int code = 1;
    if (window.open_document(QString::fromStdString(folder + "survey.set"))) {
        window.run_setup();
        code = written ? 0 : 1;
    }
    QDir(work).removeRecursively();
    return code;
}
