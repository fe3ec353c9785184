// convert: the .wvt file the window writes after opening a CSV file.
#include "cli/batch.h"
#include "cli/cli_files.h"
#include "cli/cli_options.h"
#include "cli/cli_output.h"
#include "cli/commands.h"

namespace tonara::cli {

namespace {

// Converts one CSV file to a .wvt file. run_convert first settles everything the command line can
// decide, then opens the input, checks that its samples can be written, and only then composes the
// text and writes it. Samples and data range come from the CSV, the remaining settings from the
// options. A failure at any step returns its status at once, so the later steps can rely on the
// earlier ones.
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
    "%1" // --frequency, --amplitude, --offset
    "%2" // --date
    "%3" // --layout, --column
    "%4" // -o, --strict
    "  --out-dir DIR      for several CSV files: each gives DIR/NAME.wvt, NAME its\n"
    "                     name without the last suffix; -o is then refused\n"
    "%5" // -j
    "  -h, --help         this text\n"
    "\n"
    "Lines that are not read (beyond 32768, or beyond the count of a written file)\n"
    "are named in a line on stderr; a CSV file without samples gives exit status 1.\n"
    "%6"; // several files

} // namespace

// Stands outside the unnamed namespace, so code elsewhere can build the same list. run_convert
// parses with it, so an option added here is accepted at once but still needs its line in the help
// text.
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
    // The six texts replace %1 to %6 in this order. A single arg call does it in one pass, so a
    // percent sign inside one of the inserted texts is not mistaken for a marker.
    const QString help = QString::fromUtf8(help_text).arg(
        settings_options_help(), QLatin1String(date_option_help), QLatin1String(csv_options_help),
        QLatin1String(device_rules_help), QLatin1String(batch_options_help), QLatin1String(batch_help));
    if (!line.parse_or_help(arguments, help, status))
        return status;

    wave_settings settings;
    QStringList limited, warnings;
    QString output;
    // The order matters: read_settings fills limited and read_output fills output, and
    // check_device_rules takes both. The chain stops at the first false, so status belongs to the
    // step that failed.
    if (!expect_positional(line, 1, QStringLiteral("the CSV file to convert"), status)
        || !read_settings(line, settings, status, &limited) || !read_output(line, output, status)
        || !check_device_rules(line, output, limited, warnings, status))
        return status;

    const QString input = line.positional().first();
    // Decided from the name alone, before the file is opened, hence a usage error and not a failed
    // read.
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
    // The message names the output and not the input, since it is the writing that cannot be done.
    if (!unwritable.isEmpty())
        return fail(exit_failed, QStringLiteral("cannot write %1: %2").arg(output, unwritable));

    // The range passed is the one held with the CSV samples, so the settings given by option do
    // not alter it.
    const std::string text =
        compose_csv_sourced_wvt(settings, file.csv.range_min, file.csv.range_max, file.csv);
    if (!write_output(output, text, status))
        return status;
    // Held back until the file is written, so a run that fails earlier shows its error without
    // these warnings.
    warn(line, warnings);
    return exit_done;
}

} // namespace tonara::cli
