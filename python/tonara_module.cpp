// The Python module "tonara": the window's synthesis, checks, readers, writer
// and drawing for scripts and notebooks, on numpy arrays. Everything here only
// converts between Python objects and the core and plot libraries; the work
// itself runs with the interpreter lock released, so threads run in parallel.
#include "core/capture/period_extract.h"
#include "core/output/output_entry.h"
#include "core/files/atomic_save.h"
#include "core/files/waveform_file.h"
#include "core/files/waveform_report.h"
#include "core/files/wvt_format.h"
#include "core/harmonics/harmonic_rules.h"
#include "core/signal/plot_builder.h"
#include "plot/plot_render.h"
#include "core/signal/synthesis.h"
#include "core/shapes/formula.h"
#include "core/shapes/standard_shapes.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>

#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace py = pybind11;

namespace {

using namespace tonara;

// Raised for files that cannot be read, are refused or cannot be written.
struct file_error : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

std::string utf8(const QString &text) { return text.toUtf8().toStdString(); }

// ValueError with exactly the given message, and a note that says which row
// of a table it concerns (shown by the traceback, not part of str()).
[[noreturn]] void raise_value_error(const QString &message, const std::string &note)
{
    py::object error = py::reinterpret_steal<py::object>(
        PyObject_CallFunction(PyExc_ValueError, "s", utf8(message).c_str()));
    if (!error)
        throw py::error_already_set();
    if (!note.empty() && py::hasattr(error, "add_note"))
        error.attr("add_note")(note);
    PyErr_SetObject(PyExc_ValueError, error.ptr());
    throw py::error_already_set();
}

// --- paths -----------------------------------------------------------------

// A str, bytes or os.PathLike path as the file functions name it: through the
// file system encoding, so any name the system can hold arrives unchanged.
QString path_arg(const py::object &path_object)
{
    const py::module_ os = py::module_::import("os");
    const py::object raw = os.attr("fsencode")(os.attr("fspath")(path_object));
    const std::string bytes = raw.cast<std::string>();
    if (bytes.find('\0') != std::string::npos)
        throw py::value_error("path contains a null byte");
    const QByteArray name(bytes.data(), int(bytes.size()));
    const QString path = QFile::decodeName(name);
    // A name that is not text in the locale's encoding would come back as
    // another name (with replacement characters): refuse it rather than read
    // or write some other file.
    if (QFile::encodeName(path) != name)
        throw file_error(std::string(py::repr(path_object)) + ": the name is not valid text in the "
                         "file system's encoding");
    return path;
}

py::str path_text(const py::object &path)
{
    const py::module_ os = py::module_::import("os");
    return py::str(os.attr("fsdecode")(os.attr("fspath")(path)));
}

// --- harmonics -------------------------------------------------------------

struct harmonic
{
    py::object order, proportion, phase;
};

// What a field of the add dialog would hold for a Python value: whole numbers
// in decimal, other floats in their shortest exact form, texts as typed.
QString typed_text(const py::handle &value, const char *what)
{
    if (py::isinstance<py::str>(value))
        return QString::fromStdString(value.cast<std::string>());
    if (PyIndex_Check(value.ptr()))
        return QString::fromStdString(py::str(py::int_(py::reinterpret_borrow<py::object>(value))));
    if (PyFloat_Check(value.ptr()) || PyNumber_Check(value.ptr())) {
        const double number = py::float_(py::reinterpret_borrow<py::object>(value));
        if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 1e18)
            return QString::number(static_cast<long long>(number));
        return QString::fromStdString(py::repr(py::float_(number)));
    }
    throw py::type_error(std::string("harmonic ") + what + " must be a number or a text, not "
                         + std::string(py::str(value.get_type().attr("__name__"))));
}

std::string row_note(std::size_t index, const py::handle &row)
{
    return "in harmonic row " + std::to_string(index) + ": " + std::string(py::repr(row));
}

bool is_row(const py::handle &item)
{
    return py::isinstance<harmonic>(item) || py::isinstance<py::tuple>(item)
        || py::isinstance<py::list>(item) || py::isinstance<py::array>(item)
        || py::isinstance<py::str>(item);
}

// The rows of a table, checked as the add dialog checks them.
std::vector<harmonic_value> table_arg(const py::handle &table)
{
    std::vector<harmonic_value> rows;
    if (table.is_none())
        return rows;
    if (py::isinstance<harmonic>(table))
        throw py::type_error("harmonics must be a list of rows; wrap a single Harmonic in a list");
    if (!py::isinstance<py::iterable>(table) || py::isinstance<py::str>(table))
        throw py::type_error("harmonics must be a list of (order, proportion, phase) rows or Harmonic objects");
    std::size_t index = 0;
    for (const py::handle row : table) {
        py::object order, proportion, phase;
        if (py::isinstance<harmonic>(row)) {
            const harmonic &h = row.cast<const harmonic &>();
            order = h.order;
            proportion = h.proportion;
            phase = h.phase;
        } else if (py::isinstance<py::sequence>(row) && !py::isinstance<py::str>(row)) {
            const py::sequence items = py::reinterpret_borrow<py::sequence>(row);
            if (py::len(items) != 3)
                raise_value_error(QStringLiteral("expected (order, proportion, phase)"), row_note(index, row));
            order = items[0];
            proportion = items[1];
            phase = items[2];
        } else if (py::isinstance<py::array>(row)) {
            const py::list items = py::reinterpret_borrow<py::object>(row).attr("tolist")();
            if (py::len(items) != 3)
                raise_value_error(QStringLiteral("expected (order, proportion, phase)"), row_note(index, row));
            order = items[0];
            proportion = items[1];
            phase = items[2];
        } else {
            throw py::type_error("harmonic row " + std::to_string(index)
                                 + " must be (order, proportion, phase) or a Harmonic, not "
                                 + std::string(py::repr(row)));
        }
        const QString why = take_harmonic_row(typed_text(order, "order"), typed_text(proportion, "proportion"),
                                              typed_text(phase, "phase"), rows);
        if (!why.isEmpty())
            raise_value_error(why, row_note(index, row));
        ++index;
    }
    return rows;
}

