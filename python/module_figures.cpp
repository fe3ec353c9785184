// figures() and analyse(): a waveform's measured figures as a dict, and the
// harmonic table that writes its samples.
#include "module_parts.h"

#include "core/files/waveform_report.h"
#include "core/signal/harmonic_analysis.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace tonara::python {

namespace {

// Counts stay integers; every other number is a float, so a value keeps its
// type whatever it happens to be.
py::object to_python(const QJsonValue &value, const QString &key)
{
    // JSON has a single number type, so the key alone decides between int and float. Items of an
    // array are passed an empty key and so become floats, while an object inside an array gives
    // its members their keys back: [3] becomes [3.0], but [{"order": 3}] becomes [{"order": 3}].
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return py::none();
    case QJsonValue::Bool:
        return py::bool_(value.toBool());
    case QJsonValue::Double:
        // A key belongs in this list only if its value is whole and fits an int, since toInt()
        // gives 0 for anything else.
        if (key == QLatin1String("samples") || key == QLatin1String("order")
            || key == QLatin1String("thd_highest_order") || key == QLatin1String("periods")
            || key == QLatin1String("column"))
            return py::int_(value.toInt());
        return py::float_(value.toDouble());
    case QJsonValue::String:
        return py::str(utf8(value.toString()));
    case QJsonValue::Array: {
        py::list list;
        for (const QJsonValue &item : value.toArray())
            list.append(to_python(item, QString()));
        // The return type is py::object, so the move hands over the list's reference instead of
        // taking a second one.
        return std::move(list);
    }
    case QJsonValue::Object: {
        py::dict dict;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            dict[py::str(utf8(it.key()))] = to_python(it.value(), it.key());
        return std::move(dict);
    }
    }
    return py::none();
}

} // namespace

// Arguments are checked and Python values are converted first, the measuring runs on plain C++
// data without the interpreter lock, and the JSON result becomes a dict once the lock is held
// again.
py::dict figures(const py::object &given, const py::object &highest_object, const py::object &periods_object)
{
    const int highest = int(whole_number_arg(highest_object, "harmonics", 1, max_reported_harmonic,
                                             span(1, max_reported_harmonic)));
    // No record that can be given holds more periods than this.
    const int periods = int(whole_number_arg(periods_object, "periods", 1, figure_samples_limit / 2,
                                             "a whole number from 1 to " + std::to_string(figure_samples_limit / 2)));
    // The least count is 0 here, unlike in analyse(), so that periods_problem() below judges a
    // short record together with the periods asked for.
    const waveform_source source = source_arg(given, figure_samples_limit, 0);
    // The path is a Python string, so it has to be converted before the lock is released.
    QString path;
    if (source.file)
        path = QString::fromStdString(std::string(source.file->path));
    QJsonObject result;
    QString problem;
    {
        // Nothing in this block may touch a Python object; from source.file only the opened file's
        // C++ data is used.
        py::gil_scoped_release unlocked;
        // Samples given are measured where they are: a copy of a long record
        // costs a noticeable part of its figures.
        const std::vector<double> synthesized =
            !source.file && source.is_table ? samples_of(source, false) : std::vector<double>();
        // Both arms are existing vectors, so the reference binds without a copy. For a file it
        // goes unused, as count and the report come from the file itself.
        const std::vector<double> &samples = source.is_table ? synthesized : source.samples;
        const int count = source.file ? int(source.file->file.samples.size()) : int(samples.size());
        problem = periods_problem(periods, count);
        if (problem.isEmpty())
            result = source.file
                ? report_json(report_file(path, source.file->file, highest, periods))
                : figures_json(report_samples(samples.data(), count, highest, periods));
    }
    if (!problem.isEmpty())
        throw py::value_error("periods=" + std::to_string(periods) + ": " + utf8(problem));
    // The result is a JSON object, so to_python() takes its Object branch and the cast to dict
    // holds, even when there are no members.
    return to_python(result, QString()).cast<py::dict>();
}

// --- analysis --------------------------------------------------------------

namespace {

// The exception is built as a Python instance because it carries three attributes besides its
// message. It must be set before error_already_set is constructed, which picks up the pending
// error.
[[noreturn]] void raise_analysis_error(const std::string &message, const py::object &nearest,
                                       const py::object &differing, const py::object &largest)
{
    const py::object type = module_attr("AnalysisError");
    PyErr_SetObject(type.ptr(), type(message, nearest, differing, largest).ptr());
    throw py::error_already_set();
}

} // namespace

// tonara-cli analyse: the table that writes exactly the samples of a
// synthesised file, or the nearest one when asked.
py::list analyse(const py::object &given, bool nearest, double max_seconds)
{
    // Written as a negated comparison so that NaN is refused too.
    if (!(max_seconds > 0))
        throw py::value_error("max_seconds must be above 0");
    const waveform_source source = source_arg(given, figure_samples_limit);
    // What a .wvt file holds: the samples truncated to whole units.
    std::vector<double> samples = source.file ? source.file->file.samples : samples_of(source, false);
    const std::string what = source.file ? std::string(py::str(source.file->path)) : std::string("the samples");
    // Truncation goes towards zero: 12.9 becomes 12 and -12.9 becomes -12. A file's samples are
    // taken as read.
    if (!source.file)
        for (double &v : samples)
            v = std::trunc(v);
    // recover_table() is told to read sample_count values from the pointer, so any other length
    // has to stop here.
    if (int(samples.size()) != sample_count)
        raise_analysis_error(what + " is not a harmonic sum of one period: it holds "
                                 + std::to_string(samples.size()) + " samples, not " + std::to_string(sample_count),
                             py::none(), py::none(), py::none());
    recovered_table table;
    {
        py::gil_scoped_release unlocked;
        QElapsedTimer clock;
        clock.start();
        // The callback says whether to go on: with max_seconds 2.5 it returns true up to 2500 ms
        // and false after that. It runs without the interpreter lock and so reads only the clock.
        table = recover_table(samples.data(), sample_count,
                              [&](int) { return clock.elapsed() <= qint64(max_seconds * 1000); });
    }
    // An exact table is returned even if the time ran out as well.
    if (table.exact)
        return harmonic_list(table.rows);
    const QString distance = QStringLiteral("writes %1 samples differently, by up to %2 units")
                                 .arg(table.differing)
                                 .arg(table.largest_difference, 0, 'g', 6);
    // With neither a worst sample nor a differing one there is no nearest table to offer, and its
    // distance means nothing.
    const bool measured = table.worst_sample >= 0 || table.differing > 0;
    // Asking for the nearest table still raises when none was measured, so the code after this
    // block has rows to return.
    if (!nearest || !measured) {
        const std::string how_far = measured ? "the nearest table found " + utf8(distance) : "no table was found";
        const std::string message = table.stopped
            ? what + ": no exact table found within " + utf8(QString::number(max_seconds, 'g', 6))
                + " s (max_seconds): " + how_far
            : what + " is not a harmonic sum of one period: no table reproduces it exactly; " + how_far;
        raise_analysis_error(message, measured ? py::object(harmonic_list(table.rows)) : py::none(),
                             py::int_(table.differing), py::float_(table.largest_difference));
    }
    // If the script turns warnings into errors, this throws and no table is returned.
    warn(QString::fromStdString(what) + QStringLiteral(": the table returned is not exact: it ") + distance);
    return harmonic_list(table.rows);
}

} // namespace tonara::python
