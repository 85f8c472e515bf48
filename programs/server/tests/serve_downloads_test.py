"""The report and the workbooks as the server offers them to save: the
report is the program's file byte for byte (the server and the program given
one SOURCE_DATE_EPOCH), under the report's own content security policy; each
workbook holds what the program's --xlsx writes, cell by cell, read back by
openpyxl; a bad measure, paper or scenario is refused with the error
document, and the name a download is saved as is safe whatever the file is
called."""
import io
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import openpyxl

os.environ["SOURCE_DATE_EPOCH"] = "1700000000"  # the server's and the program's date

from serve_api_test import request  # noqa: E402
from server_process import PROGRAM, SharedServerTest, example_path  # noqa: E402

PROPERTY = "eight-units-loan"
LIBRARY = "office-loan-reserve"
WORKBOOK_TYPE = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"
REPORT_POLICY = "default-src 'none'; style-src 'unsafe-inline'; img-src data:"


def cells(book):
    """Every sheet's name, frozen panes, and each cell's value and format."""
    return [(sheet.title, sheet.freeze_panes,
             [[(c.value, c.number_format) for c in row] for row in sheet.iter_rows()])
            for sheet in book.worksheets]


class Downloads(SharedServerTest):
    def setUp(self):
        # The program reads the example under its own name, as the page names
        # it to the server (a run's workbook shows the file as named).
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder)
        for name in (PROPERTY, LIBRARY):
            shutil.copy(example_path(name), self.folder)

    def program_file(self, *arguments):
        out = os.path.join(self.folder, "out")
        done = subprocess.run([PROGRAM, *[out if a == "OUT" else a for a in arguments]],
                              cwd=self.folder, capture_output=True, timeout=300)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(out, "rb") as f:
            return f.read()

    def post(self, path, name, **query):
        with open(example_path(name), "rb") as f:
            return request(self.server, "POST", path, f.read(),
                           query={"file": name + ".json", **query})

    def assert_download(self, reply, content_type, saved_as):
        self.assertEqual(reply.status, 200, reply.raw[:300])
        self.assertEqual(reply.headers["Content-Type"], content_type)
        self.assertEqual(reply.headers["Content-Disposition"], f'attachment; filename="{saved_as}"')

    def test_the_report_is_the_programs_file_byte_for_byte(self):
        for name, query, options in (
                (PROPERTY, {"seed": "5"}, []),
                (PROPERTY, {"seed": "5", "paper": "letter"}, ["--paper", "letter"]),
                (LIBRARY, {"seed": "11", "measure": "npv_before_tax", "paper": "a4"},
                 ["--measure", "npv_before_tax", "--paper", "a4"])):
            with self.subTest(name=name, query=query):
                reply = self.post("/api/report", name, **query)
                self.assert_download(reply, "text/html; charset=utf-8", f"{name}-report.html")
                self.assertEqual(reply.headers["Content-Security-Policy"], REPORT_POLICY)
                expected = self.program_file("report", name + ".json", "--seed", query["seed"],
                                             *options, "-o", "OUT")
                self.assertEqual(reply.raw, expected)
                self.assertIn(b"2023-11-14", reply.raw)
                self.assertIn(f'content="{REPORT_POLICY}"'.encode(), reply.raw)

    def test_each_workbook_holds_the_programs_cells(self):
        for path, name, query, command in (
                ("/api/run.xlsx", PROPERTY, {"seed": "3"}, ["run", "--seed", "3"]),
                ("/api/run.xlsx", LIBRARY, {"seed": "3", "measure": "all"},
                 ["run", "--seed", "3", "--measure", "all"]),
                ("/api/proforma.xlsx", PROPERTY, {}, ["proforma"]),
                ("/api/proforma.xlsx", LIBRARY, {"measure": "npv_after_tax"},
                 ["proforma", "--measure", "npv_after_tax"]),
                ("/api/sensitivity.xlsx", PROPERTY, {"seed": "4", "points": "0.02"},
                 ["sensitivity", "--seed", "4", "--points", "0.02"]),
                ("/api/sensitivity.xlsx", LIBRARY, {"seed": "4", "change": "0.2"},
                 ["sensitivity", "--seed", "4", "--change", "0.2"])):
            with self.subTest(path=path, name=name, query=query):
                reply = self.post(path, name, **query)
                kind = path[len("/api/"):-len(".xlsx")]
                self.assert_download(reply, WORKBOOK_TYPE, f"{name}-{kind}.xlsx")
                expected = self.program_file(command[0], name + ".json", *command[1:],
                                             "--xlsx", "OUT")
                served = cells(openpyxl.load_workbook(io.BytesIO(reply.raw)))
                self.assertEqual(served, cells(openpyxl.load_workbook(io.BytesIO(expected))))
                self.assertGreater(sum(len(rows) for _, _, rows in served), 10)

    def test_refusals_are_error_documents(self):
        bad_scenario = b'{"purchase_price": 1, "holding_years": 31}'
        for path in ("/api/report", "/api/run.xlsx", "/api/proforma.xlsx",
                     "/api/sensitivity.xlsx"):
            with self.subTest(path=path):
                reply = self.post(path, PROPERTY, measure="irr")
                self.assertEqual(reply.status, 400)
                self.assertEqual(reply.headers["Content-Type"], "application/json")
                self.assertIsNone(reply.headers["Content-Disposition"])
                self.assertIn("measure: unknown measure 'irr'", reply.json()["error"])
                reply = request(self.server, "POST", path, bad_scenario,
                                query={"file": "mine.json"})
                self.assertEqual(reply.status, 400)
                self.assertIsNone(reply.headers["Content-Disposition"])
                self.assertRegex(reply.json()["error"], r"^mine\.json: ")
                reply = request(self.server, "GET", path)
                self.assertEqual(reply.status, 405)
                self.assertEqual(reply.headers["Allow"], "POST")
                # The bounds of every scenario body.
                reply = request(self.server, "POST", path, b" " * (1024 * 1024 + 1))
                self.assertEqual(reply.status, 413)
                reply = request(self.server, "POST", path, b"{}",
                                headers={"Content-Type": "text/plain"})
                self.assertEqual(reply.status, 415)
        for paper in ("a5", "A4", "letter "):
            with self.subTest(paper=paper):
                reply = self.post("/api/report", PROPERTY, paper=paper)
                self.assertEqual(reply.status, 400)
                self.assertEqual(reply.json()["error"],
                                 f"paper: expected a4 or letter, found '{paper}'")

    def test_the_saved_name_is_safe_whatever_the_file_is_called(self):
        for file, saved_as in (('../a"b\r\nX-Evil: 1.json', "a_b__X-Evil__1-report.html"),
                               ("reports/office.v2.json", "office_v2-report.html"),
                               (".json", "_json-report.html"),
                               ("é.json", "__-report.html"),
                               ("x" * 100 + ".json", "x" * 64 + "-report.html")):
            with self.subTest(file=file):
                with open(example_path(PROPERTY), "rb") as f:
                    reply = request(self.server, "POST", "/api/report", f.read(),
                                    query={"file": file, "seed": "1"})
                self.assert_download(reply, "text/html; charset=utf-8", saved_as)
                self.assertIsNone(reply.headers["X-Evil"])
                self.assertTrue(re.fullmatch(r'attachment; filename="[A-Za-z0-9_.-]+"',
                                             reply.headers["Content-Disposition"]))


if __name__ == "__main__":
    unittest.main()
