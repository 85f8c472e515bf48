"""The base-case pro forma: a scenario projected without shocks, year by year."""

from __future__ import annotations

import math
import os
from collections.abc import Mapping
from typing import TYPE_CHECKING, Any, Optional, Union

from . import _tools
from ._record import Record
from .scenario import ScenarioSource, load_scenario, scenario_text
from .simulation import MEASURES, measure_name

if TYPE_CHECKING:
    import pandas


class ProForma(Record):
    """The pro forma as the program's `propsim proforma --json` writes it, a
    read-only mapping with the same keys: initial_investment, years (30
    mappings: year, effective_income, ..., selling_cost), holding_years,
    measure, discount_rate, npv, irr, value (None where there is no answer);
    for a property description each year holds the analyst's lines too
    (potential_rent, ..., dscr), followed by sale, metrics and labels (each
    key's words)."""

    __slots__ = ()

    def __init__(self, document: Mapping[str, Any]):
        """Holds the program's document (proforma() makes ProFormas)."""
        self._data = dict(document)

    def to_dataframe(self) -> pandas.DataFrame:
        """For a property description, the analyst's rows as the program
        shows them: a row per line, indexed by its words (the document's
        labels: "net operating income", ...), a column per year up to the
        sale (1 to holding_years), then the sale's lines with a value in the
        sale year only (NaN before it); the deal's metrics stay in
        self["metrics"]. For a file at library level, one row per year (the
        index, 1 to 30), a column per series. Needs pandas."""
        import pandas
        d = self._data
        if "labels" not in d:
            return pandas.DataFrame.from_records(d["years"], index="year")
        held = d["years"][:d["holding_years"]]
        labels, sale = d["labels"], d["sale"]
        # The sale's lines are the labels the sale holds; a year also holds
        # some of them under the same key (the library's series).
        sale_lines = [key for key in labels if key in sale]
        year_lines = [key for key in labels if key in held[0] and key not in sale]
        before_sale = [math.nan] * (len(held) - 1)
        values = ([[_number(year[key]) for year in held] for key in year_lines]
                  + [before_sale + [_number(sale[key])] for key in sale_lines])
        return pandas.DataFrame(values, index=pandas.Index([labels[k] for k in year_lines + sale_lines], name="line"),
                                columns=pandas.Index([year["year"] for year in held], name="year"), dtype=float)

    def __repr__(self) -> str:
        d = self._data
        figures = ", ".join(f"{k}={d.get(k)!r}" for k in ("measure", "holding_years", "npv", "irr"))
        return f"ProForma({figures}, initial_investment={d.get('initial_investment')!r})"


def _number(value: Optional[float]) -> float:
    """A figure of the document, NaN for one without a result (null)."""
    return math.nan if value is None else value


def proforma(scenario: ScenarioSource, measure: Optional[Union[str, int]] = None) -> ProForma:
    """The scenario's base case without shocks, as `propsim proforma` gives it:
    every series of the projection for all 30 years, and the deterministic NPV
    and IRR of the measure's side (after or before tax) over the holding period.

    scenario: anything load_scenario() reads.
    measure: a name or number of MEASURES; None takes the scenario's own, or
        the program's default.
    Raises ValueError (the program's messages) or OSError as load_scenario().
    """
    number = 0 if measure is None else MEASURES[measure_name(measure)]
    text, file = scenario_text(load_scenario(scenario))
    return ProForma(_tools.call("propsim_tools_proforma", text, len(text),
                                None if file is None else os.fsencode(file), number))
