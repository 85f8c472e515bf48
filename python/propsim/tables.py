"""Results as pandas tables (pandas is imported only here, when called)."""

from __future__ import annotations

from collections.abc import Iterable
from typing import TYPE_CHECKING, Union

from .simulation import SUMMARY_COLUMNS, Result

if TYPE_CHECKING:
    import pandas


def to_dataframe(results: Union[Result, Iterable[Result]]) -> "pandas.DataFrame":
    """One row per run: file, name, measure, seed, mean, standard_error,
    P5, P10, P25, P50, P75, P90, P95, share_below_threshold and
    trials_without_result, the keys of the program's JSON report
    (figures that do not exist, such as the mean of a run without any result,
    are NaN). Needs pandas.

    results: a Result or an iterable of them, e.g. what simulate_many() gives;
        or a record with a view of its own (a ProForma), whose to_dataframe()
        this returns.
    """
    import pandas
    if not isinstance(results, Result) and hasattr(results, "to_dataframe"):
        return results.to_dataframe()
    if isinstance(results, Result):
        results = [results]
    rows = []
    for r in results:
        if not isinstance(r, Result):
            raise TypeError(f"results: expected Result objects, found {type(r).__name__}")
        rows.append(r.summary())
    frame = pandas.DataFrame.from_records(rows, columns=list(SUMMARY_COLUMNS))
    return frame.astype({c: "float64" for c in SUMMARY_COLUMNS
                         if c not in ("file", "name", "measure", "seed", "trials_without_result")})
