"""Cost of the figures (tonara.figures, tonara-cli info) beside numpy's rfft
of the same record with its magnitudes, both measured in this run, by turns.
Prints per-call times and ratios (our time / numpy time; below 2 is the aim).
info is a fresh process: its time less a start-up that reads nothing (the
bare one of --version, and info's own on a file that is not there).

    cmake --build build/release --target tonara_python tonara-cli
    PYTHONPATH=build/release/python /usr/bin/python3 bench/figures_bench.py build/release/src/cli/tonara-cli
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy

import tonara


def per_call(action, calls):
    start = time.perf_counter()
    for _ in range(calls):
        action()
    return (time.perf_counter() - start) / calls


def ratio(ours, theirs, calls=20, rounds=15):
    """Median per-call times and the median per-round ratio ours / theirs."""
    mine, other, ratios = [], [], []
    for _ in range(rounds):
        mine.append(per_call(ours, calls))
        other.append(per_call(theirs, calls))
        ratios.append(mine[-1] / other[-1])
    median = statistics.median
    return median(mine), median(other), median(ratios)


def show(name, ours, theirs, baseline, calls=20):
    mine, other, r = ratio(ours, theirs, calls)
    print(f"{name:<46} {mine * 1e3:8.3f} ms   {baseline} {other * 1e3:8.3f} ms   ratio {r:5.2f}", flush=True)


def numpy_levels(samples):
    """What the figures' levels rest on: one real transform and its magnitudes."""
    return numpy.abs(numpy.fft.rfft(samples - samples.mean()))[1:100]


def main():
    cli = sys.argv[1] if len(sys.argv) > 1 else os.environ.get("TONARA_CLI")
    table = [(n, round(100 / n, 1), 0) for n in range(3, 60, 2)]
    wave = tonara.synthesize(table)
    print(f"numpy {numpy.__version__}; ratio = our time / numpy rfft + magnitudes, same run")
    show("figures(samples), 32768", lambda: tonara.figures(wave), lambda: numpy_levels(wave), "numpy")
    odd = wave[:30000].copy()
    show("figures(samples), 30000", lambda: tonara.figures(odd), lambda: numpy_levels(odd), "numpy")
    # A record that repeats: its period is climbed to on the samples.
    seven = numpy.sin(numpy.arange(32768) * (2 * numpy.pi * 7 / 32768)) * 8000 + 8192
    show("figures(samples), 7 periods", lambda: tonara.figures(seven, periods=7), lambda: numpy_levels(seven), "numpy")
    # Noise changes too much between samples for block sums: every lag is scanned.
    rough = seven + numpy.random.default_rng(1).uniform(-4000, 4000, 32768)
    show("figures(samples), 7 periods, noisy", lambda: tonara.figures(rough, periods=7),
         lambda: numpy_levels(rough), "numpy")
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "square.wvt")
        tonara.write_wvt(path, table, date="2024-05-17 14:03:09")
        record = tonara.read(path)
        show("figures(file read), 32768", lambda: tonara.figures(record), lambda: numpy_levels(wave), "numpy")
        if cli:
            def run(*arguments):
                subprocess.run([cli, *arguments], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            missing = os.path.join(folder, "missing.wvt")
            # info's own work: its time less a start-up that reads nothing,
            # either the program's bare one (--version) or info's own up to
            # opening the file (a file that is not there), by turns.
            bare, own, other = [], [], []
            for _ in range(21):
                whole = per_call(lambda: run("info", path), 10)
                bare.append(whole - per_call(lambda: run("--version"), 10))
                own.append(whole - per_call(lambda: run("info", missing), 10))
                other.append(per_call(lambda: numpy_levels(numpy.array(tonara.read(path).samples)), 10))
            o = statistics.median(other)
            for name, beyond in (("info beyond start-up (--version)", bare),
                                 ("info beyond its own start-up (no file)", own)):
                m = statistics.median(beyond)
                print(f"{name:<46} {m * 1e3:8.3f} ms   numpy read + rfft {o * 1e3:8.3f} ms   ratio {m / o:5.2f}")


if __name__ == "__main__":
    main()
