// analyse: the harmonic table of a synthesised file, in the form synth
// --table reads, so that a file can be composed again from what it holds.
#include "cli/cli_files.h"
#include "cli/cli_options.h"
#include "cli/cli_output.h"
#include "cli/commands.h"

#include "core/signal/harmonic_analysis.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace tonara::cli {

namespace {

// Recovers the harmonic table behind a waveform file and prints it as text. run_analyse checks the
// options and the file in turn and stops at the first refusal, with the status that check set. The
// samples then go through timed_recovery, which lends the search a callback that both enforces the
// time limit and draws progress on stderr. An exact table goes straight to stdout, while an
// inexact one is refused with its distance or, with --nearest, printed after a warning.
const char help_text[] =
    "Usage: tonara-cli analyse FILE.wvt [--nearest] [--max-seconds S]\n"
    "\n"
    "Prints the harmonic table whose synthesis gives FILE's samples: one line\n"
    "ORDER:PROPORTION:PHASE per harmonic, in ascending order, the fundamental left\n"
    "out; PROPORTION in per cent of the fundamental with at most three decimals,\n"
    "PHASE in whole degrees 0..359. \"tonara-cli synth --table\" reads it back: a\n"
    "file made by synth from a table in ascending order whose proportions have at\n"
    "most three decimals comes back byte for byte (measured on random tables of 1\n"
    "to 98 harmonics, full ones with every proportion 50..100 % among them). The\n"
    "table printed may differ from the one composed by a thousandth or a degree\n"
    "where both write the same samples.\n"
    "\n"
    "Only a table that writes exactly FILE's samples is printed. A file that no\n"
    "table found reproduces exactly (a table typed with more than three decimals,\n"
    "a file edited or recorded), or that does not hold 32768 samples, is refused\n"
    "with exit status 1 and one line on stderr that says how far the nearest\n"
    "table found lies from it: how many samples it writes differently, and by up\n"
    "to how many units.\n"
    "\n"
    "  --nearest          print the nearest table found even when it is not exact\n"
    "                     (exit status 0, a warning line on stderr saying how far\n"
    "                     it lies from the file)\n"
    "  --max-seconds S    give up the search after S seconds (default 30), as a\n"
    "                     file no table reproduces; on a terminal a progress line\n"
    "                     shows on stderr once it takes more than a second\n"
    "  -h, --help         this text\n";

constexpr double default_max_seconds = 30;
// The first progress line waits a full second, so short searches leave the terminal untouched;
// later ones follow at least 250 ms apart, which keeps the redrawing cheap.
constexpr qint64 progress_after_ms = 1000;
constexpr qint64 progress_every_ms = 250;

// Asks about stderr and not stdout, so the progress line still shows when the table itself is
// redirected into a file.
bool stderr_is_terminal()
{
#ifdef _WIN32
    return _isatty(_fileno(stderr));
#else
    return isatty(fileno(stderr));
#endif
}

// "writes 12 samples differently, by up to 1 unit"
QString distance_text(const recovered_table &table)
{
    const QString units = QString::number(table.largest_difference, 'g', 6);
    // The first arg fills %1 and the three-string arg then fills %2 to %4 in one go. Both nouns
    // take the singular only at exactly 1: with 1 sample and a largest difference of 0.5 the text
    // is "writes 1 sample differently, by up to 0.5 units".
    return QStringLiteral("writes %1 %2 differently, by up to %3 %4")
        .arg(table.differing)
        .arg(table.differing == 1 ? QStringLiteral("sample") : QStringLiteral("samples"), units,
             table.largest_difference == 1 ? QStringLiteral("unit") : QStringLiteral("units"));
}

// The search with its time limit, and a progress line on a terminal once it
// takes long enough that a person would wonder.
recovered_table timed_recovery(const QString &path, const double *samples, int count, double max_seconds)
{
    const bool terminal = stderr_is_terminal();
    QElapsedTimer clock;
    clock.start();
    // Time of the last progress line in milliseconds; -1 means none was drawn, and the cleanup
    // after the search relies on that.
    qint64 shown = -1;
    // The encoded name is kept in a local because the callback prints through a pointer into it
    // for as long as the search runs.
    const QByteArray name = QFile::encodeName(path);
    // Returning false asks the search to give up. The clock is read only when the search calls
    // back, so the limit can be overrun by the time between two calls.
    auto watch = [&](int syntheses) {
        const qint64 elapsed = clock.elapsed();
        // The limit is compared in whole milliseconds: 0.5 s becomes 500, and the call that sees
        // 501 is the first to stop.
        if (elapsed > qint64(max_seconds * 1000))
            return false;
        // If a line is drawn at 1000 ms, the next one comes with the first call at 1250 ms or
        // later.
        if (terminal && elapsed >= progress_after_ms && (shown < 0 || elapsed - shown >= progress_every_ms)) {
            shown = elapsed;
            // The leading carriage return makes each line overwrite the one before, and there is
            // no newline, so an explicit flush is needed to be sure it appears. Seconds are cut to
            // whole ones: 2750 ms shows as 2 s.
            std::fprintf(stderr, "\rtonara-cli: analyse: %s: searching, %lld s, %d tables tried",
                         name.constData(), static_cast<long long>(elapsed / 1000), syntheses);
            std::fflush(stderr);
        }
        return true;
    };
    recovered_table table = recover_table(samples, count, watch);
    // True only if a line was really drawn, so no escape sequence ends up in a redirected stderr.
    if (shown >= 0) {
        std::fputs("\r\033[K", stderr); // the progress line goes; what follows takes its place
        std::fflush(stderr);
    }
    return table;
}

} // namespace

