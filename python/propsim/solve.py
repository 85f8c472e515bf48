"""The value of one input at which a statistic of the outcome reaches a target."""

from __future__ import annotations

import os
from collections.abc import Mapping
from numbers import Real
from typing import Any, Optional, Tuple, Union

from . import _tools
from ._record import Record
from .scenario import ScenarioSource, load_scenario, scenario_text
from .simulation import MEASURES, check_seed, clock_seed, measure_name


class Solution(Record):
    """The answer as `propsim solve --json` writes it, a read-only mapping with
    the same keys: input, value (the end of the final bracket at which the
    statistic is at least the target), statistic, target, achieved (the
    statistic at value), runs, bracket (lowest first, no wider than
    tolerance), tolerance (1 for an amount, 1e-6 for a rate), measure, seed."""

    __slots__ = ()

    def __init__(self, document: Mapping[str, Any]):
        """Holds the program's document (solve() makes these)."""
        self._data = dict(document)

    @property
    def value(self) -> float:
        """The input's value found."""
        return self._data["value"]

    def __repr__(self) -> str:
        d = self._data
        return (f"Solution(input={d.get('input')!r}, value={d.get('value')!r}, statistic={d.get('statistic')!r}, "
                f"target={d.get('target')!r}, achieved={d.get('achieved')!r}, runs={d.get('runs')!r}, ...)")


def _target_text(target: Union[str, Tuple[str, float]]) -> str:
    """STAT=VALUE from "P20=0.09" or ("P20", 0.09)."""
    if isinstance(target, str):
        return target
    if (isinstance(target, tuple) and len(target) == 2 and isinstance(target[0], str)
            and isinstance(target[1], Real) and not isinstance(target[1], bool)):
        return f"{target[0]}={float(target[1])!r}"
    raise TypeError(f"target: expected 'STAT=VALUE' or (STAT, VALUE), such as 'P20=0.09', found {target!r}")


def solve(scenario: ScenarioSource, vary: str, target: Union[str, Tuple[str, float]],
          measure: Optional[Union[str, int]] = None, seed: Optional[int] = None,
          threads: Optional[int] = None) -> Solution:
    """The value of the number `vary` names in the scenario at which a
    statistic of the measure's distribution reaches `target`, every run with
    one seed, as `propsim solve` finds it: solve(s, "purchase_price",
    "P20=0.09", "irr_after_tax") is the highest price at which 80% of the
    trials reach a 9% IRR.

    scenario: anything load_scenario() reads.
    vary: the number's keys in the file as written joined by dots
        ("loan.rate", "property.rent.start"; for a Scenario, in the property
        description it was read from, or in its expanded form when it is at
        library level); whatever follows from the number follows.
    target: "STAT=VALUE" or (STAT, VALUE), STAT being "mean" or "P1" to "P99".
    measure: a name or number of MEASURES; None takes the scenario's own.
    seed: one seed for every run; None takes the clock's (in the result's "seed").
    threads: runs at once inside the library (which releases the interpreter
        lock); None for one per core. The answer is the same for any number.
    Raises ValueError (the program's messages: no such number, no value in
    the range searched that reaches the target, a statistic that does not
    move one way) or OSError as load_scenario(); TypeError for a vary,
    target or thread count of the wrong type.
    """
    number = 0 if measure is None else MEASURES[measure_name(measure)]
    seed = clock_seed() if seed is None else check_seed(seed)
    if not isinstance(vary, str):
        raise TypeError(f"vary: expected a path such as 'loan.rate', found {vary!r}")
    goal = _target_text(target)
    if threads is not None and (isinstance(threads, bool) or not isinstance(threads, int) or threads < 1):
        raise TypeError(f"threads: expected a whole number of at least 1, or None, found {threads!r}")
    # The path names a number of the file as written, not of its expanded
    # form; the reading before it shows the plausibility warnings.
    load_scenario(scenario)
    text, file = scenario_text(scenario)
    return Solution(_tools.call("propsim_tools_solve", text, len(text),
                                None if file is None else os.fsencode(file), vary.encode(), goal.encode(),
                                number, seed, threads or 0))
