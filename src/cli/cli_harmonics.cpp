/*
 * Turns harmonics given as ORDER:PROPORTION:PHASE text into checked rows. Option values and the
 * lines of a table file both go through check_rows, which splits each text and stops at the first
 * bad one. Both sources can fill the same rows, so an order taken by one is refused in the other.
 * A false return means the message is reported and the exit status set.
 */
#include "cli/cli_harmonics.h"

#include "cli/cli_output.h"
#include "core/files/file_access.h"
#include "core/files/table_reading.h"
#include "core/harmonics/harmonic_rules.h"

#include <QFile>

namespace tonara::cli {

QCommandLineOption harmonic_option()
{
    return QCommandLineOption(QStringLiteral("harmonic"), QStringLiteral("One harmonic."),
                              QStringLiteral("ORDER:PROPORTION:PHASE"));
}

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
    for (int i = 0; i < texts.size(); ++i) {
        const QString &given = texts[i];
        // Hides the function of the same name to add the place text i came from. The call inside
        // must be qualified, as the plain name would mean this lambda. where.value(i) gives an
        // empty string when the list is shorter, as it is for command line values.
        auto bad_harmonic = [&](const command_line &l, const QString &g, const QString &why, int &s) {
            return ::tonara::cli::bad_harmonic(l, g, why, s, where.value(i));
        };
        const QStringList parts = given.split(QLatin1Char(':'));
        // "3:50:90" gives three parts. "3:50" gives two and is refused here, while "3:50:" gives
        // three with an empty phase, left to the row check.
        if (parts.size() != 3)
            return bad_harmonic(line, given, QStringLiteral("expected ORDER:PROPORTION:PHASE"), status);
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
    if (!line.is_set(QStringLiteral("table")))
        return true;
    // The table comes through the bounded readers as every other input
    // does: a regular file (or stdin) read no further than a table can be.
    const bool from_stdin = path == QLatin1String("-");
    const QString shown = from_stdin ? QStringLiteral("standard input") : path;
    QFile in;
    file_status opened;
    if (!from_stdin)
        opened = open_regular_file(path, in);
    else if (!in.open(0, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle)) // bounded: read_table_device
        opened = problem_status(file_problem::unreadable, in.errorString());
    // A failed open passes its status on with no rows, so the one check below covers both opening
    // and reading.
    const table_lines table = opened.ok() ? read_table_device(in) : table_lines{opened, {}};
    if (!table.status.ok()) {
        status = fail(exit_failed, failure_message(shown, table.status));
        return false;
    }
    // Filled in step: where[i] must describe texts[i].
    QStringList texts, where;
    for (const table_line &row : table.rows) {
        texts << QString::fromUtf8(row.text.data(), int(row.text.size())).trimmed();
        where << QStringLiteral(" on line %1 of %2").arg(row.number).arg(shown);
    }
    return check_rows(line, texts, where, rows, status);
}

} // namespace tonara::cli
