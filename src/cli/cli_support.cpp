/*
 * Carries a command from its raw arguments to its checked inputs and its output. A command_line
 * parses the words, then the read_ and check_ functions turn option texts into harmonics,
 * settings, paths and CSV choices, and open_file() loads a waveform. They share one convention:
 * false means the problem was already reported through fail() and status holds the exit status,
 * while on success status is left alone. Reports and text pass through fail() and print(), which a
 * capture_scope can divert for its own thread. check_device_rules() has to run before the file is
 * written and warn() after it.
 */
#include "cli/cli_support.h"

#include "core/common/device.h"
#include "core/output/output_entry.h"
#include "core/files/atomic_save.h"
#include "core/files/file_access.h"
#include "core/files/table_reading.h"
#include "core/harmonics/harmonic_rules.h"

#include <QFile>
#include <QDateTime>

#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>

#include <shellapi.h>
#endif

namespace tonara::cli {

namespace {

// Qt may call this on whichever thread logs, so an error raised under a capture_scope lands in
// that scope's messages. The status fail() returns is dropped: a logged error does not change how
// the command ends.
void toolkit_messages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        fail(exit_failed, message);
}

} // namespace

void keep_toolkit_notes_quiet()
{
    // The handler is process-wide and filters only what is logged after this call, so it belongs
    // before the toolkit is started.
    qInstallMessageHandler(toolkit_messages);
}

QStringList program_arguments(int argc, char *argv[])
{
    QStringList arguments;
#ifdef Q_OS_WIN
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    int count = 0;
    wchar_t **wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    // CommandLineToArgvW returns null on failure; the test on wide then gives an empty list
    // instead of a crash. Index 0 is the program's name.
    for (int i = 1; wide && i < count; ++i)
        arguments << QString::fromWCharArray(wide[i]);
    ::LocalFree(wide);
#else
    for (int i = 1; i < argc; ++i)
        arguments << file_name_from_bytes(QByteArray(argv[i]));
#endif
    return arguments;
}

namespace {

// One pointer per thread, null when output goes to the real streams. A thread started inside a
// scope does not inherit it and writes directly.
thread_local captured_output *capture = nullptr;

} // namespace

// The initialiser saves the outer target before the body overwrites it. Only the address of into
// is kept, so that object must outlive the scope.
capture_scope::capture_scope(captured_output &into)
    : previous_(capture)
{
    capture = &into;
}

capture_scope::~capture_scope()
{
    // Restoring the saved target instead of null lets scopes nest, as long as they end in reverse
    // order on the thread that made them.
    capture = previous_;
}

int fail(int status, const QString &message)
{
    // One line, whatever the message carries (reasons from the system may
    // hold line ends).
    QString line = message;
    // Each line-end character becomes one space, so "a\r\nb" turns into "a" and "b" with two
    // spaces between. Those at the ends go with trimmed() below.
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (capture) {
        // Stored without the program's name, so whoever writes the captured messages out has to
        // add it once.
        capture->messages << line.trimmed();
        return status;
    }
    const QByteArray bytes =
        utf8_with_name_bytes(QStringLiteral("tonara-cli: ") + line.trimmed() + QLatin1Char('\n'));
    // The line goes out in a single write with its line end, which keeps messages from several
    // threads from being split by each other.
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
    std::fflush(stderr);
    return status;
}

void print(const QString &text)
{
    // Text is appended exactly as given. No line end is added on either path, so callers supply
    // their own.
    if (capture) {
        capture->out += text;
        return;
    }
    const QByteArray bytes = utf8_with_name_bytes(text);
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

command_line::command_line(const QString &command, const QList<QCommandLineOption> &options)
    : command_(command)
{
    // With this mode "-oa.wvt" means -o with the value "a.wvt", and a long name needs two dashes:
    // "-output" would be read as -o with the value "utput".
    parser_.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    parser_.addOptions(options);
    parser_.addOption(QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                                         QStringLiteral("Shows this help.")));
}

// Uses QCommandLineParser::parse(), which returns on an error, where process() would print and end
// the whole program. That keeps reporting in fail() and lets a batch carry on.
bool command_line::parse(const QStringList &arguments, int &status)
{
    // Help asked for wins over anything else wrong on the line.
    if (!parser_.parse(arguments) && !help()) {
        status = fail(exit_bad_usage, command_ + QStringLiteral(": ") + parser_.errorText());
        return false;
    }
    return true;
}

