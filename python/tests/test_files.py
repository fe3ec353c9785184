"""read(), write_wvt() and wvt_text(): the window's readers and writer,
byte for byte what tonara-cli reads and writes, and their refusals."""

import datetime
import json
import math
import os
import pathlib
import re

import numpy
import pytest

import tonara
from conftest import DATE, FIXTURES

SQUARE = [(3, 33.3, 0), (5, 20, 0)]


def header(text, key):
    return re.search(rb"\[" + key + rb"\] = ([^;]*);", text).group(1).decode()


@pytest.mark.parametrize("name", ["header.wvt", "scope.csv", "short.csv", "sine8.csv"])
def test_read_gives_what_tonara_cli_info_shows(name, fixture_copy, cli):
    path = fixture_copy(name)
    shown = json.loads(cli("info", path, "--json", "--harmonics", "4").stdout)
    got = tonara.read(path)
    assert got.kind == shown["reader"] == name[-3:]
    assert got.samples.dtype == numpy.float64 and len(got.samples) == shown["samples"]
    assert (got.samples.min(), got.samples.max()) == (shown["minimum"], shown["maximum"])
    starting = {"frequency": 1000.0, "amplitude": 5.0, "offset": 0.0}
    for field, value in starting.items():
        mine = getattr(got, field)
        assert (value if mine is None else mine) == shown["settings"][field + ("_hz" if field == "frequency" else "_v")]
    if got.kind == "csv":
        assert got.datarange == (shown["data_range"]["minimum"], shown["data_range"]["maximum"])
        assert got.frequency is got.amplitude is got.offset is None
    else:
        assert got.datarange is None
    assert tonara.figures(got, harmonics=4) == {**shown, "file": str(path)}


@pytest.mark.parametrize("name, layout, column, periods", [
    ("two_channels.csv", None, None, 1),
    ("two_channels.csv", None, 3, 1),
    ("two_channels.csv", "plain", 2, 1),
    ("scope.csv", None, 2, 1),
    ("short.csv", "plain", None, 1),
    ("scope.csv", "written", None, 1),
    ("short.csv", "auto", None, 1),
    ("sine8.csv", None, None, 2),
    ("sine8.csv", None, None, 4),
    ("header.wvt", None, None, 3),
])
def test_read_and_figures_take_the_options_of_tonara_cli_info(name, layout, column, periods,
                                                              fixture_copy, cli):
    path = fixture_copy(name)
    options = ["--periods", str(periods)]
    options += ["--layout", layout] if layout else []
    options += ["--column", str(column)] if column else []
    shown = json.loads(cli("info", path, "--json", *options).stdout)
    got = tonara.read(path, layout=layout, column=column)
    assert (got.layout, got.column) == (shown.get("layout"), shown.get("column"))
    assert len(got.samples) == shown["samples"]
    assert tonara.figures(got, periods=periods) == {**shown, "file": str(path)}
    # The samples alone give the same figures.
    alone = tonara.figures(got.samples, periods=periods)
    assert alone == {key: value for key, value in shown.items() if key in alone}


def test_csv_samples_come_from_the_column_asked_for(fixture_copy):
    path = fixture_copy("two_channels.csv")
    second, third = tonara.read(path), tonara.read(path, column=3)
    assert (second.layout, second.column, third.column) == ("detected", 2, 3)
    assert second.samples[:3].tolist() == [3.28, 3.24, 2.10]
    assert third.samples[:3].tolist() == [0.96, 0.96, 0.94]


