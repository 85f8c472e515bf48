"""solve() is the program's `propsim solve --json`, key for key."""

import json
import tempfile
import unittest

import propsim
from support import EXAMPLES, OFFICE, PROGRAM, run_program

EIGHT_UNITS = EXAMPLES / "eight-units-loan.json"


class Solve(unittest.TestCase):
    @unittest.skipUnless(PROGRAM, "PROPSIM_PROGRAM is not set")
    def test_the_programs_document(self):
        # A number of the file and one of its property block, which the
        # library's inputs are derived from again at every step.
        cases = [("purchase_price", ("P20", 0.05), None), ("property.rent.start", ("mean", 0.0), "npv_after_tax")]
        for vary, (statistic, value), measure in cases:
            with self.subTest(vary=vary), tempfile.TemporaryDirectory() as folder:
                target = f"{statistic}={value}"
                chosen = ["--measure", measure] if measure else []
                finished = run_program("solve", str(EIGHT_UNITS), "--vary", vary, "--target", target, *chosen,
                                       "--seed", "3", "--json", folder=folder)
                self.assertEqual(finished.returncode, 0, finished.stderr)
                document = json.loads(finished.stdout)
                solution = propsim.solve(EIGHT_UNITS, vary, target, measure, seed=3, threads=2)
                self.assertEqual(dict(solution), document)
                self.assertEqual(list(solution), list(document))
                self.assertEqual(propsim.solve(propsim.load_scenario(EIGHT_UNITS), vary, (statistic, value),
                                               measure, seed=3), solution)

    def test_the_value_reaches_the_target_where_the_brackets_other_end_does_not(self):
        solution = propsim.solve(OFFICE, "gross_income.start", "mean=0", "npv_after_tax", seed=2)
        low, high = solution["bracket"]
        self.assertLessEqual(high - low, solution["tolerance"])
        self.assertEqual(solution.value, high)  # the mean NPV rises with the rent
        moved = json.loads(OFFICE.read_text())
        moved["gross_income"]["start"] = solution.value
        self.assertEqual(propsim.simulate(moved, "npv_after_tax", seed=2).mean, solution["achieved"])
        self.assertGreaterEqual(solution["achieved"], 0)
        moved["gross_income"]["start"] = low
        self.assertLess(propsim.simulate(moved, "npv_after_tax", seed=2).mean, 0)
        self.assertRegex(repr(solution), r"^Solution\(input='gross_income.start', value=")

    def test_bad_arguments_name_what_is_wrong(self):
        with self.assertRaisesRegex(ValueError, "^target: expected STAT=VALUE"):
            propsim.solve(OFFICE, "purchase_price", "P0=1", seed=1)
        with self.assertRaisesRegex(ValueError, "'purchase_pric': the file has no 'purchase_pric'"):
            propsim.solve(OFFICE, "purchase_pric", "mean=0", seed=1)
        with self.assertRaisesRegex(ValueError, "stays below 5 from "):
            propsim.solve(OFFICE, "purchase_price", "P50=5", "irr_after_tax", seed=1)
        with self.assertRaisesRegex(TypeError, "^target: "):
            propsim.solve(OFFICE, "purchase_price", 0.09, seed=1)
        with self.assertRaisesRegex(TypeError, "^vary: "):
            propsim.solve(OFFICE, ["purchase_price"], "mean=0", seed=1)
        with self.assertRaisesRegex(ValueError, "unknown measure"):
            propsim.solve(OFFICE, "purchase_price", "mean=0", "irr", seed=1)


if __name__ == "__main__":
    unittest.main()
