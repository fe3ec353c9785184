// What the files of the Python module "tonara" share: the conversions between
// Python objects and the core's types, the module's errors, and the calls its
// registration names. Internal to the module.
#pragma once

#include "core/common/device.h"
#include "core/files/waveform_file.h"
#include "core/signal/synthesis.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tonara::python {

namespace py = pybind11;

// --- errors and texts (module_arguments.cpp) --------------------------------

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
py::object module_attr(const char *name);

std::string utf8(const QString &text);

// ValueError with exactly the given message, and a note that says which row
// of a table it concerns (shown by the traceback, not part of str()).
[[noreturn]] void raise_value_error(const QString &message, const std::string &note);

// --- paths (module_arguments.cpp) -------------------------------------------

// A str, bytes or os.PathLike path as the file functions name it: through the
// file system encoding, so any name the system can hold arrives unchanged.
QString path_arg(const py::object &path_object);

// A file_error with the errno of why the system would not open path for
// reading, or for writing into its folder, when it would not.
file_error system_file_error(const std::string &message, const py::object &path, bool writing);

py::str path_text(const py::object &path);

// A name for messages: what os.fsdecode gives, with the bytes that are not
// text shown as escapes.
std::string shown_name(const py::str &name);

// --- numbers (module_arguments.cpp) -----------------------------------------

// A whole-number argument in lowest..highest: TypeError for anything that is
// not a whole number, ValueError for one outside the range, however large.
long long whole_number_arg(const py::handle &given, const char *name, long long lowest, long long highest,
                           const std::string &range);

std::string span(long long lowest, long long highest);

// --- harmonics (module_arguments.cpp) ---------------------------------------

// A list, tuple, array or text: what a row of a table is given as.
bool is_row(const py::handle &item);

// The rows of a table, checked as the add dialog checks them.
std::vector<harmonic_value> table_arg(const py::handle &table);

// One row checked on its own, as the dialog checks it before the table takes it.
void check_harmonic(const py::object &order, const py::object &proportion, const py::object &phase);

// The calling thread's synthesizer, kept between calls as the window keeps its own.
wave_synthesizer &thread_synthesizer();

py::array_t<double> new_samples(std::size_t count);
py::array_t<double> synthesize(const py::object &table);

// Rows as a list of Harmonic, proportions to three decimals.
py::list harmonic_list(const std::vector<harmonic_value> &rows);

// --- reading files (module_files.cpp) ---------------------------------------

// A file read the way the window's Open command reads it.
struct waveform_file
{
    py::str path;
    opened_waveform file;
    py::array_t<double> samples;
};

void warn(const QString &message, PyObject *category = PyExc_UserWarning);

waveform_file read_file(const py::object &path_object, const py::object &layout, const py::object &column);

// A read file's pickled state, and the file again from it.
py::tuple file_state(const waveform_file &f);
waveform_file file_from_state(const py::tuple &t);

double parse_setting(const std::string &typed, output_setting (*read)(const QString &));
py::object optional_float(const std::optional<output_setting> &setting);

// The module's classes that are plain Python, run into the module when it is made.
extern const char python_side[];

// --- samples and waveforms given (module_arguments.cpp) ---------------------

// Samples given by a script: a one-dimensional sequence of finite numbers.
std::vector<double> samples_arg(const py::handle &given, std::size_t most, std::size_t least = 1);

// What a samples_or_table argument holds.
struct waveform_source
{
    const waveform_file *file = nullptr;
    std::shared_ptr<waveform_file> owned; // a file named by its path, read here
    bool is_table = false;
    std::vector<harmonic_value> rows;
    std::vector<double> samples;
};

waveform_source source_arg(const py::handle &given, std::size_t most_samples, std::size_t least_samples = 1);

// The samples a waveform is drawn and measured from.
std::vector<double> samples_of(const waveform_source &source, bool as_drawn);

// The longest record measured: eight times what a file holds, about a second
// of work. Far longer ones took minutes that nothing could interrupt.
constexpr std::size_t figure_samples_limit = 8 * sample_count;

// --- writing (module_writing.cpp) -------------------------------------------

py::bytes wvt_text(const py::object &source, const py::object &frequency, const py::object &amplitude,
                   const py::object &offset, const py::object &date, bool strict);
void write_wvt(const py::object &path_object, const py::object &source, const py::object &frequency,
               const py::object &amplitude, const py::object &offset, const py::object &date, bool strict);

// --- pictures, figures and analysis (module_render.cpp, module_figures.cpp) -

py::array_t<std::uint8_t> render(const py::object &given, const py::object &scale_object, const std::string &view,
                                 const py::object &size_object);
py::dict figures(const py::object &given, const py::object &highest_object, const py::object &periods_object);
py::list analyse(const py::object &given, bool nearest, double max_seconds);

// --- shapes, fit and period (module_shapes.cpp) -----------------------------

// The result of shape(), formula() and fit(): the table and its figures, and
// the two waveforms the figures compare.
struct table_fit
{
    py::list table;
    py::dict figures;
    py::array_t<double> target, wave;
};

table_fit shape_call(const std::string &name, const py::kwargs &given);
table_fit formula_call(const std::string &text, int orders, bool sigma);
table_fit fit_call(const py::object &given, const py::object &periods, int orders, bool sigma);

struct record_period
{
    py::array_t<double> samples;
    py::dict figures;
};

record_period period_call(const py::object &given, const py::object &periods);

} // namespace tonara::python
