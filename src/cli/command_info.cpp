// info: what the window shows of a waveform file, and the figures it does
// not show: extremes, RMS, crest factor, harmonic levels and distortion.
#include "cli/cli_support.h"
#include "cli/commands.h"

#include "files/number_text.h"
#include "files/waveform_report.h"

#include <QJsonDocument>

#include <cmath>

namespace tonara::cli {

namespace {

const char help_text[] =
    "Usage: tonara-cli info FILE [--json] [--harmonics N]\n"
    "\n"
    "Reads FILE with the window's readers: as .wvt when its name contains \".wvt\",\n"
    "else as CSV when it contains \".csv\" (in any letter case). Prints:\n"
    "  - the frequency, amplitude and offset fields as a freshly started window\n"
    "    shows them after opening the file (a CSV file leaves them at 1 KHz, 5 V\n"
    "    and 0 V), and the sample count drawn;\n"
    "  - for a CSV file, the data range a save writes;\n"
    "  - the minimum, maximum and mean of the samples as read, their RMS about the\n"
    "    mean and the crest factor (largest distance from the mean / RMS);\n"
    "  - the level of harmonics 1..N in dB relative to the fundamental, the samples\n"
    "    taken as one period, and the total harmonic distortion of harmonics 2..N.\n"
    "\n"
    "  --json          the same as one JSON object\n"
    "  --harmonics N   the highest harmonic, 1..100 (default 10); a file of n samples\n"
    "                  holds harmonics up to n/2 only\n"
    "  -h, --help      this text\n"
    "\n"
    "A file the window would refuse gives the reason on stderr and exit status 1.\n";

constexpr int default_harmonics = 10;

QString figure(double value)
{
    if (std::isnan(value))
        return QStringLiteral("n/a");
    return QString::number(value, 'g', 6);
}

QString decibels(double value)
{
    if (std::isnan(value))
        return QStringLiteral("n/a");
    return QString::number(value, 'f', 2) + QStringLiteral(" dB");
}

double thd_db(double ratio) { return 20 * std::log10(ratio); }

QString as_text(const waveform_report &r)
{
    QString out;
    auto line = [&out](const QString &key, const QString &value) {
        out += key + QStringLiteral(": ") + value + QLatin1Char('\n');
    };
    line(QStringLiteral("file"), r.path);
    line(QStringLiteral("reader"), r.reader);
    line(QStringLiteral("frequency"), r.frequency.text);
    line(QStringLiteral("amplitude"), r.amplitude.text);
    line(QStringLiteral("offset"), r.offset.text);
    line(QStringLiteral("samples"), QString::number(r.samples));
    if (r.has_range)
        line(QStringLiteral("data range"),
             QString::fromStdString(format_plain_g(r.range_min)) + QLatin1Char(',')
                 + QString::fromStdString(format_plain_g(r.range_max)));
    line(QStringLiteral("minimum"), figure(r.figures.minimum));
    line(QStringLiteral("maximum"), figure(r.figures.maximum));
    line(QStringLiteral("mean"), figure(r.figures.mean));
    line(QStringLiteral("rms"), figure(r.figures.rms));
    line(QStringLiteral("crest factor"), figure(r.figures.crest_factor));
    for (std::size_t k = 0; k < r.levels.level_db.size(); ++k)
        line(QStringLiteral("harmonic %1").arg(k + 1), decibels(r.levels.level_db[k]));
    if (std::isnan(r.levels.thd))
        line(QStringLiteral("thd"), QStringLiteral("n/a"));
    else
        line(QStringLiteral("thd"), QStringLiteral("%1 % (%2)")
                                        .arg(figure(100 * r.levels.thd), decibels(thd_db(r.levels.thd))));
    return out;
}

QString as_json(const waveform_report &r)
{
    return QString::fromUtf8(QJsonDocument(report_json(r)).toJson(QJsonDocument::Indented));
}

} // namespace

int run_info(const QStringList &arguments)
{
    command_line line(QStringLiteral("info"),
                      {QCommandLineOption(QStringLiteral("json"), QStringLiteral("JSON output.")),
                       QCommandLineOption(QStringLiteral("harmonics"),
                                          QStringLiteral("Highest harmonic."), QStringLiteral("N"))});
    int status = exit_done;
    if (!line.parse_or_help(arguments, help_text, status))
        return status;
    if (!expect_positional(line, 1, QStringLiteral("the file to inspect"), status))
        return status;

    int highest = default_harmonics;
    QString wanted;
    if (!line.single(QStringLiteral("harmonics"), wanted, status))
        return status;
    if (line.is_set(QStringLiteral("harmonics"))) {
        bool ok = false;
        highest = wanted.toInt(&ok, 10);
        if (!ok || highest < 1 || highest > max_reported_harmonic)
            return fail(exit_bad_usage, QStringLiteral("info: bad --harmonics \"%1\": expected 1..%2")
                                            .arg(wanted)
                                            .arg(max_reported_harmonic));
    }

    const QString path = line.positional().first();
    opened_waveform file;
    if (!open_file(path, file, status))
        return status;
    const waveform_report r = report_file(path, file, highest);

    print(line.is_set(QStringLiteral("json")) ? as_json(r) : as_text(r));
    return exit_done;
}

} // namespace tonara::cli
