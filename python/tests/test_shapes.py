"""shape(), formula() and fit(): tables the add dialog accepts, the same as
tonara-cli prints, and their errors."""

import json

import numpy
import pytest

import tonara


def rows(result):
    return [(h.order, h.proportion, h.phase) for h in result.table]


def test_square_has_the_known_series():
    result = tonara.shape("square")
    assert rows(result)[:3] == [(3, 33.333, 0), (5, 20.0, 0), (7, 14.286, 0)]
    assert all(h.order % 2 == 1 for h in result.table)
    assert result.wave.shape == result.target.shape == (tonara.SAMPLE_COUNT,)


@pytest.mark.parametrize("call, arguments", [
    (lambda: tonara.shape("pulse", duty=10, orders=40, sigma=True),
     ["shape", "pulse", "--duty", "10", "--orders", "40", "--sigma"]),
    (lambda: tonara.shape("sawtooth", falling=True), ["shape", "sawtooth", "--falling"]),
    (lambda: tonara.formula("t < 0.5 ? 1 : -1"), ["formula", "t < 0.5 ? 1 : -1"]),
], ids=["pulse", "sawtooth", "formula"])
def test_same_as_the_command_line(cli, call, arguments):
    result = call()
    printed = json.loads(cli(*arguments, "--json").stdout)
    assert rows(result) == [(r["order"], r["proportion"], r["phase"]) for r in printed["table"]]
    assert result.figures == {key: value for key, value in printed.items() if key != "table"}


def test_fit_gives_back_a_synthesised_table():
    table = [(3, 30, 40), (8, 2.5, 300)]
    samples = numpy.floor(tonara.synthesize(table))
    result = tonara.fit(samples)
    assert rows(result) == [(3, 30.0, 40), (8, 2.5, 300)]
    assert result.figures["recovered"] is True
    assert result.figures["table_largest"] < 1


def test_fit_of_a_short_period_joined_by_lines():
    assert rows(tonara.fit([0, 1, 0, -1])) == rows(tonara.shape("triangle"))


@pytest.mark.parametrize("call, message", [
    (lambda: tonara.formula("1 + sine(t)"), "unknown function 'sine' at 5"),
    (lambda: tonara.formula("ln(t)"), "the formula is not a finite number at t = 0 (sample 0)"),
    (lambda: tonara.shape("pulse", duty=0), "duty must be a number from 0.1..99.9"),
    (lambda: tonara.shape("cosine"), "unknown shape \"cosine\""),
    (lambda: tonara.fit(numpy.abs(numpy.sin(numpy.linspace(0, 2 * numpy.pi, 500, endpoint=False)))),
     "the fundamental is zero or too small"),
    (lambda: tonara.shape("square", orders=100), "orders must be 2..99, not 100"),
], ids=["formula", "not finite", "parameter", "shape", "no fundamental", "orders"])
def test_errors(call, message):
    with pytest.raises(ValueError) as error:
        call()
    assert str(error.value).startswith(message)


def test_unknown_parameter():
    with pytest.raises(TypeError, match="square takes no parameter duty"):
        tonara.shape("square", duty=30)
