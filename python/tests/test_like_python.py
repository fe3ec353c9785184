"""The module behaves as Python code expects: a version, exceptions of the
built-in kinds, rows that are named tuples, objects that pickle, warnings of
their own category, and analyse as tonara-cli analyse."""

import errno
import os
import pickle
import re
import warnings

import numpy
import pytest

import tonara
from conftest import DATE, SOURCE_DIR, cli_harmonics

SQUARE = [(n, round(100 / n, 1), 0) for n in range(3, 12, 2)]


def test_version_is_the_projects():
    cmake = (SOURCE_DIR / "CMakeLists.txt").read_text()
    assert tonara.__version__ == re.search(r"project\(tonara VERSION ([0-9.]+)", cmake).group(1)


# --- exceptions ---------------------------------------------------------------

def test_a_missing_file_is_a_file_not_found_error(tmp_path):
    path = tmp_path / "missing.wvt"
    with pytest.raises(FileNotFoundError) as raised:
        tonara.read(path)
    error = raised.value
    assert isinstance(error, tonara.FileError) and isinstance(error, tonara.MissingFileError)
    assert (error.errno, error.strerror, error.filename) == (errno.ENOENT, os.strerror(errno.ENOENT), path)
    assert str(error).startswith("cannot read ") and str(error).endswith("No such file or directory")


@pytest.mark.skipif(os.geteuid() == 0, reason="root reads and writes every file")
def test_a_permission_problem_is_a_permission_error(tmp_path):
    path = tmp_path / "locked.wvt"
    tonara.write_wvt(path, SQUARE)
    path.chmod(0)
    with pytest.raises(PermissionError) as raised:
        tonara.read(path)
    assert isinstance(raised.value, tonara.FileError)
    assert (raised.value.errno, raised.value.filename) == (errno.EACCES, path)
    folder = tmp_path / "closed"
    folder.mkdir(mode=0o500)
    with pytest.raises(PermissionError):
        tonara.write_wvt(folder / "x.wvt", SQUARE)


def test_writing_into_a_missing_folder_is_a_file_not_found_error(tmp_path):
    with pytest.raises(FileNotFoundError) as raised:
        tonara.write_wvt(tmp_path / "nowhere" / "x.wvt", SQUARE)
    assert isinstance(raised.value, tonara.FileError) and raised.value.errno == errno.ENOENT
    assert str(raised.value).startswith("cannot write ")


def test_a_refused_file_stays_a_plain_file_error(tmp_path):
    path = tmp_path / "bad.wvt"
    path.write_bytes(b"[length] = 0;\r\n[data] =\r\n1,")
    with pytest.raises(tonara.FileError) as raised:
        tonara.read(path)
    assert type(raised.value) is tonara.FileError
    assert not isinstance(raised.value, (FileNotFoundError, PermissionError))


# --- rows and pickling ----------------------------------------------------------

def test_harmonic_is_a_named_tuple():
    h = tonara.Harmonic(5, 20, 90)
    assert h == (5, 20, 90) and hash(h) == hash((5, 20, 90))
    order, proportion, phase = h
    assert (order, proportion, phase) == (5, 20, 90)
    assert {h: "row"}[(5, 20, 90)] == "row"
    assert h._replace(phase=0) == (5, 20, 0)
    assert tonara.Harmonic(3, 10) == (3, 10, 0)
    assert pickle.loads(pickle.dumps(h)) == h and type(pickle.loads(pickle.dumps(h))) is tonara.Harmonic
    with pytest.raises(ValueError, match="Amplitude data error !"):
        tonara.Harmonic(3, 0.05)


@pytest.mark.parametrize("name, make", [
    ("made.wvt", lambda path: tonara.write_wvt(path, SQUARE, frequency="1.5k", date=DATE)),
    ("scope.csv", lambda path: path.write_bytes(b"Volt,Time,,,,Record Length\n0.25,0,,,,4\n0.5,1\n-1,2\n0,3\n")),
    ("export.csv", lambda path: path.write_bytes(b"X,CH1\nSequence,Volt\n0,1.5\n1,2.5\n2,0.5\n3,1\n")),
])
def test_a_read_file_pickles_with_all_it_read(name, make, tmp_path):
    path = tmp_path / name
    make(path)
    read = tonara.read(path)
    saved = tonara.wvt_text(read, date=DATE)
    figures = tonara.figures(read)
    copy = pickle.loads(pickle.dumps(read))
    path.unlink()  # the copy needs the file no more
    assert (copy.path, copy.kind, copy.frequency, copy.amplitude, copy.offset, copy.datarange, copy.layout,
            copy.column) == (read.path, read.kind, read.frequency, read.amplitude, read.offset, read.datarange,
                             read.layout, read.column)
    assert numpy.array_equal(copy.samples, read.samples) and not copy.samples.flags.writeable
    assert tonara.wvt_text(copy, date=DATE) == saved
    assert tonara.figures(copy) == figures


# --- device rules -------------------------------------------------------------

