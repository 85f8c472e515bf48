"""The Python module against the built libraries, and the propsim program's
output files read back with the standard library's parsers.

Environment: PROPSIM_LIBRARY, PROPSIM_TOOLS_LIBRARY, ZIPSTATS_LIBRARY (the
libraries), PROPSIM_PROGRAM (the propsim program) and PROPSIM_EXAMPLES (the
examples folder); the tests that need one that is not set are skipped.
"""

import csv
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree
from pathlib import Path

import propsim
from support import APARTMENTS, OFFICE, PROGRAM, header_version, run_program

SVG = "{http://www.w3.org/2000/svg}"


@unittest.skipUnless(PROGRAM, "PROPSIM_PROGRAM is not set")
class ProgramOutputs(unittest.TestCase):
    """One `propsim run --measure all` with every output file, shared by the tests."""

    @classmethod
    def setUpClass(cls):
        cls.folder = Path(tempfile.mkdtemp(prefix="propsim_outputs_"))
        cls.finished = run_program("run", str(OFFICE), "--measure", "all", "--seed", "42", "--json", "out.json",
                                   "--csv", "out.csv", "--svg", "out.svg", "--trace", "trace.txt", "--threads", "3",
                                   folder=cls.folder)
        cls.report = json.loads((cls.folder / "out.json").read_text()) if cls.finished.returncode == 0 else None

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def setUp(self):
        self.assertEqual(self.finished.returncode, 0, self.finished.stderr)

    def test_json_has_one_run_per_measure_with_sane_figures(self):
        runs = self.report["runs"]
        self.assertEqual([r["measure"] for r in runs], list(propsim.MEASURES))
        for r in runs:
            self.assertEqual(r["seed"], 42)
            self.assertEqual(len(r["bins"]), propsim.simulation.BIN_COUNT)
            self.assertAlmostEqual(sum(b["share"] for b in r["bins"]),
                                   r["trials_with_result"] / propsim.TRIAL_COUNT, places=9)
            p = r["percentiles"]
            self.assertLessEqual(p["P5"], p["P50"])
            self.assertLessEqual(p["P50"], p["P95"])
            self.assertEqual(r["trials_with_result"] + r["trials_without_result"], propsim.TRIAL_COUNT)
            self.assertGreater(r["standard_error"], 0.0)

    def test_the_module_repeats_the_programs_runs_bit_for_bit(self):
        for r in self.report["runs"]:
            result = propsim.simulate(r["inputs"], r["measure"], seed=r["seed"])
            self.assertEqual(result.mean_result, r["mean"])
            self.assertEqual(list(result.percentiles[:3]), r["all_percentiles"][:3])
            self.assertEqual(result.percentile(95), r["percentiles"]["P95"])
            # The summary, made by the program's own code, read back from memory.
            self.assertEqual((result.mean, result.standard_error, result.summary_percentiles,
                              result.threshold, result.share_below_threshold, result.failures),
                             (r["mean"], r["standard_error"], r["percentiles"], r["threshold"],
                              r["share_below_threshold"], r["trials_without_result"]))

    def test_csv_is_the_sorted_trial_results(self):
        with open(self.folder / "out-irr_after_tax.csv", newline="") as f:
            rows = list(csv.reader(f))
        self.assertEqual(rows[0], ["position", "result"])
        self.assertEqual(len(rows), propsim.TRIAL_COUNT + 1)
        self.assertEqual([int(r[0]) for r in rows[1:]], list(range(1, propsim.TRIAL_COUNT + 1)))
        values = [float(r[1]) for r in rows[1:] if r[1]]
        self.assertEqual(values, sorted(values))
        result = propsim.simulate(self.report["runs"][2]["inputs"], "irr_after_tax", seed=42)
        self.assertEqual(values, [v for v in result.trial_results if v != propsim.NO_SOLUTION])

    def test_svg_is_well_formed_with_a_bar_per_filled_bin_and_the_markers(self):
        root = ElementTree.parse(self.folder / "out-npv_after_tax.svg").getroot()
        self.assertEqual(root.tag, SVG + "svg")
        bars = [r for r in root.iter(SVG + "rect") if r.find(SVG + "title") is not None]
        run = self.report["runs"][0]
        self.assertEqual(len(bars), sum(1 for b in run["bins"] if b["share"] > 0))
        texts = [t.text for t in root.iter(SVG + "text")]
        for label in ("mean ", "P5 ", "P50 ", "P95 "):
            self.assertTrue(any(t.startswith(label) for t in texts), label)
        self.assertIn("NPV after tax (USD)", texts)
        self.assertTrue(any(t.startswith("Failure share 0.00%") for t in texts))

    def test_trace_holds_every_runs_lines_in_order(self):
        lines = (self.folder / "trace.txt").read_text().splitlines()
        self.assertEqual(len(lines), 5 * 3 * propsim.TRIAL_COUNT)
        self.assertTrue(lines[0].startswith("Purchase Price = "))
        self.assertTrue(lines[1].startswith("Random Number (4) = "))
        self.assertTrue(lines[2].startswith("Cume PDF (4) = "))
        # One seed for all five measures: the same shocks, so the same trace.
        per_run = 3 * propsim.TRIAL_COUNT
        self.assertEqual(lines[:per_run], lines[4 * per_run:])


