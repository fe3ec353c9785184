"""Waveforms for the HV903 arbitrary-waveform function generator."""

import datetime
import os
from typing import Iterable, Literal, Optional, Sequence, Tuple, Union

import numpy
import numpy.typing

SAMPLE_COUNT: int
FULL_SCALE: float
PLOT_WIDTH: int
PLOT_HEIGHT: int

_Number = Union[int, float]
_Field = Union[_Number, str]
_Path = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]

class FileError(OSError):
    """A file could not be read, was refused, or could not be written."""

class Harmonic:
    """One row of a harmonic table."""

    def __init__(self, order: _Field, proportion: _Field, phase: _Field = 0) -> None: ...
    @property
    def order(self) -> _Field: ...
    @property
    def proportion(self) -> _Field: ...
    @property
    def phase(self) -> _Field: ...
    def __iter__(self) -> Iterable[_Field]: ...

_Row = Union[Harmonic, Tuple[_Field, _Field, _Field], Sequence[_Field]]
_Table = Union[Iterable[_Row], "numpy.typing.NDArray[numpy.floating]"]
_Samples = Union[Sequence[_Number], "numpy.typing.NDArray[numpy.number]"]

class WaveformFile:
    """A .wvt or CSV file as the window's Open command reads it."""

    @property
    def path(self) -> str: ...
    @property
    def kind(self) -> str: ...
    @property
    def samples(self) -> "numpy.typing.NDArray[numpy.float64]": ...
    @property
    def frequency(self) -> Optional[float]: ...
    @property
    def amplitude(self) -> Optional[float]: ...
    @property
    def offset(self) -> Optional[float]: ...
    @property
    def datarange(self) -> Optional[Tuple[float, float]]: ...
    @property
    def layout(self) -> Optional[Literal["written", "plain", "detected"]]: ...
    @property
    def column(self) -> Optional[int]: ...

_Waveform = Union[WaveformFile, _Table, _Samples]

def synthesize(harmonics: _Table = ()) -> "numpy.typing.NDArray[numpy.float64]": ...
def read(
    path: _Path,
    layout: Optional[Literal["auto", "written", "plain"]] = None,
    column: Optional[int] = None,
) -> WaveformFile: ...
def wvt_text(
    samples_or_table: _Waveform,
    frequency: Optional[_Field] = None,
    amplitude: Optional[_Field] = None,
    offset: Optional[_Field] = None,
    date: Union[datetime.datetime, str, None] = None,
) -> bytes: ...
def write_wvt(
    path: _Path,
    samples_or_table: _Waveform,
    frequency: Optional[_Field] = None,
    amplitude: Optional[_Field] = None,
    offset: Optional[_Field] = None,
    date: Union[datetime.datetime, str, None] = None,
) -> None: ...
def render(waveform: _Waveform, scale: int = 1) -> "numpy.typing.NDArray[numpy.uint8]": ...
def figures(waveform: _Waveform, harmonics: int = 10, periods: int = 1) -> dict: ...
def parse_frequency(text: str) -> float: ...
def parse_amplitude(text: str) -> float: ...
def parse_offset(text: str) -> float: ...

class TableFit:
    """A shape as a harmonic table: what shape(), formula() and fit() return."""

    @property
    def table(self) -> list[Harmonic]: ...
    @property
    def figures(self) -> dict[str, object]: ...
    @property
    def target(self) -> "numpy.typing.NDArray[numpy.float64]": ...
    @property
    def wave(self) -> "numpy.typing.NDArray[numpy.float64]": ...

def shape(name: Literal["square", "pulse", "triangle", "sawtooth", "half-wave", "trapezoid",
                        "staircase", "exponential", "sinc", "gaussian"],
          *, orders: int = 99, sigma: bool = False, **parameters: _Number) -> TableFit: ...
def formula(text: str, orders: int = 99, sigma: bool = False) -> TableFit: ...
def fit(samples: _Samples, periods: Union[None, Literal["auto"], _Number] = None,
        orders: int = 99, sigma: bool = False) -> TableFit: ...

class Period:
    """One period out of a record: what period() returns."""

    @property
    def samples(self) -> "numpy.typing.NDArray[numpy.float64]": ...
    @property
    def figures(self) -> dict[str, object]: ...

def period(samples: _Samples, periods: Union[None, Literal["auto"], _Number] = None) -> Period: ...
