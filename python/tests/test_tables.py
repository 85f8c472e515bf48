"""numpy and pandas views: imported only when asked for, NaN for what does not
exist, and the same figures as the program's report."""

import json
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

import numpy
import pandas

import propsim
from support import APARTMENTS, OFFICE, PROGRAM, run_program


def never_pays():
    """The office without income or value: no trial has an IRR."""
    return dict(propsim.load_scenario(OFFICE), gross_income=[0.0] * 30, market_value=[0.0] * 30)


class ToNumpy(unittest.TestCase):
    def test_sorted_float64_with_failed_trials_as_nan(self):
        result = propsim.simulate(OFFICE, "irr_after_tax", seed=3)
        values = result.to_numpy()
        self.assertEqual(values.dtype, numpy.float64)
        self.assertEqual(values.shape, (propsim.TRIAL_COUNT,))
        self.assertEqual(values.tolist(), list(result.trial_results))
        self.assertFalse(numpy.isnan(values).any())

        failed = propsim.simulate(never_pays(), "irr_after_tax", seed=3)
        self.assertTrue(numpy.isnan(failed.to_numpy()).all())

    def test_some_failed_trials_are_nan_and_the_rest_keep_their_bits(self):
        # Half the office's rent: some shocked trials never recover the investment.
        scenario = dict(propsim.load_scenario(OFFICE))
        scenario["gross_income"] = [g * 0.5 for g in scenario["gross_income"]]
        result = propsim.simulate(scenario, "irr_after_tax", seed=11)
        self.assertGreater(result.failures, 0)
        self.assertLess(result.failures, propsim.TRIAL_COUNT)
        values = result.to_numpy()
        self.assertEqual(int(numpy.isnan(values).sum()), result.failures)
        kept = [v for v in result.trial_results if v != propsim.NO_SOLUTION]
        self.assertEqual(values[~numpy.isnan(values)].tolist(), kept)
        self.assertAlmostEqual(numpy.nanmean(values), result.mean, places=12)  # summed pairwise


class ToDataFrame(unittest.TestCase):
    def test_one_row_per_run_with_the_summary_columns(self):
        results = propsim.simulate_many([OFFICE, APARTMENTS, never_pays()], "irr_after_tax", seed=9)
        frame = propsim.to_dataframe(results)
        self.assertEqual(list(frame.columns), ["file", "name", "measure", "seed", "mean", "standard_error", "P5",
                                               "P10", "P25", "P50", "P75", "P90", "P95", "share_below_threshold",
                                               "trials_without_result"])
        self.assertEqual(len(frame), 3)
        self.assertEqual(frame["file"].tolist()[:2], [str(OFFICE), str(APARTMENTS)])
        self.assertEqual(frame["trials_without_result"].tolist()[2], propsim.TRIAL_COUNT)
        self.assertTrue(frame.loc[2, ["mean", "standard_error", "P5", "P95", "share_below_threshold"]].isna().all())
        self.assertEqual(frame["mean"].dtype, numpy.float64)
        self.assertEqual(frame.loc[0, "mean"], results[0].mean)
        single = propsim.to_dataframe(results[1])
        pandas.testing.assert_frame_equal(single, frame.iloc[[1]].reset_index(drop=True))
        with self.assertRaisesRegex(TypeError, "expected Result objects"):
            propsim.to_dataframe([{"mean": 1}])

    @unittest.skipUnless(PROGRAM, "PROPSIM_PROGRAM is not set")
    def test_the_figures_are_the_programs(self):
        with tempfile.TemporaryDirectory() as folder:
            finished = run_program("run", str(OFFICE), "--measure", "all", "--seed", "21", "--json", "out.json",
                                   folder=folder)
            self.assertEqual(finished.returncode, 0, finished.stderr)
            runs = json.loads((Path(folder) / "out.json").read_text())["runs"]
        for run in runs:
            with self.subTest(run["measure"]):
                row = propsim.simulate(OFFICE, run["measure"], seed=21).summary()
                expected = {"file": str(OFFICE), "name": run["name"], "measure": run["measure"],
                            "seed": run["seed"], "mean": run["mean"], "standard_error": run["standard_error"],
                            **run["percentiles"], "share_below_threshold": run["share_below_threshold"],
                            "trials_without_result": run["trials_without_result"]}
                self.assertEqual(row, expected)


class OptionalImports(unittest.TestCase):
    def test_numpy_and_pandas_are_imported_only_when_asked_for(self):
        code = ("import sys, propsim\n"
                "r = propsim.simulate_many([sys.argv[1]], 'npv_after_tax', seed=1)\n"
                "print(sorted(m for m in ('numpy', 'pandas') if m in sys.modules))\n"
                "r[0].to_numpy()\n"
                "print(sorted(m for m in ('numpy', 'pandas') if m in sys.modules))\n")
        shown = subprocess.run([sys.executable, "-c", code, str(OFFICE)], capture_output=True, text=True, check=True)
        self.assertEqual(shown.stdout.splitlines(), ["[]", "['numpy']"])


if __name__ == "__main__":
    unittest.main()
