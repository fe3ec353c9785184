/*
 * Takes a waveform file from its path to samples in memory. The path picks the reader, the file is
 * opened as a regular file, and the reader's status then decides how much of its result is copied
 * into opened_waveform. The samples stay as read; samples_to_draw rescales a copy. The remaining
 * functions serve saving: whether CSV samples fit a .wvt value, and the writing and checking of
 * the date.
 */
#include "core/files/waveform_file.h"

#include "core/files/file_access.h"
#include "core/files/file_reading.h"
#include "core/common/number_text.h"
#include "core/files/wvt_format.h"
#include "core/signal/synthesis.h"

#include <QDate>
#include <QFile>
#include <QLocale>
#include <QTime>

namespace tonara {

// The whole path is searched, folders included, and .wvt is tried first: "/old.wvt/run.csv" goes
// to the .wvt reader.
waveform_kind waveform_kind_of(const QString &path)
{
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

opened_waveform open_waveform_file(const QString &path, waveform_kind kind, int previous_length,
                                   const csv_options &csv)
{
    opened_waveform file;
    file.kind = kind;
    if (file.kind == waveform_kind::none) {
        file.status = problem_status(file_problem::no_reader);
        return file;
    }

    QFile in;
    file.status = open_regular_file(path, in);
    if (!file.status.ok())
        return file;

    if (file.kind == waveform_kind::csv) {
        csv_reading read = read_csv_device(in, csv);
        file.status = read.status;
        // The layout is handed on even when the file is refused, since it says why.
        file.layout = read.layout;
        if (read.status.ok()) {
            file.csv = std::move(read.csv);
            // Copied rather than moved: unwritable_sample_text looks at the samples inside csv.
            file.samples = file.csv.samples;
        }
        return file;
    }

    wvt_reading read = read_wvt_device(in, previous_length);
    file.status = read.status;
    // A failed device leaves nothing to take over, as read_wvt_device has emptied the contents. A
    // rejected file goes on, so the header values found in it are still passed to the caller, but
    // its samples and texts are not.
    if (read.status.problem == file_problem::unreadable)
        return file;
    wvt_contents &contents = read.contents;
    if (contents.frequency)
        file.frequency = frequency_setting(*contents.frequency);
    if (contents.amplitude)
        file.amplitude = amplitude_setting(*contents.amplitude);
    if (contents.offset)
        file.offset = offset_setting(*contents.offset);
    file.length = contents.length;
    if (read.status.ok()) {
        file.samples = std::move(contents.samples);
        file.range_text = std::move(contents.range_text);
        file.data_text = std::move(contents.data_text);
    }
    return file;
}

// The index counts from 0 and is negative when there is nothing to report; the message counts
// samples from 1.
QString unwritable_sample_text(const csv_samples &csv)
{
    const int first = first_unwritable_sample(csv);
    if (first < 0)
        return QString();
    return QStringLiteral("sample %1 (%2) has more characters than a .wvt value can hold")
        .arg(first + 1)
        .arg(QString::fromStdString(format_fixed5(csv.samples[std::size_t(first)])));
}

std::vector<double> samples_to_draw(const opened_waveform &file)
{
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
    // Read by hand: the toolkit's date parsing with a format is not safe to
    // run on several threads at once, and a batch checks one date per file.
    static const char shape[] = "dddd-dd-dd dd:dd:dd";
    // sizeof counts the closing NUL, so the length asked for is 19 characters. Checking it first
    // keeps the index into shape within bounds.
    if (text.size() != int(sizeof shape) - 1)
        return false;
    for (int i = 0; i < text.size(); ++i) {
        // Only ASCII digits pass, so the conversions to int below cannot fail.
        const ushort c = text.at(i).unicode();
        if (shape[i] == 'd' ? c < '0' || c > '9' : c != ushort(shape[i]))
            return false;
    }
    auto number = [&](int from, int length) { return text.mid(from, length).toInt(); };
    // The shape alone lets "2023-02-29 10:00:00" and an hour of 24 through; these two calls refuse
    // them.
    return QDate::isValid(number(0, 4), number(5, 2), number(8, 2))
        && QTime::isValid(number(11, 2), number(14, 2), number(17, 2));
}

} // namespace tonara
