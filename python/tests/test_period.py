"""period() and fit(periods=...): one period out of a record of many, as
tonara-cli period and fit --periods take it, and what is refused."""

import json

import numpy
import pytest

import tonara


def capture(lines, periods, start=0.37, noise=0.0, seed=3):
    turns = start + periods * numpy.arange(lines) / lines
    clean = 2 * numpy.sin(2 * numpy.pi * turns) + 0.6 * numpy.sin(6 * numpy.pi * turns + numpy.radians(40)) + 0.5
    return clean + numpy.random.default_rng(seed).normal(0, noise, lines)


def rows(result):
    return [(h.order, h.proportion, h.phase) for h in result.table]


@pytest.mark.parametrize("lines, periods", [(20000, 7.31), (31000, 1000.4), (5000, 2.37)])
def test_period_of_a_clean_capture(lines, periods):
    found = tonara.period(capture(lines, periods))
    assert found.samples.shape == (tonara.SAMPLE_COUNT,)
    assert found.figures["periods"] == pytest.approx(periods, rel=1e-6)
    assert found.figures["whole_periods"] == int(periods)
    truth = capture(tonara.SAMPLE_COUNT, 1)
    assert numpy.abs(found.samples - truth).max() < 2e-3  # of 2.6 V
    assert found.figures["range_min"] < found.samples.min() < found.samples.max() < found.figures["range_max"]


def test_averaging_lowers_the_noise():
    record = capture(30000, 50.5, noise=0.2)
    found = tonara.period(record)
    truth = capture(tonara.SAMPLE_COUNT, 1)
    # Noise of 0.2 V a sample, averaged over 50 periods: down by about √50.
    assert numpy.sqrt(numpy.mean((found.samples - truth) ** 2)) < 1.25 * 0.2 / numpy.sqrt(50)
    assert 1 < found.figures["spread_percent"] < 10


def test_fit_of_a_capture_is_its_table(cli, tmp_path):
    record = capture(12345, 10.4)
    result = tonara.fit(record, periods="auto")
    assert rows(result) == [(3, 30.0, 40)]
    assert result.figures["period"]["periods"] == pytest.approx(10.4, rel=1e-6)
    assert rows(tonara.fit(record, periods=10)) == rows(result)

    # The same as tonara-cli fit --periods of the same samples in a CSV file.
    path = tmp_path / "cap.csv"
    path.write_text("".join("%.9f\n" % v for v in record))
    printed = json.loads(cli("fit", path, "--periods", "auto", "--json").stdout)
    assert rows(result) == [(r["order"], r["proportion"], r["phase"]) for r in printed["table"]]


@pytest.mark.parametrize("record, message", [
    (numpy.random.default_rng(1).normal(0, 1, 8000), "nothing in the record repeats"),
    (numpy.sin(2 * numpy.pi * (5 * numpy.linspace(0, 1, 8000) + 27.5 * numpy.linspace(0, 1, 8000) ** 2)),
     "nothing in the record repeats"),
    (numpy.full(100, 1.5), "the record is constant"),
    (numpy.sin(numpy.arange(8000) * 2 * numpy.pi / 8), "at least 16 are needed"),
], ids=["noise", "chirp", "constant", "too fast"])
def test_refused(record, message):
    with pytest.raises(ValueError, match=message):
        tonara.period(record)
    with pytest.raises(ValueError, match=message):
        tonara.fit(record, periods="auto")


@pytest.mark.parametrize("periods", ["many", 1.2, 0])
def test_wrong_periods(periods):
    with pytest.raises(ValueError, match="periods must be"):
        tonara.period(capture(4000, 5), periods=periods)
