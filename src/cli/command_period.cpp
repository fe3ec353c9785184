// period: one period out of a captured record of many, resampled to the
// device's sample count and written as the window writes a CSV-sourced file.
#include "cli/batch.h"
#include "cli/cli_files.h"
#include "cli/cli_output.h"
#include "cli/commands.h"
#include "cli/period_support.h"

#include <QJsonDocument>

#include <cstdio>

namespace tonara::cli {

namespace {

// Extracts one averaged period from a longer record and saves it as a .wvt file. run_period reads
// the options, opens the record and passes its samples to extract_period through period_of_file,
// then wraps the result as csv_samples so that the writer for CSV-sourced files can take it.
// Figures about the extraction are reported only once the file is written. The functions for the
// --periods option, the extraction and the figures lie outside the unnamed namespace and take the
// command's name from the command line, so they are not tied to this command.
const char help_text[] =
    "Usage: tonara-cli period FILE [--periods auto|P] [--layout L] [--column N] [--json]\n"
    "                         [--frequency TEXT] [--amplitude TEXT] [--offset TEXT]\n"
    "                         [--date DATE] [--strict] -o OUT.wvt\n"
    "       tonara-cli period FILE... [OPTIONS] --out-dir DIR [-j N]\n"
    "\n"
    "Takes one clean period out of a record of many (a scope's CSV export, a .wvt\n"
    "file): the period is found to a fraction of a sample, every whole period in\n"
    "the record is averaged (noise falls with the square root of their number),\n"
    "and the average is resampled to 32768 values without a jump where it repeats.\n"
    "OUT.wvt holds those values as a CSV file's samples are written: five decimals\n"
    "and the [datarange] of the values, so the device plays the captured shape.\n"
    "\n"
    "%1" // --periods
    "%2" // --layout, --column
    "  --json             print the figures as one JSON object on stdout\n"
    "%3" // --frequency, --amplitude, --offset
    "%4" // --date
    "%5" // -o, --strict
    "  --out-dir DIR      for several files: each gives DIR/NAME.wvt\n"
    "%6" // -j
    "  -h, --help         this text\n"
    "\n"
    "On stderr: the periods found, the samples in one period, the whole periods\n"
    "averaged, the confidence (the share of the record the repeated period\n"
    "explains) and how much the periods differ from their average (RMS, per cent\n"
    "of its range). A record that does not repeat (noise, a single event, a sweep)\n"
    "or holds fewer than 1.5 periods is refused with exit status 1; nothing is\n"
    "written.\n"
    "%7"; // several files

} // namespace

// The 1.5 in this text and in the message of read_periods is typed out, whereas the check itself
// uses least_periods, so a change to that constant has to be carried into both texts.
const char periods_option_help[] =
    "  --periods auto|P   the periods the record holds: found from the record\n"
    "                     (auto, the default) or about P (at least 1.5), which\n"
    "                     settles a record that nearly repeats within a period\n";

QCommandLineOption periods_option()
{
    return QCommandLineOption(QStringLiteral("periods"), QStringLiteral("Periods in the record."),
                              QStringLiteral("P"));
}

// Changes options.periods only when a number is given. On false, status is set and the options
// should not be used, since a refused number may already have been stored in them.
bool read_periods(const command_line &line, period_options &options, int &status)
{
    QString text;
    if (!line.single(QStringLiteral("periods"), text, status))
        return false;
    // An absent option leaves the text empty, so it takes the same path as "auto": the field keeps
    // the value period_options started with.
    if (text.isEmpty() || text == QLatin1String("auto"))
        return true;
    bool ok = false;
    options.periods = text.toDouble(&ok);
    // The negated comparison also refuses NaN, which would slip through a plain "less than" test.
    // Fractions are allowed: 2.5 passes, while 1.2 is refused.
    if (!ok || !(options.periods >= least_periods)) {
        status = fail(exit_bad_usage, QStringLiteral("%1: --periods must be auto or a number of at "
                                                     "least 1.5, not \"%2\"")
                                          .arg(line.command(), text));
        return false;
    }
    return true;
}

// Runs the extraction and turns a failure into a message with the command's name and the path.
// period is overwritten in either case, but holds a usable result only when true is returned;
// status is touched only on failure.
bool period_of_file(const command_line &line, const QString &path, const opened_waveform &file,
                    const period_options &options, extracted_period &period, int &status)
{
    period = extract_period(file.samples.data(), int(file.samples.size()), options);
    if (period.ok())
        return true;
    status = fail(exit_failed,
                  QStringLiteral("%1: %2: %3").arg(line.command(), path, period_problem_text(period, true)));
    return false;
}

// Holds the figures but not the samples, which go into the written file. The keys are what scripts
// read, so renaming one breaks them.
QJsonObject period_json(const extracted_period &period)
{
    return {{QStringLiteral("periods"), period.periods},
            {QStringLiteral("period_samples"), period.period_samples},
            {QStringLiteral("whole_periods"), period.whole_periods},
            {QStringLiteral("confidence"), period.confidence},
            {QStringLiteral("spread_percent"), period.spread_percent},
            {QStringLiteral("range_min"), period.range_min},
            {QStringLiteral("range_max"), period.range_max}};
}

// The arg calls fill %1 and %2, then %3, then %4 and %5, so the order of the calls must follow the
// numbering. Fixed decimals keep the figures steady in width: 4.25 periods print as "4.2500".
QString period_figures_text(const extracted_period &period)
{
    return QStringLiteral("%1 periods found, %2 samples each; %3 whole periods averaged\n"
                          "confidence %4; the periods differ by %5 % RMS of the range\n")
        .arg(QString::number(period.periods, 'f', 4), QString::number(period.period_samples, 'f', 4))
        .arg(period.whole_periods)
        .arg(QString::number(period.confidence, 'f', 4), QString::number(period.spread_percent, 'f', 3));
}

// The options shared with other commands come first; --periods and --json are what this one adds
// to them.
QList<QCommandLineOption> period_options_list()
{
    QList<QCommandLineOption> options = settings_options();
    options << output_option() << strict_option() << csv_read_options() << periods_option()
            << QCommandLineOption(QStringLiteral("json"), QStringLiteral("JSON output."));
    return options;
}

int run_period(const QStringList &arguments)
{
    command_line line(QStringLiteral("period"), period_options_list());
    int status = exit_done;
    const QString help = QString::fromUtf8(help_text)
                             .arg(QLatin1String(periods_option_help), QLatin1String(csv_options_help),
                                  settings_options_help(), QLatin1String(date_option_help),
                                  QLatin1String(device_rules_help), QLatin1String(batch_options_help),
                                  QLatin1String(batch_help));
    if (!line.parse_or_help(arguments, help, status))
        return status;

    wave_settings settings;
    QStringList limited, warnings;
    QString output;
    period_options options;
    // Everything that depends on the command line alone is settled before the record is opened, so
    // a mistyped option costs no extraction. read_settings must run before check_device_rules,
    // which takes the limited list it fills.
    if (!expect_positional(line, 1, QStringLiteral("the record to take a period from"), status)
        || !read_periods(line, options, status) || !read_settings(line, settings, status, &limited)
        || !read_output(line, output, status) || !check_device_rules(line, output, limited, warnings, status))
        return status;

    const QString input = line.positional().first();
    csv_options csv;
    opened_waveform file;
    extracted_period period;
    // Each step needs the one before: the CSV options decide how the file is read, and the
    // extraction works on the samples read. The chain stops at the first failure, before anything
    // is written.
    if (!read_csv_options(line, input, csv, status) || !open_file(input, file, status, csv)
        || !period_of_file(line, input, file, options, period, status))
        return status;

    csv_samples values;
    // The three count fields must agree with one another and with the number of samples put in
    // below, as they describe the same list once as numbers and once as text.
    values.count = values.present = sample_count;
    values.count_text = std::to_string(sample_count);
    values.samples = period.samples;
    // The range comes from the extracted period and not from the record, so it fits the averaged
    // values that are written.
    values.range_min = period.range_min;
    values.range_max = period.range_max;
    // Tested before write_output is called, so values that cannot be written leave an existing
    // target as it was.
    const QString unwritable = unwritable_sample_text(values);
    if (!unwritable.isEmpty())
        return fail(exit_failed, QStringLiteral("cannot write %1: %2").arg(output, unwritable));
    if (!write_output(output, compose_csv_sourced_wvt(settings, values.range_min, values.range_max, values),
                      status))
        return status;
    warn(line, warnings);

    // JSON goes to stdout for other programs, the plain text to stderr for a person. That text
    // contains a percent sign, so it is passed as an argument to "%s" and never as the format
    // itself.
    if (line.is_set(QStringLiteral("json")))
        print(QString::fromUtf8(QJsonDocument(period_json(period)).toJson(QJsonDocument::Indented)));
    else
        fprintf(stderr, "%s", period_figures_text(period).toUtf8().constData());
    return exit_done;
}

} // namespace tonara::cli