@pytest.mark.parametrize("name, options, error, message", [
    ("scope.csv", {"layout": "guess"}, ValueError, """layout must be "auto", "written" or "plain", not 'guess'"""),
    ("scope.csv", {"layout": 1}, ValueError, """layout must be "auto", "written" or "plain", not 1"""),
    ("scope.csv", {"column": 0}, ValueError, "column must be a field number from 1 to 9999, not 0"),
    ("scope.csv", {"column": 10000}, ValueError, "column must be a field number from 1 to 9999, not 10000"),
    ("scope.csv", {"column": 1.0}, TypeError, "column must be a whole number, not float"),
    ("scope.csv", {"column": 10 ** 30}, ValueError,
     "column must be a field number from 1 to 9999, not 1000000000000000000000000000000"),
    ("scope.csv", {"column": -10 ** 30}, ValueError,
     "column must be a field number from 1 to 9999, not -1000000000000000000000000000000"),
    ("header.wvt", {"layout": "plain"}, ValueError, "layout and column are for CSV files"),
    ("header.wvt", {"column": 1}, ValueError, "layout and column are for CSV files"),
])
def test_bad_layout_or_column(name, options, error, message, fixture_copy):
    with pytest.raises(error) as raised:
        tonara.read(fixture_copy(name), **options)
    assert str(raised.value) == message


def cli_said(done):
    """What tonara-cli wrote on stderr, without its name."""
    return [line.removeprefix("tonara-cli: ") for line in done.stderr.decode().splitlines()]


@pytest.mark.parametrize("name, layout, column", [
    ("axes.csv", None, None),
    ("scope.csv", "plain", None),
    ("two_channels.csv", None, 6),
])
def test_refused_csv_files_give_tonara_cli_reason(name, layout, column, fixture_copy, cli):
    path = fixture_copy(name)
    options = (["--layout", layout] if layout else []) + (["--column", str(column)] if column else [])
    refusal = cli_said(cli("info", path, *options, status=1))
    with pytest.raises(tonara.FileError) as raised:
        tonara.read(path, layout=layout, column=column)
    assert [str(raised.value)] == refusal


def long_export(path):
    path.write_text("time,volts\n" + "".join(f"{i},{i % 7}\n" for i in range(40000)))
    return path


def two_channels(path):
    path.write_bytes((FIXTURES / "two_channels.csv").read_bytes())
    return path


@pytest.mark.parametrize("make, layout, count", [
    (long_export, None, 32768),
    (two_channels, "written", 2),
], ids=["beyond-32768", "beyond-the-count"])
def test_unread_lines_warn_as_tonara_cli_does(make, layout, count, tmp_path, cli):
    path = make(tmp_path / "unread.csv")
    said = cli_said(cli("info", path, *(["--layout", layout] if layout else [])))
    with pytest.warns(UserWarning) as caught:
        got = tonara.read(path, layout=layout)
    assert [str(w.message) for w in caught] == said
    assert len(got.samples) == count


def test_wvt_values_are_limited_like_the_fields(fixture_copy):
    got = tonara.read(fixture_copy("header.wvt"))  # amplitude 0.0005 V, offset -7 V
    assert (got.frequency, got.amplitude, got.offset) == (1500.0, 0.001, -5.0)
    assert got.samples.tolist() == [100, 4000, 16383, 9000, 2000, 0, 7000, 12000]


@pytest.mark.parametrize("kind", [str, os.fsencode, pathlib.Path])
@pytest.mark.parametrize("name", ["plain.wvt", "Welle ü 波 (2).WVT", "-dash.csv.wvt"])
def test_paths_of_every_type_and_odd_names(kind, name, tmp_path):
    path = tmp_path / name
    tonara.write_wvt(kind(str(path)), SQUARE, date=DATE)
    assert path.read_bytes() == tonara.wvt_text(SQUARE, date=DATE)
    assert numpy.array_equal(tonara.read(kind(str(path))).samples, tonara.synthesize(SQUARE).astype(int))
    assert tonara.read(kind(str(path))).path == str(path)