bool command_line::parse_or_help(const QStringList &arguments, const QString &help_text, int &status)
{
    // A false result covers both a usage error and help that was printed; only status tells them
    // apart, so callers should return it unchanged.
    if (!parse(arguments, status))
        return false;
    if (help()) {
        print(help_text);
        status = exit_done;
        return false;
    }
    return true;
}

bool command_line::single(const QString &name, QString &value, int &status) const
{
    const QStringList given = parser_.values(name);
    // Values are gathered over all names of an option, so "-o a --output b" counts as two and is
    // refused.
    if (given.size() > 1) {
        const QString dashes = name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--");
        status = fail(exit_bad_usage,
                      QStringLiteral("%1: %2%3 given more than once").arg(command_, dashes, name));
        return false;
    }
    // An option that is absent and one given an empty value both yield an empty string. Callers
    // that must tell them apart ask is_set() as well.
    value = given.isEmpty() ? QString() : given.first();
    return true;
}

QCommandLineOption harmonic_option()
{
    // The third argument, the value name, is what makes the parser expect a value; without it the
    // option would be a plain switch.
    return QCommandLineOption(QStringLiteral("harmonic"), QStringLiteral("One harmonic."),
                              QStringLiteral("ORDER:PROPORTION:PHASE"));
}

QCommandLineOption output_option()
{
    return QCommandLineOption({QStringLiteral("o"), QStringLiteral("output")},
                              QStringLiteral("The file written."), QStringLiteral("FILE"));
}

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

