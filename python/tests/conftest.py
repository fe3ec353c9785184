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
    """Runs tonara-cli with the given arguments, expecting the exit status
    given (0 unless told); returns the finished process."""
    program = os.environ.get("TONARA_CLI")
    if not program:
        pytest.fail("TONARA_CLI must name the tonara-cli executable")

    def run(*arguments, cwd=None, status=0):
        done = subprocess.run([program, *map(os.fsdecode, arguments)], cwd=cwd,
                              capture_output=True, timeout=60)
        assert done.returncode == status, done.stderr.decode()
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
    rows = numpy.zeros((height, stride), dtype=numpy.uint8)
    previous = bytes(stride)
    # Plain loops over bytes for the filters that depend on the pixel to the
    # left: fast enough for images of a few million bytes (render's --scale).
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        line = raw[start + 1:start + 1 + stride]
        if kind == 0:
            current = bytes(line)
        elif kind == 2:
            current = bytes((numpy.frombuffer(line, numpy.uint8) + numpy.frombuffer(previous, numpy.uint8))
                            .astype(numpy.uint8))
        else:
            current = bytearray(line)
            for x in range(stride):
                left = current[x - 4] if x >= 4 else 0
                if kind == 1:
                    guess = left
                else:
                    up = previous[x]
                    if kind == 3:
                        guess = (left + up) >> 1
                    else:  # Paeth
                        corner = previous[x - 4] if x >= 4 else 0
                        p = left + up - corner
                        pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                        guess = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                current[x] = (current[x] + guess) & 255
            current = bytes(current)
        rows[y] = numpy.frombuffer(current, numpy.uint8)
        previous = current
    return rows.reshape(height, width, 4)
