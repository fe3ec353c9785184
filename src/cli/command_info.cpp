// info: what the window shows of a waveform file, and the figures it does
// not show: extremes, RMS, crest factor, harmonic levels and distortion.
#include "cli/batch.h"
#include "cli/cli_files.h"
#include "cli/cli_options.h"
#include "cli/cli_output.h"
#include "cli/commands.h"

#include "core/common/device.h"
#include "core/common/number_text.h"
#include "core/files/waveform_report.h"

#include <QJsonDocument>

#include <cmath>

namespace tonara::cli {

namespace {

// Reports the measurements of one waveform file, as text or as JSON. run_info validates the
// options, opens the file and has report_file compute a waveform_report, which as_text or as_json
// then renders without measuring anything further. NaN in a figure means that it has no value, and
// the small formatting functions turn it into "n/a". The number of periods is checked in two
// stages, because its upper limit depends on the sample count.
const char help_text[] =
    "Usage: tonara-cli info FILE... [--json] [--harmonics N] [--periods P]\n"
    "                               [--layout LAYOUT] [--column N] [-j N]\n"
    "\n"
    "Reads FILE with the window's readers: as .wvt when its name contains \".wvt\",\n"
    "else as CSV when it contains \".csv\" (in any letter case). Prints:\n"
    "  - the frequency, amplitude and offset fields as a freshly started window\n"
    "    shows them after opening the file (a CSV file leaves them at %4, %5\n"
    "    and %6), and the sample count drawn;\n"
    "  - for a CSV file, the data range a save writes;\n"
    "  - the minimum, maximum and mean of the samples as read, their RMS (\"rms\",\n"
    "    as a meter shows it), their RMS about the mean (\"ac rms\") and the crest\n"
    "    factor (largest distance from the mean / ac rms);\n"
    "  - the noise floor: 10 times (20 dB above) the average quantisation noise\n"
    "    in one harmonic of values in steps of their resolution (the step of the\n"
    "    digits written, or a coarser one that every value lies on, found from\n"
    "    the gaps between distinct values), in dB relative to the fundamental;\n"
    "    a harmonic at or below it is printed \"below noise\";\n"
    "  - the level of harmonics 1..N in dB relative to the fundamental, the record\n"
    "    taken as P periods (harmonic k is bin k*P of a transform of all samples;\n"
    "    the bin at half the sample count is halved like the others, and holds\n"
    "    only the cosine part of its harmonic);\n"
    "  - the total harmonic distortion over every harmonic the record holds (up to\n"
    "    n/(2P), at most order 99) by its value, however many levels are printed,\n"
    "    and the part of it from harmonics at or below the noise floor; n/a\n"
    "    without a fundamental or without any harmonic;\n"
    "  - how many periods the record holds, estimated from its autocorrelation; a\n"
    "    warning on stderr when that is not P (within 2 %).\n"
    "\n"
    "  --json             the same as one JSON object; the warning is its\n"
    "                     \"periods_warning\" field. Of several files, one object\n"
    "                     a line (JSON Lines)\n"
    "  --harmonics N      the highest harmonic printed, 1..100 (default 10); a file of\n"
    "                     n samples holds harmonics up to n/(2P) only\n"
    "  --periods P        how many periods the record holds, 1..n/2 (default 1)\n"
    "%1"
    "%2"
    "  -h, --help         this text\n"
    "\n"
    "For a CSV file, also the layout it was read in (written, plain or detected) and\n"
    "the field the samples came from. Lines that are not read (beyond 32768, or\n"
    "beyond the count of a written file) are named in a line on stderr.\n"
    "A file the window would refuse gives the reason on stderr and exit status 1.\n"
    "Of several files, each block follows the one before after an empty line.\n"
    "%3";

constexpr int default_harmonics = 10;

// Six significant digits, so 0.123456789 prints as 0.123457, and very large or small values switch
// to exponent form.
QString figure(double value)
{
    if (std::isnan(value))
        return QStringLiteral("n/a");
    return QString::number(value, 'g', 6);
}

// Two fixed decimals, so that levels line up in precision: -40 prints as "-40.00 dB".
QString decibels(double value)
{
    if (std::isnan(value))
        return QStringLiteral("n/a");
    return QString::number(value, 'f', 2) + QStringLiteral(" dB");
}

// Takes an amplitude ratio, not a percentage: 0.01 has the logarithm -2 and gives -40 dB.
double thd_db(double ratio) { return 20 * std::log10(ratio); }

// k is the index into the arrays, one less than the harmonic's order. A level that is NaN is
// tested for first, so it prints "n/a" even where its below_noise flag is set.
QString level_text(const harmonic_levels &levels, std::size_t k)
{
    if (levels.below_noise[k] && !std::isnan(levels.level_db[k]))
        return QStringLiteral("below noise");
    return decibels(levels.level_db[k]);
}

// Builds the whole report in one string, one "key: value" line per figure. The JSON form is made
// separately by report_json, so a figure added here does not appear there by itself.
QString as_text(const waveform_report &r)
{
    QString out;
    // Captures the output by reference, so the order of the calls below is the order of the lines
    // printed.
    auto line = [&out](const QString &key, const QString &value) {
        out += key + QStringLiteral(": ") + value + QLatin1Char('\n');
    };
    line(QStringLiteral("file"), r.path);
    line(QStringLiteral("reader"), r.reader);
    // An empty layout means that there is none to report; the column has a meaning only along with
    // a layout, so the two lines appear or vanish together.
    if (!r.layout.isEmpty()) {
        line(QStringLiteral("layout"), r.layout);
        line(QStringLiteral("column"), QString::number(r.column));
    }
    line(QStringLiteral("frequency"), r.frequency.text);
    line(QStringLiteral("amplitude"), r.amplitude.text);
    line(QStringLiteral("offset"), r.offset.text);
    line(QStringLiteral("samples"), QString::number(r.samples));
    // The two ends are meaningful only when has_range is set. They go through format_plain_g and
    // not figure, so they are not cut to the six digits used for the measurements.
    if (r.has_range)
        line(QStringLiteral("data range"),
             QString::fromStdString(format_plain_g(r.range_min)) + QLatin1Char(',')
                 + QString::fromStdString(format_plain_g(r.range_max)));
    line(QStringLiteral("minimum"), figure(r.figures.minimum));
    line(QStringLiteral("maximum"), figure(r.figures.maximum));
    line(QStringLiteral("mean"), figure(r.figures.mean));
    // The names cross here: rms_total is the RMS of the samples as read, while figures.rms is the
    // one about the mean, printed below as "ac rms".
    line(QStringLiteral("rms"), figure(r.figures.rms_total));
    line(QStringLiteral("ac rms"), figure(r.figures.rms));
    line(QStringLiteral("crest factor"), figure(r.figures.crest_factor));
    line(QStringLiteral("periods"), QString::number(r.periods));
    line(QStringLiteral("periods estimate"), figure(r.periods_estimate));
    line(QStringLiteral("noise floor"), QStringLiteral("%1 (20 dB above the quantisation noise of steps of %2)")
                                            .arg(decibels(r.levels.noise_floor_db), figure(r.levels.step)));
    // Runs over the levels the report holds, not over the number asked for. Index 0 is the
    // fundamental, hence k + 1 in the key.
    for (std::size_t k = 0; k < r.levels.level_db.size(); ++k)
        line(QStringLiteral("harmonic %1").arg(k + 1), level_text(r.levels, k));
    // Without a THD there is no ratio to convert and no share below the noise floor, so one "n/a"
    // line stands for both.
    if (std::isnan(r.levels.thd)) {
        line(QStringLiteral("thd"), QStringLiteral("n/a"));
    } else {
        // The first arg call fills %1 and %2, the next two fill %3 and %4. A THD of 0.01 up to
        // order 99 gives "1 % (-40.00 dB) over harmonics 2..99", followed by the noise remark only
        // if the flag is set.
        line(QStringLiteral("thd"), QStringLiteral("%1 % (%2) over harmonics 2..%3%4")
                                        .arg(figure(100 * r.levels.thd), decibels(thd_db(r.levels.thd)))
                                        .arg(r.levels.thd_highest)
                                        .arg(r.levels.thd_below_noise ? QStringLiteral(", all below noise")
                                                                      : QString()));
        // Also a ratio, scaled to per cent like the THD above, so the two lines can be compared
        // directly.
        line(QStringLiteral("thd below noise"), QStringLiteral("%1 %").arg(figure(100 * r.levels.thd_below_floor)));
    }
    return out;
}

QString as_json(const waveform_report &r)
{
    return QString::fromUtf8(QJsonDocument(report_json(r)).toJson(QJsonDocument::Indented));
}

} // namespace

// Visible outside this source like the command itself, while run_info uses the same list, so
// whatever else parses info's options with it stays in step.
QList<QCommandLineOption> info_options()
{
    QList<QCommandLineOption> options{
        QCommandLineOption(QStringLiteral("json"), QStringLiteral("JSON output.")),
        QCommandLineOption(QStringLiteral("harmonics"), QStringLiteral("Highest harmonic."),
                           QStringLiteral("N")),
        QCommandLineOption(QStringLiteral("periods"), QStringLiteral("Periods in the record."),
                           QStringLiteral("P"))};
    options << csv_read_options();
    return options;
}

int run_info(const QStringList &arguments)
{
    command_line line(QStringLiteral("info"), info_options());
    int status = exit_done;
    // Markers are matched by number and not by where they stand: the startup texts fill %4 to %6,
    // which come first in the help, and the option texts fill %1 to %3 further down. Reordering
    // the arguments would put them in the wrong paragraphs.
    const QString help = QString::fromUtf8(help_text).arg(
        QLatin1String(csv_options_help), QLatin1String(batch_options_help), QLatin1String(batch_help),
        QLatin1String(startup_frequency.text), QLatin1String(startup_amplitude.text),
        QLatin1String(startup_offset.text));
    if (!line.parse_or_help(arguments, help, status))
        return status;
    if (!expect_positional(line, 1, QStringLiteral("the file to inspect"), status))
        return status;

    int highest = default_harmonics;
    QString wanted;
    if (!line.single(QStringLiteral("harmonics"), wanted, status))
        return status;
    if (line.is_set(QStringLiteral("harmonics"))) {
        bool ok = false;
        // Base 10 is fixed, so "0x10" is refused and "010" means ten. Text that is no number
        // leaves ok false, which is tested along with the range.
        highest = wanted.toInt(&ok, 10);
        if (!ok || highest < 1 || highest > max_reported_harmonic)
            return fail(exit_bad_usage, QStringLiteral("info: bad --harmonics \"%1\": expected 1..%2")
                                            .arg(wanted)
                                            .arg(max_reported_harmonic));
    }

    QString periods_given;
    if (!line.single(QStringLiteral("periods"), periods_given, status))
        return status;
    int periods = 1;
    if (line.is_set(QStringLiteral("periods"))) {
        bool ok = false;
        periods = periods_given.toInt(&ok, 10);
        // Only the lower limit can be tested here; the upper one needs the sample count and waits
        // until the file is open.
        if (!ok || periods < 1)
            return fail(exit_bad_usage,
                        QStringLiteral("info: bad --periods \"%1\": expected a whole number from 1")
                            .arg(periods_given));
    }
    const QString path = line.positional().first();
    csv_options csv;
    if (!read_csv_options(line, path, csv, status))
        return status;
    opened_waveform file;
    if (!open_file(path, file, status, csv))
        return status;
    // Completes the check begun above, now against the samples actually read. It must precede
    // report_file, which is given the same number. It counts as bad usage although the file was
    // read, since the option is what does not fit.
    const QString problem = periods_problem(periods, int(file.samples.size()));
    if (!problem.isEmpty())
        return fail(exit_bad_usage, QStringLiteral("info: --periods %1: %2").arg(periods).arg(problem));

    const waveform_report r = report_file(path, file, highest, periods);
    // fail serves here just to print the message; its result is dropped and the command goes on to
    // succeed. With --json the warning is left to the object's own field, so it is not given
    // twice.
    if (!r.periods_warning.isEmpty() && !line.is_set(QStringLiteral("json")))
        fail(exit_done, QStringLiteral("info: warning: ") + r.periods_warning);

    print(line.is_set(QStringLiteral("json")) ? as_json(r) : as_text(r));
    return exit_done;
}

} // namespace tonara::cli
