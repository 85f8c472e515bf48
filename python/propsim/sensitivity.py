"""Which input drives the outcome: every input moved down and up alone."""

from __future__ import annotations

import os
from collections.abc import Mapping
from numbers import Real
from typing import TYPE_CHECKING, Any, Optional, Union

from . import _tools
from ._record import Record
from .scenario import ScenarioSource, load_scenario, scenario_text
from .simulation import MEASURES, check_seed, clock_seed, measure_name

if TYPE_CHECKING:
    import pandas

# The figures of each end of a move, as the document names them.
_FIGURES = ("mean", "P5", "P95", "share_below_threshold")


class Sensitivity(Record):
    """The sensitivity as `propsim sensitivity --json` writes it, a read-only
    mapping with the same keys: base (mean, P5, P95, share_below_threshold),
    change, inputs (field, low_value, high_value, low and high figures; the
    largest swing of the mean first; a series' values are its 30 numbers),
    measure, holding_years, seed, threshold."""

    __slots__ = ()

    def __init__(self, document: Mapping[str, Any]):
        """Holds the program's document (sensitivity() makes these)."""
        self._data = dict(document)

    def to_dataframe(self) -> pandas.DataFrame:
        """One row per input, in the document's order (the largest swing
        first): field, low_value, high_value, then low_ and high_ mean, P5,
        P95 and share_below_threshold. Needs pandas."""
        import pandas
        rows = []
        for moved in self._data["inputs"]:
            row = {"field": moved["field"], "low_value": moved["low_value"], "high_value": moved["high_value"]}
            for end in ("low", "high"):
                row.update({f"{end}_{figure}": moved[end][figure] for figure in _FIGURES})
            rows.append(row)
        columns = ["field", "low_value", "high_value"] + [f"{e}_{f}" for e in ("low", "high") for f in _FIGURES]
        return pandas.DataFrame.from_records(rows, columns=columns)

    def __repr__(self) -> str:
        d = self._data
        ranked = ", ".join(m["field"] for m in d.get("inputs", [])[:3])
        return (f"Sensitivity(measure={d.get('measure')!r}, change={d.get('change')!r}, seed={d.get('seed')!r}, "
                f"base_mean={d.get('base', {}).get('mean')!r}, first=[{ranked}], ...)")


def sensitivity(scenario: ScenarioSource, measure: Optional[Union[str, int]] = None, seed: Optional[int] = None,
                change: float = 0.1, threads: Optional[int] = None, points: float = 0.01) -> Sensitivity:
    """Moves every input of the scenario down and up, every run with one seed,
    as `propsim sensitivity` does; base.mean is what simulate() gives with
    that seed. A property description's inputs are moved in the file (amounts
    by the relative `change`, rates and shares by `points`, the holding years
    and the loan's years by one) and everything derived from them follows;
    a library-level file's numbers and series are scaled by `change`
    (whole-number switches and holding_years left alone). A move that leaves
    the library's inputs as they were is listed under "no_effect", not run.

    scenario: anything load_scenario() reads.
    measure: a name or number of MEASURES; None takes the scenario's own.
    seed: one seed for every run; None takes the clock's (in the result's "seed").
    change: 0 to 1 (0.1 for 10%).
    points: 0 to 1 (0.01 for one percentage point).
    threads: runs at once inside the library (which releases the interpreter
        lock); None for one per core.
    Raises ValueError (the program's messages) or OSError as load_scenario();
    TypeError for a change or thread count that is not a number.
    """
    number = 0 if measure is None else MEASURES[measure_name(measure)]
    seed = clock_seed() if seed is None else check_seed(seed)
    if isinstance(change, bool) or not isinstance(change, Real):
        raise TypeError(f"change: expected a number from 0 to 1, found {change!r}")
    if isinstance(points, bool) or not isinstance(points, Real):
        raise TypeError(f"points: expected a number from 0 to 1, found {points!r}")
    if threads is not None and (isinstance(threads, bool) or not isinstance(threads, int) or threads < 1):
        raise TypeError(f"threads: expected a whole number of at least 1, or None, found {threads!r}")
    text, file = scenario_text(load_scenario(scenario))
    return Sensitivity(_tools.call("propsim_tools_sensitivity", text, len(text),
                                   None if file is None else os.fsencode(file), number, seed, float(change),
                                   float(points), threads or 0))