def test_a_name_that_is_not_text_is_taken_byte_for_byte_as_tonara_cli_takes_it(tmp_path, cli):
    odd = os.fsencode(tmp_path) + b"/\xff\xfe.wvt"
    tonara.write_wvt(odd, SQUARE, date=DATE)
    assert os.listdir(os.fsencode(tmp_path)) == [b"\xff\xfe.wvt"]
    cli("synth", "--harmonic", "3:33.3:0", "--harmonic", "5:20:0", "--date", DATE, "-o", tmp_path / "cli.wvt")
    with open(odd, "rb") as written:
        assert written.read() == (tmp_path / "cli.wvt").read_bytes()
    assert tonara.read(odd).samples.size == 32768
    # The same name given as the text os.fsdecode makes of it.
    assert tonara.read(os.fsdecode(odd)).samples.size == 32768


def make_directory(path):
    path.mkdir()


def link_to_null_device(path):
    path.symlink_to("/dev/null")


@pytest.mark.parametrize("name, make, reason", [
    ("missing.wvt", None, r"^cannot read .*missing\.wvt: No such file or directory$"),
    ("folder.wvt", make_directory, r"^cannot read .*folder\.wvt: .*directory"),
    ("notes.txt", lambda p: p.write_text("1,2,3"), r"notes\.txt: not read: the name contains neither \.wvt nor \.csv$"),
    ("garbage.wvt", lambda p: p.write_bytes(b"\x00\xff garbage"), r"garbage\.wvt: file error! \(not a valid \.wvt file\)$"),
    ("null.wvt", link_to_null_device, r"^cannot read .*null\.wvt: it is a character device, not a regular file$"),
    ("dangling.wvt", lambda p: p.symlink_to(p.with_name("gone")), r"^cannot read .*dangling\.wvt"),
    ("fifo.wvt", lambda p: os.mkfifo(p), r"^cannot read .*fifo\.wvt: it is a FIFO, not a regular file$"),
    ("fifo.csv", lambda p: os.mkfifo(p), r"^cannot read .*fifo\.csv: it is a FIFO, not a regular file$"),
])
def test_refused_files_raise_file_error_with_the_reason(name, make, reason, tmp_path):
    path = tmp_path / name
    if make:
        make(path)
    with pytest.raises(tonara.FileError, match=reason) as raised:
        tonara.read(path)
    assert isinstance(raised.value, OSError)


def test_an_empty_name_and_a_null_byte():
    with pytest.raises(tonara.FileError, match="neither"):
        tonara.read("")
    with pytest.raises(ValueError, match="null byte"):
        tonara.read("a\0.wvt")
    with pytest.raises(TypeError):
        tonara.read(42)


@pytest.mark.skipif(os.geteuid() == 0, reason="root reads every file")
def test_an_unreadable_file_gives_the_systems_reason(tmp_path):
    path = tmp_path / "locked.wvt"
    tonara.write_wvt(path, SQUARE)
    path.chmod(0)
    with pytest.raises(tonara.FileError, match="Permission denied"):
        tonara.read(path)


@pytest.mark.parametrize("name", ["scope.csv", "short.csv", "sine8.csv"])
def test_csv_file_saves_as_tonara_cli_converts_it(name, fixture_copy, tmp_path, cli):
    source = fixture_copy(name)
    cli("convert", source, "--frequency", "440", "--date", DATE, "-o", tmp_path / "cli.wvt")
    tonara.write_wvt(tmp_path / "py.wvt", tonara.read(source), frequency=440, date=DATE)
    assert (tmp_path / "py.wvt").read_bytes() == (tmp_path / "cli.wvt").read_bytes()


def test_read_wvt_file_saves_again_with_its_own_settings(tmp_path, cli):
    cli("synth", "--harmonic", "3:33.3:0", "--frequency", "2 MHz", "--amplitude", "0.25",
        "--offset", "1.5", "--date", DATE, "-o", tmp_path / "first.wvt")
    first = (tmp_path / "first.wvt").read_bytes()
    assert tonara.wvt_text(tonara.read(tmp_path / "first.wvt"), date=DATE) == first
    # Samples of the device's range are written as they are, with the defaults.
    again = tonara.wvt_text(tonara.read(tmp_path / "first.wvt").samples, date=DATE)
    assert again.split(b"[date]")[1] == first.split(b"[date]")[1]
    assert header(again, rb"frequency") == "1000"


