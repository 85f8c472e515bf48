"""Scenario files, read by the propsim program's own reader."""

from __future__ import annotations

import json
import math
import os
import warnings
from collections.abc import Mapping
from numbers import Integral, Real
from typing import Any, Optional, Union

from . import _tools
from ._record import Record


class Scenario(Record):
    """One property's inputs as the propsim program reads them: every field of
    the file by name, each series written out as its 30 numbers (a tuple), the
    loan amount filled in.

    Make one with load_scenario(); it is read-only. `dict(scenario,
    purchase_price=2e6)` is a changed copy that simulate() and load_scenario()
    read again.
    """

    # _record: the inputs packed as the library reads them (this machine's
    # layout, and addresses in this process, so never pickled);
    # simulation.library_record makes it.
    __slots__ = ("_file", "_text", "_record")

    def __init__(self, inputs: Mapping[str, Any], file: Optional[str] = None,
                 text: Optional[bytes] = None):
        """Holds `inputs`, the expanded form that expand() gives, as read from
        `file` (None for a text or a mapping); `text`, the property description
        they were derived from, if any, is what the program reads again where
        it shows the property's own rows (proforma). Prefer load_scenario(),
        which checks the inputs."""
        self._data = {k: tuple(v) if isinstance(v, list) else v for k, v in inputs.items()}
        self._file = file
        self._text = text
        self._record: Optional[tuple[Any, bytes]] = None

    @property
    def file(self) -> Optional[str]:
        """The path the scenario was read from, or None."""
        return self._file

    @property
    def name(self) -> str:
        """The file's "name", or "" when it has none."""
        return self._data.get("name", "")

    @property
    def measure(self) -> Optional[str]:
        """The measure the file names, or None when it names none."""
        from .simulation import measure_name
        number = self._data.get("measure")
        return None if number is None else measure_name(number)

    def __eq__(self, other: object) -> bool:
        if isinstance(other, Scenario):
            return self._data == other._data and self._file == other._file
        return super().__eq__(other)

    __hash__ = None  # type: ignore[assignment]

    def __getstate__(self):
        return dict(super().__getstate__(), _record=None)

    def __repr__(self) -> str:
        shown = [f"{k}={self._data[k]!r}" for k in ("purchase_price", "holding_years") if k in self._data]
        origin = [f"file={self._file!r}"] if self._file is not None else []
        return f"Scenario(name={self.name!r}, {', '.join(origin + shown)})"


ScenarioSource = Union[Scenario, Mapping[str, Any], str, bytes, os.PathLike]
"""What the functions that take a scenario accept: a Scenario; a mapping as a
scenario file holds it (series as 30 numbers or as rules); a file's path; or a
file's text (a str whose first character other than white space is "{", or
that spans lines, or bytes)."""


def _plain(value: Any, path: str) -> Any:
    """`value` as JSON's values (dicts, lists, str, float, int, bool, None),
    numpy arrays and scalars included; refuses what JSON cannot hold."""
    if value is None or isinstance(value, (bool, str)):
        return value
    if isinstance(value, Integral):
        return int(value)
    if isinstance(value, Real):
        number = float(value)
        if not math.isfinite(number):
            raise ValueError(f"{path}: expected a finite number, found {number!r}")
        return number
    if isinstance(value, Mapping):
        out = {}
        for key, item in value.items():
            if not isinstance(key, str):
                raise TypeError(f"{path}: field names are strings, found {key!r}")
            out[key] = _plain(item, f"{path}.{key}" if path else key)
        return out
    if hasattr(value, "tolist") and not isinstance(value, (list, tuple)):
        return _plain(value.tolist(), path)
    if isinstance(value, (list, tuple)):
        return [_plain(item, f"{path}[{i}]") for i, item in enumerate(value)]
    raise TypeError(f"{path}: expected a number, a list of numbers or a rule, found {type(value).__name__}")


def _is_text(source: str) -> bool:
    return "\n" in source or source.lstrip().startswith("{")


