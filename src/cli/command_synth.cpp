// synth: the .wvt file of the fundamental plus harmonics, as the window
// saves the waveform of its harmonic table.
#include "cli/cli_files.h"
#include "cli/cli_harmonics.h"
#include "cli/cli_output.h"
#include "cli/commands.h"

namespace tonara::cli {

namespace {

// Writes one period of a fundamental and its harmonics as a .wvt file. run_synth gathers rows from
// the table file and the command line, reads the settings and the output path, checks them against
// the device rules, and only then synthesizes the wave and writes it. The first step that fails
// ends the run with the status it set.
const char help_text[] =
    "Usage: tonara-cli synth [--table FILE] [--harmonic ORDER:PROPORTION:PHASE]...\n"
    "                        [--frequency TEXT] [--amplitude TEXT] [--offset TEXT]\n"
    "                        [--date DATE] [--strict] -o FILE.wvt\n"
    "\n"
    "Writes one period of the fundamental plus the given harmonics (32768 samples,\n"
    "0..16383) as the window saves the waveform of its harmonic table.\n"
    "\n"
    "  --harmonic ORDER:PROPORTION:PHASE\n"
    "                     one harmonic, checked as the add dialog checks it: ORDER one\n"
    "                     of 2..99 and each order once, PROPORTION 0.1..100 per cent of\n"
    "                     the fundamental, PHASE whole degrees from 0 (taken modulo 360).\n"
    "                     Repeat for more harmonics; none gives the fundamental alone.\n"
    "  --table FILE       harmonics from a file (\"-\": stdin), one ORDER:PROPORTION:PHASE\n"
    "                     a line as \"tonara-cli analyse\" prints them; blank lines and\n"
    "                     lines starting with # are left out. They come before the\n"
    "                     --harmonic values, in the file's order\n"
    "%1" // --frequency, --amplitude, --offset
    "                     Values beyond a limit are set to the limit, as in the window.\n"
    "%2" // --date
    "%3" // -o, --strict
    "  -h, --help         this text\n";

} // namespace

int run_synth(const QStringList &arguments)
{
    QList<QCommandLineOption> options = settings_options();
    options << harmonic_option() << table_option() << output_option() << strict_option();
    command_line line(QStringLiteral("synth"), options);
    int status = exit_done;
    const QString help = QString::fromUtf8(help_text).arg(
        settings_options_help(), QLatin1String(date_option_help), QLatin1String(device_rules_help));
    if (!line.parse_or_help(arguments, help, status))
        return status;

    std::vector<harmonic_value> rows;
    wave_settings settings;
    QStringList limited, warnings;
    QString output;
    // Both harmonic readers add to the same rows, the table's first, so the order of these calls
    // is the order of the rows. check_device_rules comes last because it takes the output path and
    // the limited settings that the calls before it fill in. With no harmonics rows stays empty,
    // which gives the fundamental alone.
    if (!expect_positional(line, 0, QString(), status) || !read_harmonic_table(line, rows, status)
        || !read_harmonics(line, rows, status)
        || !read_settings(line, settings, status, &limited) || !read_output(line, output, status)
        || !check_device_rules(line, output, limited, warnings, status))
        return status;

    // Sized before the call, since synthesize_once writes through a bare pointer.
    std::vector<double> wave(sample_count);
    synthesize_once(rows, wave.data());
    if (!write_output(output, compose_synthesized_wvt(settings, wave.data(), sample_count), status))
        return status;
    // Reached only once the file is written, so a failed write shows no warnings.
    warn(line, warnings);
    return exit_done;
}

} // namespace tonara::cli
