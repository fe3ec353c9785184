// The Python module "tonara": the window's synthesis, checks, readers, writer
// and drawing for scripts and notebooks, on numpy arrays. Everything here only
// converts between Python objects and the core and plot libraries; the work
// itself runs with the interpreter lock released, so threads run in parallel.
#include "core/capture/period_extract.h"
#include "core/output/output_entry.h"
#include "core/files/atomic_save.h"
#include "core/files/file_access.h"
#include "core/files/waveform_file.h"
#include "core/files/waveform_report.h"
#include "core/files/wvt_format.h"
#include "core/harmonics/harmonic_rules.h"
#include "core/signal/plot_builder.h"
#include "measure/measuring_view.h"
#include "plot/plot_render.h"
#include "core/signal/synthesis.h"
#include "core/signal/harmonic_analysis.h"
#include "build_info.h"
#include "core/shapes/formula.h"
#include "core/shapes/standard_shapes.h"

#include <pybind11/numpy.h>
#include <pybind11/eval.h>
#include <pybind11/pybind11.h>

#include <QFile>
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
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
// A file the system would not open carries its errno, so that Python sees a
// FileNotFoundError or PermissionError as for its own open().
struct file_error : std::runtime_error
{
    using std::runtime_error::runtime_error;
    file_error(const std::string &message, int error, std::string strerror, py::object filename)
        : std::runtime_error(message), error(error), strerror(std::move(strerror)),
          filename(std::move(filename))
    {
    }
    int error = 0;
    std::string strerror;
    py::object filename;
};

// The module's own classes written in Python, made when the module is.
py::object module_attr(const char *name) { return py::module_::import("tonara").attr(name); }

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
    // Byte for byte, as tonara-cli takes its arguments: a name that is not
    // text in the file system's encoding still names the file it names.
    return file_name_from_bytes(QByteArray(bytes.data(), int(bytes.size())));
}

// Why the system would not open path for reading, or for writing into its
// folder, as (errno, strerror); (0, None) when it would.
std::pair<int, std::string> system_cause(const py::object &path, bool writing)
{
    const py::tuple cause = module_attr(writing ? "_write_cause" : "_read_cause")(path);
    if (cause[0].is_none())
        return {0, std::string()};
    return {cause[0].cast<int>(), cause[1].cast<std::string>()};
}

file_error system_file_error(const std::string &message, const py::object &path, bool writing)
{
    const auto [error, text] = system_cause(path, writing);
    return file_error(message, error, text, path);
}

py::str path_text(const py::object &path)
{
    const py::module_ os = py::module_::import("os");
    return py::str(os.attr("fsdecode")(os.attr("fspath")(path)));
}

// A name for messages: what os.fsdecode gives, with the bytes that are not
// text shown as escapes.
std::string shown_name(const py::str &name)
{
    return py::bytes(name.attr("encode")("utf-8", "backslashreplace")).cast<std::string>();
}

// --- numbers ---------------------------------------------------------------

// A whole-number argument in lowest..highest: TypeError for anything that is
// not a whole number, ValueError for one outside the range, however large.
long long whole_number_arg(const py::handle &given, const char *name, long long lowest, long long highest,
                           const std::string &range)
{
    if (!PyIndex_Check(given.ptr()) || py::isinstance<py::bool_>(given))
        throw py::type_error(std::string(name) + " must be a whole number, not "
                             + std::string(py::str(given.get_type().attr("__name__"))));
    const py::object number = py::reinterpret_steal<py::object>(PyNumber_Index(given.ptr()));
    if (!number)
        throw py::error_already_set();
    int overflow = 0;
    const long long value = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
    if (value == -1 && PyErr_Occurred())
        throw py::error_already_set();
    if (overflow != 0 || value < lowest || value > highest)
        throw py::value_error(std::string(name) + " must be " + range + ", not " + std::string(py::str(number)));
    return value;
}

std::string span(long long lowest, long long highest)
{
    return std::to_string(lowest) + ".." + std::to_string(highest);
}