QString settings_options_help()
{
    // The defaults come from the startup constants, so they follow a change there, but the ranges
    // are fixed text and must be edited by hand. One arg() call fills the three places in a single
    // pass.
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

namespace {

bool bad_harmonic(const command_line &line, const QString &given, const QString &why, int &status,
                  const QString &where = QString())
{
    status = fail(exit_bad_usage,
                  QStringLiteral("%1: bad harmonic \"%2\"%3: %4").arg(line.command(), given, where, why));
    return false;
}

// Checks each text as the add dialog checks a row; where[i] names where
// text i came from (empty for the command line).
bool check_rows(const command_line &line, const QStringList &texts, const QStringList &where,
                std::vector<harmonic_value> &rows, int &status)
{
    // Stops at the first bad text. Rows accepted before it stay in rows, so the caller must not
    // use rows after a false result.
    for (int i = 0; i < texts.size(); ++i) {
        const QString &given = texts[i];
        // Hides the outer function of the same name to add the origin of text i.
        // QStringList::value() gives an empty string past the end, which is why the command line
        // can pass an empty where list.
        auto bad_harmonic = [&](const command_line &l, const QString &g, const QString &why, int &s) {
            return ::tonara::cli::bad_harmonic(l, g, why, s, where.value(i));
        };
        const QStringList parts = given.split(QLatin1Char(':'));
        // Only the number of parts is checked here: "3:50:0" has three and goes on, "3:50" has two
        // and is refused. "3::0" also has three, so its empty middle part is left to
        // take_harmonic_row().
        if (parts.size() != 3)
            return bad_harmonic(line, given, QStringLiteral("expected ORDER:PROPORTION:PHASE"), status);
        // An empty answer means the row was taken. Passing the growing rows is what lets a later
        // text be refused for an order used by an earlier one.
        const QString why = take_harmonic_row(parts[0], parts[1], parts[2], rows);
        if (!why.isEmpty())
            return bad_harmonic(line, given, why, status);
    }
    return true;
}

} // namespace

bool read_harmonics(const command_line &line, std::vector<harmonic_value> &rows, int &status)
{
    return check_rows(line, line.values(QStringLiteral("harmonic")), QStringList(), rows, status);
}

QCommandLineOption table_option()
{
    return QCommandLineOption(QStringLiteral("table"), QStringLiteral("A file of harmonics."),
                              QStringLiteral("FILE"));
}

bool read_harmonic_table(const command_line &line, std::vector<harmonic_value> &rows, int &status)
{
    QString path;
    if (!line.single(QStringLiteral("table"), path, status))
        return false;
    // No table is a success with rows untouched, so commands can call this without asking first
    // whether the option was given.
    if (!line.is_set(QStringLiteral("table")))
        return true;
    // The table comes through the bounded readers as every other input
    // does: a regular file (or stdin) read no further than a table can be.
    const bool from_stdin = path == QLatin1String("-");
    const QString shown = from_stdin ? QStringLiteral("standard input") : path;
    QFile in;
    QString reason;
    // Handle 0 is standard input. DontCloseHandle keeps it open when in is destroyed, and
    // Unbuffered keeps QFile from reading ahead of what is asked for.
    const bool opened = from_stdin
        ? in.open(0, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle) // bounded: read_table_device
        : open_regular_file(path, in, reason);
    // Opening standard input never fills reason, so the text for a failure there comes from the
    // QFile itself.
    if (!opened && reason.isEmpty())
        reason = in.errorString();
    // A failed open is carried on as a default table_lines, whose read must be false for the check
    // below to report it.
    const table_lines table = opened ? read_table_device(in) : table_lines();
    if (!table.read) {
        status = fail(exit_failed, QStringLiteral("cannot read %1: %2").arg(shown, opened ? table.reason : reason));
        return false;
    }
    QStringList texts, where;
    for (const table_line &row : table.rows) {
        // The length is passed explicitly, so the row's text needs no terminating null. Trimming
        // drops outer blanks, including a carriage return left by Windows line ends, before the
        // text is split and quoted in messages.
        texts << QString::fromUtf8(row.text.data(), int(row.text.size())).trimmed();
        where << QStringLiteral(" on line %1 of %2").arg(row.number).arg(shown);
    }
    return check_rows(line, texts, where, rows, status);
}

bool read_settings(const command_line &line, wave_settings &settings, int &status, QStringList *limited)
{
    // One row per setting: its option name, the reader that yields the value and text to write,
    // the reader of the value as typed, and the field of settings to fill. A new numeric setting
    // needs a row here and an option in settings_options().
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
        // Skipping leaves the field as the caller set it, so the startup values have to be in
        // settings beforehand.
        if (!line.is_set(QLatin1String(e.name)))
            continue;
        const output_setting setting = e.read(typed);
        *e.value = setting.value;
        // An exact comparison of doubles, so both readers must compute an in-range text
        // identically or a false notice appears. For "3 MHz", beyond the 2 MHz limit given in the
        // help, the values differ and the notice shows setting.text as what is written.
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
    // The test is on is_set() above, not on empty text, so an empty --date value comes here to be
    // judged as a date instead of silently meaning now.
    const bool valid = is_save_date(date);
    if (!valid) {
        status = fail(exit_bad_usage,
                      QStringLiteral("%1: bad date \"%2\": expected %3")
                          .arg(line.command(), date, QLatin1String(save_date_format)));
        return false;
    }
    // The text is stored as typed, not reformatted, which is why it had to match the save format
    // first.
    settings.date = date.toStdString();
    return true;
}

QCommandLineOption strict_option()
{
    return QCommandLineOption(QStringLiteral("strict"),
                              QStringLiteral("What the device would not take is an error."));
}

bool check_device_rules(const command_line &line, const QString &output, const QStringList &limited,
                        QStringList &problems, int &status)
{
    // Assignment discards whatever the caller's list held. Name problems come before the limited
    // settings, so first() below reports the name when both are wrong.
    problems = device_name_problems(output);
    problems << limited;
    if (problems.isEmpty())
        return true;
    // This only decides and reports; it touches no file. The promise that nothing is written holds
    // because the caller stops on false.
    if (line.is_set(QStringLiteral("strict"))) {
        status = fail(exit_bad_usage, line.command() + QStringLiteral(": ") + problems.first()
                                          + QStringLiteral(" (--strict: nothing written)"));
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

// exit_done is a filler for fail(), whose result is ignored: warnings leave the command's own
// status as it was.
void warn(const command_line &line, const QStringList &warnings)
{
    for (const QString &warning : warnings)
        fail(exit_done, line.command() + QStringLiteral(": warning: ") + warning);
}

bool read_output(const command_line &line, QString &path, int &status)
{
    if (!line.single(QStringLiteral("o"), path, status))
        return false;
    // A missing -o and an empty value both arrive as an empty path, so one test covers them.
    if (path.isEmpty()) {
        status = fail(exit_bad_usage, line.command() + QStringLiteral(": missing -o FILE"));
        return false;
    }
    return true;
}

bool expect_positional(const command_line &line, int wanted, const QString &what, int &status)
{
    const QStringList given = line.positional();
    if (given.size() < wanted) {
        status = fail(exit_bad_usage, QStringLiteral("%1: missing %2").arg(line.command(), what));
        return false;
    }
    // given.at(wanted) is the first argument too many: with wanted 1 and two given, index 1 is the
    // second. The size test guarantees that it exists.
    if (given.size() > wanted) {
        status = fail(exit_bad_usage,
                      QStringLiteral("%1: unexpected argument \"%2\"").arg(line.command(), given.at(wanted)));
        return false;
    }
    return true;
}

bool write_output(const QString &path, std::string_view bytes, int &status)
{
    QString reason;
    if (save_atomically(path, bytes, reason))
        return true;
    // The reason is the one save_atomically() left. A write failure ends with exit_failed, which
    // keeps it apart from the usage errors reported earlier.
    status = fail(exit_failed, QStringLiteral("cannot write %1: %2").arg(path, reason));
    return false;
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

bool read_csv_options(const command_line &line, const QString &path, csv_options &options,
                      int &status)
{
    QString layout;
    QString column;
    // The first repeated option stops the check, so a line that repeats both gets one message,
    // about --layout.
    if (!line.single(QStringLiteral("layout"), layout, status)
        || !line.single(QStringLiteral("column"), column, status))
        return false;
    const bool given = line.is_set(QStringLiteral("layout")) || line.is_set(QStringLiteral("column"));
    // Checked before the values themselves, so "--layout foo" on a .wvt file is told about the
    // file kind, not the bad word. With neither option given, any path passes and options keeps
    // the caller's values.
    if (given && (path.isEmpty() || waveform_kind_of(path) != waveform_kind::csv)) {
        status = fail(exit_bad_usage,
                      line.command() + QStringLiteral(": --layout and --column are for CSV files"));
        return false;
    }
    // The words are matched exactly, case included, so "Auto" is refused.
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
        // toInt() gives 0 when the text is no number, and that goes straight into options.column;
        // after a false result options must not be used. Base 10 makes "0x3" an error instead of
        // 3.
        options.column = column.toInt(&ok, 10);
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

void warn(const QString &message)
{
    // The returned status is dropped, so a warning cannot turn a successful command into a failed
    // one.
    fail(exit_done, message);
}

// The checks run from general to specific: kind of name, reading, CSV layout, then content. Each
// one assumes that those before it passed, so their order matters. file is overwritten even when
// the result is false.
bool open_file(const QString &path, opened_waveform &file, int &status, const csv_options &csv)
{
    // A window that has read no file yet has no sample count to lend to a
    // .wvt file without a [length] line.
    file = open_waveform_file(path, waveform_kind_of(path), 0, csv);
    if (file.kind == waveform_kind::none) {
        status = fail(exit_failed,
                      QStringLiteral("%1: not read: the name contains neither .wvt nor .csv").arg(path));
        return false;
    }
    if (!file.readable) {
        status = fail(exit_failed, QStringLiteral("cannot read %1: %2").arg(path, file.reason));
        return false;
    }
    // Tested before accepted so that a refused layout gets its specific reason instead of the
    // general "file error!" message.
    if (file.kind == waveform_kind::csv && file.layout.refusal != csv_refusal::none) {
        status = fail(exit_failed, QStringLiteral("%1: not read: %2")
                                       .arg(path, refusal_reason(file.layout, true)));
        return false;
    }
    if (!file.accepted) {
        // Only the CSV branch adds file.reason; a rejected .wvt file gets a fixed text.
        const QString why = file.kind == waveform_kind::csv
            ? QStringLiteral("not a valid CSV file: ") + file.reason
            : QStringLiteral("not a valid .wvt file");
        status = fail(exit_failed, QStringLiteral("%1: file error! (%2)").arg(path, why));
        return false;
    }
    if (file.kind != waveform_kind::csv)
        return true;
    const csv_layout &layout = file.layout;
    // Applies to detected and plain reading. With 40000 data lines and a count of 32768, the first
    // test holds and the user learns that the rest is left out; more_lines triggers the warning
    // whatever the two numbers are.
    if (layout.kind != csv_layout_kind::written && (layout.data_lines > file.csv.count || layout.more_lines))
        warn(QStringLiteral("%1: %2 data lines; only the first %3 are read")
                 .arg(path, data_line_count(layout, true))
                 .arg(file.csv.count));
    // Covers lines beyond the file's own count: a count of 1000 followed by 1005 sample lines
    // leaves 5 unread. Like the warning above, it does not stop the command, and the file still
    // counts as opened.
    if (layout.extra_lines > 0)
        warn(QStringLiteral("%1: %2 sample lines after the %3 that the count in field 6 of line 2 "
                            "takes are not read")
                 .arg(path, data_line_count(layout, true))
                 .arg(file.csv.count));
    return true;
}

} // namespace tonara::cli
