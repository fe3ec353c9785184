// The Python module "tonara": the window's synthesis, checks, readers, writer
// and drawing for scripts and notebooks, on numpy arrays. Everything here only
// converts between Python objects and the core and plot libraries; the work
// itself runs with the interpreter lock released, so threads run in parallel.
#include "module_parts.h"

#include "build_info.h"
#include "core/files/csv_layout.h"
#include "core/output/output_entry.h"
#include "core/signal/plot_layout.h"

#include <pybind11/eval.h>

#include <cerrno>

using namespace tonara;
using namespace tonara::python;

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
