"""render() and figures(): the window's plot image pixel for pixel, and the
figures tonara-cli info prints."""

import json
import math
from concurrent.futures import ThreadPoolExecutor

import numpy
import pytest

import tonara
from conftest import DATE, cli_harmonics, png_pixels

SQUARE = [(3, 33.3, 0), (5, 20, 0), (7, 14.3, 0)]


@pytest.mark.parametrize("table", [[], SQUARE, [(order, 1, 0) for order in range(2, 100)]],
                         ids=["fundamental", "square", "98-rows"])
def test_table_draws_as_tonara_cli_renders_it(table, tmp_path, cli):
    cli("render", *cli_harmonics(table), "-o", tmp_path / "plot.png")
    expected = png_pixels((tmp_path / "plot.png").read_bytes())
    pixels = tonara.render(table)
    assert pixels.dtype == numpy.uint8 and pixels.shape == (422, 510, 4)
    assert numpy.array_equal(pixels, expected)
    assert numpy.array_equal(tonara.render(tonara.synthesize(table)), expected)


@pytest.mark.parametrize("name", ["header.wvt", "scope.csv", "short.csv"])
def test_file_draws_as_tonara_cli_renders_it(name, fixture_copy, tmp_path, cli):
    path = fixture_copy(name)
    cli("render", path, "-o", tmp_path / "plot.png")
    assert numpy.array_equal(tonara.render(tonara.read(path)), png_pixels((tmp_path / "plot.png").read_bytes()))


@pytest.mark.parametrize("source, scale", [(SQUARE, 2), ([], 3), ("sine8.csv", 4)],
                         ids=["square-2", "fundamental-3", "csv-4"])
def test_scaled_image_is_tonara_cli_render_at_that_scale(source, scale, fixture_copy, tmp_path, cli):
    if isinstance(source, str):
        waveform = tonara.read(fixture_copy(source))
        given = [waveform.path]
    else:
        waveform, given = source, cli_harmonics(source)
    cli("render", *given, "--scale", str(scale), "-o", tmp_path / "plot.png")
    pixels = tonara.render(waveform, scale=scale)
    assert pixels.shape == (422 * scale, 510 * scale, 4)
    assert numpy.array_equal(pixels, png_pixels((tmp_path / "plot.png").read_bytes()))


@pytest.mark.parametrize("source", [SQUARE, "header.wvt"], ids=["square", "wvt-file"])
def test_measuring_view_is_tonara_cli_render_of_it(source, fixture_copy, tmp_path, cli):
    if isinstance(source, str):
        waveform = tonara.read(fixture_copy(source))
        given = [waveform.path]
    else:
        waveform, given = source, cli_harmonics(source)
    cli("render", *given, "--view", "measuring", "--size", "900x600", "-o", tmp_path / "view.png")
    pixels = tonara.render(waveform, view="measuring", size=(900, 600))
    assert pixels.shape == (600, 900, 4)
    assert numpy.array_equal(pixels, png_pixels((tmp_path / "view.png").read_bytes()))


@pytest.mark.parametrize("arguments, message", [
    ({"view": "scope"}, 'view must be "plots" or "measuring", not "scope"'),
    ({"view": "measuring", "size": (100, 100)}, "size must be (width, height) from (640, 480) to (8000, 8000)"),
])
def test_measuring_view_arguments(arguments, message):
    with pytest.raises(ValueError) as raised:
        tonara.render(SQUARE, **arguments)
    assert str(raised.value) == message


@pytest.mark.parametrize("scale, error, message", [
    (0, ValueError, "scale must be 1..4, not 0"),
    (5, ValueError, "scale must be 1..4, not 5"),
    (-1, ValueError, "scale must be 1..4, not -1"),
    (2.0, TypeError, "scale must be a whole number, not float"),
    (True, TypeError, "scale must be a whole number, not bool"),
    ("2", TypeError, "scale must be a whole number, not str"),
    (10 ** 30, ValueError, "scale must be 1..4, not 1000000000000000000000000000000"),
])
def test_scale_is_a_whole_number_from_1_to_4(scale, error, message):
    with pytest.raises(error) as raised:
        tonara.render(SQUARE, scale=scale)
    assert str(raised.value) == message


@pytest.mark.parametrize("samples, error, message", [
    (numpy.array([]), ValueError, "expected 1..32768 samples, not 0"),
    (numpy.zeros(40000), ValueError, "expected 1..32768 samples, not 40000"),
    ([1.0, math.inf], ValueError, "sample 1 is not a finite number"),
    (numpy.zeros((3, 3, 3)), ValueError, "samples must be one-dimensional, not of shape (3, 3, 3)"),
    ([(7, 0.05, 0)], ValueError, "Amplitude data error !"),
    (object(), TypeError, None),
])
def test_what_cannot_be_drawn(samples, error, message):
    with pytest.raises(error) as raised:
        tonara.render(samples)
    if message:
        assert str(raised.value) == message


def test_samples_are_drawn_as_given():
    # A few samples outside the plot's range are clipped by the frame, not refused.
    pixels = tonara.render([-50000.0, 0.0, 8000.0, 90000.0])
    assert pixels.shape == (422, 510, 4)


def test_threads_draw_side_by_side():
    tables = [SQUARE[:n] for n in range(4)] * 3
    with ThreadPoolExecutor(4) as pool:
        images = list(pool.map(tonara.render, tables))
    for table, image in zip(tables, images):
        assert numpy.array_equal(image, tonara.render(table))