// One row checked on its own, as the dialog checks it before the table takes it.
harmonic make_harmonic(py::object order, py::object proportion, py::object phase)
{
    harmonic h{std::move(order), std::move(proportion), std::move(phase)};
    std::vector<harmonic_value> rows;
    const QString why = take_harmonic_row(typed_text(h.order, "order"), typed_text(h.proportion, "proportion"),
                                          typed_text(h.phase, "phase"), rows);
    if (!why.isEmpty())
        raise_value_error(why, std::string());
    return h;
}

// One synthesizer per thread, kept between calls as the window keeps its
// own: a table that differs from the last one in a few rows costs only those
// rows (a notebook sweeping one proportion), and the result is the same bits
// as a fresh synthesis. Per thread, since calls run without the GIL.
wave_synthesizer &thread_synthesizer()
{
    thread_local wave_synthesizer synthesizer;
    return synthesizer;
}

py::array_t<double> new_samples(std::size_t count) { return py::array_t<double>(py::ssize_t(count)); }

py::array_t<double> synthesize(const py::object &table)
{
    const std::vector<harmonic_value> rows = table_arg(table);
    py::array_t<double> wave = new_samples(sample_count);
    double *out = wave.mutable_data();
    {
        py::gil_scoped_release unlocked;
        thread_synthesizer().synthesize(rows, out);
    }
    return wave;
}

// --- files -----------------------------------------------------------------

// A file read the way the window's Open command reads it.
struct waveform_file
{
    py::str path;
    opened_waveform file;
    py::array_t<double> samples;
};

std::optional<double> setting_value(const std::optional<output_setting> &setting)
{
    if (!setting)
        return std::nullopt;
    return setting->value;
}

// How a CSV file is read, as tonara-cli's --layout and --column say it.
csv_options csv_arg(const py::object &layout, const py::object &column, waveform_kind kind)
{
    csv_options options;
    if (layout.is_none() && column.is_none())
        return options;
    if (kind != waveform_kind::csv)
        throw py::value_error("layout and column are for CSV files");
    if (!layout.is_none()) {
        const std::string name = py::isinstance<py::str>(layout) ? layout.cast<std::string>() : std::string();
        if (name == "auto")
            options.layout = csv_layout_choice::automatic;
        else if (name == "written")
            options.layout = csv_layout_choice::written;
        else if (name == "plain")
            options.layout = csv_layout_choice::plain;
        else
            throw py::value_error("layout must be \"auto\", \"written\" or \"plain\", not "
                                  + std::string(py::repr(layout)));
    }
    if (!column.is_none()) {
        if (!PyIndex_Check(column.ptr()) || py::isinstance<py::bool_>(column))
            throw py::type_error("column must be a whole number, not "
                                 + std::string(py::str(column.get_type().attr("__name__"))));
        const long long field = py::int_(column).cast<long long>();
        if (field < 1 || field > max_csv_column)
            throw py::value_error("column must be a field number from 1 to " + std::to_string(max_csv_column)
                                  + ", not " + std::to_string(field));
        options.column = int(field);
    }
    return options;
}

void warn(const QString &message)
{
    if (PyErr_WarnEx(PyExc_UserWarning, utf8(message).c_str(), 1) != 0)
        throw py::error_already_set();
}

waveform_file read_file(const py::object &path_object, const py::object &layout, const py::object &column)
{
    const QString path = path_arg(path_object);
    const py::str shown = path_text(path_object);
    const waveform_kind kind = waveform_kind_of(path);
    const csv_options csv = csv_arg(layout, column, kind);
    opened_waveform file;
    {
        py::gil_scoped_release unlocked;
        file = open_waveform_file(path, kind, 0, csv);
    }
    const std::string name = shown;
    // The reasons tonara-cli gives, in the same words.
    if (file.kind == waveform_kind::none)
        throw file_error(name + ": not read: the name contains neither .wvt nor .csv");
    if (!file.readable)
        throw file_error("cannot read " + name + ": " + utf8(file.reason));
    if (file.kind == waveform_kind::csv && file.layout.refusal != csv_refusal::none)
        throw file_error(name + ": not read: " + utf8(refusal_reason(file.layout, true)));
    if (!file.accepted)
        throw file_error(name + ": file error! ("
                         + (file.kind == waveform_kind::csv ? "not a valid CSV file: " + utf8(file.reason)
                                                            : std::string("not a valid .wvt file"))
                         + ")");
    if (file.kind == waveform_kind::csv) {
        // Lines left unread are not an error, but a script should hear of them.
        const QString where = QString::fromStdString(name);
        if (file.layout.kind != csv_layout_kind::written
            && (file.layout.data_lines > sample_count || file.layout.more_lines))
            warn(QStringLiteral("%1: %2 data lines; only the first %3 are read")
                     .arg(where, data_line_count(file.layout, true))
                     .arg(sample_count));
        if (file.layout.extra_lines > 0)
            warn(QStringLiteral("%1: %2 sample lines after the %3 that the count in field 6 of line 2 "
                                "takes are not read")
                     .arg(where, data_line_count(file.layout, true))
                     .arg(file.csv.count));
    }
    py::array_t<double> samples = new_samples(file.samples.size());
    if (!file.samples.empty())
        std::memcpy(samples.mutable_data(), file.samples.data(), file.samples.size() * sizeof(double));
    // What the file holds; writing it again uses the file's own samples, so
    // an edit here would be silently lost. A copy can be edited.
    samples.attr("setflags")(py::arg("write") = false);
    return waveform_file{shown, std::move(file), std::move(samples)};
}

