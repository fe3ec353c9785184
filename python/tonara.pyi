"""Waveforms for the HV903 arbitrary-waveform function generator."""

import datetime
import os
from typing import Iterable, List, Literal, NamedTuple, Optional, Sequence, Tuple, Union

import numpy
import numpy.typing

__version__: str
SAMPLE_COUNT: int
FULL_SCALE: float
PLOT_WIDTH: int
PLOT_HEIGHT: int

_Number = Union[int, float]
_Field = Union[_Number, str]
_Path = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]

class FileError(OSError):
    """A file could not be read, was refused, or could not be written."""

class MissingFileError(FileError, FileNotFoundError):
    """The file, or the folder it should be written into, does not exist."""

class FilePermissionError(FileError, PermissionError):
    """The system does not let the file be read, or be written into its folder."""

class DeviceRuleWarning(UserWarning):
    """What the device would not take, as tonara-cli warns of it."""

class DeviceRuleError(ValueError):
    """strict=True: what would be a DeviceRuleWarning; nothing is written."""

class Harmonic(NamedTuple):
    """One row of a harmonic table, a named tuple (order, proportion, phase)."""

    order: _Field
    proportion: _Field
    phase: _Field = 0

class AnalysisError(ValueError):
    """No harmonic table found writes exactly these samples."""

    nearest: Optional[List[Harmonic]]
    differing: Optional[int]
    largest_difference: Optional[float]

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

_Waveform = Union[WaveformFile, _Path, _Table, _Samples]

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
    *,
    strict: bool = False,
) -> bytes: ...
def write_wvt(
    path: _Path,
    samples_or_table: _Waveform,
    frequency: Optional[_Field] = None,
    amplitude: Optional[_Field] = None,
    offset: Optional[_Field] = None,
    date: Union[datetime.datetime, str, None] = None,
    *,
    strict: bool = False,
) -> None: ...
def render(waveform: _Waveform, scale: int = 1, view: str = "plots",
           size: tuple[int, int] = (1200, 800)) -> "numpy.typing.NDArray[numpy.uint8]": ...
def figures(waveform: _Waveform, harmonics: int = 10, periods: int = 1) -> dict: ...
def analyse(waveform: _Waveform, *, nearest: bool = False, max_seconds: float = 30.0) -> List[Harmonic]: ...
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
