// convert: the .wvt file the window writes after opening a CSV file.
#include "cli/batch.h"
#include "cli/cli_support.h"
#include "cli/commands.h"

namespace tonara::cli {

namespace {

const char help_text[] =
    "Usage: tonara-cli convert IN.csv [--frequency TEXT] [--amplitude TEXT] [--offset TEXT]\n"
    "                          [--date DATE] [--layout LAYOUT] [--column N] [--strict] -o OUT.wvt\n"
    "       tonara-cli convert IN.csv... [OPTIONS] --out-dir DIR [-j N]\n"
    "\n"
    "Writes the .wvt file the window saves after opening a CSV file: the CSV's own\n"
    "samples in five-decimal form and their data range. A CSV file whose line 2\n"
    "holds a whole-number count in field 6 gives that many samples from field 1 of\n"
    "line 2 on; any other gives the samples of its numeric block (see --layout).\n"
    "\n"
    "  IN.csv             the CSV file; its name must contain \".csv\" and not \".wvt\"\n"
    "                     (in any letter case), as the window chooses its reader\n"
    "  --frequency TEXT   output frequency, read as the window's field reads it:\n"
    "                     \"1.5k\", \"2 MHz\", \"440\" (default 1 KHz; 0.001 Hz..2 MHz)\n"
    "  --amplitude TEXT   output amplitude: \"500 mV\", \"2.5\" (default 5 V; 1 mV..10 V)\n"
    "  --offset TEXT      DC offset: \"-250 mV\", \"1.2 V\" (default 0 V; -5 V..5 V)\n"
    "  --date DATE        the [date] line, \"yyyy-MM-dd hh:mm:ss\" (default: now, local time)\n"
    "%1"
    "  -o, --output FILE  the .wvt file; an existing file is replaced only once the\n"
    "                     new one is written whole. The device loads only names of\n"
    "                     at most 8 characters before the .wvt suffix: another name\n"
    "                     is written with a warning on stderr, as is a setting\n"
    "                     beyond its range\n"
    "  --strict           make each of those warnings an error: exit status 2 and\n"
    "                     nothing written\n"
    "  --out-dir DIR      for several CSV files: each gives DIR/NAME.wvt, NAME its\n"
    "                     name without the last suffix; -o is then refused\n"
    "%2"
    "  -h, --help         this text\n"
    "\n"
    "Lines that are not read (beyond 32768, or beyond the count of a written file)\n"
    "are named in a line on stderr; a CSV file without samples gives exit status 1.\n"
    "%3";

} // namespace

QList<QCommandLineOption> convert_options()
{
    QList<QCommandLineOption> options = settings_options();
    options << output_option() << strict_option() << csv_read_options();
    return options;
}

int run_convert(const QStringList &arguments)
{
    command_line line(QStringLiteral("convert"), convert_options());
    int status = exit_done;
    const QByteArray help = QString::fromUtf8(help_text)
                                .arg(QLatin1String(csv_options_help), QLatin1String(batch_options_help),
                                     QLatin1String(batch_help))
                                .toUtf8();
    if (!line.parse_or_help(arguments, help.constData(), status))
        return status;

    wave_settings settings;
    QStringList limited, warnings;
    QString output;
    if (!expect_positional(line, 1, QStringLiteral("the CSV file to convert"), status)
        || !read_settings(line, settings, status, &limited) || !read_output(line, output, status)
        || !check_device_rules(line, output, limited, warnings, status))
        return status;

    const QString input = line.positional().first();
    if (waveform_kind_of(input) == waveform_kind::wvt)
        return fail(exit_bad_usage,
                    QStringLiteral("convert: %1 is read as a .wvt file; convert takes a CSV file")
                        .arg(input));
    csv_options csv;
    if (!read_csv_options(line, input, csv, status))
        return status;
    opened_waveform file;
    if (!open_file(input, file, status, csv))
        return status;

    // Checked before anything is written, so the old target stays whole.
    const QString unwritable = unwritable_sample_text(file.csv);
    if (!unwritable.isEmpty())
        return fail(exit_failed, QStringLiteral("cannot write %1: %2").arg(output, unwritable));

    const std::string text =
        compose_csv_sourced_wvt(settings, file.csv.range_min, file.csv.range_max, file.csv);
    if (!write_output(output, text, status))
        return status;
    warn(line, warnings);
    return exit_done;
}

} // namespace tonara::cli