// Samples given by a script: a one-dimensional sequence of finite numbers.
std::vector<double> samples_arg(const py::handle &given, std::size_t most)
{
    const auto array = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(given);
    if (!array)
        throw py::type_error("samples must be a sequence of numbers");
    if (array.ndim() != 1)
        throw py::value_error("samples must be one-dimensional, not of shape "
                              + std::string(py::str(array.attr("shape"))));
    const std::size_t count = std::size_t(array.size());
    if (most && (count < 1 || count > most))
        throw py::value_error("expected 1.." + std::to_string(most) + " samples, not " + std::to_string(count));
    std::vector<double> samples(array.data(), array.data() + count);
    for (std::size_t i = 0; i < count; ++i) {
        if (!std::isfinite(samples[i]))
            throw py::value_error("sample " + std::to_string(i) + " is not a finite number");
    }
    return samples;
}

// What a samples_or_table argument holds.
struct waveform_source
{
    const waveform_file *file = nullptr;
    bool is_table = false;
    std::vector<harmonic_value> rows;
    std::vector<double> samples;
};

waveform_source source_arg(const py::handle &given, std::size_t most_samples)
{
    waveform_source source;
    if (py::isinstance<waveform_file>(given)) {
        source.file = &given.cast<const waveform_file &>();
        return source;
    }
    bool table = given.is_none();
    if (py::isinstance<py::array>(given)) {
        table = py::reinterpret_borrow<py::array>(given).ndim() == 2;
    } else if (py::isinstance<py::list>(given) || py::isinstance<py::tuple>(given)) {
        const py::sequence items = py::reinterpret_borrow<py::sequence>(given);
        table = py::len(items) == 0 || is_row(items[0]);
    }
    source.is_table = table;
    if (table)
        source.rows = table_arg(given);
    else
        source.samples = samples_arg(given, most_samples);
    return source;
}

double setting_arg(const py::handle &given, output_setting (*from_text)(const QString &),
                   output_setting (*from_value)(double), const char *what)
{
    if (py::isinstance<py::str>(given))
        return from_text(QString::fromStdString(given.cast<std::string>())).value;
    const double value = py::float_(py::reinterpret_borrow<py::object>(given));
    if (std::isnan(value))
        throw py::value_error(std::string(what) + " is not a number");
    return from_value(value).value;
}

std::string two_digits(int value, int width)
{
    std::string text = std::to_string(value);
    return std::string(std::size_t(std::max(0, width - int(text.size()))), '0') + text;
}

std::string date_arg(const py::handle &given)
{
    if (given.is_none())
        return save_date(QDateTime::currentDateTime());
    const py::module_ datetime = py::module_::import("datetime");
    if (py::isinstance(given, datetime.attr("datetime"))) {
        // The wall-clock time the object names, as a window would show it.
        auto field = [&given](const char *name) { return given.attr(name).cast<int>(); };
        return two_digits(field("year"), 4) + "-" + two_digits(field("month"), 2) + "-"
            + two_digits(field("day"), 2) + " " + two_digits(field("hour"), 2) + ":"
            + two_digits(field("minute"), 2) + ":" + two_digits(field("second"), 2);
    }
    if (!py::isinstance<py::str>(given))
        throw py::type_error("date must be a datetime.datetime, a text or None");
    const QString text = QString::fromStdString(given.cast<std::string>());
    if (!is_save_date(text))
        throw py::value_error("bad date \"" + utf8(text) + "\": expected " + save_date_format);
    return utf8(text);
}

std::string wvt_bytes(const py::object &source_object, const py::object &frequency,
                      const py::object &amplitude, const py::object &offset, const py::object &date)
{
    const waveform_source source = source_arg(source_object, sample_count);
    wave_settings settings;
    // A read file lends the values it names, as the fields take them on opening.
    if (source.file) {
        settings.frequency = setting_value(source.file->file.frequency).value_or(settings.frequency);
        settings.amplitude = setting_value(source.file->file.amplitude).value_or(settings.amplitude);
        settings.offset = setting_value(source.file->file.offset).value_or(settings.offset);
    }
    if (!frequency.is_none())
        settings.frequency = setting_arg(frequency, frequency_entry, frequency_setting, "frequency");
    if (!amplitude.is_none())
        settings.amplitude = setting_arg(amplitude, amplitude_entry, amplitude_setting, "amplitude");
    if (!offset.is_none())
        settings.offset = setting_arg(offset, offset_entry, offset_setting, "offset");
    settings.date = date_arg(date);

    if (!source.file && !source.is_table) {
        for (std::size_t i = 0; i < source.samples.size(); ++i) {
            if (!(source.samples[i] >= 0 && source.samples[i] <= full_scale))
                throw py::value_error("sample " + std::to_string(i)
                                      + " lies outside the device's range 0..16383");
        }
    }

    py::gil_scoped_release unlocked;
    if (source.file && source.file->file.kind == waveform_kind::csv) {
        const csv_samples &csv = source.file->file.csv;
        return compose_csv_sourced_wvt(settings, csv.range_min, csv.range_max, csv);
    }
    if (source.file) {
        const std::vector<double> &samples = source.file->file.samples;
        return compose_synthesized_wvt(settings, samples.data(), int(samples.size()));
    }
    if (source.is_table) {
        std::vector<double> wave(sample_count);
        thread_synthesizer().synthesize(source.rows, wave.data());
        return compose_synthesized_wvt(settings, wave.data(), sample_count);
    }
    return compose_synthesized_wvt(settings, source.samples.data(), int(source.samples.size()));
}

