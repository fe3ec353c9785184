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
import statistics
import tempfile
import time
import timeit
from concurrent.futures import ThreadPoolExecutor

import numpy

import tonara

DEVICE_PI = 3.141592653  # the π the device's files were made with
N = 32768
INDEX = numpy.arange(N)


def table_of(rows, shift=0):
    """rows harmonics; another shift gives every row another phase, so that
    nothing computed for one table serves the other."""
    return [(order, round(100 / order, 1), (37 * order + shift) % 360) for order in range(2, 2 + rows)]


def numpy_synthesize(table):
    """The fundamental plus the rows, rescaled to 0..16383, in one broadcast."""
    rows = numpy.array([(1, 100.0, 0), *table], dtype=float).reshape(-1, 3)
    order, proportion, phase = rows[:, 0:1], rows[:, 1:2], rows[:, 2:3]
    angle = INDEX / N * (2.0 * order) * DEVICE_PI + phase / 360.0 * 2 * DEVICE_PI
    wave = ((numpy.sin(angle) + 1) * 0.5 * (16383 * proportion / 100)).sum(axis=0)
    low, high = wave.min(), wave.max()
    return (wave - low) * (16383 / (high - low))


def numpy_levels(samples, highest=10):
    """Levels of harmonics 1..highest in dB and the THD, from rfft."""
    spectrum = numpy.abs(numpy.fft.rfft(samples - samples.mean()))[1:highest + 1]
    level_db = 20 * numpy.log10(spectrum / spectrum[0])
    thd = numpy.sqrt((spectrum[1:] ** 2).sum()) / spectrum[0]
    return level_db, thd


def timed(action, calls):
    start = time.perf_counter()
    for _ in range(calls):
        action()
    return (time.perf_counter() - start) / calls


def calls_for(action, seconds=0.05):
    calls, spent = timeit.Timer(action).autorange()
    return max(1, int(calls * seconds / max(spent, 1e-9)))


def compare(ours, theirs=None, rounds=15):
    """Median per-call times and the median of the per-round speed-ups. The
    two run by turns, so that a busy machine slows both alike."""
    ours_calls = calls_for(ours)
    theirs_calls = calls_for(theirs) if theirs else 0
    ours_times, theirs_times, ratios = [], [], []
    for _ in range(rounds):
        ours_times.append(timed(ours, ours_calls))
        if theirs:
            theirs_times.append(timed(theirs, theirs_calls))
            ratios.append(theirs_times[-1] / ours_times[-1])
    median = statistics.median
    return median(ours_times), (median(theirs_times) if theirs else None), (median(ratios) if theirs else None)


def row(name, ours, theirs=None, label="numpy"):
    mine, other, ratio = compare(ours, theirs)
    text = f"{name:<44} {mine * 1e3:8.3f} ms"
    if theirs:
        text += f"   {label} {other * 1e3:8.3f} ms   speed-up {ratio:5.2f}x"
    print(text, flush=True)


def alternate(first, second):
    """Calls that switch between two tables, as an edit of one row does."""
    tables = [first, second]

    def next_table():
        tables.reverse()
        return tables[0]
    return next_table


def main():
    print(f"tonara module beside numpy {numpy.__version__}, Python {sys.version.split()[0]}, "
          f"{os.cpu_count()} cores; speed-up = numpy time / module time, same run")
    for rows in (0, 10, 98):
        table = table_of(rows)
        assert numpy.allclose(tonara.synthesize(table), numpy_synthesize(table), atol=1e-6)
        mine, theirs = alternate(table, table_of(rows, 1)), alternate(table, table_of(rows, 1))
        row(f"synthesize, {rows} harmonics, new each call", lambda: tonara.synthesize(mine()),
            lambda: numpy_synthesize(theirs()))
        row(f"synthesize, {rows} harmonics, same again", lambda: tonara.synthesize(table),
            lambda: numpy_synthesize(table))

    # One proportion of a full table changes between calls (a sweep).
    full = table_of(98)
    edited = [*full[:50], (full[50][0], 12.5, full[50][2]), *full[51:]]
    mine, theirs = alternate(full, edited), alternate(full, edited)
    row("synthesize, 98 harmonics, one row edited", lambda: tonara.synthesize(mine()),
        lambda: numpy_synthesize(theirs()))

    wave = tonara.synthesize(table_of(10))
    row("harmonic levels 1..10 of a period", lambda: tonara.figures(wave), lambda: numpy_levels(wave))
    for rows in (10, 98):
        mine, theirs = alternate(table_of(rows), table_of(rows, 1)), alternate(table_of(rows), table_of(rows, 1))
        row(f"synthesis + levels, {rows} harmonics, new each call",
            lambda: tonara.figures(tonara.synthesize(mine())), lambda: numpy_levels(numpy_synthesize(theirs())))

    table = table_of(10)
    row("render, 10 harmonics (no numpy baseline)", lambda: tonara.render(table))
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "bench.wvt")
        row("write_wvt + read, 10 harmonics (no baseline)",
            lambda: (tonara.write_wvt(path, table), tonara.read(path)))

    # With the GIL released, two threads get through more calls than one.
    tables = [table_of(98, shift) for shift in range(16)]
    with ThreadPoolExecutor(2) as pool:
        row("16 new tables of 98 harmonics, 2 threads",
            lambda: list(pool.map(tonara.synthesize, tables)),
            lambda: [tonara.synthesize(t) for t in tables], label="1 thread")


if __name__ == "__main__":
    main()
