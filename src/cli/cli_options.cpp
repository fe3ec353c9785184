/*
 * Defines the options that commands share, their help texts and the functions that read and check
 * them. A command builds a command_line, parses its arguments, then hands it to the readers, which
 * fill in the caller's settings, paths or CSV options. The checking functions share one
 * convention: false means stop and return status, which is then set, and true leaves status alone.
 * False is not always a failure, since help that has been shown also ends the command.
 */
#include "cli/cli_options.h"

#include "cli/cli_output.h"
#include "core/common/device.h"
#include "core/output/output_entry.h"

#include <QDateTime>

namespace tonara::cli {

command_line::command_line(const QString &command, const QList<QCommandLineOption> &options)
    : command_(command)
{
    // Short options may be run together, and one that takes a value uses the rest of the word:
    // "-oout.wvt" reads as -o with "out.wvt".
    parser_.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    parser_.addOptions(options);
    // Added here for each command, so the list passed in must not hold "h" or "help": the parser
    // refuses a name it already has.
    parser_.addOption(QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                                         QStringLiteral("Shows this help.")));
}

bool command_line::parse(const QStringList &arguments, int &status)
{
    // Help asked for wins over anything else wrong on the line.
    if (!parser_.parse(arguments) && !help()) {
        status = fail(exit_bad_usage, command_ + QStringLiteral(": ") + parser_.errorText());
        return false;
    }
    return true;
}

// Returns false both for a bad line and for help that was printed; only status tells them apart,
// so the caller returns it as it is.
bool command_line::parse_or_help(const QStringList &arguments, const QString &help_text, int &status)
{
    if (!parse(arguments, status))
        return false;
    if (help()) {
        print(help_text);
        status = exit_done;
        return false;
    }
    return true;
}

// Reads an option that may be given at most once. The parser gathers the values of all of an
// option's names, so "-o a --output b" counts as two and is refused. An option not given leaves
// value empty, just as an empty text does; callers that must tell these apart ask is_set.
bool command_line::single(const QString &name, QString &value, int &status) const
{
    const QStringList given = parser_.values(name);
    if (given.size() > 1) {
        const QString dashes = name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--");
        status = fail(exit_bad_usage,
                      QStringLiteral("%1: %2%3 given more than once").arg(command_, dashes, name));
        return false;
    }
    value = given.isEmpty() ? QString() : given.first();
    return true;
}

// The long name must stay last: run_command in batch.cpp takes an option's last name as the one to
// write after "--", and finds the output option by the name "output".
QCommandLineOption output_option()
{
    return QCommandLineOption({QStringLiteral("o"), QStringLiteral("output")},
                              QStringLiteral("The file written."), QStringLiteral("FILE"));
}

// These names are repeated as text in read_settings and must match there, since the parser gives
// no values for a name it was not told of.
QList<QCommandLineOption> settings_options()
{
    return {
        QCommandLineOption(QStringLiteral("frequency"), QStringLiteral("Output frequency."),
                           QStringLiteral("TEXT")),
        QCommandLineOption(QStringLiteral("amplitude"), QStringLiteral("Output amplitude."),
                           QStringLiteral("TEXT")),
        QCommandLineOption(QStringLiteral("offset"), QStringLiteral("DC offset."),
                           QStringLiteral("TEXT")),
        QCommandLineOption(QStringLiteral("date"), QStringLiteral("The [date] line."),
                           QStringLiteral("DATE")),
    };
}

// The defaults are filled in from the startup constants, so the help follows them when they
// change; the ranges are plain text and must be kept in step by hand.
QString settings_options_help()
{
    return QStringLiteral(
               "  --frequency TEXT   output frequency, read as the window's field reads it:\n"
               "                     \"1.5k\", \"2 MHz\", \"440\" (default %1; 0.001 Hz..2 MHz)\n"
               "  --amplitude TEXT   output amplitude: \"500 mV\", \"2.5\" (default %2; 1 mV..10 V)\n"
               "  --offset TEXT      DC offset: \"-250 mV\", \"1.2 V\" (default %3; -5 V..5 V)\n")
        .arg(QLatin1String(startup_frequency.text), QLatin1String(startup_amplitude.text),
             QLatin1String(startup_offset.text));
}

