// synth: the .wvt file of the fundamental plus harmonics, as the window
// saves the waveform of its harmonic table.
#include "cli/cli_support.h"
#include "cli/commands.h"

namespace tonara::cli {

namespace {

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
    "  --frequency TEXT   output frequency, read as the window's field reads it:\n"
    "                     \"1.5k\", \"2 MHz\", \"440\" (default 1 KHz; 0.001 Hz..2 MHz)\n"
    "  --amplitude TEXT   output amplitude: \"500 mV\", \"2.5\" (default 5 V; 1 mV..10 V)\n"
    "  --offset TEXT      DC offset: \"-250 mV\", \"1.2 V\" (default 0 V; -5 V..5 V)\n"
    "                     Values beyond a limit are set to the limit, as in the window.\n"
    "  --date DATE        the [date] line, \"yyyy-MM-dd hh:mm:ss\" (default: now, local time)\n"
    "  -o, --output FILE  the .wvt file; an existing file is replaced only once the\n"
    "                     new one is written whole. The device loads only names of\n"
    "                     at most 8 characters before the .wvt suffix: another name\n"
    "                     is written with a warning on stderr, as is a setting\n"
    "                     beyond its range\n"
    "  --strict           make each of those warnings an error: exit status 2 and\n"
    "                     nothing written\n"
    "  -h, --help         this text\n";

} // namespace

int run_synth(const QStringList &arguments)
{
    QList<QCommandLineOption> options = settings_options();
    options << harmonic_option() << table_option() << output_option() << strict_option();
    command_line line(QStringLiteral("synth"), options);
    int status = exit_done;
    if (!line.parse_or_help(arguments, help_text, status))
        return status;

    std::vector<harmonic_value> rows;
    wave_settings settings;
    QStringList limited, warnings;
    QString output;
    if (!expect_positional(line, 0, QString(), status) || !read_harmonic_table(line, rows, status)
        || !read_harmonics(line, rows, status)
        || !read_settings(line, settings, status, &limited) || !read_output(line, output, status)
        || !check_device_rules(line, output, limited, warnings, status))
        return status;

    std::vector<double> wave(sample_count);
    synthesize_once(rows, wave.data());
    if (!write_output(output, compose_synthesized_wvt(settings, wave.data(), sample_count), status))
        return status;
    warn(line, warnings);
    return exit_done;
}

} // namespace tonara::cli