@pytest.mark.parametrize("name, settings, warned", [
    ("square.wvt", {}, 0),
    ("longer_name.wvt", {}, 1),
    ("square.txt", {}, 1),
    ("a_long_name.txt", {}, 2),
    ("square.wvt", {"amplitude": 20}, 1),
    ("square.wvt", {"frequency": "3 MHz", "offset": -7}, 2),
])
def test_writers_warn_where_tonara_cli_warns(name, settings, warned, tmp_path, cli):
    options = [item for key, value in settings.items() for item in (f"--{key}", str(value))]
    done = cli("synth", *cli_harmonics(SQUARE), *options, "--date", DATE, "-o", tmp_path / name)
    cli_warnings = [line for line in done.stderr.decode().splitlines() if ": warning: " in line]
    assert len(cli_warnings) == warned
    written = (tmp_path / name).read_bytes()
    (tmp_path / name).unlink()

    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        tonara.write_wvt(tmp_path / name, SQUARE, date=DATE, **settings)
    assert [type(w.message) for w in caught] == [tonara.DeviceRuleWarning] * warned
    assert issubclass(tonara.DeviceRuleWarning, UserWarning)
    assert (tmp_path / name).read_bytes() == written
    # The same words as tonara-cli, but for the option's spelling.
    for ours, theirs in zip(caught, cli_warnings):
        if "range" not in theirs:
            assert theirs.endswith(str(ours.message))
    if warned:
        (tmp_path / name).unlink()
        with pytest.raises(tonara.DeviceRuleError, match=r"\(strict: nothing written\)$"):
            tonara.write_wvt(tmp_path / name, SQUARE, date=DATE, strict=True, **settings)
        assert not (tmp_path / name).exists()


def test_wvt_text_warns_of_limited_settings_only():
    with pytest.warns(tonara.DeviceRuleWarning, match=r"^amplitude=20 is beyond the device's range; 10 V"):
        tonara.wvt_text(SQUARE, amplitude=20, date=DATE)
    with pytest.raises(tonara.DeviceRuleError):
        tonara.wvt_text(SQUARE, amplitude=20, date=DATE, strict=True)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        tonara.wvt_text(SQUARE, amplitude=10, date=DATE)


# --- paths and ranges ---------------------------------------------------------

def test_figures_and_render_take_a_path(tmp_path):
    path = tmp_path / "square.wvt"
    tonara.write_wvt(path, SQUARE, date=DATE)
    for given in (path, str(path), os.fsencode(path)):
        assert tonara.figures(given) == tonara.figures(tonara.read(path))
    assert numpy.array_equal(tonara.render(path), tonara.render(tonara.read(path)))
    with pytest.raises(FileNotFoundError):
        tonara.figures(tmp_path / "missing.wvt")


def test_render_says_what_it_does_with_samples_outside_the_range():
    with pytest.warns(UserWarning, match=r"^render: 2 of the 4 samples lie outside 0\.\.16383; they are drawn as given"):
        tonara.render([0, -5, 20000, 100])
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        tonara.render([0, 16383, 8000, 100])


# --- analyse ------------------------------------------------------------------

def test_analyse_gives_the_table_back(tmp_path, cli):
    path = tmp_path / "square.wvt"
    tonara.write_wvt(path, SQUARE, date=DATE)
    table = tonara.analyse(path)
    assert table == SQUARE and all(type(row) is tonara.Harmonic for row in table)
    assert tonara.analyse(tonara.read(path)) == table
    assert tonara.analyse(tonara.synthesize(SQUARE)) == table  # truncated as the file holds them
    assert cli("analyse", path).stdout.decode() == "".join(f"{o}:{p:g}:{f}\n" for o, p, f in table)


def test_analyse_refuses_what_no_table_reproduces(tmp_path):
    four_decimals = [(n, round(100 / n, 4), 0) for n in range(3, 20, 2)]
    samples = numpy.trunc(tonara.synthesize(four_decimals))
    with pytest.raises(tonara.AnalysisError, match="no table reproduces it exactly; the nearest table found "
                                                   "writes [0-9]+ samples differently, by up to 1 units") as raised:
        tonara.analyse(samples, max_seconds=3600)  # no refusal for a busy machine's sake
    error = raised.value
    assert isinstance(error, ValueError) and error.differing > 0 and error.largest_difference == 1
    assert len(error.nearest) == 9 and all(type(row) is tonara.Harmonic for row in error.nearest)
    with pytest.warns(UserWarning, match="the table returned is not exact"):
        assert tonara.analyse(samples, nearest=True, max_seconds=3600) == error.nearest
    with pytest.raises(tonara.AnalysisError, match=r"no exact table found within 0\.001 s"):
        tonara.analyse(samples, max_seconds=0.001)
    with pytest.raises(tonara.AnalysisError, match="it holds 8 samples, not 32768") as raised:
        tonara.analyse([0, 1, 2, 3, 4, 5, 6, 7], nearest=True)
    assert raised.value.nearest is None
    with pytest.raises(ValueError, match="max_seconds"):
        tonara.analyse(samples, max_seconds=0)
