// tonara-cli-render: the render command of tonara-cli, which starts it with
// the whole command line. A program of its own because only drawing needs the
// graphics libraries.
#include "cli/batch.h"
#include "cli/cli_output.h"
#include "cli/commands.h"
#include "core/files/file_access.h"

#include <QApplication>
#include <QCoreApplication>

int main(int argc, char *argv[])
{
    using namespace tonara::cli;
    // File names as tonara-cli takes them.
    const QStringList arguments = program_arguments(argc, argv);
    if (arguments.isEmpty() || arguments.first() != QLatin1String("render"))
        return fail(exit_bad_usage, QStringLiteral("started as \"tonara-cli render ...\" only"));

    keep_toolkit_notes_quiet();
    // Images need no display: without a platform of the user's choice the
    // offscreen one serves, also on machines without a screen. Windows always
    // has a desktop, and there only its own platform knows the system's fonts
    // (offscreen would draw no axis numbers).
#ifndef Q_OS_WIN
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    // The axis numbers are sized in points; at the 96 dots per inch of a
    // desktop at normal scaling they get the window's pixels, whatever
    // resolution the platform in use reports.
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi);
    int app_argc = 1;
    // Widgets: the measuring view is drawn from the window's own widgets.
    QApplication app(app_argc, argv);
    return run_command({"render", run_render, render_options, ".png", false}, arguments);
}
