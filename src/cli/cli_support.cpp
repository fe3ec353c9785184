#include "cli/cli_support.h"

#include "app/output_entry.h"
#include "files/atomic_save.h"
#include "harmonics/harmonic_rules.h"

#include <QDateTime>

#include <cstdio>

namespace tonara::cli {

int fail(int status, const QString &message)
{
    // One line, whatever the message carries (reasons from the system may
    // hold line ends).
    QString line = message;
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QByteArray bytes = (QStringLiteral("tonara-cli: ") + line.trimmed() + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
    std::fflush(stderr);
    return status;
}

void print(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

command_line::command_line(const QString &command, const QList<QCommandLineOption> &options)
    : command_(command)
{
    parser_.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    parser_.addOptions(options);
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

bool command_line::parse_or_help(const QStringList &arguments, const char *help_text, int &status)
{
    if (!parse(arguments, status))
        return false;
    if (help()) {
        print(QString::fromUtf8(help_text));
        status = exit_done;
        return false;
    }
    return true;
}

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

QCommandLineOption harmonic_option()
{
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

namespace {

bool bad_harmonic(const command_line &line, const QString &given, const QString &why, int &status)
{
    status = fail(exit_bad_usage,
                  QStringLiteral("%1: bad harmonic \"%2\": %3").arg(line.command(), given, why));
    return false;
}

} // namespace

bool read_harmonics(const command_line &line, std::vector<harmonic_value> &rows, int &status)
{
    for (const QString &given : line.values(QStringLiteral("harmonic"))) {
        const QStringList parts = given.split(QLatin1Char(':'));
        if (parts.size() != 3)
            return bad_harmonic(line, given, QStringLiteral("expected ORDER:PROPORTION:PHASE"), status);
        const QString why = take_harmonic_row(parts[0], parts[1], parts[2], rows);
        if (!why.isEmpty())
            return bad_harmonic(line, given, why, status);
    }
    return true;
}

bool read_settings(const command_line &line, wave_settings &settings, int &status)
{
    struct entry
    {
        const char *name;
        output_setting (*read)(const QString &);
        double *value;
    };
    const entry entries[] = {
        {"frequency", frequency_entry, &settings.frequency},
        {"amplitude", amplitude_entry, &settings.amplitude},
        {"offset", offset_entry, &settings.offset},
    };
    for (const entry &e : entries) {
        QString typed;
        if (!line.single(QLatin1String(e.name), typed, status))
            return false;
        if (line.is_set(QLatin1String(e.name)))
            *e.value = e.read(typed).value;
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

bool read_output(const command_line &line, QString &path, int &status)
{
    if (!line.single(QStringLiteral("o"), path, status))
        return false;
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
    status = fail(exit_failed, QStringLiteral("cannot write %1: %2").arg(path, reason));
    return false;
}

bool open_file(const QString &path, opened_waveform &file, int &status)
{
    // A window that has read no file yet has no sample count to lend to a
    // .wvt file without a [length] line.
    file = open_waveform_file(path, 0);
    if (file.kind == waveform_kind::none) {
        status = fail(exit_failed,
                      QStringLiteral("%1: not read: the name contains neither .wvt nor .csv").arg(path));
        return false;
    }
    if (!file.readable) {
        status = fail(exit_failed, QStringLiteral("cannot read %1: %2").arg(path, file.reason));
        return false;
    }
    if (!file.accepted) {
        status = fail(exit_failed, QStringLiteral("%1: file error! (not a valid .wvt file)").arg(path));
        return false;
    }
    return true;
}

} // namespace tonara::cli
