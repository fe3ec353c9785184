// analyse: the harmonic table of a synthesised file, in the form synth
// --table reads, so that a file can be composed again from what it holds.
#include "cli/cli_support.h"
#include "cli/commands.h"

#include "core/signal/harmonic_analysis.h"

#include <algorithm>

namespace tonara::cli {

namespace {

const char help_text[] =
    "Usage: tonara-cli analyse FILE.wvt\n"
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
    "A file that is not a harmonic sum of one period (one that no table of orders\n"
    "2..99 reproduces within one unit in every sample, or that does not hold\n"
    "32768 samples) is refused with the reason on stderr and exit status 1.\n"
    "\n"
    "  -h, --help   this text\n";

} // namespace

int run_analyse(const QStringList &arguments)
{
    command_line line(QStringLiteral("analyse"), {});
    int status = exit_done;
    if (!line.parse_or_help(arguments, QString::fromUtf8(help_text), status))
        return status;
    if (!expect_positional(line, 1, QStringLiteral("the file to analyse"), status))
        return status;

    const QString path = line.positional().first();
    opened_waveform file;
    if (!open_file(path, file, status))
        return status;
    const int count = int(file.samples.size());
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

    const recovered_table table = recover_table(file.samples.data(), count);
    if (!table.found && table.worst_sample < 0)
        return fail(exit_failed,
                    QStringLiteral("analyse: %1 is not a harmonic sum of one period: no table gives "
                                   "its samples")
                        .arg(path));
    if (!table.found)
        return fail(exit_failed,
                    QStringLiteral("analyse: %1 is not a harmonic sum of one period: the nearest table "
                                   "differs from it by %2 units at sample %3")
                        .arg(path, QString::number(table.largest_difference, 'g', 6))
                        .arg(table.worst_sample));

    QString text;
    for (const harmonic_value &row : table.rows)
        text += QStringLiteral("%1:%2:%3\n").arg(row.order).arg(proportion_text(row.proportion)).arg(row.phase);
    print(text);
    return exit_done;
}

} // namespace tonara::cli
