"""synthesize() and the harmonic table: the dialog's checks, and the same
waveform as the window and tonara-cli for the same rows."""

import math

import numpy
import pytest

import tonara
from conftest import DATE, cli_harmonics

DEVICE_PI = 3.141592653  # the π the device's files were made with
SQUARE = [(3, 33.3, 0), (5, 20, 0), (7, 14.3, 0)]
FULL = [(order, 100 / order, 7 * order) for order in range(2, 100)]  # all 98 rows


def plain_synthesis(table):
    """The waveform summed the obvious way, to catch rows read wrongly."""
    i = numpy.arange(32768)
    wave = numpy.zeros(32768)
    for order, proportion, phase in [(1, 100, 0), *table]:
        phi = (int(phase) % 360) / 360.0 * 2 * DEVICE_PI
        angle = i / 32768 * (2.0 * order) * DEVICE_PI + phi
        wave += (numpy.sin(angle) + 1) * 0.5 * (16383 * proportion / 100)
    return (wave - wave.min()) * (16383 / (wave.max() - wave.min()))


@pytest.mark.parametrize("table", [[], SQUARE, [(2, 50, 400), (9, 0.1, 359)], FULL],
                         ids=["fundamental", "square", "phase-wraps", "98-rows"])
def test_samples_follow_the_rows(table):
    wave = tonara.synthesize(table)
    assert wave.dtype == numpy.float64 and wave.shape == (32768,)
    numpy.testing.assert_allclose(wave, plain_synthesis(table), rtol=0, atol=1e-6)


@pytest.mark.parametrize("table", [
    [tonara.Harmonic(3, 33.3, 0), tonara.Harmonic(5, 20), tonara.Harmonic(7, 14.3, 0)],
    [[3, 33.3, 0], [5, 20, 0], [7, 14.3, 0]],
    (("3", "33.3", "0"), ("5", "20", "0"), ("7", "14.3", "0")),
    [(3.0, 33.3, 0.0), (numpy.int64(5), numpy.float64(20), 0), (7, 14.3, 360)],
    numpy.array(SQUARE),
    iter(SQUARE),
], ids=["Harmonic", "lists", "texts", "numbers-of-any-type", "array", "iterator"])
def test_every_form_of_a_table_is_the_same_table(table):
    assert numpy.array_equal(tonara.synthesize(table), tonara.synthesize(SQUARE))


def test_harmonic_shows_its_row():
    h = tonara.Harmonic(5, 20, 90)
    assert (h.order, h.proportion, h.phase) == (5, 20, 90) == tuple(h)
    assert repr(h) == "Harmonic(order=5, proportion=20, phase=90)"
    assert h == tonara.Harmonic(5, 20, 90) and h != tonara.Harmonic(5, 20, 0) and h == (5, 20, 90)


@pytest.mark.parametrize("table, message", [
    ([(7, 0.05, 0)], "Amplitude data error !"),
    ([(7, 100.5, 0)], "Amplitude data error !"),
    ([(7, math.nan, 0)], "Amplitude data error !"),
    ([(7, math.inf, 0)], "Amplitude data error !"),
    ([(7, "12%", 0)], "Amplitude data format error !"),
    ([(7, 10, -30)], "Phase data error !"),
    ([(7, 10, 30.5)], "Phase data format error !"),
    ([(7, 10, math.nan)], "Phase data format error !"),
    ([(7, 10, 2 ** 40)], "Phase data format error !"),
    ([(7, math.nan, "x")], "Phase data format error !"),  # the phase is checked first
    ([(1, 10, 0)], "order 1 is not one of 2..99"),
    ([(100, 10, 0)], "order 100 is not one of 2..99"),
    ([(2.5, 10, 0)], "order 2.5 is not one of 2..99"),
    ([(3, 10, 0), (5, 10, 0), (3, 20, 0)], "order 3 is given more than once"),
    (FULL + [(2, 1, 0)], "order 2 is given more than once"),  # a 99th row cannot exist
    ([(3, 10)], "expected (order, proportion, phase)"),
    ([(3, 10, 0, 0)], "expected (order, proportion, phase)"),
])
def test_refused_rows_raise_the_dialogs_message(table, message):
    with pytest.raises(ValueError) as raised:
        tonara.synthesize(table)
    assert str(raised.value) == message
    # The traceback tells which row it was.
    row = len(table) - 1
    assert raised.value.__notes__ == [f"in harmonic row {row}: {table[row]!r}"]


@pytest.mark.parametrize("table", [5, "3:33.3:0", [None], [3, 10, 0], [(3, None, 0)],
                                   tonara.Harmonic(3, 10)])
def test_what_is_no_table_raises_type_error(table):
    with pytest.raises(TypeError):
        tonara.synthesize(table)


def test_harmonic_checks_its_row_when_made():
    with pytest.raises(ValueError, match="^Amplitude data error !$"):
        tonara.Harmonic(3, 0)


@pytest.mark.parametrize("table", [[], SQUARE, [(2, 50, 400), (9, 0.1, 359)], FULL],
                         ids=["fundamental", "square", "phase-wraps", "98-rows"])
def test_saved_file_is_byte_identical_to_tonara_cli(table, tmp_path, cli):
    cli("synth", *cli_harmonics(table), "--frequency", "1.5k", "--amplitude", "500 mV",
        "--offset", "-250 mV", "--date", DATE, "-o", tmp_path / "cli.wvt")
    expected = (tmp_path / "cli.wvt").read_bytes()
    tonara.write_wvt(tmp_path / "py.wvt", table, frequency=1500, amplitude=0.5, offset=-0.25, date=DATE)
    assert (tmp_path / "py.wvt").read_bytes() == expected
    assert tonara.wvt_text(table, frequency="1.5k", amplitude="500 mV", offset="-250 mV",
                           date=DATE) == expected
    # The synthesised samples, each truncated, are the file's samples.
    data = expected.split(b"[data] =\r\r\n")[1].rstrip(b",\r\n").split(b",")
    assert numpy.array_equal(numpy.array(data, dtype=int), tonara.synthesize(table).astype(int))


def test_threads_synthesize_side_by_side():
    from concurrent.futures import ThreadPoolExecutor
    tables = [FULL[:n] for n in range(0, 98, 7)]
    with ThreadPoolExecutor(4) as pool:
        waves = list(pool.map(tonara.synthesize, tables * 2))
    for table, wave in zip(tables * 2, waves):
        assert numpy.array_equal(wave, tonara.synthesize(table))


def fresh_synthesis(table):
    """synthesize() in a new thread, which keeps nothing from earlier calls."""
    import threading
    result = []
    worker = threading.Thread(target=lambda: result.append(tonara.synthesize(table)))
    worker.start()
    worker.join()
    return result[0]


def test_a_sequence_of_edits_gives_the_bits_of_fresh_syntheses():
    # Each call keeps what it computed for the next one, as the window does.
    rows = [(order, 100 / order, 11 * order) for order in range(2, 40)]
    edits = [
        rows,
        rows + [(60, 5, 0)],                    # a row appended
        rows[:10] + rows[11:] + [(60, 5, 0)],   # a middle row deleted
        rows[:3] + [(5, 42.5, 20)] + rows[4:],  # one proportion and phase changed
        rows[::-1],                             # same rows, other order
        [],
        rows[:1],
        rows,
    ]
    for table in edits:
        assert numpy.array_equal(tonara.synthesize(table), fresh_synthesis(table))