py::bytes wvt_text(const py::object &source, const py::object &frequency, const py::object &amplitude,
                   const py::object &offset, const py::object &date)
{
    return py::bytes(wvt_bytes(source, frequency, amplitude, offset, date));
}

void write_wvt(const py::object &path_object, const py::object &source, const py::object &frequency,
               const py::object &amplitude, const py::object &offset, const py::object &date)
{
    const QString path = path_arg(path_object);
    const std::string text = wvt_bytes(source, frequency, amplitude, offset, date);
    QString reason;
    bool saved = false;
    {
        py::gil_scoped_release unlocked;
        saved = save_atomically(path, text, reason);
    }
    if (!saved)
        throw file_error("cannot write " + std::string(path_text(path_object)) + ": " + utf8(reason));
}

// The samples a waveform is drawn and measured from.
std::vector<double> samples_of(const waveform_source &source, bool as_drawn)
{
    if (source.file)
        return as_drawn ? samples_to_draw(source.file->file) : source.file->file.samples;
    if (!source.is_table)
        return source.samples;
    std::vector<double> wave(sample_count);
    thread_synthesizer().synthesize(source.rows, wave.data());
    return wave;
}

// --- pictures and figures --------------------------------------------------

// Text in images needs the graphics system, which needs an application
// object. Made once, as tonara-cli makes it: the offscreen platform unless
// the environment names another, text at 96 dots per inch.
std::once_flag application_made;

void toolkit_silent(QtMsgType, const QMessageLogContext &, const QString &) {}

void ensure_application()
{
    std::call_once(application_made, [] {
        if (QCoreApplication::instance())
            return;
        // Only this object gets the offscreen platform: a window the script
        // opens later (with its own toolkit, say) still finds the desktop's.
        const bool chosen = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
        if (!chosen)
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QCoreApplication::setAttribute(Qt::AA_Use96Dpi);
        // The platform's start-up notes (no runtime directory, ...) would
        // land on a notebook's stderr; the host's own handler comes back after.
        const QtMessageHandler previous = qInstallMessageHandler(toolkit_silent);
        static int argc = 1;
        static char name[] = "tonara";
        static char *argv[] = {name, nullptr};
        // Kept for the life of the process: deleting it at exit would race
        // with the interpreter's own shutdown.
        new QGuiApplication(argc, argv);
        qInstallMessageHandler(previous);
        if (!chosen)
            qunsetenv("QT_QPA_PLATFORM");
    });
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        throw std::runtime_error("drawing needs a QGuiApplication, but this process already has "
                                 "a QCoreApplication");
}

// Device pixels per plot pixel, as tonara-cli render --scale takes them.
constexpr int largest_scale = 4;

py::array_t<std::uint8_t> render(const py::object &given, const py::object &scale_object)
{
    if (!PyIndex_Check(scale_object.ptr()) || py::isinstance<py::bool_>(scale_object))
        throw py::type_error("scale must be a whole number, not "
                             + std::string(py::str(scale_object.get_type().attr("__name__"))));
    const long long scale = py::int_(scale_object).cast<long long>();
    if (scale < 1 || scale > largest_scale)
        throw py::value_error("scale must be 1.." + std::to_string(largest_scale) + ", not "
                              + std::to_string(scale));
    const waveform_source source = source_arg(given, sample_count);
    ensure_application();
    const int width = plot_width * int(scale);
    const int height = plot_height * int(scale);
    py::array_t<std::uint8_t> pixels({py::ssize_t(height), py::ssize_t(width), py::ssize_t(4)});
    std::uint8_t *out = pixels.mutable_data();
    {
        py::gil_scoped_release unlocked;
        const std::vector<double> samples = samples_of(source, true);
        QImage image = make_plot_image(qreal(scale));
        plot_builder plots;
        render_plots(image, plots.describe(samples.data(), int(samples.size())));
        // Straight (not premultiplied) alpha, bytes in R, G, B, A order, as
        // image files and array libraries expect them.
        const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
        for (int y = 0; y < height; ++y)
            std::memcpy(out + std::size_t(y) * width * 4, rgba.constScanLine(y), std::size_t(width) * 4);
    }
    return pixels;
}

// Counts stay integers; every other number is a float, so a value keeps its
// type whatever it happens to be.
py::object to_python(const QJsonValue &value, const QString &key)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return py::none();
    case QJsonValue::Bool:
        return py::bool_(value.toBool());
    case QJsonValue::Double:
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

py::dict figures(const py::object &given, int highest, int periods)
{
    if (highest < 1 || highest > max_reported_harmonic)
        throw py::value_error("harmonics must be 1.." + std::to_string(max_reported_harmonic) + ", not "
                              + std::to_string(highest));
    if (periods < 1)
        throw py::value_error("periods must be a whole number from 1, not " + std::to_string(periods));
    const waveform_source source = source_arg(given, 0);
    QString path;
    if (source.file)
        path = QString::fromStdString(std::string(source.file->path));
    QJsonObject result;
    QString problem;
    {
        py::gil_scoped_release unlocked;
        const std::vector<double> samples = source.file ? std::vector<double>() : samples_of(source, false);
        const int count = source.file ? int(source.file->file.samples.size()) : int(samples.size());
        problem = periods_problem(periods, count);
        if (problem.isEmpty())
            result = source.file
                ? report_json(report_file(path, source.file->file, highest, periods))
                : figures_json(report_samples(samples.data(), count, highest, periods));
    }
    if (!problem.isEmpty())
        throw py::value_error("periods=" + std::to_string(periods) + ": " + utf8(problem));
    return to_python(result, QString()).cast<py::dict>();
}