@pytest.mark.parametrize("samples, message", [
    (numpy.array([]), "expected 1..32768 samples, not 0"),
    (numpy.zeros(32769), "expected 1..32768 samples, not 32769"),
    ([0.0, math.nan], "sample 1 is not a finite number"),
    ([0.0, -math.inf], "sample 1 is not a finite number"),
    ([5.0, -1.0], "sample 1 lies outside the device's range 0..16383"),
    ([16383.5], "sample 0 lies outside the device's range 0..16383"),
    (numpy.zeros((2, 2)), "expected (order, proportion, phase)"),
])
def test_refused_samples_leave_the_file_as_it_was(samples, message, tmp_path):
    path = tmp_path / "kept.wvt"
    path.write_bytes(b"old")
    with pytest.raises(ValueError) as raised:
        tonara.write_wvt(path, samples)
    assert str(raised.value) == message
    assert path.read_bytes() == b"old"


def test_samples_are_written_truncated():
    text = tonara.wvt_text([0, 1.9, 16383, 8191.99999], date=DATE)
    assert text.endswith(b"[length] = 4;\r\r\n[data] =\r\r\n0,1,16383,8191,")


@pytest.mark.parametrize("settings, key, written", [
    ({"frequency": 5e6}, b"frequency", "2000000"),
    ({"frequency": math.inf}, b"frequency", "2000000"),
    ({"frequency": 0}, b"frequency", "0.001"),
    ({"frequency": "1.5 kHz"}, b"frequency", "1500"),
    ({"amplitude": 20}, b"amplitude", "10"),
    ({"amplitude": "500 mV"}, b"amplitude", "0.5"),
    ({"offset": -7}, b"offset", "-5"),
    ({"offset": "-250 mV"}, b"offset", "-0.25"),
    ({"date": datetime.datetime(2024, 5, 17, 14, 3, 9)}, b"date", DATE),
    ({"date": datetime.datetime(999, 1, 2, 3, 4, 5, 999999)}, b"date", "0999-01-02 03:04:05"),
])
def test_settings_and_date_as_the_fields_take_them(settings, key, written):
    assert header(tonara.wvt_text(SQUARE, **{"date": DATE, **settings}), key) == written


def test_no_date_is_now():
    before = datetime.datetime.now().replace(microsecond=0)
    stamp = datetime.datetime.strptime(header(tonara.wvt_text(SQUARE), b"date"), "%Y-%m-%d %H:%M:%S")
    assert before <= stamp <= datetime.datetime.now()


@pytest.mark.parametrize("settings, error", [
    ({"frequency": math.nan}, ValueError),
    ({"offset": None, "amplitude": math.nan}, ValueError),
    ({"frequency": [1]}, TypeError),
    ({"date": "2024-02-30 10:00:00"}, ValueError),
    ({"date": "2024-05-17"}, ValueError),
    ({"date": "2024-05-17 14:03:09 "}, ValueError),
    ({"date": datetime.date(2024, 5, 17)}, TypeError),
    ({"date": 1715954589}, TypeError),
])
def test_refused_settings(settings, error):
    with pytest.raises(error):
        tonara.wvt_text(SQUARE, **settings)


@pytest.mark.parametrize("where", ["missing-folder/x.wvt", "", "."])
def test_unwritable_targets_raise_file_error(where, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    with pytest.raises(tonara.FileError, match="^cannot write"):
        tonara.write_wvt(where, SQUARE)


def test_read_samples_cannot_be_edited_in_place(fixture_copy):
    # Saving a read file writes what the file holds; an edit here would be lost.
    got = tonara.read(fixture_copy("header.wvt"))
    with pytest.raises(ValueError, match="read-only"):
        got.samples[0] = 5
    edited = got.samples.copy()
    edited[0] = 5
    assert tonara.wvt_text(edited, date=DATE).endswith(b"\n5,4000,16383,9000,2000,0,7000,12000,")