def test_figures_of_a_table_are_those_of_its_saved_file(tmp_path, cli):
    cli("synth", *cli_harmonics(SQUARE), "--date", DATE, "-o", tmp_path / "square.wvt")
    shown = json.loads(cli("info", tmp_path / "square.wvt", "--json", "--harmonics", "9").stdout)
    from_table = tonara.figures(SQUARE, harmonics=9)
    # The file holds the samples truncated; the table's figures are of the exact ones.
    assert set(from_table) == set(shown) - {"file", "reader", "fields", "settings"}
    assert [h["order"] for h in from_table["harmonics"]] == list(range(1, 10))
    for ours, theirs in zip(from_table["harmonics"], shown["harmonics"]):
        if theirs["level_db"] is not None and theirs["level_db"] > -60:
            assert ours["level_db"] == pytest.approx(theirs["level_db"], abs=0.01)
    assert from_table == tonara.figures(tonara.synthesize(SQUARE), harmonics=9)
    assert tonara.figures(tonara.read(tmp_path / "square.wvt").samples, harmonics=9) == {
        key: value for key, value in shown.items() if key in from_table}


@pytest.mark.parametrize("samples, expected", [
    ([5.0, 5.0, 5.0, 5.0], {"rms": 0.0, "crest_factor": None, "thd_percent": None, "thd_db": None}),
    ([1.0], {"samples": 1, "harmonics": [], "thd_percent": None}),
    (numpy.array([]), {"samples": 0, "minimum": None, "mean": None, "harmonics": []}),
])
def test_figures_that_have_no_value_are_none(samples, expected):
    got = tonara.figures(samples)
    assert {key: got[key] for key in expected} == expected


@pytest.mark.parametrize("highest", [0, 101, -1, 10 ** 30])
def test_figures_take_harmonics_1_to_100(highest):
    with pytest.raises(ValueError, match="harmonics must be 1..100"):
        tonara.figures(SQUARE, harmonics=highest)


@pytest.mark.parametrize("samples, periods, message", [
    (SQUARE, 0, "periods must be a whole number from 1 to 131072, not 0"),
    (SQUARE, -3, "periods must be a whole number from 1 to 131072, not -3"),
    (SQUARE, 16385, "periods=16385: 32768 samples hold at most 16384 periods"),
    (SQUARE, 10 ** 30, "periods must be a whole number from 1 to 131072, not 1000000000000000000000000000000"),
    (numpy.zeros(8), 5, "periods=5: 8 samples hold at most 4 periods"),
    ([1.0, 2.0, 3.0], 2, "periods=2: 3 samples hold at most 1 periods"),
])
def test_figures_take_the_periods_the_samples_can_hold(samples, periods, message):
    with pytest.raises(ValueError) as raised:
        tonara.figures(samples, periods=periods)
    assert str(raised.value) == message


# Ten million samples once ran for minutes that Ctrl+C could not stop.
@pytest.mark.parametrize("samples", [numpy.zeros(10 ** 7), [0.0] * 262145, range(10 ** 9)])
def test_figures_refuse_records_longer_than_eight_files(samples):
    with pytest.raises(ValueError) as raised:
        tonara.figures(samples)
    assert str(raised.value) == f"expected 0..262144 samples, not {len(samples)}"


def test_periods_name_the_harmonics_and_warn_when_the_record_disagrees():
    # Three periods of the square wave: harmonic k is bin 3k.
    three = numpy.tile(tonara.synthesize(SQUARE)[::3], 3)
    right = tonara.figures(three, harmonics=7, periods=3)
    assert right["periods"] == 3 and right["periods_warning"] is None
    assert right["periods_estimate"] == pytest.approx(3, rel=0.02)
    assert [round(h["level_db"] or -999) for h in right["harmonics"][2::2]] == [-10, -14, -17]
    wrong = tonara.figures(three, harmonics=7)
    assert wrong["periods"] == 1 and wrong["periods_warning"].startswith("the record holds about 3 periods, not 1")


@pytest.mark.parametrize("parse, typed, value", [
    (tonara.parse_frequency, "1.5 kHz", 1500.0),
    (tonara.parse_frequency, "2 MHz", 2e6),
    (tonara.parse_frequency, "3 MHz", 2e6),
    (tonara.parse_frequency, "440", 440.0),
    (tonara.parse_frequency, "nothing", 0.001),
    (tonara.parse_amplitude, "500 mV", 0.5),
    (tonara.parse_amplitude, "12", 10.0),
    (tonara.parse_offset, "-250 mV", -0.25),
    (tonara.parse_offset, "1,5", 1.0),  # read as far as a number goes, whatever the locale
])
def test_parse_reads_as_the_fields_read(parse, typed, value):
    assert parse(typed) == value


def test_drawing_leaves_the_platform_choice_to_later_windows():
    import subprocess
    import sys
    script = ("import os, tonara; os.environ.pop('QT_QPA_PLATFORM', None); tonara.render([]); "
              "print(os.environ.get('QT_QPA_PLATFORM'))")
    import os
    env = {**os.environ, "PYTHONPATH": os.path.dirname(tonara.__file__)}
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=60,
                          env=env)
    assert done.returncode == 0, done.stderr
    assert done.stdout == "None\n" and done.stderr == ""
