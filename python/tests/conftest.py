"""What the tests of the Python module share: the tonara-cli they compare
with, and reading its PNG images without an imaging library."""

import os
import pathlib
import struct
import subprocess
import zlib

import numpy
import pytest


SOURCE_DIR = pathlib.Path(os.environ.get("TONARA_SOURCE_DIR", pathlib.Path(__file__).parents[2]))
FIXTURES = SOURCE_DIR / "tests" / "cli" / "fixtures"
DATE = "2024-05-17 14:03:09"


@pytest.fixture(scope="session")
def cli():
    """Runs tonara-cli with the given arguments; returns the finished process."""
    program = os.environ.get("TONARA_CLI")
    if not program:
        pytest.fail("TONARA_CLI must name the tonara-cli executable")

    def run(*arguments, cwd=None):
        done = subprocess.run([program, *map(os.fsdecode, arguments)], cwd=cwd,
                              capture_output=True, timeout=60)
        assert done.returncode == 0, done.stderr.decode()
        return done

    return run


@pytest.fixture()
def fixture_copy(tmp_path):
    """A fixture file of tonara-cli's tests, copied into the test's folder."""
    def copy(name):
        target = tmp_path / name
        target.write_bytes((FIXTURES / name).read_bytes())
        return target
    return copy


def cli_harmonics(table):
    """The --harmonic options of a table of (order, proportion, phase) rows."""
    options = []
    for order, proportion, phase in table:
        options += ["--harmonic", f"{order}:{proportion}:{phase}"]
    return options


def png_pixels(data):
    """RGBA pixels of an 8-bit, non-interlaced RGBA PNG as an (h, w, 4) array."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    position, idat, header = 8, b"", None
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        position += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert (depth, colour, interlace) == (8, 6, 0), "expected 8-bit RGBA, not interlaced"
    raw = zlib.decompress(idat)
    stride = width * 4
    rows = numpy.zeros((height, stride), dtype=numpy.int32)
    previous = numpy.zeros(stride, dtype=numpy.int32)
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        line = numpy.frombuffer(raw, dtype=numpy.uint8, count=stride, offset=start + 1).astype(numpy.int32)
        if kind == 0:
            current = line
        elif kind == 2:
            current = (line + previous) & 255
        else:  # sub, average and Paeth depend on the pixel to the left
            current = numpy.zeros(stride, dtype=numpy.int32)
            for x in range(stride):
                left = current[x - 4] if x >= 4 else 0
                up = previous[x]
                corner = previous[x - 4] if x >= 4 else 0
                if kind == 1:
                    guess = left
                elif kind == 3:
                    guess = (left + up) // 2
                else:
                    p = left + up - corner
                    pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                    guess = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                current[x] = (line[x] + guess) & 255
        rows[y] = current
        previous = current
    return rows.astype(numpy.uint8).reshape(height, width, 4)
