// Arguments from Python into the core's types: paths, whole numbers,
// harmonic tables, samples and the waveforms the calls take; and synthesize().
#include "module_parts.h"

#include "core/files/file_access.h"
#include "core/harmonics/harmonic_rules.h"

#include <cmath>

namespace tonara::python {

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

namespace {

// Why the system would not open path for reading, or for writing into its
// folder, as (errno, strerror); (0, None) when it would.
std::pair<int, std::string> system_cause(const py::object &path, bool writing)
{
    const py::tuple cause = module_attr(writing ? "_write_cause" : "_read_cause")(path);
    if (cause[0].is_none())
        return {0, std::string()};
    return {cause[0].cast<int>(), cause[1].cast<std::string>()};
}

} // namespace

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

namespace {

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

} // namespace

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

py::list harmonic_list(const std::vector<harmonic_value> &rows)
{
    const py::object make = module_attr("Harmonic");
    py::list list;
    for (const harmonic_value &row : rows)
        list.append(make(row.order, std::round(row.proportion * 1000) / 1000, row.phase));
    return list;
}

// Samples given by a script: a one-dimensional sequence of finite numbers.
std::vector<double> samples_arg(const py::handle &given, std::size_t most, std::size_t least)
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

waveform_source source_arg(const py::handle &given, std::size_t most_samples, std::size_t least_samples)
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

} // namespace tonara::python