double parse_setting(const std::string &typed, output_setting (*read)(const QString &))
{
    return read(QString::fromStdString(typed)).value;
}

py::object optional_float(const std::optional<output_setting> &setting)
{
    if (!setting)
        return py::none();
    return py::float_(setting->value);
}

} // namespace


// --- shapes as tables ------------------------------------------------------

// The result of shape(), formula() and fit(): the table and its figures, and
// the two waveforms the figures compare.
struct table_fit
{
    py::list table;
    py::dict figures;
    py::array_t<double> target, wave;
};

py::array_t<double> array_of(const std::vector<double> &values)
{
    py::array_t<double> out = new_samples(values.size());
    std::memcpy(out.mutable_data(), values.data(), values.size() * sizeof(double));
    return out;
}

fit_options fit_options_arg(int orders, bool sigma)
{
    if (orders < 2 || orders > 99)
        throw py::value_error("orders must be 2..99, not " + std::to_string(orders));
    return {orders, sigma};
}

table_fit table_fit_of(const shape_table &fit)
{
    if (!fit.ok())
        raise_value_error(problem_text(fit, true), std::string());
    table_fit out;
    for (const harmonic_value &row : fit.rows)
        out.table.append(py::cast(harmonic{py::int_(row.order), py::float_(row.proportion), py::int_(row.phase)}));
    py::list clamped;
    for (int order : fit.clamped)
        clamped.append(order);
    out.figures["rotation_degrees"] = fit.rotation_degrees;
    out.figures["rotation_samples"] = fit.rotation_samples;
    out.figures["clamped"] = clamped;
    out.figures["recovered"] = fit.recovered;
    out.figures["table_rms"] = fit.figures.table_rms;
    out.figures["table_largest"] = fit.figures.table_largest;
    out.figures["band_rms"] = fit.figures.band_rms;
    out.figures["band_largest"] = fit.figures.band_largest;
    out.target = array_of(fit.target);
    out.wave = array_of(fit.wave);
    return out;
}

table_fit shape_call(const std::string &name, const py::kwargs &given)
{
    const standard_shape *shape = find_shape(QString::fromStdString(name));
    if (!shape) {
        std::string names;
        for (const standard_shape &s : standard_shapes())
            names += std::string(names.empty() ? "" : ", ") + s.name;
        throw py::value_error("unknown shape \"" + name + "\" (one of " + names + ")");
    }
    shape_settings settings = default_settings(*shape);
    int orders = 99;
    bool sigma = false;
    for (const auto &item : given) {
        const std::string key = py::str(item.first);
        if (key == "orders") {
            orders = item.second.cast<int>();
            continue;
        }
        if (key == "sigma") {
            sigma = item.second.cast<bool>();
            continue;
        }
        std::size_t index = shape->parameters.size();
        for (std::size_t j = 0; j < shape->parameters.size(); ++j) {
            if (key == shape->parameters[j].name)
                index = j;
        }
        if (index == shape->parameters.size())
            throw py::type_error(name + " takes no parameter " + key);
        settings.values[index] = shape->parameters[index].flag ? double(item.second.cast<bool>())
                                                               : item.second.cast<double>();
    }
    const QString problem = settings_problem(settings, true);
    if (!problem.isEmpty())
        raise_value_error(problem, std::string());
    const fit_options options = fit_options_arg(orders, sigma);
    shape_table fit;
    {
        py::gil_scoped_release unlocked;
        fit = fit_shape(settings, options);
    }
    return table_fit_of(fit);
}

table_fit formula_call(const std::string &text, int orders, bool sigma)
{
    const fit_options options = fit_options_arg(orders, sigma);
    formula_error error;
    shape_table fit;
    {
        py::gil_scoped_release unlocked;
        fit = fit_formula(QString::fromStdString(text), options, &error);
    }
    if (!error.none())
        raise_value_error(error.text(true), std::string());
    return table_fit_of(fit);
}

// --- one period out of a record of many -------------------------------------

struct record_period
{
    py::array_t<double> samples;
    py::dict figures;
};

// None or "auto": found from the record; a number: about that many periods.
period_options period_options_arg(const py::object &periods)
{
    period_options options;
    if (periods.is_none())
        return options;
    if (py::isinstance<py::str>(periods)) {
        if (periods.cast<std::string>() != "auto")
            throw py::value_error("periods must be None, \"auto\" or a number of at least 1.5");
        return options;
    }
    options.periods = periods.cast<double>();
    if (!(options.periods >= least_periods))
        throw py::value_error("periods must be None, \"auto\" or a number of at least 1.5");
    return options;
}

extracted_period extract_call(const py::object &given, const py::object &periods)
{
    const period_options options = period_options_arg(periods);
    const std::vector<double> samples = samples_arg(given, 0);
    extracted_period period;
    {
        py::gil_scoped_release unlocked;
        period = extract_period(samples.data(), int(samples.size()), options);
    }
    if (!period.ok())
        raise_value_error(period_problem_text(period, true), std::string());
    return period;
}

py::dict period_figures(const extracted_period &period)
{
    py::dict figures;
    figures["periods"] = period.periods;
    figures["period_samples"] = period.period_samples;
    figures["whole_periods"] = period.whole_periods;
    figures["confidence"] = period.confidence;
    figures["spread_percent"] = period.spread_percent;
    figures["range_min"] = period.range_min;
    figures["range_max"] = period.range_max;
    return figures;
}

record_period period_call(const py::object &given, const py::object &periods)
{
    const extracted_period period = extract_call(given, periods);
    return {array_of(period.samples), period_figures(period)};
}