@unittest.skipUnless(PROGRAM, "PROPSIM_PROGRAM is not set")
class Simulate(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with tempfile.TemporaryDirectory() as folder:
            run_program("run", str(OFFICE), "--seed", "1", "--json", "out.json", folder=folder)
            cls.scenario = json.loads((Path(folder) / "out.json").read_text())["runs"][0]["inputs"]

    def test_same_seed_same_outputs(self):
        a = propsim.simulate(self.scenario, "npv_after_tax", seed=7)
        b = propsim.simulate(self.scenario, 1, seed=7)
        self.assertEqual(a, b)
        self.assertEqual(a.measure, "npv_after_tax")
        self.assertEqual(len(a.trial_results), propsim.TRIAL_COUNT)
        self.assertEqual(list(a.trial_results), sorted(a.trial_results))
        self.assertNotEqual(a.trial_results, propsim.simulate(self.scenario, 1, seed=8).trial_results)

    def test_without_a_measure_each_file_takes_its_own_as_the_program_does(self):
        without = {k: v for k, v in json.loads(OFFICE.read_text()).items() if k != "measure"}
        with tempfile.TemporaryDirectory() as folder:
            (Path(folder) / "without.json").write_text(json.dumps(without))
            finished = run_program("run", str(OFFICE), str(APARTMENTS), "without.json", "--seed", "3",
                                   "--json", "out.json", folder=folder)
            self.assertEqual(finished.returncode, 0, finished.stderr)
            runs = json.loads((Path(folder) / "out.json").read_text())["runs"]
        self.assertEqual([r["measure"] for r in runs], ["irr_after_tax", "npv_after_tax", "npv_after_tax"])
        results = propsim.simulate_many([OFFICE, APARTMENTS, without], seed=3)
        self.assertEqual([(r.measure, r.mean_result) for r in results], [(r["measure"], r["mean"]) for r in runs])
        self.assertEqual(propsim.simulate(OFFICE, seed=3), results[0])
        self.assertEqual(propsim.simulate(without, None, seed=3), results[2])

    def test_clock_seed_is_reported(self):
        import time
        # The library's clock (the C library's time()) may read a coarser
        # clock than time.time(), a tick behind it at a second's turn.
        before = int(time.time()) - 1
        result = propsim.simulate(self.scenario, "irr_after_tax")
        self.assertTrue(before <= result.seed <= int(time.time()) + 1)
        self.assertEqual(result, propsim.simulate(self.scenario, "irr_after_tax", seed=result.seed))

    def test_trace_lines_reach_the_callable(self):
        lines = []
        traced = propsim.simulate(self.scenario, "irr_after_tax", seed=3, trace=lines.append)
        self.assertEqual(len(lines), 3 * propsim.TRIAL_COUNT)
        self.assertTrue(lines[0].startswith("Purchase Price = ") and lines[0].endswith("\n"))
        self.assertEqual(traced, propsim.simulate(self.scenario, "irr_after_tax", seed=3))

    def test_a_trace_callable_that_raises_is_given_no_more_lines_and_its_exception_propagates(self):
        import sys
        lines, unraisable = [], []

        def fail_at_the_fifth(line):
            lines.append(line)
            if len(lines) == 5:
                raise KeyError("enough")

        previous_hook, sys.unraisablehook = sys.unraisablehook, unraisable.append
        try:
            with self.assertRaises(KeyError):
                propsim.simulate(self.scenario, "irr_after_tax", seed=3, trace=fail_at_the_fifth)
        finally:
            sys.unraisablehook = previous_hook
        self.assertEqual(len(lines), 5)
        self.assertEqual(unraisable, [])  # nothing printed as "Exception ignored"

    def test_a_call_the_library_refuses_raises_with_its_error(self):
        # The simulation and its summary are one call of the tools library: a
        # refusal must not be summarised (here a callback trace without a callback).
        import ctypes
        from propsim import _tools, simulation
        scenario = propsim.load_scenario(self.scenario)
        one = simulation._Simulations(1)
        one.prepare(scenario, 1)
        with self.assertRaisesRegex(RuntimeError, r"propsim_simulate refused the call \(error -?\d+\)"):
            _tools.call_filling("propsim_tools_simulate", one.records, one.outputs, 1, simulation._TRACE_CALLBACK,
                                simulation._TraceCallback(0), None, one.summaries)
        # Several in one call: the first refused one is reported, after a good one.
        several = simulation._Simulations(6)
        for _ in range(6):
            several.prepare(scenario, 1)
        several.records[1].gross_income = None
        several.records[3].gross_income = None
        with self.assertRaisesRegex(RuntimeError, r"propsim_simulate refused the call \(error -?\d+\)"):
            _tools.call_filling("propsim_tools_simulate_each", several.records, several.outputs, 6, 1,
                                several.summaries)
        # Shared by threads, the first refused in the batch's order, whichever thread met it first.
        for helpers in (0, 5):
            batch = ctypes.c_void_p()
            _tools.call_filling("propsim_tools_batch_start", several.records, several.outputs, several.summaries, 6,
                                1, helpers, ctypes.byref(batch))
            _tools.batch_ready()(batch, 6)
            status, text = _tools.called("propsim_tools_batch_finish", (batch,))
            _tools.batch_free()(batch)
            self.assertRegex(text, r"^scenario 2 of 6: propsim_simulate refused the call \(error -?\d+\)$")
            self.assertEqual(status, 2)

    def test_failures_are_counted_and_percentiles_of_failed_trials_are_none(self):
        never_pays = dict(self.scenario, gross_income=[0.0] * 30, market_value=[0.0] * 30)
        result = propsim.simulate(never_pays, "irr_after_tax", seed=1)
        self.assertEqual(result.trials_without_result, propsim.TRIAL_COUNT)
        self.assertEqual(result.failures, result.trials_without_result)  # the earlier name
        self.assertTrue(result.failure_flag)
        self.assertEqual(result.mean_result, propsim.NO_SOLUTION)
        self.assertIsNone(result.percentile(50))

    def test_bad_scenarios_raise_value_error_naming_the_field(self):
        cases = [
            (dict(self.scenario, gros_income=1), "unknown field 'gros_income'; did you mean 'gross_income'?"),
            ({k: v for k, v in self.scenario.items() if k != "loan_amount"}, "missing field: loan_amount"),
            (dict(self.scenario, market_value=[1.0] * 29), "market_value: expected 30 numbers, one per year, found 29"),
            (dict(self.scenario, income_loss=[0] * 29 + ["x"]),
             'income_loss[29]: expected a number, found a string ("x")'),
            (dict(self.scenario, purchase_price="1.2M"), 'purchase_price: expected a number, found a string ("1.2M")'),
            (dict(self.scenario, holding_years=31), "holding_years: must be 1 to 30, found 31"),
            (dict(self.scenario, holding_years=2.5), "holding_years: expected a whole number, found 2.5"),
        ]
        for scenario, message in cases:
            with self.subTest(message), self.assertRaises(ValueError) as raised:
                propsim.simulate(scenario, "npv_after_tax", seed=1)
            self.assertEqual(str(raised.exception), message)
        for measure in ("irr", 6, 0, True):
            with self.subTest(measure=measure), self.assertRaisesRegex(ValueError, "unknown measure"):
                propsim.simulate(self.scenario, measure, seed=1)
        with self.assertRaisesRegex(ValueError, "seed"):
            propsim.simulate(self.scenario, 1, seed=2**32)
        with self.assertRaisesRegex(TypeError, "seed"):
            propsim.simulate(self.scenario, 1, seed="1")

    def test_series_may_be_rules_as_in_a_file(self):
        from_file = propsim.simulate(OFFICE, "irr_after_tax", seed=5)
        from_rules = propsim.simulate(json.loads(OFFICE.read_text()), "irr_after_tax", seed=5)
        self.assertEqual(from_file.trial_results, from_rules.trial_results)
        self.assertEqual(from_file.file, str(OFFICE))
        self.assertIsNone(from_rules.file)
        self.assertEqual(from_rules.name, from_file.name)

    def test_version_is_the_headers(self):
        self.assertEqual(propsim.version(), header_version())
        self.assertEqual(propsim.__version__, header_version())

    def test_result_prints_briefly(self):
        result = propsim.simulate(OFFICE, "irr_after_tax", seed=42)
        text = repr(result)
        self.assertRegex(text, r"^Result\(measure='irr_after_tax', mean=0\.0\d{3}, trials_without_result=0, P5=0\.\d+, "
                               r"P50=0\.\d+, P95=0\.\d+, seed=42, file='.*office-loan-reserve\.json'\)$")
        self.assertRegex(repr(propsim.simulate(OFFICE, "npv_after_tax", seed=42)), r"mean=-?\d+, ")


class PythonHabits(unittest.TestCase):
    def test_every_public_name_has_a_docstring(self):
        for name in propsim.__all__:
            value = getattr(propsim, name)
            if callable(value) and not isinstance(value, dict):
                with self.subTest(name):
                    self.assertTrue((value.__doc__ or "").strip())
                    for member_name, member in vars(value).items() if isinstance(value, type) else ():
                        if not member_name.startswith("_") and callable(member):
                            self.assertTrue((member.__doc__ or "").strip(), f"{name}.{member_name}")

    def test_help_opens_with_an_example_and_lists_the_functions(self):
        import pydoc
        text = pydoc.render_doc(propsim, renderer=pydoc.plaintext)
        self.assertIn("propsim.simulate(office, \"irr_after_tax\", seed=42)", text)
        for name in ("load_scenario", "simulate_many", "to_dataframe", "expand", "VERSION"):
            self.assertIn(name, text)
        self.assertNotIn("__dataclass_fields__", text)

    def test_type_hints_are_shipped(self):
        self.assertTrue((Path(propsim.__file__).parent / "py.typed").exists())
        import typing
        hints = typing.get_type_hints(propsim.simulate_many)
        self.assertIn("executor", hints)


class Lookup(unittest.TestCase):
    def test_statistics_by_output_name(self):
        first = propsim.lookup("00601")
        self.assertEqual(list(first), list(propsim.OUTPUT_NAMES))
        self.assertEqual(first["amount_1"], 9888.0)
        self.assertEqual(first["share_2"], 0.109)
        self.assertIsNone(first["ratio_12"])
        self.assertEqual(propsim.lookup(601), first)
        self.assertEqual(propsim.lookup("601"), first)
        self.assertEqual(propsim.lookup(94027)["amount_8"], 1000001.0)

    def test_absent_code_gives_none_everywhere(self):
        self.assertEqual(set(propsim.lookup("99999").values()), {None})
        self.assertEqual(set(propsim.lookup(0).values()), {None})

    def test_codes_that_are_not_1_to_5_digits_raise_value_error(self):
        for code in ("", "123456", "12a", "-601", " 601", "６０１", -1, 100000, 601.0, True, None):
            with self.subTest(code=code), self.assertRaisesRegex(ValueError, "is not a ZIP code"):
                propsim.lookup(code)


class LibrarySearch(unittest.TestCase):
    """Without the environment variables the package finds the libraries
    placed beside it."""

    def test_libraries_beside_the_package(self):
        variables = ("PROPSIM_LIBRARY", "PROPSIM_TOOLS_LIBRARY", "ZIPSTATS_LIBRARY")
        libraries = [os.environ.get(v) for v in variables]
        if not all(libraries):
            self.skipTest(f"{', '.join(variables)} are not all set")
        with tempfile.TemporaryDirectory() as folder:
            shutil.copytree(Path(propsim.__file__).parent, Path(folder) / "propsim",
                            ignore=shutil.ignore_patterns("__pycache__"))
            for library in libraries:
                shutil.copy(library, Path(folder) / "propsim" / (Path(library).name.split(".so")[0] + ".so.1"))
            environment = {k: v for k, v in os.environ.items() if k not in variables}
            environment["PYTHONPATH"] = folder
            code = ("import propsim, sys; print(propsim.version(), propsim.lookup(601)['amount_1'], "
                    "propsim.load_scenario(sys.argv[1]).name)")
            check = subprocess.run([sys.executable, "-c", code, str(OFFICE)],
                                   env=environment, capture_output=True, text=True, check=False)
            self.assertEqual(check.returncode, 0, check.stderr)
            self.assertRegex(check.stdout, r"^1\.\d+\.\d+ 9888\.0 Suburban office building")


if __name__ == "__main__":
    unittest.main()
