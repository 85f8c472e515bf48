"""propsim report from the outside: one well-formed HTML file that asks for
nothing outside itself, escapes what the file says, carries the pro forma's
figures of `propsim proforma --json`, and is the same byte for byte when made
again with the same seed and date."""
import html.parser
import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest

PROGRAM = os.environ["PROPSIM_PROGRAM"]
EXAMPLES = os.environ["PROPSIM_EXAMPLES"]
PROPERTY_FILE = os.path.join(EXAMPLES, "eight-units-loan.json")
LIBRARY_FILE = os.path.join(EXAMPLES, "office-loan-reserve.json")
DATE_EPOCH = "1700000000"  # 2023-11-14 in UTC
VOID_ELEMENTS = {"meta", "br", "hr", "img", "input", "link", "wbr", "col", "area", "base",
                 "source", "track", "embed", "param"}


def propsim(*arguments, cwd):
    return subprocess.run([PROGRAM, *arguments], cwd=cwd, capture_output=True, text=True,
                          timeout=300, env={**os.environ, "SOURCE_DATE_EPOCH": DATE_EPOCH})


class Document(html.parser.HTMLParser):
    """The element tree checked as it is read: every element closed in
    order; the attributes, style text and each table's rows of cell text
    collected."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.open = []
        self.problems = []
        self.attributes = []
        self.styles = []
        self.rows = []
        self.tables = []  # each table's rows
        self.row = None
        self.cell = None
        self.text = []

    def handle_starttag(self, tag, attrs):
        self.attributes.extend(attrs)
        if tag == "table":
            self.tables.append([])
        elif tag == "tr":
            self.row = []
        elif tag in ("td", "th"):
            self.cell = []
        if tag not in VOID_ELEMENTS:
            self.open.append(tag)

    def handle_startendtag(self, tag, attrs):
        self.attributes.extend(attrs)

    def handle_endtag(self, tag):
        if not self.open or self.open[-1] != tag:
            self.problems.append(f"</{tag}> closes {self.open[-1:]}")
            return
        self.open.pop()
        if tag in ("td", "th") and self.row is not None:
            self.row.append("".join(self.cell))
            self.cell = None
        elif tag == "tr":
            self.rows.append(self.row)
            self.tables[-1].append(self.row)
            self.row = None

    def handle_data(self, data):
        self.text.append(data)
        if self.open and self.open[-1] == "style":
            self.styles.append(data)
        if self.cell is not None:
            self.cell.append(data)


def parsed(text):
    document = Document()
    document.feed(text)
    document.close()
    return document


def amount(value):
    digits = format(abs(value), ",.0f")
    return ("-" if value < 0 and digits != "0" else "") + digits


def analyst_figure(key, value):
    if value is None:
        return "n/a"
    if key in ("dscr", "dscr_min", "equity_multiple"):
        return format(value, ".2f")
    if key in ("going_in_cap_rate", "cash_on_cash"):
        return format(value * 100, ".2f") + "%"
    return amount(value)


class Report(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder)

    def report(self, source, *arguments):
        made = propsim("report", source, "--seed", "5", *arguments, cwd=self.folder)
        self.assertEqual(made.returncode, 0, made.stderr)
        return made.stdout

    def test_well_formed_self_contained_and_reproducible(self):
        text = self.report(PROPERTY_FILE)
        document = parsed(text)
        self.assertEqual(document.problems, [])
        self.assertEqual(document.open, [])
        self.assertTrue(text.startswith("<!DOCTYPE html>"))
        for name, value in document.attributes:
            if name in ("src", "href", "action", "srcset", "poster", "data"):
                self.assertFalse(re.match(r"\s*(https?:|//)", value or "", re.I),
                                 f"{name}={value}")
        self.assertNotRegex(text, r"<(script|link|img|iframe|object|embed)\b")
        style = "".join(document.styles)
        self.assertNotIn("@import", style)
        for reference in re.findall(r"url\(\s*['\"]?([^'\")]*)", text):
            self.assertTrue(reference.startswith("data:"), reference)
        self.assertIn("default-src 'none'", text)
        self.assertRegex(style, r"@page")
        self.assertRegex(style, r"@media print")
        self.assertRegex(style, r"break-inside:\s*avoid")
        self.assertEqual(text.count("<svg"), 3)  # histogram, S-curve, tornado
        # Each chart drawn to fit between the margins of A4 and Letter alike
        # (180 mm at 96 pixels to the inch), shown at 1:1.
        for root in re.findall(r"<svg [^>]*>", text):
            width = float(re.search(r' width="([0-9.]+)"', root).group(1))
            self.assertLessEqual(width, 180 / 25.4 * 96)
            self.assertIn(f'viewBox="0 0 {width:.1f} ', root)
        words = " ".join(document.text)
        for expected in ("seed 5", "propsim ", "2023-11-14", "amount borrowed as a share"):
            self.assertIn(expected, words)

        written = propsim("report", PROPERTY_FILE, "--seed", "5", "-o", "out.html",
                          cwd=self.folder)
        self.assertEqual(written.returncode, 0, written.stderr)
        self.assertEqual(written.stdout, "wrote out.html\n")
        with open(os.path.join(self.folder, "out.html")) as f:
            self.assertEqual(f.read(), text)

    def test_the_paper_is_named_and_the_text_fits_between_its_margins(self):
        # The sheet's name and margin in @page; the printed text as wide as
        # the sheet less both margins (A4 210 mm, Letter 8.5 in).
        for arguments, size, width in (([], "A4", "180mm"), (["--paper", "a4"], "A4", "180mm"),
                                       (["--paper", "letter"], "letter", "185.9mm")):
            with self.subTest(arguments=arguments):
                style = "".join(parsed(self.report(PROPERTY_FILE, *arguments)).styles)
                self.assertRegex(style, r"@page\s*\{\s*size:\s*" + size + r" portrait;\s*"
                                 r"margin:\s*15mm;")
                printed = style[style.index("@media print"):]
                self.assertRegex(printed, r"body\s*\{[^}]*\bwidth:\s*" + re.escape(width))
                self.assertNotIn("size: auto", style)
        # Only the style differs between the two papers.
        a4, letter = (self.report(PROPERTY_FILE, "--paper", p) for p in ("a4", "letter"))
        body = lambda text: text[text.index("</style>"):]  # noqa: E731
        self.assertEqual(body(a4), body(letter))

    def test_text_from_the_file_is_escaped(self):
        with open(PROPERTY_FILE) as f:
            scenario = json.load(f)
        hostile = "<script>alert(1)</script>\u0000\u001b[31m&amp;\"'"
        scenario["name"] = hostile
        scenario["description"] = "</p><img src=http://example.com/x>"
        scenario["currency"] = "<b>"
        scenario["discount_rate"] = 8  # a plausibility warning beside them
        path = os.path.join(self.folder, "hostile.json")
        with open(path, "w") as f:
            json.dump(scenario, f)
        text = self.report(path)
        document = parsed(text)
        self.assertEqual(document.problems, [])
        self.assertNotRegex(text, r"<(script|img|b)\b")
        self.assertNotIn("\u0000", text)
        self.assertNotIn("\u001b", text)
        self.assertIn("&lt;script&gt;alert(1)&lt;/script&gt;", text)
        words = " ".join(document.text)
        self.assertIn("</p><img src=http://example.com/x>", words)
        self.assertIn("8 means 800%", words)

    def test_the_pro_forma_figures_are_those_of_proforma(self):
        with open(PROPERTY_FILE) as f:
            long_hold = json.load(f)
        long_hold["holding_years"] = 25
        long_hold_file = os.path.join(self.folder, "long-hold.json")
        with open(long_hold_file, "w") as f:
            json.dump(long_hold, f)
        for source, measure in ((PROPERTY_FILE, "irr_after_tax"), (LIBRARY_FILE, "npv_before_tax"),
                                (long_hold_file, "irr_after_tax")):
            with self.subTest(source=os.path.basename(source)):
                figures = propsim("proforma", source, "--measure", measure, "--json", "-",
                                  cwd=self.folder)
                self.assertEqual(figures.returncode, 0, figures.stderr)
                pro_forma = json.loads(figures.stdout)
                document = parsed(self.report(source, "--measure", measure))
                # The years in tables of ten at most (a printed page's width),
                # each with the labels; the sale and the deal once.
                year_tables = [t for t in document.tables if t and t[0][0] == "year"]
                spans = [(t[0][1], t[0][-1]) for t in year_tables]
                self.assertEqual(spans, {10: [("1", "10 (sale)")],
                                         25: [("1", "10"), ("11", "20"), ("21", "25 (sale)")]}
                                 [pro_forma["holding_years"]])
                rows = {row[0]: row[1:] for row in document.rows if row}
                for table in year_tables:
                    for row in table[1:]:
                        rows[row[0]] = []
                for table in year_tables:
                    for row in table[1:]:
                        rows[row[0]] += row[1:]
                years = pro_forma["years"][:pro_forma["holding_years"]]
                labels = pro_forma.get("labels")
                checked = 0
                if labels:
                    # The sale's and the deal's figures stand once; a year's in each year.
                    once = {**pro_forma["sale"], **pro_forma["metrics"]}
                    for key, label in labels.items():
                        if key in ("npv", "irr"):
                            continue  # shown with the measures
                        expected = ([analyst_figure(key, once[key])] if key in once else
                                    [analyst_figure(key, y[key]) for y in years])
                        self.assertEqual(rows[label.strip()], expected, key)
                        checked += 1
                else:
                    for key in years[0]:
                        if key != "year":
                            self.assertEqual(rows[key], [amount(y[key]) for y in years], key)
                            checked += 1
                self.assertGreater(checked, 10)

    def test_refusals_leave_no_file(self):
        cases = [
            (["report", PROPERTY_FILE, "--measure", "irr", "-o", "out.html"],
             "--measure: unknown measure 'irr'"),
            (["report", PROPERTY_FILE, "-o", PROPERTY_FILE], "the output would replace the input"),
            (["report", "missing.json", "-o", "out.html"], "cannot read missing.json"),
            (["report", PROPERTY_FILE, "--paper", "A4", "-o", "out.html"],
             "--paper: expected a4 or letter, found 'A4'"),
            (["report", PROPERTY_FILE, "--paper", "a5", "-o", "out.html"],
             "--paper: expected a4 or letter, found 'a5'"),
        ]
        for arguments, message in cases:
            with self.subTest(arguments=arguments):
                refused = propsim(*arguments, cwd=self.folder)
                self.assertEqual(refused.returncode, 2)
                self.assertIn(message, refused.stderr)
                self.assertFalse(os.path.exists(os.path.join(self.folder, "out.html")))


if __name__ == "__main__":
    unittest.main()