const char date_option_help[] =
    "  --date DATE        the [date] line, \"yyyy-MM-dd hh:mm:ss\" (default: now, local time)\n";

// Fills settings from the options given. An output setting without its option keeps the value the
// caller put there, while the date falls back to the current local time. Settings may be partly
// changed when this returns false, as a bad date is found only after the other values are stored.
bool read_settings(const command_line &line, wave_settings &settings, int &status, QStringList *limited)
{
    // Ties an option to the function that gives the setting to write, the one that gives the
    // number as typed, and the field to fill.
    struct entry
    {
        const char *name;
        output_setting (*read)(const QString &);
        double (*typed_value)(const QString &);
        double *value;
    };
    const entry entries[] = {
        {"frequency", frequency_entry, typed_frequency, &settings.frequency},
        {"amplitude", amplitude_entry, typed_amplitude, &settings.amplitude},
        {"offset", offset_entry, typed_offset, &settings.offset},
    };
    for (const entry &e : entries) {
        QString typed;
        if (!line.single(QLatin1String(e.name), typed, status))
            return false;
        if (!line.is_set(QLatin1String(e.name)))
            continue;
        const output_setting setting = e.read(typed);
        *e.value = setting.value;
        // A difference between the two numbers shows that the typed one was not kept. With
        // amplitudes limited to 1 mV..10 V, "20 V" cannot be written as typed, so it is noted with
        // the text that replaces it. This is no error here; check_device_rules decides that.
        if (limited && setting.value != e.typed_value(typed))
            *limited << QStringLiteral("--%1 \"%2\" is beyond the device's range; %3 is written")
                            .arg(QLatin1String(e.name), typed, setting.text);
    }

    QString date;
    if (!line.single(QStringLiteral("date"), date, status))
        return false;
    if (!line.is_set(QStringLiteral("date"))) {
        settings.date = save_date(QDateTime::currentDateTime());
        return true;
    }
    const bool valid = is_save_date(date);
    if (!valid) {
        status = fail(exit_bad_usage,
                      QStringLiteral("%1: bad date \"%2\": expected %3")
                          .arg(line.command(), date, QLatin1String(save_date_format)));
        return false;
    }
    settings.date = date.toStdString();
    return true;
}

QCommandLineOption strict_option()
{
    return QCommandLineOption(QStringLiteral("strict"),
                              QStringLiteral("What the device would not take is an error."));
}

// Gathers what the device would not take: problems with the output name first, then the limited
// settings. Whatever problems held before is replaced. Without --strict the result is true even
// when problems were found, and the caller has them to pass to warn. With --strict only the first
// is reported, and the command must stop before writing.
bool check_device_rules(const command_line &line, const QString &output, const QStringList &limited,
                        QStringList &problems, int &status)
{
    problems = device_name_problems(output);
    problems << limited;
    if (problems.isEmpty())
        return true;
    if (line.is_set(QStringLiteral("strict"))) {
        status = fail(exit_bad_usage, line.command() + QStringLiteral(": ") + problems.first() + QStringLiteral(" (--strict: nothing written)"));
        return false;
    }
    return true;
}

const char device_rules_help[] =
    "  -o, --output FILE  the .wvt file; an existing file is replaced only once the\n"
    "                     new one is written whole. The device loads only names of\n"
    "                     at most 8 characters before the .wvt suffix: another name\n"
    "                     is written with a warning on stderr, as is a setting\n"
    "                     beyond its range\n"
    "  --strict           make each of those warnings an error: exit status 2 and\n"
    "                     nothing written\n";

// Uses fail only to report the text; its result is dropped, so a warning does not change the
// command's exit status.
void warn(const command_line &line, const QStringList &warnings)
{
    for (const QString &warning : warnings)
        fail(exit_done, line.command() + QStringLiteral(": warning: ") + warning);
}

