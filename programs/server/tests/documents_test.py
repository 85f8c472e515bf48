"""Every JSON document the program and the server write, held to its schema
under docs/schemas/, and docs/json-api.md to the schemas (Debian's
/usr/bin/python3 with python3-jsonschema)."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

import jsonschema

from serve_api_test import request, run
from server_process import Server, example_path, program_output, program_stdout

SCHEMAS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "docs", "schemas")
OFFICE = example_path("office-loan-reserve")
EIGHT_UNITS = example_path("eight-units-loan")


def schema(name):
    with open(os.path.join(SCHEMAS, name + ".schema.json"), encoding="utf-8") as f:
        return json.load(f)


def validator(name):
    store = {f"{n}.schema.json": schema(n) for n in ("common", "fields", name)}
    document_schema = store[f"{name}.schema.json"]
    jsonschema.Draft202012Validator.check_schema(document_schema)
    resolver = jsonschema.RefResolver.from_schema(document_schema, store=store)
    return jsonschema.Draft202012Validator(document_schema, resolver=resolver)


def office_text(*replacements):
    with open(OFFICE, encoding="utf-8") as f:
        text = f.read()
    for old, new in replacements:
        assert old in text, old
        text = text.replace(old, new)
    return text


# A sale after one year of a building worth next to nothing: no IRR exists,
# so every figure of the run is null.
WITHOUT_RESULTS = (('"holding_years": 10', '"holding_years": 1'),
                   ('"market_value": {"start": 2460000', '"market_value": {"start": 10'))


def negative_zeros(text):
    """The numbers of a JSON text written as a negative zero ("-0.0", "-0")."""
    found = []

    def number(token):
        if token.startswith("-") and float(token) == 0.0:
            found.append(token)
        return float(token)
    json.loads(text, parse_float=number, parse_int=number)
    return found


class DocumentsTest(unittest.TestCase):
    def assert_valid(self, name, document):
        errors = sorted(validator(name).iter_errors(document), key=lambda e: list(e.path))
        self.assertEqual([f"{list(e.path)}: {e.message[:300]}" for e in errors], [])

    def test_program_documents(self):
        with tempfile.TemporaryDirectory() as folder:
            failing = os.path.join(folder, "failing.json")
            with open(failing, "w", encoding="utf-8") as f:
                f.write(office_text(*WITHOUT_RESULTS))
            cases = [
                ("run", ["run", OFFICE, EIGHT_UNITS, "--measure", "all", "--seed", "3", "--json", "OUT"]),
                ("run", ["run", failing, "--measure", "irr_after_tax", "--seed", "3", "--json", "OUT"]),
                ("proforma", ["proforma", EIGHT_UNITS, "--json", "OUT"]),
                ("proforma", ["proforma", failing, "--json", "OUT"]),
                ("sensitivity", ["sensitivity", OFFICE, "--seed", "3", "--json", "OUT"]),
                ("solve", ["solve", EIGHT_UNITS, "--vary", "purchase_price", "--target", "P20=0.05",
                           "--seed", "3", "--json"]),
            ]
            for name, arguments in cases:
                with self.subTest(arguments=arguments):
                    written = program_output if "OUT" in arguments else program_stdout
                    self.assert_valid(name, json.loads(written(*arguments)))
            no_result = json.loads(program_output("run", failing, "--measure", "irr_after_tax", "--json", "OUT"))
            self.assertIsNone(no_result["runs"][0]["mean"])

    def test_server_documents(self):
        with Server() as server:
            warned = office_text(('"discount_rate": 0.09', '"discount_rate": 9')).encode()
            reply = run(server, warned, measure="all", seed="3")
            self.assertEqual(reply.status, 200, reply.raw)
            self.assertTrue(reply.json()["warnings"])
            self.assert_valid("run", reply.json())
            solve_query = {"vary": "loan.rate", "target": "mean=0", "measure": "npv_after_tax"}
            for name, path, body, query in [("proforma", "/api/proforma", EIGHT_UNITS, {}),
                                            ("sensitivity", "/api/sensitivity", OFFICE, {}),
                                            ("solve", "/api/solve", EIGHT_UNITS, solve_query)]:
                with open(body, "rb") as f:
                    reply = request(server, "POST", path, f.read(), query={"seed": "3", **query})
                self.assertEqual(reply.status, 200, reply.raw)
                self.assert_valid(name, reply.json())
            reply = request(server, "GET", "/api/init")
            self.assertEqual(reply.status, 200)
            self.assert_valid("init", reply.json())
            reply = request(server, "GET", "/api/fields")
            self.assertEqual(reply.status, 200)
            self.assert_valid("fields", reply.json())
            fields = reply.json()
            reply = request(server, "GET", "/api/model")
            self.assertEqual(reply.status, 200)
            self.assert_valid("model", reply.json())
            model = reply.json()
            self.assertEqual(model["fields"], fields)
            # The schemas' list of measure names is the program's.
            self.assertEqual([m["name"] for m in model["measures"]],
                             schema("common")["$defs"]["measure_name"]["enum"])
            self.assertEqual([m["name"] for m in model["measures"] if m["is_rate"]],
                             ["irr_after_tax", "irr_before_tax"])

    def test_no_document_shows_a_negative_zero(self):
        # The eight units' reserve changes by a negative zero once it is
        # empty; a floor written as -0.0 comes back in the inputs.
        with open(EIGHT_UNITS, encoding="utf-8") as f:
            text = f.read().replace('"taxable_floor": 0', '"taxable_floor": -0.0')
        self.assertIn("-0.0", text)
        with tempfile.TemporaryDirectory() as folder:
            case = os.path.join(folder, "case.json")
            with open(case, "w", encoding="utf-8") as f:
                f.write(text)
            for arguments in (["run", case, "--measure", "all", "--seed", "3", "--json", "OUT"],
                              ["proforma", case, "--json", "OUT"],
                              ["sensitivity", case, "--seed", "3", "--json", "OUT"],
                              ["expand", case, "-o", "OUT"]):
                with self.subTest(arguments=arguments[0]):
                    self.assertEqual(negative_zeros(program_output(*arguments)), [])
        with Server() as server:
            for path in ("/api/run", "/api/proforma", "/api/sensitivity", "/api/expand"):
                with self.subTest(path=path):
                    reply = request(server, "POST", path, text.encode(), query={"seed": "3"})
                    self.assertEqual(reply.status, 200, reply.raw)
                    self.assertEqual(negative_zeros(reply.raw), [])

    def test_error_documents(self):
        cases = [
            ("POST", "/api/run", office_text(('"holding_years": 10,', '"holding_years": 10,,')), 400,
             {"line", "column"}),
            ("POST", "/api/run", office_text(('"cash_expense": [249729, 253089, 256550,',
                                              '"cash_expense": [249729, 253089, "x",')), 400, {"field", "year"}),
            ("POST", "/api/run", "[1]", 400, set()),
            ("POST", "/api/proforma", office_text(('"discount_rate": 0.09,', '')), 400, {"field"}),
            ("GET", "/api/run", None, 405, set()),
            ("GET", "/nothing", None, 404, set()),
        ]
        with Server() as server:
            for method, path, body, status, located in cases:
                with self.subTest(path=path, located=located):
                    reply = request(server, method, path, body.encode() if body else None)
                    self.assertEqual(reply.status, status, reply.raw)
                    error = reply.json()
                    self.assert_valid("error", error)
                    self.assertEqual(set(error) - {"error"}, located)

    def test_json_api_page_is_written_from_the_schemas(self):
        writer = os.path.join(SCHEMAS, "json_api_doc.py")
        checked = subprocess.run([sys.executable, writer, "--check"], capture_output=True, text=True)
        self.assertEqual(checked.returncode, 0, checked.stderr)


if __name__ == "__main__":
    unittest.main()
