"""The workbooks of --xlsx read back: every number is the double of the JSON
document of the same command, bit for bit, the formats say what each number
is, the labels stay in view, and the archive passes zipfile's own test."""
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

import openpyxl

PROGRAM = os.environ["PROPSIM_PROGRAM"]
EXAMPLES = os.environ["PROPSIM_EXAMPLES"]
AMOUNT, PERCENT, RATIO = "#,##0.00", "0.00%", "0.00"


def propsim(*arguments, cwd):
    return subprocess.run([PROGRAM, *arguments], cwd=cwd, capture_output=True, text=True,
                          timeout=120)


def bits(number):
    """A number's double as its eight bytes (None for null or an empty cell).
    openpyxl gives a cell written without a point or an exponent as an int."""
    return None if number is None else struct.pack("<d", float(number))


def needs_17_digits(number):
    return number is not None and float("%.16G" % number) != number


def scaled(scenario, factor):
    """The scenario with every amount it states times `factor`."""
    copy = json.loads(json.dumps(scenario))
    for key in ["purchase_price", "acquisition_cost", "initial_reserve"]:
        copy[key] *= factor
    building = copy["property"]
    building["rent"]["start"] *= factor
    building["operating_expenses"]["start"] *= factor
    building["capital_reserve"]["value"] *= factor
    return copy