def scenario_text(source: ScenarioSource) -> tuple[bytes, Optional[str]]:
    """The text of a scenario, for the program's reader, and the file it
    comes from (None for a text or a mapping)."""
    if isinstance(source, Scenario):
        if source._text is not None:
            return source._text, source.file
        return json.dumps(_plain(source._data, "")).encode(), source.file
    if isinstance(source, Mapping):
        text, file = json.dumps(_plain(source, "")).encode(), None
    elif isinstance(source, bytes):
        text, file = source, None
    elif isinstance(source, str) and _is_text(source):
        text, file = source.encode(), None
    elif isinstance(source, (str, os.PathLike)):
        file = os.fspath(source)
        # One byte past the limit is enough for the reader to refuse the
        # file, as the program does, whatever its size (/dev/zero included).
        with open(file, "rb") as f:
            text = f.read(_tools.input_limit() + 1)
    else:
        raise TypeError(f"a scenario is a Scenario, a mapping, a file's path or its text; "
                        f"found {type(source).__name__}")
    return text, file


class PlausibilityWarning(UserWarning):
    """What in a scenario is almost certainly a mistake though it runs (a rate
    of 8 meaning 8%, a loan above the price, ...), as the program warns of it:
    "FILE: FIELD: the likely fix". Silence them with
    warnings.simplefilter("ignore", propsim.PlausibilityWarning); make them
    errors with load_scenario(..., strict=True)."""


def _read(source: ScenarioSource, strict: bool) -> tuple[dict, Optional[str], Optional[bytes]]:
    """The expanded form, the file it came from and the text of the property
    description it was derived from (None for one at library level), after
    the program's plausibility warnings (errors when strict)."""
    if isinstance(source, Scenario):
        return dict(source._data), source.file, source._text
    text, file = scenario_text(source)
    read = _tools.call("propsim_tools_read_scenario", text, len(text), None if file is None else os.fsencode(file))
    messages = [(f"{file}: " if file is not None else "") + f"{w['field']}: {w['message']}" for w in read["warnings"]]
    if strict and messages:
        raise ValueError("\n".join(messages))
    for message in messages:
        warnings.warn(message, PlausibilityWarning, stacklevel=3)
    return read["scenario"], file, text if read["property"] else None


def load_scenario(source: ScenarioSource, *, strict: bool = False) -> Scenario:
    """Reads a scenario exactly as the propsim program does.

    source: a file's path (str or os.PathLike), a file's text (str or bytes),
        or a mapping as a file holds it; series may be 30 numbers or rules
        ({"start": 216000, "growth": 0.03}, ...), a loan and depreciation
        block may be given; JSON comments are allowed.
    strict: what the program warns of (PlausibilityWarning) refuses the
        scenario instead, as with `propsim run --strict`.

    Raises OSError when the file cannot be read (FileNotFoundError for a
    missing one), ValueError with the program's message for anything the
    program refuses ("office.json: missing field: loan_amount",
    "office.json:6:23: syntax error ..."), TypeError for a value that JSON
    cannot hold. The functions that take a scenario read it with this.
    """
    from .simulation import library_record
    scenario = Scenario(*_read(source, strict))
    library_record(scenario)
    return scenario


def expand(source: ScenarioSource) -> dict[str, Any]:
    """The scenario as a file with every series written out as its 30 numbers
    and the loan amount filled in, as `propsim expand` writes it, as a dict
    ready for json.dump(); it reads back to the same scenario. `source` is as
    for load_scenario()."""
    return _read(source, False)[0]


def init(file: Optional[Union[str, os.PathLike]] = None) -> str:
    """The starter property file, as `propsim init` writes it: a property
    description with every input commented with its unit, which runs as it
    stands (load_scenario() reads the text). With `file`, also writes it
    there as a new file, as the program does: an existing one raises
    FileExistsError and is left as it was."""
    text = _tools.call_text("propsim_tools_init")
    if file is not None:
        with open(file, "x", encoding="utf-8", newline="") as f:
            f.write(text)
    return text
