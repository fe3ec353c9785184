// Reading files as the window opens them (read()), a read file's pickled
// state, and the module's classes that are plain Python: its errors and Harmonic.
#include "module_parts.h"

#include <cstring>

namespace tonara::python {

// --- files -----------------------------------------------------------------

namespace {

// How a CSV file is read, as tonara-cli's --layout and --column say it.
csv_options csv_arg(const py::object &layout, const py::object &column, waveform_kind kind)
{
    // With both arguments None the defaults are returned for any kind of file; only a given
    // argument makes the kind matter.
    csv_options options;
    if (layout.is_none() && column.is_none())
        return options;
    // Refused rather than ignored, and before the values are looked at, so a wrong layout for
    // another kind of file gets this message.
    if (kind != waveform_kind::csv)
        throw py::value_error("layout and column are for CSV files");
    if (!layout.is_none()) {
        // Anything but a str becomes an empty name, which matches no choice and ends in the same
        // ValueError: layout=3 is reported as "not 3".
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
    // A column may be given alone; the layout then keeps its default.
    if (!column.is_none()) {
        const long long field = whole_number_arg(column, "column", 1, max_csv_column,
                                                 "a field number from 1 to " + std::to_string(max_csv_column));
        options.column = int(field);
    }
    return options;
}

} // namespace

// PyErr_WarnEx returns non-zero when a warning filter has made the warning an exception, which is
// then already set and only has to be passed on. Callers must hold the interpreter lock and expect
// a throw. Stack level 1 places the warning at the script's line that called into the module.
void warn(const QString &message, PyObject *category)
{
    if (PyErr_WarnEx(category, utf8(message).c_str(), 1) != 0)
        throw py::error_already_set();
}

// The path and the CSV options are checked before the file is opened, so a bad argument is
// reported even if the file does not exist. After that a failed status throws, partly read CSV
// files warn, and the samples are copied into an array for the script.
waveform_file read_file(const py::object &path_object, const py::object &layout, const py::object &column)
{
    // Two forms of one path: this one opens the file, while the Python text below is kept in the
    // result and named in messages.
    const QString path = path_arg(path_object);
    const py::str shown = path_text(path_object);
    // The kind follows from the path alone, which lets csv_arg() judge the options before anything
    // is read.
    const waveform_kind kind = waveform_kind_of(path);
    const csv_options csv = csv_arg(layout, column, kind);
    opened_waveform file;
    {
        // Opening works on C++ values only, so other Python threads can run meanwhile. The result
        // is declared outside the block because it is used after the lock is back.
        py::gil_scoped_release unlocked;
        file = open_waveform_file(path, kind, 0, csv);
    }
    const std::string name = shown_name(shown);
    // The reasons tonara-cli gives, in the same words.
    if (!file.status.ok()) {
        const std::string message = utf8(failure_message(QString::fromStdString(name), file.status));
        // Only a file that could not be opened has a system error to look up; a file refused for
        // its content gets a file_error without errno.
        if (file.status.problem == file_problem::unreadable)
            throw system_file_error(message, path_object, false);
        throw file_error(message);
    }
    if (file.kind == waveform_kind::csv) {
        // Lines left unread are not an error, but a script should hear of them.
        const QString where = QString::fromStdString(name);
        // Outside the written layout, lines count as left over if more were counted than taken, or
        // if the count itself stopped early. With 120 data lines and a csv.count of 100 the script
        // is warned. The written layout is left to the extra_lines check that follows.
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
    // The array is a copy of its own, so it stays valid whatever happens to the vector it was
    // filled from.
    py::array_t<double> samples = new_samples(file.samples.size());
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!file.samples.empty())
        std::memcpy(samples.mutable_data(), file.samples.data(), file.samples.size() * sizeof(double));
    // What the file holds; writing it again uses the file's own samples, so
    // an edit here would be silently lost. A copy can be edited.
    samples.attr("setflags")(py::arg("write") = false);
    // The order follows the fields of waveform_file. The file can be moved from here because its
    // samples have been copied and its warnings given.
    return waveform_file{shown, std::move(file), std::move(samples)};
}

// --- pickling a read file --------------------------------------------------

namespace {

// The text is stored beside the value because the number alone does not give back how the setting
// was written. None stands for a setting that is absent, which differs from one of 0.
py::object setting_state(const std::optional<output_setting> &setting)
{
    if (!setting)
        return py::none();
    return py::make_tuple(setting->value, utf8(setting->text));
}

// The inverse of setting_state(). The borrow does not check the type, so the state has to be None
// or the pair (value, text) in that order.
std::optional<output_setting> setting_from(const py::handle &state)
{
    if (state.is_none())
        return std::nullopt;
    const py::tuple t = py::reinterpret_borrow<py::tuple>(state);
    return output_setting{t[0].cast<double>(), QString::fromStdString(t[1].cast<std::string>())};
}

// Raw bytes in the machine's own order keep each value bit for bit, with no rounding through text,
// and cost far less than a Python float per sample.
py::bytes doubles_state(const std::vector<double> &values)
{
    return py::bytes(reinterpret_cast<const char *>(values.data()), values.size() * sizeof(double));
}

// The number of values follows from the length: 24 bytes give 3 doubles, and an empty state gives
// an empty vector. Copying with memcpy avoids reading doubles through a char buffer that need not
// be aligned for them.
std::vector<double> doubles_from(const py::handle &state)
{
    const std::string bytes = state.cast<std::string>();
    std::vector<double> values(bytes.size() / sizeof(double));
    if (!values.empty())
        std::memcpy(values.data(), bytes.data(), values.size() * sizeof(double));
    return values;
}

// Written as item 0 and compared in file_from_state(). It has to change whenever items are moved
// or change meaning, or older states would be read into the wrong fields.
constexpr int pickle_version = 1;

} // namespace

// Everything read from the file, so that an unpickled file needs the file no more.
py::tuple file_state(const waveform_file &f)
{
    const opened_waveform &o = f.file;
    const csv_layout &l = o.layout;
    // Items are read back by position, so this order and that of the two inner tuples must match
    // file_from_state(). The status is split into two flags and its detail: item 3 is false for an
    // unreadable file, item 5 true for a good one. Text taken from the file goes in as bytes
    // because it need not be valid UTF-8. The script's array is left out, as it can be rebuilt
    // from the samples.
    return py::make_tuple(
        // The fields of a file read, as the first version of the state wrote them.
        pickle_version, f.path, int(o.kind), o.status.problem != file_problem::unreadable,
        utf8(o.status.detail), o.status.ok(), setting_state(o.frequency),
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
    // The size is tested first, so an empty tuple is refused before item 0 is read. 15 counts the
    // outer items only, each inner tuple being one.
    if (t.size() != 15 || t[0].cast<int>() != pickle_version)
        throw py::value_error("not the state of a tonara.WaveformFile of this version");
    opened_waveform o;
    // Enumerations travel as their integers, here and in the layout below, so renumbering one
    // changes what stored states mean.
    o.kind = waveform_kind(t[2].cast<int>());
    const QString detail = QString::fromStdString(t[4].cast<std::string>());
    // Rebuilds the status from its two flags. Unreadable comes first; a file that was read but
    // refused gets its problem from its kind, so false in item 5 with a CSV kind gives not_csv. If
    // both flags are true the status stays as constructed and the detail is not used.
    if (!t[3].cast<bool>())
        o.status = problem_status(file_problem::unreadable, detail);
    else if (!t[5].cast<bool>())
        o.status = problem_status(o.kind == waveform_kind::csv ? file_problem::not_csv : file_problem::not_wvt, detail);
    o.frequency = setting_from(t[6]);
    o.amplitude = setting_from(t[7]);
    o.offset = setting_from(t[8]);
    // None leaves the length unset, so a missing length is not confused with 0.
    if (!t[9].is_none())
        o.length = t[9].cast<int>();
    o.samples = doubles_from(t[10]);
    // Same order as the inner tuple in file_state(): count, its text, present, samples, then the
    // range's minimum and maximum.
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
    // The separator was stored as the number of its character, so it goes back through int.
    o.layout.separator = char(l[2].cast<int>());
    o.layout.block_fields = l[3].cast<std::uint64_t>();
    o.layout.first_line = l[4].cast<long long>();
    o.layout.data_lines = l[5].cast<long long>();
    o.layout.more_lines = l[6].cast<bool>();
    o.layout.extra_lines = l[7].cast<long long>();
    o.layout.refusal = csv_refusal(l[8].cast<int>());
    o.layout.refusal_line = l[9].cast<long long>();
    // The script's array is made anew from the restored samples, as read_file() makes it, and must
    // be filled before the file is moved into the result.
    py::array_t<double> samples = new_samples(o.samples.size());
    if (!o.samples.empty())
        std::memcpy(samples.mutable_data(), o.samples.data(), o.samples.size() * sizeof(double));
    // The state does not record that the array is read-only, so the flag is set again here.
    samples.attr("setflags")(py::arg("write") = false);
    return waveform_file{t[1].cast<py::str>(), std::move(o), std::move(samples)};
}

// The caller chooses the setting by passing its reader, which does the parsing. Only the number is
// kept, and whatever the reader throws reaches the caller.
double parse_setting(const std::string &typed, output_setting (*read)(const QString &))
{
    return read(QString::fromStdString(typed)).value;
}

// None tells a script that the setting is absent, where 0.0 would look like a real value.
py::object optional_float(const std::optional<output_setting> &setting)
{
    if (!setting)
        return py::none();
    return py::float_(setting->value);
}

// The module's classes that are plain Python: a harmonic row that is a named
// tuple, the exceptions and the warning, and how a failed open is explained.
extern const char python_side[] = R"py(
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

} // namespace tonara::python
