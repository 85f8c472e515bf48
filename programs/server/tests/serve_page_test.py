"""The page of `propsim serve` in headless Chromium driven by Selenium: load
the office example, run it, find the program's mean, break a field and see
its message, use it by keyboard and on a narrow window; start from the
starter property at a phone's and a laptop's width, run it, solve for the
price to offer; download the report and the workbooks through the page's
buttons, open the report with no request and print it on both papers. Saves
screenshots."""
import base64
import io
import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import openpyxl

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support import expected_conditions as ready
from selenium.webdriver.support.ui import Select, WebDriverWait

os.environ["SOURCE_DATE_EPOCH"] = "1700000000"  # the server's reports and the program's alike

from server_process import (PROGRAM, Server, example_path, program_json,  # noqa: E402
                            program_output, program_stdout)

SCREENSHOT = os.environ.get("PROPSIM_SCREENSHOT", "page.png")
WIDTHS = ((390, 844), (1280, 800))

# The smallest text of the page's charts as drawn, in CSS pixels.
SMALLEST_CHART_TEXT = """
  return Math.min(...[...document.querySelectorAll('.chart svg text')]
    .filter(t => t.textContent.trim()).map(t => t.getBoundingClientRect().height));"""
# The smallest font size of the charts' text as laid out, in CSS pixels.
SMALLEST_CHART_FONT = """
  return Math.min(...[...document.querySelectorAll('.chart svg text')]
    .map(t => parseFloat(getComputedStyle(t).fontSize)));"""
NO_SIDEWAYS_SCROLL = "return document.documentElement.scrollWidth <= window.innerWidth"
# Every element that reaches past the window's sides, but for those within a
# frame that scrolls sideways itself (the pro forma's years).
OUTSIDE_THE_WINDOW = """
  const scrolls = e => ['auto', 'scroll'].includes(getComputedStyle(e).overflowX);
  const inScroller = e => { for (let p = e.parentElement; p; p = p.parentElement)
    if (scrolls(p) && p !== document.documentElement && p !== document.body) return true;
    return false; };
  return [...document.querySelectorAll('body *')].filter(e => {
    const r = e.getBoundingClientRect();
    return r.width > 0 && (r.left < -0.5 || r.right > window.innerWidth + 0.5) && !inScroller(e);
  }).map(e => e.id || e.tagName + '.' + e.className);"""
# Each chart as wide as its frame, drawn at 1:1, scrolling nothing within it.
CHARTS_FIT_THEIR_FRAMES = """
  return [...document.querySelectorAll('.chart')].filter(f => !f.hidden).map(f => {
    const svg = f.querySelector('svg');
    return {id: f.id, frame: f.clientWidth, inner: f.scrollWidth,
            drawn: svg.getBoundingClientRect().width, view: svg.viewBox.baseVal.width};
  });"""
RUN_REQUESTS = """
  return performance.getEntriesByType('resource').filter(e => e.name.includes('/api/run?')).length"""
# Each sheet's media box in points, as printed with the page's own size.
PAPER_POINTS = {"a4": (595, 842), "letter": (612, 792)}
# In print, what stands wider than the text between the margins.
WIDER_THAN_THE_TEXT = """
  const right = document.body.getBoundingClientRect().right + 1;
  return [...document.querySelectorAll('table, figure, svg, p')]
    .filter(e => e.getBoundingClientRect().right > right).map(e => e.tagName);"""
RESULTS_IN_VIEW = """
  const r = document.getElementById('summary').getBoundingClientRect();
  return r.height > 0 && r.top >= 0 && r.top < window.innerHeight;"""


def browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--disable-dev-shm-usage", f"--user-data-dir={profile}",
                 "--window-size=1280,800"):
        options.add_argument(flag)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    service = Service(executable_path=shutil.which("chromedriver") or "/usr/bin/chromedriver")
    return webdriver.Chrome(options=options, service=service)


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Server()
        cls.addClassCleanup(cls.server.__exit__, None, None, None)
        cls.profile = tempfile.mkdtemp(prefix="propsim-page-")
        cls.addClassCleanup(shutil.rmtree, cls.profile, ignore_errors=True)
        cls.driver = browser(cls.profile)
        cls.addClassCleanup(cls.driver.quit)
        cls.wait = WebDriverWait(cls.driver, 30)

    def set_viewport(self, width, height):
        """Makes the page itself width x height: a headless window is never
        narrower than 500 pixels, so the viewport is set as a device's."""
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
        self.assertEqual(self.driver.execute_script("return window.innerWidth"), width)

    def setUp(self):
        self.set_viewport(1280, 800)

    def open_page(self):
        self.driver.get_log("browser")  # what earlier tests left
        self.driver.get(self.server.url)
        self.wait.until(lambda d: d.execute_script("return document.body.dataset.ready"))

    def load_office(self):
        Select(self.driver.find_element(By.ID, "example-choice")).select_by_value(
            "office-loan-reserve")
        self.driver.find_element(By.ID, "load-example").click()
        self.wait.until(lambda d: "office-loan-reserve" in
                        d.find_element(By.ID, "scenario-file").text)

    def set_seed(self, seed):
        field = self.driver.find_element(By.ID, "run-seed")
        field.clear()
        field.send_keys(seed)

    def run_and_wait(self):
        self.driver.find_element(By.ID, "run").click()
        self.wait.until(lambda d: d.find_element(By.ID, "results").get_attribute(
            "aria-busy") == "false" and "Running" not in d.find_element(
                By.ID, "results-status").text)

    def test_office_example_runs_to_the_programs_mean(self):
        self.open_page()
        self.load_office()
        self.set_seed("42")
        self.run_and_wait()
        mean = self.driver.find_element(By.CSS_SELECTOR, "#summary-table td.mean")
        expected = program_json(example_path("office-loan-reserve"), "--seed", "42")["runs"][0]
        self.assertEqual(float(mean.get_attribute("data-value")), expected["mean"])
        self.assertEqual(mean.text, f"{expected['mean'] * 100:.2f}%")
        failures = self.driver.find_element(By.CSS_SELECTOR, "#summary-table td.failures")
        self.assertEqual(failures.text, str(expected["trials_without_result"]))
        for chart in ("histogram", "s-curve"):
            figure = self.driver.find_element(By.ID, chart)
            self.assertTrue(figure.is_displayed())
            self.assertEqual(figure.find_element(By.TAG_NAME, "svg").get_attribute("role"), "img")
        # The base case, sold after year 10, its sale year marked.
        proforma = self.driver.find_element(By.ID, "proforma-values")
        self.assertIn("10 (sale)", proforma.find_element(By.TAG_NAME, "thead").text)
        self.assertIn("after_tax_cash_flow", proforma.text)
        tornado = self.driver.find_element(By.CSS_SELECTOR, "#sensitivity svg")
        self.assertEqual(tornado.get_attribute("role"), "img")
        self.driver.save_screenshot(SCREENSHOT)
        # Nothing the policy refused, no script error, no failed request.
        self.assertEqual([e["message"] for e in self.driver.get_log("browser")
                          if e["level"] == "SEVERE"], [])
        self.assertEqual(self.driver.execute_script(
            "return document.documentElement.scrollWidth <= window.innerWidth"), True)

    def test_a_bad_field_shows_its_message_beside_it(self):
        self.open_page()
        self.load_office()
        years = self.driver.find_element(By.ID, "field-holding_years")
        years.clear()
        years.send_keys("31", Keys.TAB)
        self.run_and_wait()
        message = self.driver.find_element(By.ID, "message-holding_years")
        self.assertIn("holding_years: must be 1 to 30, found 31", message.text)
        self.assertEqual(years.get_attribute("aria-invalid"), "true")
        self.assertIn("message-holding_years", years.get_attribute("aria-describedby"))
        # Mended, the field runs and its message goes.
        years.clear()
        years.send_keys("10", Keys.TAB)
        self.run_and_wait()
        self.assertEqual(message.text, "")
        self.assertIsNone(years.get_attribute("aria-invalid"))

    def test_a_file_from_the_computer_with_a_loan_block_runs(self):
        self.open_page()
        # The eight units at library level, their series referring to the
        # loan, as kept by hand with comments, chosen in the file box.
        scenario = json.loads(program_output("expand", example_path("eight-units-loan"), "-o", "OUT"))
        scenario["cash_expense"] = {"sum": [{"start": 48000, "growth": 0.03}, {"loan": "payment"}]}
        scenario["interest_deduction"] = {"loan": "interest"}
        scenario["debt_balance"] = {"loan": "balance"}
        del scenario["loan_amount"]
        folder = tempfile.mkdtemp(prefix="propsim-file-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        path = os.path.join(folder, "eight.json")
        with open(path, "w") as f:
            f.write("// kept by hand\n" + json.dumps(scenario, indent=2))
        self.driver.find_element(By.ID, "open-file").send_keys(path)
        self.wait.until(lambda d: "eight.json" in d.find_element(By.ID, "scenario-file").text)
        self.assertTrue(self.driver.find_element(By.ID, "field-loan").is_selected())
        self.assertEqual(self.driver.find_element(By.ID, "field-loan-amount").get_attribute(
            "value"), "900000")
        self.assertEqual(Select(self.driver.find_element(By.ID, "field-cash_expense"))
                         .first_selected_option.get_attribute("value"), "json")
        self.set_seed("5")
        self.run_and_wait()
        mean = self.driver.find_element(By.CSS_SELECTOR, "#summary-table td.mean")
        expected = program_json(path, "--seed", "5")["runs"][0]
        self.assertEqual(float(mean.get_attribute("data-value")), expected["mean"])

    def test_the_scenario_saves_as_the_file_it_was_and_runs_alike(self):
        folder = tempfile.mkdtemp(prefix="propsim-saved-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        self.driver.execute_cdp_cmd("Page.setDownloadBehavior",
                                    {"behavior": "allow", "downloadPath": folder})
        self.open_page()
        self.load_office()
        years = self.driver.find_element(By.ID, "field-holding_years")
        years.clear()
        years.send_keys("12", Keys.TAB)
        self.driver.find_element(By.ID, "save-file").click()
        saved = os.path.join(folder, "office-loan-reserve.json")
        scenario = json.loads(self.downloaded(folder, "office-loan-reserve.json"))
        self.assertEqual(scenario["holding_years"], 12)
        self.assertEqual(scenario["gross_income"], {"start": 312000, "growth": 0.025})
        # It is the example with the change, and runs as the program runs it.
        edited = os.path.join(folder, "edited.json")
        with open(example_path("office-loan-reserve")) as f:
            text = f.read().replace('"holding_years": 10', '"holding_years": 12')
        with open(edited, "w") as f:
            f.write(text)
        self.assertEqual(program_json(saved, "--seed", "9")["runs"][0]["inputs"],
                         program_json(edited, "--seed", "9")["runs"][0]["inputs"])

    def test_keyboard_and_labels(self):
        self.open_page()
        self.load_office()
        # Every control has a name a screen reader reads.
        unnamed = self.driver.execute_script("""
            return [...document.querySelectorAll('input, select, textarea, button')]
              .filter(e => !(e.labels && e.labels.length) && !e.getAttribute('aria-label')
                           && !e.textContent.trim())
              .map(e => e.id || e.outerHTML);""")
        self.assertEqual(unnamed, [])
        # Enter in a field runs the scenario, as the Run button does.
        seed = self.driver.find_element(By.ID, "run-seed")
        seed.clear()
        seed.send_keys("42", Keys.ENTER)
        self.wait.until(ready.presence_of_element_located((By.CSS_SELECTOR, "#summary-table")))
        # Tab moves from the seed to Run.
        seed.send_keys(Keys.TAB)
        self.assertEqual(self.driver.switch_to.active_element.get_attribute("id"), "run")

    def test_narrow_window_has_no_sideways_scroll(self):
        self.set_viewport(360, 800)
        self.open_page()
        self.load_office()
        self.set_seed("42")
        self.run_and_wait()
        self.assertEqual(self.driver.execute_script(
            "return document.documentElement.scrollWidth <= window.innerWidth"), True)

    def value_of(self, field_id):
        return self.driver.find_element(By.ID, field_id).get_attribute("value")

    def retype(self, field_id, text):
        field = self.driver.find_element(By.ID, field_id)
        field.clear()
        field.send_keys(text, Keys.TAB)
        return field

    def test_the_starter_property_runs_and_reads_at_each_width(self):
        for width, height in WIDTHS:
            with self.subTest(width=width):
                self.set_viewport(width, height)
                self.open_page()
                # The property description, its rates and shares in percent.
                for field_id, shown in (("field-purchase_price", "2400000"),
                                        ("field-property-rent-start", "264000"),
                                        ("field-property-rent-growth", "3"),
                                        ("field-property-vacancy", "5"),
                                        ("field-property-exit_cap_rate", "6.5"),
                                        ("field-loan-ltv", "75"), ("field-loan-rate", "6.5"),
                                        ("field-loan-points", "1"), ("field-holding_years", "10")):
                    self.assertEqual(self.value_of(field_id), shown, field_id)
                self.assertFalse(self.driver.find_element(By.ID, "advanced").get_attribute("open"))
                self.set_seed("42")
                self.run_and_wait()
                self.assertTrue(self.driver.execute_script(RESULTS_IN_VIEW))
                self.assertTrue(self.driver.execute_script(NO_SIDEWAYS_SCROLL))
                self.wait.until(lambda d: d.find_element(By.CSS_SELECTOR, "#tornado svg"))
                self.assert_charts_read_at_this_width()
                if width == 390:
                    self.assertEqual(self.driver.execute_script(OUTSIDE_THE_WINDOW), [])
                else:
                    self.assert_side_by_side("histogram", "s-curve")
                self.driver.save_screenshot(os.path.join(os.path.dirname(SCREENSHOT) or ".",
                                                         f"page-{width}.png"))
        # Side by side or one above the other, the two charts get one width.
        histogram, s_curve = (self.driver.find_element(By.ID, i).rect["width"]
                              for i in ("histogram", "s-curve"))
        self.assertAlmostEqual(histogram, s_curve, delta=1)

    def assert_charts_read_at_this_width(self):
        """Every chart's text at 10 pixels or more, each chart as wide as its
        frame (to the pixel the server draws to) and shown at 1:1."""
        self.assertGreaterEqual(self.driver.execute_script(SMALLEST_CHART_TEXT), 10)
        self.assertGreaterEqual(self.driver.execute_script(SMALLEST_CHART_FONT), 10)
        shown = self.driver.execute_script(CHARTS_FIT_THEIR_FRAMES)
        self.assertEqual(len(shown), 3, shown)
        for chart in shown:
            with self.subTest(chart=chart["id"]):
                self.assertLessEqual(chart["inner"], chart["frame"])
                self.assertAlmostEqual(chart["drawn"], chart["frame"], delta=1)
                self.assertAlmostEqual(chart["drawn"], chart["view"], delta=0.01)

    def wait_for_charts_to_fit(self):
        self.wait.until(lambda d: all(abs(c["drawn"] - c["frame"]) <= 1 for c in
                                      d.execute_script(CHARTS_FIT_THEIR_FRAMES)))

    def assert_side_by_side(self, left_id, right_id):
        left, right = (self.driver.find_element(By.ID, i).rect for i in (left_id, right_id))
        self.assertAlmostEqual(left["y"], right["y"], delta=1)
        self.assertGreaterEqual(right["x"], left["x"] + left["width"])

    def test_charts_are_drawn_again_for_a_new_width_once_it_settles(self):
        self.set_viewport(1280, 800)
        self.open_page()
        self.set_seed("42")
        self.run_and_wait()
        self.wait.until(lambda d: d.find_element(By.CSS_SELECTOR, "#tornado svg"))
        before = self.driver.execute_script(RUN_REQUESTS)
        for width in (1100, 900, 700, 500, 390):  # dragged narrower
            self.set_viewport(width, 844)
        self.wait_for_charts_to_fit()
        self.assert_charts_read_at_this_width()
        self.assertTrue(self.driver.execute_script(NO_SIDEWAYS_SCROLL))
        # One redraw, or two where the drag outlasted the pause before one.
        self.assertIn(self.driver.execute_script(RUN_REQUESTS) - before, (1, 2))
        # Wide again, the histogram and the S-curve share the row.
        self.set_viewport(1280, 800)
        self.wait_for_charts_to_fit()
        self.assert_side_by_side("histogram", "s-curve")

    def test_property_examples_run_from_the_form_as_the_program_runs_them(self):
        self.open_page()
        for name in ("eight-units-loan", "apartments-cash"):
            with self.subTest(example=name):
                Select(self.driver.find_element(By.ID, "example-choice")).select_by_value(name)
                self.driver.find_element(By.ID, "load-example").click()
                self.wait.until(lambda d: name in d.find_element(By.ID, "scenario-file").text)
                self.assertFalse(self.driver.find_element(By.ID, "advanced").get_attribute("open"))
                self.set_seed("7")
                self.run_and_wait()
                mean = self.driver.find_element(By.CSS_SELECTOR, "#summary-table td.mean")
                expected = program_json(example_path(name), "--seed", "7")["runs"][0]["mean"]
                self.assertEqual(float(mean.get_attribute("data-value")), expected)

    def test_a_percentage_is_the_files_fraction_to_the_bit(self):
        self.open_page()
        for field_id, text, path, fraction in (("field-loan-rate", "7.1", "loan.rate", 0.071),
                                               ("field-property-vacancy", "4.3",
                                                "property.vacancy", 0.043),
                                               ("field-income_tax_rate", "37", "income_tax_rate",
                                                0.37),
                                               ("field-property-rent-growth", "2.9",
                                                "property.rent.growth", 0.029)):
            with self.subTest(path=path):
                self.retype(field_id, text)
                held = self.driver.execute_script(
                    "return arguments[0].split('.').reduce((o, k) => o[k], state.scenario)", path)
                self.assertEqual(held, fraction)

    def test_results_go_stale_after_an_edit_and_go_after_an_error(self):
        self.open_page()
        self.run_and_wait()
        results = self.driver.find_element(By.ID, "results")
        stale = lambda: "stale" in results.get_attribute("class").split()  # noqa: E731
        self.assertFalse(stale())
        self.retype("field-purchase_price", "2300000")
        self.assertTrue(stale())
        self.assertTrue(self.driver.find_element(By.CSS_SELECTOR, ".stale-note").is_displayed())
        self.retype("field-purchase_price", "2400000")
        self.assertFalse(stale())
        # An input the server refuses: the old results go, the member is marked.
        rent = self.retype("field-property-rent-start", "lots")
        self.run_and_wait()
        self.assertEqual(self.driver.find_element(By.ID, "summary").text, "")
        self.assertFalse(self.driver.find_element(By.ID, "histogram").is_displayed())
        self.assertFalse(self.driver.find_element(By.ID, "download-report").is_enabled())
        self.assertEqual(rent.get_attribute("aria-invalid"), "true")
        self.assertEqual(self.driver.switch_to.active_element.get_attribute("id"), rent.get_attribute("id"))
        self.assertIn("property.rent", self.driver.find_element(By.ID, "message-property").text)
        self.assertIn("invalid", self.driver.find_element(By.ID, "message-property")
                      .find_element(By.XPATH, "..").get_attribute("class"))
        # The other members of the block are left unmarked.
        self.assertIsNone(self.driver.find_element(By.ID, "field-property-vacancy")
                          .get_attribute("aria-invalid"))

    def test_the_price_to_offer_is_what_solve_finds(self):
        self.open_page()
        self.set_seed("3")
        self.driver.find_element(By.ID, "solve-run").click()
        self.wait.until(lambda d: d.find_elements(By.ID, "solve-value"))
        folder = tempfile.mkdtemp(prefix="propsim-starter-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        path = os.path.join(folder, "property.json")
        with open(path, "wb") as f:
            f.write(program_stdout("init"))
        expected = json.loads(program_stdout("solve", path, "--vary", "purchase_price", "--target",
                                             "P20=0.05", "--seed", "3", "--json"))
        value = self.driver.find_element(By.ID, "solve-value")
        achieved = self.driver.find_element(By.ID, "solve-achieved")
        self.assertEqual(float(value.get_attribute("data-value")), expected["value"])
        self.assertEqual(float(achieved.get_attribute("data-value")), expected["achieved"])
        self.assertIn(f"{expected['achieved'] * 100:.2f}%", achieved.text)
        # A statistic it does not know is marked as the server says.
        self.retype("solve-statistic", "P0")
        self.driver.find_element(By.ID, "solve-run").click()
        self.wait.until(lambda d: "target" in d.find_element(By.ID, "page-message").text)

    def requests_of_page(self, path):
        """The URLs a local file asks the network for once opened, from the
        browser's performance log (the file's own load left out)."""
        self.driver.get_log("performance")
        self.driver.get("file://" + path)
        self.wait.until(lambda d: d.execute_script("return document.readyState") == "complete")
        sent = [json.loads(e["message"])["message"] for e in self.driver.get_log("performance")]
        return [m["params"]["request"]["url"] for m in sent
                if m["method"] == "Network.requestWillBeSent"
                and m["params"]["request"]["url"] != "file://" + path]

    def downloaded(self, folder, name):
        """The file's bytes once Chromium has finished it: the name can show
        up empty before the bytes are written, so wait for a size that holds
        between two looks and for no partial download left in the folder."""
        path = os.path.join(folder, name)
        sizes = []

        def finished(_):
            if not os.path.exists(path) or any(f.endswith(".crdownload") for f in os.listdir(folder)):
                sizes.clear()
                return False
            sizes.append(os.path.getsize(path))
            return len(sizes) >= 2 and sizes[-1] == sizes[-2] > 0
        WebDriverWait(self.driver, 60, poll_frequency=0.2).until(finished)
        with open(path, "rb") as f:
            return f.read()

    def test_the_report_and_workbooks_download_and_the_report_prints(self):
        folder = tempfile.mkdtemp(prefix="propsim-downloads-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        starter = os.path.join(folder, "property.json")
        with open(starter, "wb") as f:
            f.write(program_stdout("init"))
        buttons = ("download-report", "download-workbook")
        enabled = lambda: [self.driver.find_element(By.ID, b).is_enabled()  # noqa: E731
                           for b in buttons]
        for (width, height), paper in zip(WIDTHS, ("letter", "a4")):
            with self.subTest(width=width):
                saved = os.path.join(folder, str(width))
                os.mkdir(saved)
                self.set_viewport(width, height)
                self.driver.execute_cdp_cmd("Page.setDownloadBehavior",
                                            {"behavior": "allow", "downloadPath": saved})
                self.open_page()
                self.assertEqual(enabled(), [False, False])  # nothing shown yet
                self.set_seed("42")
                self.run_and_wait()
                self.wait.until(lambda d: d.find_element(By.CSS_SELECTOR, "#tornado svg"))
                self.assertEqual(enabled(), [True, True])
                self.assertTrue(self.driver.execute_script(NO_SIDEWAYS_SCROLL))
                # Stale results offer nothing; as they were, the buttons are back.
                self.retype("field-purchase_price", "2300000")
                self.assertEqual(enabled(), [False, False])
                self.retype("field-purchase_price", "2400000")
                self.assertEqual(enabled(), [True, True])

                Select(self.driver.find_element(By.ID, "report-paper")).select_by_value(paper)
                self.driver.find_element(By.ID, "download-report").click()
                report = self.downloaded(saved, "property-report.html")
                self.assertEqual(report, program_stdout("report", starter, "--seed", "42",
                                                        "--paper", paper))
                for kind, command in (("run", ["run", "--seed", "42"]), ("proforma", ["proforma"]),
                                      ("sensitivity", ["sensitivity", "--seed", "42"])):
                    Select(self.driver.find_element(By.ID, "workbook-kind")).select_by_value(kind)
                    self.driver.find_element(By.ID, "download-workbook").click()
                    served = openpyxl.load_workbook(
                        io.BytesIO(self.downloaded(saved, f"property-{kind}.xlsx")))
                    expected = os.path.join(folder, f"{kind}.xlsx")
                    subprocess.run([PROGRAM, command[0], "property.json", *command[1:],
                                    "--xlsx", expected], cwd=folder, check=True,
                                   capture_output=True)
                    self.assertEqual(
                        [[c.value for c in row] for s in served.worksheets for row in s.iter_rows()],
                        [[c.value for c in row] for s in openpyxl.load_workbook(expected).worksheets
                         for row in s.iter_rows()], kind)
                self.assertEqual([e["message"] for e in self.driver.get_log("browser")
                                  if e["level"] == "SEVERE"], [])

                # The report as saved: no request, every chart drawn, the
                # text within the margins, and on its own paper when printed.
                page = os.path.join(saved, "property-report.html")
                self.assertEqual(self.requests_of_page(page), [])
                self.assertEqual(len(self.driver.find_elements(By.TAG_NAME, "svg")), 3)
                self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "print"})
                self.assertEqual(self.driver.execute_script(WIDER_THAN_THE_TEXT), [])
                self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": ""})
                pdf = base64.b64decode(self.driver.execute_cdp_cmd(
                    "Page.printToPDF", {"preferCSSPageSize": True})["data"])
                boxes = re.findall(rb"/MediaBox \[0 0 ([\d.]+) ([\d.]+)\]", pdf)
                self.assertGreaterEqual(len(boxes), 2)
                for box in boxes:
                    self.assertEqual(tuple(round(float(n)) for n in box), PAPER_POINTS[paper])

    def test_a_page_that_asks_for_something_is_seen_asking(self):
        folder = tempfile.mkdtemp(prefix="propsim-asks-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        page = os.path.join(folder, "asks.html")
        with open(page, "w") as f:
            f.write('<!DOCTYPE html><img src="http://127.0.0.1:9/x.png">')
        self.assertEqual(self.requests_of_page(page), ["http://127.0.0.1:9/x.png"])


if __name__ == "__main__":
    unittest.main()