int run_analyse(const QStringList &arguments)
{
    command_line line(QStringLiteral("analyse"),
                      {QCommandLineOption(QStringLiteral("nearest"), QStringLiteral("Print the nearest table.")),
                       QCommandLineOption(QStringLiteral("max-seconds"), QStringLiteral("Time limit."),
                                          QStringLiteral("S"))});
    // The helpers below report through status and return false when the command should end, so
    // each failed call simply returns what status then holds.
    int status = exit_done;
    if (!line.parse_or_help(arguments, QString::fromUtf8(help_text), status))
        return status;
    if (!expect_positional(line, 1, QStringLiteral("the file to analyse"), status))
        return status;
    QString seconds_text;
    if (!line.single(QStringLiteral("max-seconds"), seconds_text, status))
        return status;
    double max_seconds = default_max_seconds;
    if (line.is_set(QStringLiteral("max-seconds"))) {
        bool ok = false;
        max_seconds = seconds_text.trimmed().toDouble(&ok);
        if (!ok || !(max_seconds > 0) || max_seconds > 1e6)
            return fail(exit_bad_usage,
                        QStringLiteral("analyse: --max-seconds takes a number of seconds above 0, not \"%1\"")
                            .arg(seconds_text));
    }
    const bool nearest = line.is_set(QStringLiteral("nearest"));

    const QString path = line.positional().first();
    opened_waveform file;
    if (!open_file(path, file, status))
        return status;
    const int count = int(file.samples.size());
    // Has to come before the search for extremes below, which dereferences its results and so
    // needs a list that is not empty.
    if (count != sample_count)
        return fail(exit_failed, QStringLiteral("analyse: %1 is not a harmonic sum of one period: it holds %2 "
                                                "samples, not %3")
                                     .arg(path)
                                     .arg(count)
                                     .arg(sample_count));

    // Every synthesised period spans the device's whole range; a file of one
    // level has no table to find (and no sample where one differs).
    const auto [lowest, highest] = std::minmax_element(file.samples.begin(), file.samples.end());
    if (*lowest == *highest)
        return fail(exit_failed, QStringLiteral("analyse: %1 is not a harmonic sum of one period: every "
                                                "sample is %2")
                                     .arg(path, QString::number(*lowest, 'g', 6)));

    const recovered_table table = timed_recovery(path, file.samples.data(), count, max_seconds);
    if (!table.exact) {
        // A negative worst_sample together with zero differing samples marks a search that ended
        // with no candidate at all; its distance would read "writes 0 samples differently", so it
        // gets wording of its own.
        const QString how_far = table.worst_sample < 0 && table.differing == 0
            ? QStringLiteral("no table was found")
            : QStringLiteral("the nearest table found %1").arg(distance_text(table));
        // Running out of time proves nothing about the file, so that message names the limit, and
        // only a search that ran to its end says that the file is no harmonic sum. Path and
        // distance go in through one arg call, so a percent sign in the file name is not taken for
        // a place marker.
        const QString why = table.stopped
            ? QStringLiteral("analyse: %1: no exact table found within %2 s (--max-seconds): %3")
                  .arg(path, QString::number(max_seconds, 'g', 6), how_far)
            : QStringLiteral("analyse: %1 is not a harmonic sum of one period: no table reproduces it "
                             "exactly; %2")
                  .arg(path, how_far);
        // Without --nearest the command ends here, before anything is printed to stdout. With it,
        // the warning is given and control falls through to the same printing as for an exact
        // table, with exit_done.
        if (!nearest)
            return fail(exit_failed, why + QStringLiteral(" (--nearest prints it)"));
        warn(QStringLiteral("analyse: warning: %1: the table printed is not exact: it %2")
                 .arg(path, distance_text(table)));
    }

    QString text;
    // A row of order 3 and phase 90 becomes "3:P:90", P being what proportion_text gives. With no
    // rows the text stays empty and the command still succeeds.
    for (const harmonic_value &row : table.rows)
        text += QStringLiteral("%1:%2:%3\n").arg(row.order).arg(proportion_text(row.proportion)).arg(row.phase);
    print(text);
    return exit_done;
}

} // namespace tonara::cli
