"""Speed of the Python module beside the same work written the obvious way
in numpy (a vectorised sum of sines, numpy.fft.rfft for the levels), both
measured in this run. Prints per-call times and the speed-up of the module
(numpy time / module time; above 1 the module is faster).

    cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release
    cmake --build build/bench --target tonara_python
    PYTHONPATH=build/bench/python /usr/bin/python3 bench/python_bench.py
"""

import os
import sys
import tempfile
import timeit
from concurrent.futures import ThreadPoolExecutor

import numpy

import tonara

WRITTEN_PI = 3.141592653
N = 32768
INDEX = numpy.arange(N)


def table_of(rows):
    return [(order, round(100 / order, 1), (37 * order) % 360) for order in range(2, 2 + rows)]


def numpy_synthesize(table):
    """The fundamental plus the rows, rescaled to 0..16383, in one broadcast."""
    rows = numpy.array([(1, 100.0, 0), *table], dtype=float).reshape(-1, 3)
    order, proportion, phase = rows[:, 0:1], rows[:, 1:2], rows[:, 2:3]
    angle = INDEX / N * (2.0 * order) * WRITTEN_PI + phase / 360.0 * 2 * WRITTEN_PI
    wave = ((numpy.sin(angle) + 1) * 0.5 * (16383 * proportion / 100)).sum(axis=0)
    low, high = wave.min(), wave.max()
    return (wave - low) * (16383 / (high - low))


def numpy_levels(samples, highest=10):
    """Levels of harmonics 1..highest in dB and the THD, from rfft."""
    spectrum = numpy.abs(numpy.fft.rfft(samples - samples.mean()))[1:highest + 1]
    level_db = 20 * numpy.log10(spectrum / spectrum[0])
    thd = numpy.sqrt((spectrum[1:] ** 2).sum()) / spectrum[0]
    return level_db, thd


def per_call(action, least_seconds=0.4):
    """Best time of one call, over repeats of enough calls to be measurable."""
    timer = timeit.Timer(action)
    calls, spent = timer.autorange()
    calls = max(1, int(calls * least_seconds / max(spent, 1e-9)))
    return min(timer.repeat(repeat=5, number=calls)) / calls


def row(name, ours, theirs=None):
    text = f"{name:<38} {ours * 1e3:9.3f} ms"
    if theirs is not None:
        text += f"   numpy {theirs * 1e3:9.3f} ms   speed-up {theirs / ours:6.2f}x"
    print(text)


def main():
    print(f"tonara module beside numpy {numpy.__version__}, Python {sys.version.split()[0]}, "
          f"{os.cpu_count()} cores")
    for rows in (0, 10, 98):
        table = table_of(rows)
        assert numpy.allclose(tonara.synthesize(table), numpy_synthesize(table), atol=1e-6)
        row(f"synthesize, {rows} harmonics", per_call(lambda: tonara.synthesize(table)),
            per_call(lambda: numpy_synthesize(table)))

    wave = tonara.synthesize(table_of(10))
    row("harmonic levels 1..10 of a period", per_call(lambda: tonara.figures(wave)),
        per_call(lambda: numpy_levels(wave)))
    for rows in (10, 98):
        table = table_of(rows)
        row(f"synthesis + levels, {rows} harmonics",
            per_call(lambda: tonara.figures(tonara.synthesize(table))),
            per_call(lambda: numpy_levels(numpy_synthesize(table))))

    table = table_of(10)
    row("render, 10 harmonics (no numpy baseline)", per_call(lambda: tonara.render(table)))
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "bench.wvt")
        tonara.write_wvt(path, table)
        row("write_wvt + read, 10 harmonics (no baseline)",
            per_call(lambda: (tonara.write_wvt(path, table), tonara.read(path))))

    # With the GIL released, two threads get through more calls than one.
    table = table_of(98)
    jobs = [table] * 16
    one = per_call(lambda: [tonara.synthesize(t) for t in jobs], 1.0)
    with ThreadPoolExecutor(2) as pool:
        two = per_call(lambda: list(pool.map(tonara.synthesize, jobs)), 1.0)
    print(f"{'16 syntheses of 98 harmonics, 2 threads':<38} {two * 1e3:9.3f} ms   "
          f"1 thread {one * 1e3:9.3f} ms   speed-up {one / two:6.2f}x")


if __name__ == "__main__":
    main()
