/*
 * Opens a waveform file in one go, choosing the parser by the kind found in its path, and gathers
 * samples, settings and failure reasons in one opened_waveform. A file that cannot be read comes
 * back with readable unset and a reason. Drawing works on a scaled copy, and the date helpers
 * write and check the text form of a save time.
 */
#include "files/waveform_file.h"

#include "files/wvt_format.h"
#include "signal/synthesis.h"

#include <QDate>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

namespace tonara {

waveform_kind waveform_kind_of(const QString &path)
{
    // Matches anywhere in the path, ignoring case, and .wvt is tried first: "a.wvt.csv" counts as
    // wvt.
    if (path.contains(QLatin1String(".wvt"), Qt::CaseInsensitive))
        return waveform_kind::wvt;
    if (path.contains(QLatin1String(".csv"), Qt::CaseInsensitive))
        return waveform_kind::csv;
    return waveform_kind::none;
}

opened_waveform open_waveform_file(const QString &path, int previous_length)
{
    return open_waveform_file(path, waveform_kind_of(path), previous_length);
}

opened_waveform open_waveform_file(const QString &path, waveform_kind kind, int previous_length)
{
    opened_waveform file;
    file.kind = kind;
    if (file.kind == waveform_kind::none)
        return file;

    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        file.reason = in.errorString();
        return file;
    }
    const QByteArray bytes = in.readAll();
    // readAll() returns what it got without reporting a failure, so the error state has to be
    // asked for.
    if (in.error() != QFileDevice::NoError) {
        file.reason = in.errorString();
        return file;
    }
    file.readable = true;
    const std::string_view text(bytes.constData(), std::size_t(bytes.size()));

    if (file.kind == waveform_kind::csv) {
        file.csv = read_csv_text(text);
        file.samples = file.csv.samples;
        file.accepted = true;
        return file;
    }

    wvt_contents contents = read_wvt_text(text, previous_length);
    // Settings and length are passed on before acceptance is looked at, so a refused file can
    // still carry them; its samples stay empty.
    if (contents.frequency)
        file.frequency = frequency_setting(*contents.frequency);
    if (contents.amplitude)
        file.amplitude = amplitude_setting(*contents.amplitude);
    if (contents.offset)
        file.offset = offset_setting(*contents.offset);
    file.length = contents.length;
    file.accepted = contents.accepted;
    if (file.accepted)
        file.samples = std::move(contents.samples);
    return file;
}

std::vector<double> samples_to_draw(const opened_waveform &file)
{
    // Scaling happens in place, hence the copy: file.samples keep the values as read.
    std::vector<double> shown = file.samples;
    normalize_data(shown.data(), int(shown.size()));
    return shown;
}

std::string save_date(const QDateTime &when)
{
    // The C locale keeps the digits ASCII whatever the desktop's language.
    return QLocale::c().toString(when, QLatin1String(save_date_format)).toStdString();
}

bool is_save_date(const QString &text)
{
    static const QRegularExpression shape(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
    // The pattern fixes the positions for left(10) and mid(11); the parsers then reject impossible
    // values such as 2023-02-30.
    return shape.match(text).hasMatch()
        && QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd")).isValid()
        && QTime::fromString(text.mid(11), QStringLiteral("hh:mm:ss")).isValid();
}

} // namespace tonara