class Workbooks(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder)

    def written(self, *arguments):
        """The workbook and the JSON document of one command."""
        done = propsim(*arguments, "--xlsx", "out.xlsx", "--json", "out.json", cwd=self.folder)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(os.path.join(self.folder, "out.json")) as f:
            document = json.load(f)
        tested = subprocess.run([sys.executable, "-m", "zipfile", "-t", "out.xlsx"], cwd=self.folder,
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(tested.returncode, 0, tested.stdout + tested.stderr)
        return openpyxl.load_workbook(os.path.join(self.folder, "out.xlsx")), document

    def assert_number(self, value, number, where):
        self.assertEqual(bits(value), bits(number), "%s: %r, not %r" % (where, value, number))

    def assert_cell(self, cell, number, number_format):
        self.assert_number(cell.value, number, cell.coordinate)
        if number is not None:
            self.assertIsInstance(cell.value, (int, float), cell.coordinate)
            self.assertEqual(cell.number_format, number_format, cell.coordinate)

    def test_a_property_pro_forma_holds_every_row_sale_and_metric(self):
        with open(os.path.join(EXAMPLES, "eight-units-loan.json")) as f:
            example = json.load(f)
        # As it is, and with amounts near the largest and the smallest doubles.
        for factor in [1, 1e295, 1e-295]:
            with self.subTest(factor=factor):
                path = os.path.join(self.folder, "scaled.json")
                with open(path, "w") as f:
                    json.dump(scaled(example, factor), f)
                numbers = self.assert_property_pro_forma(path)
                self.assertTrue(any(needs_17_digits(n) for n in numbers))
                self.assertTrue(any(n is not None and n < 0 for n in numbers))
                self.assertTrue(any(n is not None and abs(n) > 1e300 for n in numbers) == (factor > 1))
                self.assertTrue(any(n is not None and 0 < abs(n) < 1e-290 for n in numbers) == (factor < 1))

    def assert_property_pro_forma(self, path):
        """Holds the pro forma's workbook to its document; gives the numbers compared."""
        book, document = self.written("proforma", path)
        compared = []
        sheet = book["pro forma"]
        self.assertEqual(sheet.freeze_panes, "B2")
        years = document["holding_years"]
        self.assertEqual([c.value for c in sheet[1]], ["year", *range(1, years + 1)])
        key_of = {label: key for key, label in document["labels"].items()}
        section, seen = "years", set()
        rates = {"going_in_cap_rate", "cash_on_cash", "irr"}
        ratios = {"dscr", "dscr_min", "equity_multiple"}
        for row in sheet.iter_rows(min_row=2):
            label = row[0].value
            if label is None:
                continue
            if label.startswith("sale at the end"):
                section = "sale"
                continue
            if label in ("the deal", "measures"):
                section = {"the deal": "metrics", "measures": "measures"}[label]
                continue
            if section == "measures":
                break
            key = key_of[label.strip()]
            style = PERCENT if key in rates else RATIO if key in ratios else AMOUNT
            if section == "years":
                for year, cell in enumerate(row[1:years + 1]):
                    self.assert_cell(cell, document["years"][year][key], style)
                    compared.append(document["years"][year][key])
            else:
                self.assert_cell(row[1], document[section][key], style)
                compared.append(document[section][key])
            seen.add((section, key))
        self.assertEqual(len(seen), len(document["labels"]))
        measures = [r[1] for r in sheet.iter_rows() if r[0].value is not None][-4:]
        for cell, key in zip(measures, ["discount_rate", "npv", "irr", "value"]):
            self.assert_number(cell.value, document[key], key)
            compared.append(document[key])
        self.assertEqual(measures[0].number_format, PERCENT)
        return compared

    def test_a_library_level_pro_forma_holds_each_series_for_the_holding_years(self):
        book, document = self.written("proforma", os.path.join(EXAMPLES, "office-loan-reserve.json"),
                                      "--holding-years", "7")
        sheet = book["pro forma"]
        self.assertEqual(sheet.freeze_panes, "B2")
        self.assertEqual(sheet.max_column, 1 + 7)
        self.assert_cell(sheet["B2"], document["initial_investment"], AMOUNT)
        series = 0
        for row in sheet.iter_rows(min_row=3):
            name = row[0].value
            if name is None:
                break
            for year, cell in enumerate(row[1:]):
                self.assert_cell(cell, document["years"][year][name], AMOUNT)
            series += 1
        self.assertEqual(series, len(document["years"][0]) - 1)

    def test_a_sensitivity_holds_each_input_row_after_the_base(self):
        book, document = self.written("sensitivity", os.path.join(EXAMPLES, "eight-units-loan.json"),
                                      "--seed", "3")
        sheet = book["sensitivity"]
        self.assertEqual(sheet.freeze_panes, "B2")
        rate = PERCENT if document["measure"].startswith("irr") else AMOUNT
        rows = list(sheet.iter_rows(min_row=2))

        def assert_figures(row, low, high):
            for column, name in [(3, "mean"), (6, "P5"), (8, "P95")]:
                self.assert_cell(row[column], low[name], rate)
                self.assert_cell(row[column + 1], high[name], rate)
            self.assert_cell(row[10], low["share_below_threshold"], PERCENT)
            self.assert_cell(row[11], high["share_below_threshold"], PERCENT)

        self.assertEqual(rows[0][0].value, "base")
        assert_figures(rows[0], document["base"], document["base"])
        self.assertGreater(len(document["inputs"]), 3)
        for row, moved in zip(rows[1:], document["inputs"]):
            self.assertEqual(row[0].value, moved["field"])
            for cell, value in [(row[1], moved["low_value"]), (row[2], moved["high_value"])]:
                if isinstance(value, list):
                    self.assertRegex(cell.value, r"^x[0-9.]+$")
                else:
                    self.assert_number(cell.value, value, cell.coordinate)
            assert_figures(row, moved["low"], moved["high"])
            self.assert_number(row[5].value, abs(moved["high"]["mean"] - moved["low"]["mean"]), moved["field"])
        settings = {r[0].value: r[1].value for r in rows[1 + len(document["inputs"]):] if r[0].value}
        for key in ["threshold", "seed", "change", "points"]:
            self.assert_number(settings[key], document[key], key)

    def test_a_run_holds_each_summary_and_every_sorted_trial(self):
        book, document = self.written("run", os.path.join(EXAMPLES, "eight-units-loan.json"),
                                      "--measure", "all", "--seed", "5", "--quiet", "--csv", "trials.csv")
        runs = document["runs"]
        self.assertGreater(len(runs), 1)
        summary = list(book["summary"].iter_rows(values_only=True))
        percentiles = list(runs[0]["percentiles"])
        columns = ["file", "name", "measure", "holding years", "seed", "mean", "standard error",
                   *percentiles, "threshold", "share below threshold", "trials with result",
                   "trials without result"]
        self.assertEqual(list(summary[0]), columns)
        self.assertEqual(book["summary"].freeze_panes, "B2")
        for row, run in zip(summary[1:], runs):
            self.assertEqual(row[:5], (run["file"], run["name"], run["measure"], run["holding_years"],
                                       run["seed"]))
            numbers = [run["mean"], run["standard_error"], *run["percentiles"].values(), run["threshold"],
                       run["share_below_threshold"], run["trials_with_result"], run["trials_without_result"]]
            self.assertEqual([bits(v) for v in row[5:]], [bits(n) for n in numbers], run["measure"])
        self.assertEqual(len(summary), 1 + len(runs))

        trials = book["trials"]
        self.assertEqual(trials.freeze_panes, "B2")
        self.assertEqual(trials.max_row, 1 + document["trial_count"])
        for column, run in enumerate(runs, start=2):
            with open(os.path.join(self.folder, "trials-%s.csv" % run["measure"])) as f:
                lines = f.read().splitlines()[1:]
            cells = [row[0] for row in trials.iter_rows(min_row=2, min_col=column, max_col=column)]
            self.assertEqual([bits(c.value) for c in cells],
                             [bits(float(v)) if v else None for v in (line.split(",")[1] for line in lines)])
            rate = PERCENT if run["measure"].startswith("irr") else AMOUNT
            self.assertEqual({c.number_format for c in cells if c.value is not None}, {rate})
        self.assertEqual([row[0].value for row in trials.iter_rows(min_row=2, max_row=4)], [1, 2, 3])

    def test_the_workbook_may_not_name_the_file_read_nor_another_output(self):
        source = os.path.join(self.folder, "in.json")
        shutil.copy(os.path.join(EXAMPLES, "eight-units-loan.json"), source)
        for command in ["proforma", "sensitivity", "run"]:
            with self.subTest(command=command):
                refused = propsim(command, "in.json", "--xlsx", "in.json", cwd=self.folder)
                self.assertEqual(refused.returncode, 2, refused.stderr)
                self.assertIn("--xlsx", refused.stderr)
                same = propsim(command, "in.json", "--xlsx", "o.xlsx", "--json", "o.xlsx", cwd=self.folder)
                self.assertEqual(same.returncode, 2, same.stderr)
                self.assertEqual(sorted(os.listdir(self.folder)), ["in.json"])
        with open(source) as f, open(os.path.join(EXAMPLES, "eight-units-loan.json")) as g:
            self.assertEqual(f.read(), g.read())


if __name__ == "__main__":
    unittest.main()
