"""proforma() is the program's `propsim proforma --json`, key for key."""

import csv
import io
import json
import math
import tempfile
import unittest
from pathlib import Path

import propsim
from support import EXAMPLES, OFFICE, PROGRAM, run_program

EIGHT_UNITS = EXAMPLES / "eight-units-loan.json"


@unittest.skipUnless(PROGRAM, "PROPSIM_PROGRAM is not set")
class ProForma(unittest.TestCase):
    def test_every_example_gives_the_programs_document(self):
        for example in sorted(EXAMPLES.glob("*.json")):
            with self.subTest(example.name), tempfile.TemporaryDirectory() as folder:
                finished = run_program("proforma", str(example), "--json", "out.json", folder=folder)
                self.assertEqual(finished.returncode, 0, finished.stderr)
                document = json.loads((Path(folder) / "out.json").read_text())
                record = propsim.proforma(example)
                self.assertEqual(dict(record), document)
                self.assertEqual(list(record), list(document))
                self.assertEqual(dict(propsim.proforma(propsim.load_scenario(example))), document)

    def test_a_measure_of_the_other_side(self):
        before = propsim.proforma(OFFICE, "npv_before_tax")
        after = propsim.proforma(OFFICE)
        self.assertEqual(after["measure"], "irr_after_tax")  # the file's own
        self.assertEqual(before["measure"], "npv_before_tax")
        self.assertEqual(before["years"], after["years"])
        self.assertNotEqual(before["npv"], after["npv"])
        with self.assertRaisesRegex(ValueError, "unknown measure"):
            propsim.proforma(OFFICE, "npv")

    def test_the_programs_measure_and_holding_years_options_are_the_files_changed(self):
        changed = dict(json.loads(OFFICE.read_text()), measure="npv_before_tax", holding_years=7)
        with tempfile.TemporaryDirectory() as folder:
            finished = run_program("proforma", str(OFFICE), "--measure", "2", "--holding-years", "7",
                                   "--json", "-", folder=folder)
            self.assertEqual(finished.returncode, 0, finished.stderr)
            self.assertIn("7 sale", finished.stderr)
            self.assertEqual(json.loads(finished.stdout), dict(propsim.proforma(changed)))
            for option, value, message in [("--measure", "all", "--measure: unknown measure 'all'"),
                                           ("--holding-years", "31", "--holding-years: expected a whole number")]:
                refused = run_program("proforma", str(OFFICE), option, value, folder=folder)
                self.assertEqual(refused.returncode, 2)
                self.assertIn(message, refused.stderr)

    def test_a_bad_file_is_refused_with_the_programs_message(self):
        with tempfile.TemporaryDirectory() as folder:
            case = Path(folder) / "case.json"
            case.write_text(OFFICE.read_text().replace('"holding_years": 10', '"holding_years": 0'))
            finished = run_program("proforma", "case.json", folder=folder)
            self.assertEqual(finished.returncode, 2)
            with self.assertRaises(ValueError) as raised:
                propsim.proforma(case)
            self.assertEqual("propsim: " + str(raised.exception).replace(str(case), "case.json") + "\n",
                             finished.stderr)
            with self.assertRaises(FileNotFoundError):
                propsim.proforma(Path(folder) / "nope.json")

    def test_the_dataframe_view_has_a_row_per_year(self):
        record = propsim.proforma(OFFICE)
        frame = record.to_dataframe()
        self.assertEqual(frame.shape, (propsim.YEAR_COUNT, len(record["years"][0]) - 1))
        self.assertEqual(frame.index.tolist(), list(range(1, propsim.YEAR_COUNT + 1)))
        self.assertEqual(frame.loc[3, "effective_income"], record["years"][2]["effective_income"])
        self.assertRegex(repr(record), r"^ProForma\(measure='irr_after_tax', holding_years=10, npv=")

    def test_a_property_descriptions_dataframe_holds_the_programs_lines(self):
        with tempfile.TemporaryDirectory() as folder:
            for holding_years in ("10", "4"):
                with self.subTest(holding_years=holding_years):
                    finished = run_program("proforma", str(EIGHT_UNITS), "--holding-years", holding_years,
                                           "--csv", "-", folder=folder)
                    self.assertEqual(finished.returncode, 0, finished.stderr)
                    lines = list(csv.DictReader(io.StringIO(finished.stdout)))
                    changed = dict(json.loads(EIGHT_UNITS.read_text()), holding_years=int(holding_years))
                    frame = propsim.proforma(changed).to_dataframe()
                    self.assertEqual(frame.columns.tolist(), list(range(1, int(holding_years) + 1)))
                    shown = {(label, year): value for label, row in frame.iterrows()
                             for year, value in row.items() if not math.isnan(value)}
                    # Every line of a year or of the sale, and nothing else, in the program's order.
                    self.assertEqual(shown, {(line["label"], int(line["year"])): float(line["value"])
                                             for line in lines if line["year"]})
                    self.assertEqual(frame.index.tolist(),
                                     list(dict.fromkeys(line["label"] for line in lines if line["year"])))
                    self.assertTrue(math.isnan(frame.loc["sale price", 1]))


if __name__ == "__main__":
    unittest.main()