// --- harmonics -------------------------------------------------------------

bool is_harmonic(const py::handle &item) { return py::isinstance(item, module_attr("Harmonic")); }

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
    return py::isinstance<py::tuple>(item)
        || py::isinstance<py::list>(item) || py::isinstance<py::array>(item)
        || py::isinstance<py::str>(item);
}

// The rows of a table, checked as the add dialog checks them.
std::vector<harmonic_value> table_arg(const py::handle &table)
{
    std::vector<harmonic_value> rows;
    if (table.is_none())
        return rows;
    if (is_harmonic(table))
        throw py::type_error("harmonics must be a list of rows; wrap a single Harmonic in a list");
    if (!py::isinstance<py::iterable>(table) || py::isinstance<py::str>(table))
        throw py::type_error("harmonics must be a list of (order, proportion, phase) rows or Harmonic objects");
    std::size_t index = 0;
    for (const py::handle row : table) {
        py::object order, proportion, phase;
        if (py::isinstance<py::sequence>(row) && !py::isinstance<py::str>(row)) {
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
void check_harmonic(const py::object &order, const py::object &proportion, const py::object &phase)
{
    std::vector<harmonic_value> rows;
    const QString why = take_harmonic_row(typed_text(order, "order"), typed_text(proportion, "proportion"),
                                          typed_text(phase, "phase"), rows);
    if (!why.isEmpty())
        raise_value_error(why, std::string());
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
        const long long field = whole_number_arg(column, "column", 1, max_csv_column,
                                                  "a field number from 1 to " + std::to_string(max_csv_column));
        options.column = int(field);
    }
    return options;
}

void warn(const QString &message, PyObject *category = PyExc_UserWarning)
{
    if (PyErr_WarnEx(category, utf8(message).c_str(), 1) != 0)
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
    const std::string name = shown_name(shown);
    // The reasons tonara-cli gives, in the same words.
    if (file.kind == waveform_kind::none)
        throw file_error(name + ": not read: the name contains neither .wvt nor .csv");
    if (!file.readable)
        throw system_file_error("cannot read " + name + ": " + utf8(file.reason), path_object, false);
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
            && (file.layout.data_lines > file.csv.count || file.layout.more_lines))
            warn(QStringLiteral("%1: %2 data lines; only the first %3 are read")
                     .arg(where, data_line_count(file.layout, true))
                     .arg(file.csv.count));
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
std::vector<double> samples_arg(const py::handle &given, std::size_t most, std::size_t least = 1)
{
    // A list far too long is refused before it is converted.
    if (!py::isinstance<py::array>(given) && PySequence_Check(given.ptr())) {
        const Py_ssize_t length = PySequence_Size(given.ptr());
        if (length < 0)
            PyErr_Clear();
        else if (std::size_t(length) > most)
            throw py::value_error("expected " + std::to_string(least) + ".." + std::to_string(most) + " samples, not "
                                  + std::to_string(length));
    }
    const auto array = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(given);
    if (!array)
        throw py::type_error("samples must be a sequence of numbers");
    if (array.ndim() != 1)
        throw py::value_error("samples must be one-dimensional, not of shape "
                              + std::string(py::str(array.attr("shape"))));
    const std::size_t count = std::size_t(array.size());
    if (count < least || count > most)
        throw py::value_error("expected " + std::to_string(least) + ".." + std::to_string(most) + " samples, not "
                              + std::to_string(count));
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
    std::shared_ptr<waveform_file> owned; // a file named by its path, read here
    bool is_table = false;
    std::vector<harmonic_value> rows;
    std::vector<double> samples;
};

waveform_source source_arg(const py::handle &given, std::size_t most_samples, std::size_t least_samples = 1)
{
    waveform_source source;
    if (py::isinstance<waveform_file>(given)) {
        source.file = &given.cast<const waveform_file &>();
        return source;
    }
    // A path names a file to read, as read() reads it.
    if (py::isinstance<py::str>(given) || py::isinstance<py::bytes>(given) || py::hasattr(given, "__fspath__")) {
        source.owned = std::make_shared<waveform_file>(
            read_file(py::reinterpret_borrow<py::object>(given), py::none(), py::none()));
        source.file = source.owned.get();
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
        source.samples = samples_arg(given, most_samples, least_samples);
    return source;
}

// A setting as the field takes it; a value the field limits is named in limited.
double setting_arg(const py::handle &given, output_setting (*from_text)(const QString &),
                   output_setting (*from_value)(double), double (*typed_value)(const QString &),
                   const char *what, QStringList &limited)
{
    output_setting setting;
    double asked = 0;
    if (py::isinstance<py::str>(given)) {
        const QString text = QString::fromStdString(given.cast<std::string>());
        setting = from_text(text);
        asked = typed_value(text);
    } else {
        asked = py::float_(py::reinterpret_borrow<py::object>(given));
        if (std::isnan(asked))
            throw py::value_error(std::string(what) + " is not a number");
        setting = from_value(asked);
    }
    if (setting.value != asked)
        limited << QStringLiteral("%1=%2 is beyond the device's range; %3 is written")
                       .arg(QLatin1String(what), QString::fromStdString(py::repr(given)), setting.text);
    return setting.value;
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
                      const py::object &amplitude, const py::object &offset, const py::object &date,
                      QStringList &limited)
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
        settings.frequency =
            setting_arg(frequency, frequency_entry, frequency_setting, typed_frequency, "frequency", limited);
    if (!amplitude.is_none())
        settings.amplitude =
            setting_arg(amplitude, amplitude_entry, amplitude_setting, typed_amplitude, "amplitude", limited);
    if (!offset.is_none())
        settings.offset = setting_arg(offset, offset_entry, offset_setting, typed_offset, "offset", limited);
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

// What the device would not take, as tonara-cli warns of it: a warning each
// (DeviceRuleWarning), or with strict the first as a DeviceRuleError before
// anything is written.
void check_device_rules(const QStringList &problems, bool strict)
{
    if (problems.isEmpty())
        return;
    if (strict) {
        const py::object error = module_attr("DeviceRuleError");
        PyErr_SetObject(error.ptr(), error(utf8(problems.first() + QStringLiteral(" (strict: nothing written)"))).ptr());
        throw py::error_already_set();
    }
}

void warn_device_rules(const QStringList &problems)
{
    const py::object category = module_attr("DeviceRuleWarning");
    for (const QString &problem : problems)
        warn(problem, category.ptr());
}

py::bytes wvt_text(const py::object &source, const py::object &frequency, const py::object &amplitude,
                   const py::object &offset, const py::object &date, bool strict)
{
    QStringList problems;
    std::string text = wvt_bytes(source, frequency, amplitude, offset, date, problems);
    check_device_rules(problems, strict);
    warn_device_rules(problems);
    return py::bytes(text);
}

void write_wvt(const py::object &path_object, const py::object &source, const py::object &frequency,
               const py::object &amplitude, const py::object &offset, const py::object &date, bool strict)
{
    const QString path = path_arg(path_object);
    QStringList problems = device_name_problems(path);
    const std::string text = wvt_bytes(source, frequency, amplitude, offset, date, problems);
    check_device_rules(problems, strict);
    QString reason;
    bool saved = false;
    {
        py::gil_scoped_release unlocked;
        saved = save_atomically(path, text, reason);
    }
    if (!saved)
        throw system_file_error("cannot write " + shown_name(path_text(path_object)) + ": " + utf8(reason),
                                path_object, true);
    warn_device_rules(problems);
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
        new QApplication(argc, argv); // widgets: the measuring view is drawn from them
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
const QSize smallest_view_size(640, 480);
const QSize largest_view_size(8000, 8000);

// The measuring view of the samples, as tonara-cli render --view measuring
// draws it. Widgets live on the toolkit's own thread only.
QImage measuring_picture(const std::vector<double> &samples, double frequency, QSize size, int scale)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        throw std::runtime_error("the measuring view needs a QApplication, but this process already has "
                                 "another application object");
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        throw std::runtime_error("the measuring view is drawn on the thread that first drew with tonara only");
    tonara::measuring_view view;
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.setFixedSize(size); // as asked, even below what the layout would like
    view.set_waveform(samples.data(), int(samples.size()), frequency);
    view.show();
    return view.picture(scale);
}

QSize view_size_arg(const py::object &size)
{
    if (!py::isinstance<py::tuple>(size) && !py::isinstance<py::list>(size))
        throw py::type_error("size must be (width, height), not "
                             + std::string(py::str(size.get_type().attr("__name__"))));
    const py::sequence pair = size;
    if (pair.size() != 2)
        throw py::value_error("size must be (width, height) from (640, 480) to (8000, 8000)");
    const std::string range = "(width, height) from (640, 480) to (8000, 8000)";
    const auto width = whole_number_arg(pair[0], "size", 0, largest_view_size.width(), range);
    const auto height = whole_number_arg(pair[1], "size", 0, largest_view_size.height(), range);
    if (width < smallest_view_size.width() || height < smallest_view_size.height())
        throw py::value_error("size must be " + range);
    return QSize(int(width), int(height));
}

py::array_t<std::uint8_t> render(const py::object &given, const py::object &scale_object, const std::string &view,
                                 const py::object &size_object)
{
    if (view != "plots" && view != "measuring")
        throw py::value_error("view must be \"plots\" or \"measuring\", not \"" + view + "\"");
    const bool measuring = view == "measuring";
    const long long scale = whole_number_arg(scale_object, "scale", 1, largest_scale, span(1, largest_scale));
    const QSize view_size = measuring ? view_size_arg(size_object) : QSize(plot_width, plot_height);
    const waveform_source source = source_arg(given, sample_count);
    if (!source.file && !source.is_table) {
        const auto outside = std::count_if(source.samples.begin(), source.samples.end(),
                                           [](double v) { return !(v >= 0 && v <= full_scale); });
        if (outside > 0)
            warn(QStringLiteral("render: %1 of the %2 samples lie outside 0..16383; they are drawn as given, "
                                "so the curve leaves its frame there (a file read is rescaled as the window "
                                "rescales it; rescale samples to 0..16383 to draw them whole)")
                     .arg(outside)
                     .arg(source.samples.size()));
    }
    ensure_application();
    const int width = view_size.width() * int(scale);
    const int height = view_size.height() * int(scale);
    py::array_t<std::uint8_t> pixels({py::ssize_t(height), py::ssize_t(width), py::ssize_t(4)});
    std::uint8_t *out = pixels.mutable_data();
    {
        std::optional<py::gil_scoped_release> unlocked;
        if (!measuring)
            unlocked.emplace();
        const std::vector<double> samples = samples_of(source, true);
        QImage image;
        if (measuring) {
            const double frequency = source.file && source.file->file.frequency ? source.file->file.frequency->value
                                                                                : startup_frequency.value;
            image = measuring_picture(samples, frequency, view_size, int(scale));
        } else {
            image = make_plot_image(qreal(scale));
            plot_builder plots;
            render_plots(image, plots.describe(samples.data(), int(samples.size())));
        }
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

// The longest record measured: eight times what a file holds, about a second
// of work. Far longer ones took minutes that nothing could interrupt.
constexpr std::size_t figure_samples_limit = 8 * sample_count;

py::dict figures(const py::object &given, const py::object &highest_object, const py::object &periods_object)
{
    const int highest = int(whole_number_arg(highest_object, "harmonics", 1, max_reported_harmonic,
                                             span(1, max_reported_harmonic)));
    // No record that can be given holds more periods than this.
    const int periods = int(whole_number_arg(periods_object, "periods", 1, figure_samples_limit / 2,
                                             "a whole number from 1 to " + std::to_string(figure_samples_limit / 2)));
    const waveform_source source = source_arg(given, figure_samples_limit, 0);
    QString path;
    if (source.file)
        path = QString::fromStdString(std::string(source.file->path));
    QJsonObject result;
    QString problem;
    {
        py::gil_scoped_release unlocked;
        // Samples given are measured where they are: a copy of a long record
        // costs a noticeable part of its figures.
        const std::vector<double> synthesized =
            !source.file && source.is_table ? samples_of(source, false) : std::vector<double>();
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
    return to_python(result, QString()).cast<py::dict>();
}

// --- analysis --------------------------------------------------------------

py::list harmonic_list(const std::vector<harmonic_value> &rows)
{
    const py::object make = module_attr("Harmonic");
    py::list list;
    for (const harmonic_value &row : rows)
        list.append(make(row.order, std::round(row.proportion * 1000) / 1000, row.phase));
    return list;
}

[[noreturn]] void raise_analysis_error(const std::string &message, const py::object &nearest,
                                       const py::object &differing, const py::object &largest)
{
    const py::object type = module_attr("AnalysisError");
    PyErr_SetObject(type.ptr(), type(message, nearest, differing, largest).ptr());
    throw py::error_already_set();
}

// tonara-cli analyse: the table that writes exactly the samples of a
// synthesised file, or the nearest one when asked.
py::list analyse(const py::object &given, bool nearest, double max_seconds)
{
    if (!(max_seconds > 0))
        throw py::value_error("max_seconds must be above 0");
    const waveform_source source = source_arg(given, figure_samples_limit);
    // What a .wvt file holds: the samples truncated to whole units.
    std::vector<double> samples = source.file ? source.file->file.samples : samples_of(source, false);
    const std::string what = source.file ? std::string(py::str(source.file->path)) : std::string("the samples");
    if (!source.file)
        for (double &v : samples)
            v = std::trunc(v);
    if (int(samples.size()) != sample_count)
        raise_analysis_error(what + " is not a harmonic sum of one period: it holds "
                                 + std::to_string(samples.size()) + " samples, not " + std::to_string(sample_count),
                             py::none(), py::none(), py::none());
    recovered_table table;
    {
        py::gil_scoped_release unlocked;
        QElapsedTimer clock;
        clock.start();
        table = recover_table(samples.data(), sample_count,
                              [&](int) { return clock.elapsed() <= qint64(max_seconds * 1000); });
    }
    if (table.exact)
        return harmonic_list(table.rows);
    const QString distance = QStringLiteral("writes %1 samples differently, by up to %2 units")
                                 .arg(table.differing)
                                 .arg(table.largest_difference, 0, 'g', 6);
    const bool measured = table.worst_sample >= 0 || table.differing > 0;
    if (!nearest || !measured) {
        const std::string how_far = measured ? "the nearest table found " + utf8(distance) : "no table was found";
        const std::string message = table.stopped
            ? what + ": no exact table found within " + utf8(QString::number(max_seconds, 'g', 6))
                  + " s (max_seconds): " + how_far
            : what + " is not a harmonic sum of one period: no table reproduces it exactly; " + how_far;
        raise_analysis_error(message, measured ? py::object(harmonic_list(table.rows)) : py::none(),
                             py::int_(table.differing), py::float_(table.largest_difference));
    }
    warn(QString::fromStdString(what) + QStringLiteral(": the table returned is not exact: it ") + distance);
    return harmonic_list(table.rows);
}

// --- pickling a read file --------------------------------------------------

py::object setting_state(const std::optional<output_setting> &setting)
{
    if (!setting)
        return py::none();
    return py::make_tuple(setting->value, utf8(setting->text));
}

std::optional<output_setting> setting_from(const py::handle &state)
{
    if (state.is_none())
        return std::nullopt;
    const py::tuple t = py::reinterpret_borrow<py::tuple>(state);
    return output_setting{t[0].cast<double>(), QString::fromStdString(t[1].cast<std::string>())};
}

py::bytes doubles_state(const std::vector<double> &values)
{
    return py::bytes(reinterpret_cast<const char *>(values.data()), values.size() * sizeof(double));
}

std::vector<double> doubles_from(const py::handle &state)
{
    const std::string bytes = state.cast<std::string>();
    std::vector<double> values(bytes.size() / sizeof(double));
    if (!values.empty())
        std::memcpy(values.data(), bytes.data(), values.size() * sizeof(double));
    return values;
}

constexpr int pickle_version = 1;

// Everything read from the file, so that an unpickled file needs the file no more.
py::tuple file_state(const waveform_file &f)
{
    const opened_waveform &o = f.file;
    const csv_layout &l = o.layout;
    return py::make_tuple(
        pickle_version, f.path, int(o.kind), o.readable, utf8(o.reason), o.accepted, setting_state(o.frequency),
        setting_state(o.amplitude), setting_state(o.offset),
        o.length ? py::object(py::int_(*o.length)) : py::object(py::none()), doubles_state(o.samples),
        py::make_tuple(o.csv.count, py::bytes(o.csv.count_text), o.csv.present, doubles_state(o.csv.samples),
                       o.csv.range_min, o.csv.range_max),
        py::bytes(o.range_text), py::bytes(o.data_text),
        py::make_tuple(int(l.kind), l.column, int(l.separator), l.block_fields, l.first_line, l.data_lines,
                       l.more_lines, l.extra_lines, int(l.refusal), l.refusal_line));
}

waveform_file file_from_state(const py::tuple &t)
{
    if (t.size() != 15 || t[0].cast<int>() != pickle_version)
        throw py::value_error("not the state of a tonara.WaveformFile of this version");
    opened_waveform o;
    o.kind = waveform_kind(t[2].cast<int>());
    o.readable = t[3].cast<bool>();
    o.reason = QString::fromStdString(t[4].cast<std::string>());
    o.accepted = t[5].cast<bool>();
    o.frequency = setting_from(t[6]);
    o.amplitude = setting_from(t[7]);
    o.offset = setting_from(t[8]);
    if (!t[9].is_none())
        o.length = t[9].cast<int>();
    o.samples = doubles_from(t[10]);
    const py::tuple csv = t[11].cast<py::tuple>();
    o.csv.count = csv[0].cast<int>();
    o.csv.count_text = csv[1].cast<std::string>();
    o.csv.present = csv[2].cast<int>();
    o.csv.samples = doubles_from(csv[3]);
    o.csv.range_min = csv[4].cast<double>();
    o.csv.range_max = csv[5].cast<double>();
    o.range_text = t[12].cast<std::string>();
    o.data_text = t[13].cast<std::string>();
    const py::tuple l = t[14].cast<py::tuple>();
    o.layout.kind = csv_layout_kind(l[0].cast<int>());
    o.layout.column = l[1].cast<int>();
    o.layout.separator = char(l[2].cast<int>());
    o.layout.block_fields = l[3].cast<std::uint64_t>();
    o.layout.first_line = l[4].cast<long long>();
    o.layout.data_lines = l[5].cast<long long>();
    o.layout.more_lines = l[6].cast<bool>();
    o.layout.extra_lines = l[7].cast<long long>();
    o.layout.refusal = csv_refusal(l[8].cast<int>());
    o.layout.refusal_line = l[9].cast<long long>();
    py::array_t<double> samples = new_samples(o.samples.size());
    if (!o.samples.empty())
        std::memcpy(samples.mutable_data(), o.samples.data(), o.samples.size() * sizeof(double));
    samples.attr("setflags")(py::arg("write") = false);
    return waveform_file{t[1].cast<py::str>(), std::move(o), std::move(samples)};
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

// The module's classes that are plain Python: a harmonic row that is a named
// tuple, the exceptions and the warning, and how a failed open is explained.
const char python_side[] = R"py(
import collections as _collections
import errno as _errno
import os as _os
import stat as _stat


class FileError(OSError):
    """A file could not be read, was refused, or could not be written; the message says why.

    A file the system would not open raises MissingFileError (a
    FileNotFoundError) or FilePermissionError (a PermissionError), with errno,
    strerror and filename set as open() sets them; a file refused for its
    content stays a plain FileError."""

    def __str__(self):
        # The reason in tonara-cli's words, though errno and strerror are set.
        return str(self.args[0]) if len(self.args) == 1 else super().__str__()


class MissingFileError(FileError, FileNotFoundError):
    """The file, or the folder it should be written into, does not exist."""


class FilePermissionError(FileError, PermissionError):
    """The system does not let the file be read, or be written into its folder."""


class DeviceRuleWarning(UserWarning):
    """What the device would not take, as tonara-cli warns of it: a name not
    ending in .wvt, a name of more than 8 characters before .wvt, or a
    setting beyond the device's range (written limited)."""


class DeviceRuleError(ValueError):
    """strict=True: what would be a DeviceRuleWarning; nothing is written."""


class AnalysisError(ValueError):
    """No harmonic table found writes exactly these samples.

    nearest is the nearest table found (a list of Harmonic) or None,
    differing how many samples it writes differently and
    largest_difference by how many units at most."""

    def __init__(self, message, nearest=None, differing=None, largest_difference=None):
        super().__init__(message)
        self.nearest = nearest
        self.differing = differing
        self.largest_difference = largest_difference


class Harmonic(_collections.namedtuple("Harmonic", "order proportion phase")):
    """One row of a harmonic table, a named tuple (order, proportion, phase).

    Harmonic(order, proportion, phase=0): order 2..99, proportion 0.1..100 per
    cent of the fundamental, phase in whole degrees from 0 (taken modulo 360).
    A row the add dialog would refuse raises ValueError with its message, e.g.
    "Amplitude data error !". Numbers or texts as typed into the dialog. Equal
    to the tuple of its fields, hashable, unpackable and picklable."""

    __slots__ = ()

    def __new__(cls, order, proportion, phase=0):
        _check_harmonic(order, proportion, phase)
        return super().__new__(cls, order, proportion, phase)


def _read_cause(path):
    """(errno, strerror) of what keeps path from being opened, else (None, None)."""
    try:
        if _stat.S_ISREG(_os.stat(path).st_mode):
            # Not waiting for a writer, should it have become a FIFO since.
            _os.close(_os.open(path, _os.O_RDONLY | getattr(_os, "O_NONBLOCK", 0)))
    except OSError as error:
        return error.errno, error.strerror
    return None, None


def _write_cause(path):
    """(errno, strerror) of what keeps a file from being written at path."""
    path = _os.fspath(path)
    folder = _os.path.dirname(path) or (b"." if isinstance(path, bytes) else ".")
    try:
        if not _stat.S_ISDIR(_os.stat(folder).st_mode):
            return _errno.ENOTDIR, _os.strerror(_errno.ENOTDIR)
    except OSError as error:
        return error.errno, error.strerror
    if not _os.access(folder, _os.W_OK):
        return _errno.EACCES, _os.strerror(_errno.EACCES)
    return None, None


del _collections
)py";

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
    out.table = harmonic_list(fit.rows);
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
    const std::vector<double> samples = samples_arg(given, figure_samples_limit);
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
    const std::vector<double> samples = samples_arg(given, figure_samples_limit);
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

    m.attr("__version__") = tonara::version;
    m.def("_check_harmonic", &check_harmonic);
    py::exec(python_side, m.attr("__dict__"));
    // Files that cannot be read or written: the class by the system's cause.
    py::register_exception_translator([](std::exception_ptr raised) {
        try {
            if (raised)
                std::rethrow_exception(raised);
        } catch (const file_error &e) {
            const char *name = e.error == ENOENT ? "MissingFileError"
                : e.error == EACCES || e.error == EPERM ? "FilePermissionError"
                                                        : "FileError";
            const py::object type = module_attr(name);
            const py::object error = type(e.what());
            if (e.error) {
                error.attr("errno") = e.error;
                error.attr("strerror") = e.strerror;
                error.attr("filename") = e.filename;
            }
            PyErr_SetObject(type.ptr(), error.ptr());
        }
    });

    m.attr("SAMPLE_COUNT") = sample_count;
    m.attr("FULL_SCALE") = full_scale;
    m.attr("PLOT_WIDTH") = plot_width;
    m.attr("PLOT_HEIGHT") = plot_height;

    py::class_<waveform_file>(m, "WaveformFile", R"doc(A .wvt or CSV file as the window's Open command reads it.

Made by read(); picklable (with what was read: the file itself is not
needed again). The output settings are those the window's fields take from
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
        .def(py::pickle(&file_state, &file_from_state))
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
          py::kw_only(), py::arg("strict") = false,
          R"doc(wvt_text(samples_or_table, frequency=None, amplitude=None, offset=None, date=None, *, strict=False) -> bytes

The bytes of the .wvt file the window saves, see write_wvt().)doc");

    m.def("write_wvt", &write_wvt, py::arg("path"), py::arg("samples_or_table"),
          py::arg("frequency") = py::none(), py::arg("amplitude") = py::none(),
          py::arg("offset") = py::none(), py::arg("date") = py::none(), py::kw_only(), py::arg("strict") = false,
          R"doc(write_wvt(path, samples_or_table, frequency=None, amplitude=None, offset=None, date=None, *, strict=False)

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

What the device would not take gives a DeviceRuleWarning (a UserWarning)
each, where tonara-cli warns: a name not ending in .wvt or longer than 8
characters before it, a setting limited to its range. strict=True raises
DeviceRuleError (a ValueError) for the first of them instead, and writes
nothing.

samples_or_table may also be a path, read as read() reads it.

Raises ValueError for refused rows, samples or dates, FileError when the
file cannot be written (MissingFileError or FilePermissionError, with errno,
when the system refuses).)doc");

    m.def("render", &render, py::arg("waveform"), py::arg("scale") = 1, py::arg("view") = "plots",
          py::arg("size") = py::make_tuple(1200, 800),
          R"doc(render(waveform, scale=1, view="plots", size=(1200, 800)) -> numpy.ndarray

The plot image the window draws: a uint8 array of shape (422, 510, 4), RGBA
with straight alpha, transparent outside the two plot frames; pixel for pixel
what tonara-cli render writes. scale 1..4 gives an image scale times as wide
and as high, drawn as the window draws on a screen of that many device pixels
per pixel (tonara-cli render --scale): the same plot, sharp. waveform is a harmonic table, a WaveformFile
(rescaled as the window rescales an opened file) or 1..32768 samples drawn
as given (0..16383 fills the plot). Needs no display: the offscreen platform
serves unless QT_QPA_PLATFORM names another one.

view="measuring" gives the window's measuring view instead, size (width,
height) pixels (times scale): the waveform in time (from a .wvt file's
frequency, else 1 KHz) and device units, the spectrum in dB and the figures,
as tonara-cli render --view measuring draws it. It is drawn from widgets, so
only on the thread that first drew with tonara.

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

    m.def("analyse", &analyse, py::arg("waveform"), py::kw_only(), py::arg("nearest") = false,
          py::arg("max_seconds") = 30.0,
          R"doc(analyse(waveform, *, nearest=False, max_seconds=30.0) -> list[Harmonic]

The harmonic table whose synthesis writes exactly the samples of a
synthesised file, as tonara-cli analyse prints it: Harmonic rows in
ascending order, proportions with at most three decimals, phases 0..359.
waveform is a path, a WaveformFile or 32768 samples (taken truncated to
whole units, as a .wvt file holds them).

When no table found writes exactly the samples (a table typed with more
decimals, an edited or recorded file), or the search takes longer than
max_seconds, raises AnalysisError (a ValueError) saying how far the nearest
table found lies, with that table as its nearest attribute; nearest=True
returns it instead, with a UserWarning. Samples that are not 32768 raise
AnalysisError whatever nearest says.)doc");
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
