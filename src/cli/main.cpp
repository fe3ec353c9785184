// tonara-cli: the waveforms of the Tonara window from scripts. It reuses the
// window's synthesis, rules, readers, writer and drawing, so a file or image
// made here is the one the window makes from the same inputs. Only drawing
// needs the graphics libraries, whose loading would double the start-up of
// every other command: render runs as tonara-cli-render, a program of its
// own installed beside this one, with the same arguments.
#include "cli/batch.h"
#include "cli/cli_output.h"
#include "cli/commands.h"

#include "build_info.h"
#include "core/files/file_access.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#if defined(Q_OS_UNIX)
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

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
    "  analyse   print the harmonic table of a synthesised .wvt file\n"
    "  shape     print the harmonic table of a standard waveform\n"
    "  formula   print the harmonic table of a formula y = f(t)\n"
    "  fit       print the harmonic table nearest to one period of a file\n"
    "  period    write one clean period of a captured record of many as .wvt\n"
    "\n"
    "  -h, --help      this text; \"tonara-cli COMMAND --help\" describes a command\n"
    "  -v, --version   the version and the build date\n"
    "\n"
    "Exit status: 0 done; 1 a file could not be read, was refused or could not be\n"
    "written; 2 wrong arguments. Errors are one line on stderr.\n";

struct command
{
    const char *name;
    int (*run)(const QStringList &); // null: the drawing program runs it
};

int convert_files(const QStringList &arguments)
{
    return run_command({"convert", run_convert, convert_options, ".wvt", false}, arguments);
}

int inspect_files(const QStringList &arguments)
{
    return run_command({"info", run_info, info_options, nullptr, true}, arguments);
}

int fit_files(const QStringList &arguments)
{
    return run_command({"fit", run_fit, fit_file_options, nullptr, true}, arguments);
}

int period_files(const QStringList &arguments)
{
    return run_command({"period", run_period, period_options_list, ".wvt", true}, arguments);
}

const command commands[] = {
    {"synth", run_synth},
    {"convert", convert_files},
    {"info", inspect_files},
    {"render", nullptr},
    {"analyse", run_analyse},
    {"shape", run_shape},
    {"formula", run_formula},
    {"fit", fit_files},
    {"period", period_files},
};

// The drawing program: beside this one in a build, in libexec once installed.
QString drawing_program()
{
#if defined(Q_OS_WIN)
    const QString name = QStringLiteral(TONARA_RENDER_PROGRAM ".exe");
#else
    const QString name = QStringLiteral(TONARA_RENDER_PROGRAM);
#endif
    const QString here = QCoreApplication::applicationDirPath();
    for (const QString &candidate :
         {here + QLatin1Char('/') + name,
          here + QStringLiteral("/../" TONARA_RENDER_INSTALL_DIR "/") + name}) {
        if (QFileInfo(candidate).isExecutable())
            return QDir::cleanPath(candidate);
    }
    return QString();
}

// Hands the whole command line over to the drawing program; its output,
// errors and exit status are the command's.
int run_drawing_program(char *argv[], const QStringList &arguments)
{
    const QString program = drawing_program();
    if (program.isEmpty())
        return fail(exit_failed, QStringLiteral("render: %1 is not installed beside tonara-cli")
                                     .arg(QStringLiteral(TONARA_RENDER_PROGRAM)));
#if defined(Q_OS_UNIX)
    // The argument bytes pass unchanged, whatever their encoding.
    Q_UNUSED(arguments);
    const QByteArray path = QFile::encodeName(program);
    argv[0] = const_cast<char *>(path.constData());
    execv(path.constData(), argv);
    return fail(exit_failed, QStringLiteral("render: cannot start %1: %2")
                                 .arg(program, QString::fromLocal8Bit(std::strerror(errno))));
#else
    // The names as the system holds them, passed on as UTF-16.
    Q_UNUSED(argv);
    const int status = QProcess::execute(program, arguments);
    return status < 0 ? fail(exit_failed, QStringLiteral("render: cannot start %1").arg(program))
                      : status;
#endif
}

} // namespace

int main(int argc, char *argv[])
{
    // The arguments are taken before any application object exists, so the
    // toolkit cannot claim one of them (-platform, -style, ...) as its own.
    const QStringList arguments = program_arguments(argc, argv);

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

    keep_toolkit_notes_quiet();
    int app_argc = 1;
    QCoreApplication app(app_argc, argv);
    if (!chosen->run)
        return run_drawing_program(argv, arguments);
    return chosen->run(arguments);
}
