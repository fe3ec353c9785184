// tonara-cli: the waveforms of the Tonara window from scripts. It reuses the
// window's synthesis, rules, readers, writer and drawing, so a file or image
// made here is the one the window makes from the same inputs.
#include "cli/cli_support.h"
#include "cli/commands.h"

#include "build_info.h"
#include "files/file_access.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <memory>

namespace {

using namespace tonara::cli;

const char help_text[] =
    "Usage: tonara-cli COMMAND [ARGUMENTS]\n"
    "\n"
    "Composes, converts, inspects and draws waveforms for the HV903 function\n"
    "generator exactly as the Tonara window does.\n"
    "\n"
    "Commands:\n"
    "  synth     write the .wvt file of the fundamental plus harmonics\n"
    "  convert   write the .wvt file of a CSV file's samples\n"
    "  info      show what a .wvt or CSV file holds, with levels and distortion\n"
    "  render    draw the plot image of a file or of harmonics\n"
    "\n"
    "  -h, --help      this text; \"tonara-cli COMMAND --help\" describes a command\n"
    "  -v, --version   the version and the build date\n"
    "\n"
    "Exit status: 0 done; 1 a file could not be read, was refused or could not be\n"
    "written; 2 wrong arguments. Errors are one line on stderr.\n";

struct command
{
    const char *name;
    int (*run)(const QStringList &);
    bool draws; // needs the graphics system for text in images
};

const command commands[] = {
    {"synth", run_synth, false},
    {"convert", run_convert, false},
    {"info", run_info, false},
    {"render", run_render, true},
};

// The toolkit's own notes (a missing runtime directory, font fallbacks) would
// mix with the one line a failing command prints; only its errors pass.
void toolkit_messages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        fail(exit_failed, message);
}

} // namespace

int main(int argc, char *argv[])
{
    // The arguments are taken before any application object exists, so the
    // toolkit cannot claim one of them (-platform, -style, ...) as its own.
    // File names are kept byte for byte, also those that are not text in
    // the locale's encoding; options read as text see them decoded.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << tonara::file_name_from_bytes(QByteArray(argv[i]));

    if (arguments.isEmpty())
        return fail(exit_bad_usage, QStringLiteral("no command given (try tonara-cli --help)"));
    const QString word = arguments.first();
    if (word == QLatin1String("-h") || word == QLatin1String("--help")) {
        print(QString::fromUtf8(help_text));
        return exit_done;
    }
    if (word == QLatin1String("-v") || word == QLatin1String("--version")) {
        print(QStringLiteral("tonara-cli %1 (compiled %2)\n")
                  .arg(QLatin1String(tonara::version), QLatin1String(tonara::build_date)));
        return exit_done;
    }

    const command *chosen = nullptr;
    for (const command &c : commands) {
        if (word == QLatin1String(c.name))
            chosen = &c;
    }
    if (!chosen)
        return fail(exit_bad_usage,
                    QStringLiteral("unknown command \"%1\" (try tonara-cli --help)").arg(word));

    qInstallMessageHandler(toolkit_messages);
    int app_argc = 1;
    std::unique_ptr<QCoreApplication> app;
    if (chosen->draws) {
        // Images need no display: without a platform of the user's choice
        // the offscreen one serves, also on machines without a screen.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // The axis numbers are sized in points; at the 96 dots per inch of a
        // desktop at normal scaling they get the window's pixels, whatever
        // resolution the platform in use reports.
        QCoreApplication::setAttribute(Qt::AA_Use96Dpi);
        app = std::make_unique<QGuiApplication>(app_argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(app_argc, argv);
    }
    return chosen->run(arguments);
}