bool read_output(const command_line &line, QString &path, int &status)
{
    if (!line.single(QStringLiteral("o"), path, status))
        return false;
    // Covers both a missing option and one given with an empty name.
    if (path.isEmpty()) {
        status = fail(exit_bad_usage, line.command() + QStringLiteral(": missing -o FILE"));
        return false;
    }
    return true;
}

// Requires exactly the wanted number of arguments.
bool expect_positional(const command_line &line, int wanted, const QString &what, int &status)
{
    const QStringList given = line.positional();
    if (given.size() < wanted) {
        status = fail(exit_bad_usage, QStringLiteral("%1: missing %2").arg(line.command(), what));
        return false;
    }
    if (given.size() > wanted) {
        // The arguments count from 0, so given.at(wanted) is the first one too many: with one
        // wanted and "a b" given, it is "b".
        status = fail(exit_bad_usage,
                      QStringLiteral("%1: unexpected argument \"%2\"").arg(line.command(), given.at(wanted)));
        return false;
    }
    return true;
}

QList<QCommandLineOption> csv_read_options()
{
    return {
        QCommandLineOption(QStringLiteral("column"), QStringLiteral("Field of the samples."),
                           QStringLiteral("N")),
        QCommandLineOption(QStringLiteral("layout"), QStringLiteral("How the CSV file is laid out."),
                           QStringLiteral("LAYOUT")),
    };
}

const char csv_options_help[] =
    "  --layout LAYOUT    how a CSV file is read (default auto):\n"
    "                       auto     a whole-number count in field 6 of line 2 reads as\n"
    "                                written; any other file is read as detected: the\n"
    "                                block of numeric lines after any header or settings\n"
    "                                lines, the samples from its first column that is not\n"
    "                                an index or time axis, at most 32768 lines\n"
    "                       written  the count from field 6 of line 2, samples from line 2\n"
    "                       plain    every line of the numeric block, even when line 2\n"
    "                                holds a count\n"
    "  --column N         the samples are in field N (1 = first) instead of the field the\n"
    "                     layout takes\n";

// Reads how a CSV file is to be taken apart; an option not given leaves its field in options as it
// was. After a false return options must not be used, since column is stored before its range is
// checked.
bool read_csv_options(const command_line &line, const QString &path, csv_options &options,
                      int &status)
{
    QString layout;
    QString column;
    if (!line.single(QStringLiteral("layout"), layout, status)
        || !line.single(QStringLiteral("column"), column, status))
        return false;
    // Asks is_set and not whether the texts are empty, so that an empty --layout= is still refused
    // as a bad value.
    const bool given = line.is_set(QStringLiteral("layout")) || line.is_set(QStringLiteral("column"));
    // The kind comes from the path, and an empty path counts as not CSV.
    if (given && (path.isEmpty() || waveform_kind_of(path) != waveform_kind::csv)) {
        status = fail(exit_bad_usage,
                      line.command() + QStringLiteral(": --layout and --column are for CSV files"));
        return false;
    }
    if (line.is_set(QStringLiteral("layout"))) {
        if (layout == QLatin1String("auto")) {
            options.layout = csv_layout_choice::automatic;
        } else if (layout == QLatin1String("written")) {
            options.layout = csv_layout_choice::written;
        } else if (layout == QLatin1String("plain")) {
            options.layout = csv_layout_choice::plain;
        } else {
            status = fail(exit_bad_usage, QStringLiteral("%1: bad --layout \"%2\": expected auto, "
                                                         "written or plain")
                                              .arg(line.command(), layout));
            return false;
        }
    }
    if (line.is_set(QStringLiteral("column"))) {
        bool ok = false;
        options.column = column.toInt(&ok, 10);
        // Fields count from 1, so "0" is refused though it is a number; "2a" fails the conversion
        // itself.
        if (!ok || options.column < 1 || options.column > max_csv_column) {
            status = fail(exit_bad_usage, QStringLiteral("%1: bad --column \"%2\": expected a field "
                                                         "number from 1 to %3")
                                              .arg(line.command(), column)
                                              .arg(max_csv_column));
            return false;
        }
    }
    return true;
}

} // namespace tonara::cli