table_fit fit_call(const py::object &given, const py::object &periods, int orders, bool sigma)
{
    const fit_options options = fit_options_arg(orders, sigma);
    if (!periods.is_none()) {
        const extracted_period period = extract_call(given, periods);
        shape_table fit;
        {
            py::gil_scoped_release unlocked;
            fit = fit_period(period.samples.data(), sample_count, options);
        }
        table_fit out = table_fit_of(fit);
        out.figures["period"] = period_figures(period);
        return out;
    }
    const std::vector<double> samples = samples_arg(given, 0);
    shape_table fit;
    {
        py::gil_scoped_release unlocked;
        fit = fit_period(samples.data(), int(samples.size()), options);
    }
    return table_fit_of(fit);
}

PYBIND11_MODULE(tonara, m)
{
    m.doc() = R"doc(Waveforms for the HV903 arbitrary-waveform function generator.

The same synthesis, checks, file readers and writer and plot drawing as the
Tonara window and tonara-cli, on numpy arrays:

    synthesize(harmonics)      one period, 32768 samples in 0..16383
    read(path)                 a .wvt or CSV file, as the window opens it
                               (a CSV export's layout found as tonara-cli finds it)
    write_wvt(path, ...)       the .wvt file the window saves
    wvt_text(...)              the same bytes, returned
    render(waveform, scale=1)  the 510 x 422 plot image, RGBA pixels
    figures(waveform)          levels, distortion, noise floor, periods, as a dict
    shape(name, **parameters)  a standard waveform as a harmonic table
    formula(text)              y = f(t) as a harmonic table
    fit(samples)               the table nearest to one period of samples
    period(samples)            one clean period out of a record of many
    parse_frequency(text), parse_amplitude(text), parse_offset(text)
                               the output fields' reading of a typed value

A harmonic table is a list of (order, proportion, phase) rows or Harmonic
objects: order 2..99 (each once), proportion 0.1..100 per cent of the
fundamental, phase in whole degrees from 0. The calls release the GIL
while they work, so threads run in parallel.)doc";

    // Each docstring starts with the signature a reader needs; the generated
    // one would only say "object" for every argument that takes many types.
    py::options options;
    options.disable_function_signatures();

    py::register_exception<file_error>(m, "FileError", PyExc_OSError);
    m.attr("FileError").attr("__doc__") =
        "A file could not be read, was refused, or could not be written; the message says why.";

    m.attr("SAMPLE_COUNT") = sample_count;
    m.attr("FULL_SCALE") = full_scale;
    m.attr("PLOT_WIDTH") = plot_width;
    m.attr("PLOT_HEIGHT") = plot_height;

    py::class_<harmonic>(m, "Harmonic", R"doc(One row of a harmonic table.

Harmonic(order, proportion, phase=0): order 2..99, proportion 0.1..100 per
cent of the fundamental, phase in whole degrees from 0 (taken modulo 360).
A row the add dialog would refuse raises ValueError with its message, e.g.
"Amplitude data error !". Numbers or texts as typed into the dialog.)doc")
        .def(py::init(&make_harmonic), py::arg("order"), py::arg("proportion"), py::arg("phase") = 0,
             "Harmonic(order, proportion, phase=0)")
        .def_readonly("order", &harmonic::order, "The harmonic's order, 2..99.")
        .def_readonly("proportion", &harmonic::proportion, "Amplitude in per cent of the fundamental.")
        .def_readonly("phase", &harmonic::phase, "Phase in degrees.")
        .def(
            "__iter__", [](const harmonic &h) { return py::iter(py::make_tuple(h.order, h.proportion, h.phase)); },
            "The row as (order, proportion, phase).")
        .def(
            "__eq__",
            [](const harmonic &a, const harmonic &b) {
                return a.order.equal(b.order) && a.proportion.equal(b.proportion) && a.phase.equal(b.phase);
            },
            py::is_operator())
        .def("__repr__", [](const harmonic &h) {
            return "Harmonic(order=" + std::string(py::repr(h.order)) + ", proportion="
                + std::string(py::repr(h.proportion)) + ", phase=" + std::string(py::repr(h.phase)) + ")";
        });

    py::class_<waveform_file>(m, "WaveformFile", R"doc(A .wvt or CSV file as the window's Open command reads it.

Made by read(). The output settings are those the window's fields take from
the file (limited to their ranges), None where the file does not name them.)doc")
        .def_readonly("path", &waveform_file::path, "The path as given to read().")
        .def_property_readonly(
            "kind", [](const waveform_file &f) { return f.file.kind == waveform_kind::wvt ? "wvt" : "csv"; },
            "The reader that took the file: \"wvt\" or \"csv\".")
        .def_readonly("samples", &waveform_file::samples,
                      "The samples as read (float64, read-only), not rescaled: 0..16383 for "
                      "a .wvt file, the file's own values for a CSV file.")
        .def_property_readonly(
            "frequency", [](const waveform_file &f) { return optional_float(f.file.frequency); },
            "Output frequency in Hz, or None.")
        .def_property_readonly(
            "amplitude", [](const waveform_file &f) { return optional_float(f.file.amplitude); },
            "Output amplitude in V, or None.")
        .def_property_readonly(
            "offset", [](const waveform_file &f) { return optional_float(f.file.offset); },
            "DC offset in V, or None.")
        .def_property_readonly(
            "datarange",
            [](const waveform_file &f) -> py::object {
                if (f.file.kind != waveform_kind::csv)
                    return py::none();
                return py::make_tuple(f.file.csv.range_min, f.file.csv.range_max);
            },
            "A CSV file's (min, max) data range as a save writes it, else None.")
        .def_property_readonly(
            "layout",
            [](const waveform_file &f) -> py::object {
                if (f.file.kind != waveform_kind::csv)
                    return py::none();
                return py::str(layout_name(f.file.layout.kind));
            },
            "How a CSV file was read: \"written\" (the count in field 6 of line 2),\n"
            "\"plain\" (every line of its numeric block, as asked) or \"detected\"; None\n"
            "for a .wvt file.")
        .def_property_readonly(
            "column",
            [](const waveform_file &f) -> py::object {
                if (f.file.kind != waveform_kind::csv)
                    return py::none();
                return py::int_(f.file.layout.column);
            },
            "The field (1 = first) of a CSV file the samples came from; None for a .wvt file.")
        .def("__repr__", [](const waveform_file &f) {
            return "<tonara.WaveformFile " + std::string(py::repr(f.path)) + " kind="
                + (f.file.kind == waveform_kind::wvt ? "'wvt'" : "'csv'")
                + " samples=" + std::to_string(f.file.samples.size()) + ">";
        });

    m.def("synthesize", &synthesize, py::arg("harmonics") = py::tuple(),
          R"doc(synthesize(harmonics=()) -> numpy.ndarray

One period of the fundamental plus the harmonics: 32768 float64 samples
rescaled to 0..16383, bit for bit what the window computes for the same
harmonic table. harmonics is a list of (order, proportion, phase) rows or
Harmonic objects (or an n x 3 array); empty gives the fundamental alone.
Each thread keeps what it computed for its last table, as the window does,
so a table that differs from it in a few rows costs only those rows.

Raises ValueError with the add dialog's message for a row it would refuse
("Phase data format error !", "Phase data error !", "Amplitude data format
error !", "Amplitude data error !") or for an order outside 2..99 or given
twice; TypeError for a row that is not three numbers or texts.)doc");

    m.def("read", &read_file, py::arg("path"), py::arg("layout") = py::none(), py::arg("column") = py::none(),
          R"doc(read(path, layout=None, column=None) -> WaveformFile

Reads a waveform file as the window opens it: as .wvt when the name contains
".wvt", else as CSV when it contains ".csv" (any letter case). path is a str,
bytes or os.PathLike.

A CSV file with a whole-number count in field 6 of line 2 is read as written;
any other (an export of another instrument, say) as detected: the block of
numeric lines after any header or settings lines, the samples from its first
column that is not an index or time axis, at most 32768 lines. As tonara-cli's
--layout and --column, for CSV files only:
  layout  "auto" (None), "written" (the count in field 6 of line 2, samples
          from line 2) or "plain" (every line of the numeric block);
  column  the field the samples are in, 1 = first (None: the layout's).
The result's layout and column say how the file was read. Lines left unread
give a UserWarning.

Raises FileError with the reason when the file cannot be read, has neither
name, or is refused; ValueError for a bad layout or column, or either for a
file that is not CSV.)doc");

    m.def("wvt_text", &wvt_text, py::arg("samples_or_table"), py::arg("frequency") = py::none(),
          py::arg("amplitude") = py::none(), py::arg("offset") = py::none(), py::arg("date") = py::none(),
          R"doc(wvt_text(samples_or_table, frequency=None, amplitude=None, offset=None, date=None) -> bytes

The bytes of the .wvt file the window saves, see write_wvt().)doc");

    m.def("write_wvt", &write_wvt, py::arg("path"), py::arg("samples_or_table"),
          py::arg("frequency") = py::none(), py::arg("amplitude") = py::none(),
          py::arg("offset") = py::none(), py::arg("date") = py::none(),
          R"doc(write_wvt(path, samples_or_table, frequency=None, amplitude=None, offset=None, date=None)

Writes the .wvt file the window (and tonara-cli) writes, byte for byte. The
file is written whole or not at all: an existing file is replaced only once
the new one is complete.

samples_or_table is
  - a harmonic table (list of rows or Harmonic objects): its synthesis,
    as the window saves it (tonara-cli synth);
  - a WaveformFile from read(): a CSV file gives what the window saves after
    opening it (tonara-cli convert), a .wvt file its samples again;
  - samples: 1..32768 numbers in 0..16383, each written truncated to an
    integer.
frequency (Hz), amplitude (V) and offset (V) are numbers, or texts read as
the window's fields read them ("1.5k", "500 mV"); both are limited to the
fields' ranges (0.001 Hz..2 MHz, 1 mV..10 V, -5..5 V). None means 1000 Hz,
5 V and 0 V, or the value a read .wvt file names. date is a datetime.datetime
or a "yyyy-MM-dd hh:mm:ss" text; None is the current local time.

Raises ValueError for refused rows, samples or dates, FileError when the
file cannot be written.)doc");

    m.def("render", &render, py::arg("waveform"), py::arg("scale") = 1,
          R"doc(render(waveform, scale=1) -> numpy.ndarray

The plot image the window draws: a uint8 array of shape (422, 510, 4), RGBA
with straight alpha, transparent outside the two plot frames; pixel for pixel
what tonara-cli render writes. scale 1..4 gives an image scale times as wide
and as high, drawn as the window draws on a screen of that many device pixels
per pixel (tonara-cli render --scale): the same plot, sharp. waveform is a harmonic table, a WaveformFile
(rescaled as the window rescales an opened file) or 1..32768 samples drawn
as given (0..16383 fills the plot). Needs no display: the offscreen platform
serves unless QT_QPA_PLATFORM names another one.

With matplotlib: matplotlib.pyplot.imshow(tonara.render(table)).)doc");

    m.def("figures", &figures, py::arg("waveform"), py::arg("harmonics") = 10, py::arg("periods") = 1,
          R"doc(figures(waveform, harmonics=10, periods=1) -> dict

What tonara-cli info --json [--harmonics N] [--periods P] prints, as a dict:
minimum, maximum, mean, RMS about the mean, crest factor; the levels of
harmonics 1..harmonics in dB relative to the fundamental (None below the
noise floor, with below_noise True) and the total harmonic distortion over
every harmonic the record holds (thd_highest_order); the noise floor and the
value step; periods, the periods the record holds as estimated from its
autocorrelation (periods_estimate) and a warning text when that is not
periods (periods_warning, else None). None where a value does not exist.
For a WaveformFile also the file, its reader, the fields and settings the
window shows and a CSV file's layout, column and data range. waveform is a
WaveformFile, a harmonic table or samples, taken as `periods` periods
(1..half the sample count).)doc");

    py::class_<table_fit>(m, "TableFit", R"doc(A shape as a harmonic table: what shape(), formula() and fit() return.

table: the rows (Harmonic objects, ascending orders), each one the add dialog
accepts. figures: a dict with the names tonara-cli's --json uses:
rotation_degrees and rotation_samples (how far the period was delayed so that
its fundamental has phase 0), clamped (orders above 100 %, held as 100 %),
recovered (a synthesised period: analyse's table), table_rms and
table_largest (device units between the shape and the table's waveform, at
the best circular shift), band_rms and band_largest (the same for the
unrounded series of orders 1..99). target and wave: the shape normalised and
aligned, and the table's waveform, 32768 samples each.)doc")
        .def_readonly("table", &table_fit::table)
        .def_readonly("figures", &table_fit::figures)
        .def_readonly("target", &table_fit::target)
        .def_readonly("wave", &table_fit::wave)
        .def("__repr__", [](const table_fit &f) {
            return "TableFit(" + std::to_string(f.table.size()) + " rows, table_rms="
                + std::string(py::repr(f.figures["table_rms"])) + ")";
        });

    m.def("shape", &shape_call, py::arg("name"),
          R"doc(shape(name, *, orders=99, sigma=False, **parameters) -> TableFit

The harmonic table of a standard waveform, as tonara-cli shape prints it:
square; pulse (duty=25, per cent); triangle (symmetry=50, per cent rising);
sawtooth (falling=False); half-wave; trapezoid (rise=0.125, high=0.375,
fall=0.125, fractions of the period); staircase (steps=4); exponential
(tau=0.1, of the period); sinc (zeros=8); gaussian (width=0.1, of the
period). orders: the highest order (2..99); sigma: Lanczos smoothing.
A parameter out of its range raises ValueError.)doc");
    m.def("formula", &formula_call, py::arg("text"), py::arg("orders") = 99, py::arg("sigma") = false,
          R"doc(formula(text, orders=99, sigma=False) -> TableFit

The harmonic table of y = text over one period, t from 0 to 1 and x the sample
index, as tonara-cli formula prints it. A formula that does not parse or is
not finite somewhere raises ValueError with the reason and position, e.g.
"unknown function 'sine' at 5".)doc");
    m.def("fit", &fit_call, py::arg("samples"), py::arg("periods") = py::none(), py::arg("orders") = 99,
          py::arg("sigma") = false,
          R"doc(fit(samples, periods=None, orders=99, sigma=False) -> TableFit

The harmonic table nearest to one period of 2 or more samples (joined by
straight lines), as tonara-cli fit prints it; a period synthesis wrote gives
the table tonara-cli analyse finds. A period without a usable fundamental
raises ValueError saying so. With periods ("auto" or about how many the
record holds) samples are a record of many periods: one is taken out as
period() takes it, then fitted, and figures["period"] holds period()'s
figures.)doc");

    py::class_<record_period>(m, "Period", R"doc(One period out of a record: what period() returns.

samples: 32768 values in the record's units, the average of every whole
period, from the record's first sample on (band-limited: the last runs into
the first). figures: a dict with the names tonara-cli period --json uses:
periods (in the record), period_samples (record samples in one period),
whole_periods (averaged), confidence (the share of the record's variance the
repeated period explains, 0..1), spread_percent (RMS difference of the
periods from their average, per cent of its range), range_min and range_max
(the [datarange] a save writes).)doc")
        .def_readonly("samples", &record_period::samples)
        .def_readonly("figures", &record_period::figures)
        .def("__repr__", [](const record_period &p) {
            return "Period(periods=" + std::string(py::repr(p.figures["periods"])) + ", spread_percent="
                + std::string(py::repr(p.figures["spread_percent"])) + ")";
        });

    m.def("period", &period_call, py::arg("samples"), py::arg("periods") = py::none(),
          R"doc(period(samples, periods=None) -> Period

One clean period out of a record of many periods, as tonara-cli period
takes it: the period found to a fraction of a sample (periods None or
"auto"; a number: about that many, at least 1.5), every whole period
averaged, resampled to 32768 values. write_wvt(path, p.samples) is not the
same file: tonara-cli period writes the values in five-decimal form. A
record that does not repeat (noise, a single event, a sweep) or holds fewer
than 1.5 periods raises ValueError with the reason.)doc");

    m.def("parse_frequency", [](const std::string &text) { return parse_setting(text, frequency_entry); },
          py::arg("text"),
          R"doc(parse_frequency(text) -> float

Hertz, as the frequency field reads a typed text: "1.5k", "2 MHz", "440";
limited to 0.001 Hz..2 MHz.)doc");
    m.def("parse_amplitude", [](const std::string &text) { return parse_setting(text, amplitude_entry); },
          py::arg("text"),
          R"doc(parse_amplitude(text) -> float

Volts, as the amplitude field reads a typed text: "500 mV", "2.5"; limited to
1 mV..10 V.)doc");
    m.def("parse_offset", [](const std::string &text) { return parse_setting(text, offset_entry); },
          py::arg("text"),
          R"doc(parse_offset(text) -> float

Volts, as the DC offset field reads a typed text: "-250 mV", "1.2 V"; limited
to -5..5 V.)doc");
}
