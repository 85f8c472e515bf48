"""The JSON API of `propsim serve` through a real HTTP client: every endpoint,
every refusal, the body limit, concurrent runs and the bounded queue."""
import http.client
import json
import os
import signal
import socket
import tempfile
import threading
import time
import unittest
import urllib.parse

from server_process import Server, SharedServerTest, example_path, program_json, program_output, program_stdout

OFFICE = example_path("office-loan-reserve")


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Reply:
    def __init__(self, response):
        self.status = response.status
        self.headers = response.headers
        self.raw = response.read()

    def json(self):
        return json.loads(self.raw)


def request(server, method, path, body=None, headers=None, query=None):
    connection = http.client.HTTPConnection(server.host, server.port, timeout=30)
    try:
        if query:
            path += "?" + urllib.parse.urlencode(query)
        all_headers = {"Content-Type": "application/json"} if body is not None else {}
        all_headers.update(headers or {})
        connection.request(method, path, body=body, headers=all_headers)
        return Reply(connection.getresponse())
    finally:
        connection.close()


def run(server, body, **query):
    return request(server, "POST", "/api/run", body, query=query)


def without_charts(document):
    document = dict(document)
    del document["charts"]
    del document["warnings"]
    return document


class ApiTest(SharedServerTest):
    def test_run_is_the_programs_document_with_its_charts(self):
        for measure in ([], ["--measure", "all"], ["--measure", "npv_before_tax"]):
            with self.subTest(measure=measure):
                query = {"seed": "42", "file": OFFICE}
                if measure:
                    query["measure"] = measure[1]
                reply = run(self.server, read(OFFICE), **query)
                self.assertEqual(reply.status, 200, reply.raw)
                self.assertTrue(reply.headers["Content-Type"].startswith("application/json"))
                document = reply.json()
                self.assertEqual(without_charts(document),
                                 program_json(OFFICE, "--seed", "42", *measure))
                histograms = document["charts"]["histograms"]
                self.assertEqual(len(histograms), len(document["runs"]))
                self.assertIn("<svg", histograms[0])
                self.assertIn("IRR after tax" if not measure else "", histograms[0])
                self.assertIn("<svg", document["charts"]["cdf"])

    def test_run_names_what_the_program_warns_of(self):
        office = read(OFFICE).replace(b'"discount_rate": 0.09', b'"discount_rate": 9')
        document = run(self.server, office, seed="1").json()
        self.assertIn({"field": "discount_rate", "message": "9 means 900%; did you mean 0.09?"},
                      document["warnings"])
        self.assertEqual(run(self.server, read(OFFICE), seed="1").json()["warnings"], [])

    def test_run_takes_the_clock_seed_when_none_is_given(self):
        document = run(self.server, read(OFFICE)).json()
        self.assertEqual(document["runs"][0]["seed"], document["seed"])
        again = run(self.server, read(OFFICE), seed=str(document["seed"])).json()
        self.assertEqual(again["runs"][0]["mean"], document["runs"][0]["mean"])

    def test_expand_and_proforma_are_what_the_commands_write(self):
        eight = example_path("eight-units-loan")
        for endpoint, command in (("/api/expand", ["expand", eight, "-o", "OUT"]),
                                  ("/api/proforma", ["proforma", eight, "--json", "OUT"])):
            with self.subTest(endpoint=endpoint):
                reply = request(self.server, "POST", endpoint, read(eight))
                self.assertEqual(reply.status, 200, reply.raw)
                self.assertEqual(reply.raw, program_output(*command))
                bad = request(self.server, "POST", endpoint,
                              read(eight).replace(b'"years": 27.5', b'"years": 0'),
                              query={"file": "case.json"})
                self.assertEqual(bad.status, 400)
                self.assertTrue(bad.json()["error"].startswith("case.json: depreciation.years: "))
                self.assertEqual(bad.json()["field"], "depreciation")

    def test_proforma_takes_the_programs_measure(self):
        eight = example_path("eight-units-loan")
        reply = request(self.server, "POST", "/api/proforma", read(eight), query={"measure": "npv_before_tax"})
        self.assertEqual(reply.status, 200, reply.raw)
        self.assertEqual(reply.raw, program_output("proforma", eight, "--measure", "npv_before_tax", "--json", "OUT"))
        self.assertEqual(reply.json()["measure"], "npv_before_tax")
        refused = request(self.server, "POST", "/api/proforma", read(eight), query={"measure": "all"})
        self.assertEqual(refused.status, 400)
        self.assertIn("measure: unknown measure 'all'", refused.json()["error"])

    def test_init_is_the_starter_file_whose_pro_forma_is_the_programs(self):
        reply = request(self.server, "GET", "/api/init")
        self.assertEqual(reply.status, 200, reply.raw)
        starter = reply.json()
        written = program_stdout("init")
        self.assertEqual(starter["text"].encode(), written)
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "starter.json")
            with open(path, "wb") as f:
                f.write(written)
            # The text with its comments and the JSON without them read alike.
            for body in (written, json.dumps(starter["scenario"]).encode()):
                for endpoint, command in (("/api/proforma", ["proforma", path, "--json", "OUT"]),
                                          ("/api/expand", ["expand", path, "-o", "OUT"])):
                    with self.subTest(endpoint=endpoint, commented=body == written):
                        answered = request(self.server, "POST", endpoint, body)
                        self.assertEqual(answered.status, 200, answered.raw)
                        self.assertEqual(answered.raw, program_output(*command))

    def test_sensitivity_is_what_the_command_writes_with_its_tornado(self):
        eight = example_path("eight-units-loan")
        query = {"seed": "3", "change": "0.2", "points": "0.005", "measure": "npv_after_tax"}
        reply = request(self.server, "POST", "/api/sensitivity", read(eight), query=query)
        self.assertEqual(reply.status, 200, reply.raw)
        document = reply.json()
        self.assertIn("<svg", document.pop("charts")["tornado"])
        self.assertEqual(document["points"], 0.005)
        expected = program_output("sensitivity", eight, "--seed", "3", "--change", "0.2",
                                  "--points", "0.005", "--measure", "npv_after_tax",
                                  "--json", "OUT")
        self.assertEqual(document, json.loads(expected))
        for bad, message in (({"change": "2"}, "change: a relative change from 0 to 1"),
                             ({"change": "x"}, "change:"),
                             ({"points": "2"}, "points: an absolute change of rates and shares"),
                             ({"points": "0x1p-7"}, "points:"),
                             ({"measure": "all"}, "measure: unknown measure 'all'")):
            with self.subTest(query=bad):
                refused = request(self.server, "POST", "/api/sensitivity", read(eight), query=bad)
                self.assertEqual(refused.status, 400)
                self.assertIn(message, refused.json()["error"])

    def test_solve_is_what_the_command_writes(self):
        eight = example_path("eight-units-loan")
        query = {"vary": "purchase_price", "target": "P20=0.05", "seed": "3"}
        reply = request(self.server, "POST", "/api/solve", read(eight), query=query)
        self.assertEqual(reply.status, 200, reply.raw)
        expected = program_stdout("solve", eight, "--vary", "purchase_price", "--target", "P20=0.05",
                                  "--seed", "3", "--json")
        self.assertEqual(reply.json(), json.loads(expected))
        for bad, message in (({"vary": ""}, "vary: name the input"),
                             ({"target": "P0=1"}, "target: expected STAT=VALUE"),
                             ({"vary": "loan.rat"}, "scenario.json: 'loan.rat': 'loan' has no 'rat'"),
                             ({"target": "P50=5"}, "stays below 5"),
                             ({"measure": "all"}, "measure: unknown measure 'all'")):
            with self.subTest(query=bad):
                refused = request(self.server, "POST", "/api/solve", read(eight), query={**query, **bad})
                self.assertEqual(refused.status, 400)
                self.assertIn(message, refused.json()["error"])

    def test_examples_are_the_shipped_files(self):
        listing = request(self.server, "GET", "/api/examples")
        self.assertEqual(listing.status, 200)
        names = [e["name"] for e in listing.json()]
        shipped = sorted(f[:-5] for f in os.listdir(os.path.dirname(OFFICE))
                         if f.endswith(".json"))
        self.assertEqual(names, shipped)
        for entry in listing.json():
            with self.subTest(example=entry["name"]):
                self.assertTrue(entry["title"])
                reply = request(self.server, "GET", "/api/examples/" + entry["name"])
                self.assertEqual(reply.status, 200)
                # The served example runs to the same results as the file.
                served = run(self.server, reply.raw, seed="7", file="x.json").json()
                from_file = program_json(example_path(entry["name"]), "--seed", "7")
                self.assertEqual(served["runs"][0]["inputs"], from_file["runs"][0]["inputs"])
                self.assertEqual(served["runs"][0]["mean"], from_file["runs"][0]["mean"])
        missing = request(self.server, "GET", "/api/examples/nope")
        self.assertEqual(missing.status, 404)
        self.assertIn("office-loan-reserve", missing.json()["error"])

    def test_fields_are_the_scenario_files_fields(self):
        reply = request(self.server, "GET", "/api/fields")
        self.assertEqual(reply.status, 200)
        fields = {f["name"]: f for f in reply.json()}
        self.assertEqual(fields["gross_income"]["kind"], "series")
        self.assertEqual(fields["purchase_price"]["kind"], "number")
        self.assertEqual(fields["holding_years"]["kind"], "whole number")
        self.assertEqual(fields["gross_income"]["unit"], "amount")
        self.assertEqual(fields["discount_rate"]["unit"], "rate per year")
        self.assertEqual(fields["gross_income"]["shocked_by"], "income_volatility")
        self.assertTrue(all(f["meaning"] for f in fields.values()))
        # Every input the program writes back is a field of the table.
        inputs = program_json(OFFICE, "--seed", "1")["runs"][0]["inputs"]
        self.assertLessEqual(set(inputs), set(fields))

    def test_bad_scenarios_get_the_programs_message(self):
        office = read(OFFICE).decode()
        cases = [
            (office.replace('"holding_years": 10,', '"holding_years": 10,,'),
             {"line": 6, "column": 23}, r"x.json:6:23: syntax error"),
            (office.replace('"holding_years": 10', '"holding_years": 31'),
             {"field": "holding_years"}, "x.json: holding_years: must be 1 to 30, found 31"),
            (office.replace('"discount_rate": 0.09,', ''),
             {"field": "discount_rate"}, "x.json: missing field: discount_rate"),
            (office.replace('"purchase_price": 2400000', '"purchase_price": "2,400,000"'),
             {"field": "purchase_price"}, 'purchase_price: expected a number, found a string'),
            (office.replace('"cash_expense": [249729, 253089, 256550,', '"cash_expense": [249729, 253089, "x",'),
             {"field": "cash_expense", "year": 3}, 'cash_expense[2]: expected a number, found a string'),
            (office.replace('"loan_amount": 1680000,', '"loan_amount": 1680000, "loan_amount": 1,'),
             {"field": "loan_amount"}, "field 'loan_amount' is given twice"),
            ("[1, 2]", {}, "a scenario is a JSON object"),
        ]
        for body, where, message in cases:
            with self.subTest(message=message):
                reply = run(self.server, body.encode(), file="x.json")
                self.assertEqual(reply.status, 400, reply.raw)
                error = reply.json()
                self.assertIn(message, error["error"])
                for key, value in where.items():
                    self.assertEqual(error[key], value)

    def test_bad_queries_are_refused(self):
        for query, message in [({"measure": "npv"}, "measure: unknown measure 'npv'"),
                               ({"seed": "4294967296"}, "seed: expected a whole number"),
                               ({"seed": "-1"}, "seed:"),
                               ({"file": b"\xff.json"}, "file:")]:
            with self.subTest(query=query):
                reply = run(self.server, read(OFFICE), **query)
                self.assertEqual(reply.status, 400)
                self.assertIn(message, reply.json()["error"])

    def test_only_json_bodies_are_taken(self):
        for headers in ({"Content-Type": "text/plain"},
                        {"Content-Type": "application/x-www-form-urlencoded"},
                        {"Content-Type": "application/json", "Content-Encoding": "gzip"}):
            with self.subTest(headers=headers):
                reply = request(self.server, "POST", "/api/run", read(OFFICE), headers)
                self.assertEqual(reply.status, 415)
                self.assertIn("error", reply.json())
        charset = request(self.server, "POST", "/api/run", read(OFFICE),
                          {"Content-Type": "application/json; charset=utf-8"})
        self.assertEqual(charset.status, 200)

    def test_a_body_over_one_mebibyte_is_refused(self):
        office = read(OFFICE)
        limit = 1024 * 1024
        exactly = office + b" " * (limit - len(office))
        self.assertEqual(run(self.server, exactly).status, 200)
        self.assertEqual(run(self.server, exactly + b" ").status, 413)
        # Announced as larger and never sent: refused from the headers alone.
        with socket.create_connection((self.server.host, self.server.port), timeout=10) as s:
            s.sendall(b"POST /api/run HTTP/1.1\r\nHost: %s:%d\r\n"
                      b"Content-Type: application/json\r\nContent-Length: 1073741824\r\n\r\n"
                      % (self.server.host.encode(), self.server.port))
            answer = s.recv(4096).decode()
            self.assertTrue(answer.startswith("HTTP/1.1 413"), answer)
            self.assertIn("Connection: close", answer)
        # Without a length, counted as it comes and refused past the limit.
        # The server answers and closes while the body is still coming, so
        # the sending may meet a closed connection; the answer came first.
        with socket.create_connection((self.server.host, self.server.port), timeout=30) as s:
            s.sendall(b"POST /api/run HTTP/1.1\r\nHost: %s:%d\r\n"
                      b"Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"
                      % (self.server.host.encode(), self.server.port))
            chunk = b"10000\r\n" + b"x" * 65536 + b"\r\n"
            try:
                for _ in range(64):
                    s.sendall(chunk)
                s.sendall(b"0\r\n\r\n")
            except (BrokenPipeError, ConnectionResetError):
                pass
            answer = s.recv(4096).decode()
            self.assertTrue(answer.startswith("HTTP/1.1 413"), answer)

    def test_other_sites_pages_and_names_are_refused(self):
        own = f"http://{self.server.host}:{self.server.port}"
        self.assertEqual(request(self.server, "POST", "/api/run", read(OFFICE),
                                 {"Origin": own}).status, 200)
        for headers in ({"Origin": "http://attacker.example"}, {"Origin": "null"},
                        {"Origin": f"http://localhost:{self.server.port + 1}"},
                        {"Host": f"attacker.example:{self.server.port}"},
                        {"Host": f"127.0.0.1:{self.server.port + 1}"}):
            with self.subTest(headers=headers):
                reply = request(self.server, "POST", "/api/run", read(OFFICE), headers)
                self.assertEqual(reply.status, 403)
                self.assertIn("error", reply.json())
                self.assertNotIn("Access-Control-Allow-Origin", reply.headers)
        self.assertEqual(request(self.server, "GET", "/api/fields",
                                 headers={"Host": f"localhost:{self.server.port}"}).status, 200)

    def test_every_response_carries_the_policy(self):
        for method, path, body in (("GET", "/", None), ("GET", "/page.js", None),
                                   ("GET", "/api/fields", None), ("GET", "/nothing", None),
                                   ("POST", "/api/run", b"{")):
            with self.subTest(path=path):
                reply = request(self.server, method, path, body)
                policy = reply.headers["Content-Security-Policy"]
                self.assertIn("default-src 'none'", policy)
                self.assertIn("frame-ancestors 'none'", policy)
                self.assertEqual(reply.headers["X-Content-Type-Options"], "nosniff")
        page = request(self.server, "GET", "/")
        self.assertEqual(page.status, 200)
        self.assertTrue(page.headers["Content-Type"].startswith("text/html"))
        self.assertIn(b'<script src="page.js"', page.raw)
        self.assertEqual(request(self.server, "GET", "/nothing").status, 404)
        self.assertEqual(request(self.server, "POST", "/api/nothing", b"{}").status, 404)
        wrong_method = request(self.server, "GET", "/api/run")
        self.assertEqual(wrong_method.status, 405)
        self.assertEqual(wrong_method.headers["Allow"], "POST")

    def test_forty_concurrent_runs_give_one_answer(self):
        body = read(OFFICE)
        replies = [None] * 40
        start = threading.Barrier(len(replies))

        def one(i):
            start.wait()
            replies[i] = run(self.server, body, seed="42", measure="all")

        threads = [threading.Thread(target=one, args=(i,)) for i in range(len(replies))]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual({r.status for r in replies}, {200})
        self.assertEqual(len({r.raw for r in replies}), 1)


class QueueTest(unittest.TestCase):
    def test_past_the_queue_requests_get_503(self):
        with Server("--simulations", "1", "--queue", "1") as server:
            self.assertIn("1 simulations at once, 1 more waiting", server.first_line)
            body = read(OFFICE)
            replies = [None] * 16
            start = threading.Barrier(len(replies))

            def one(i):
                start.wait()
                replies[i] = run(server, body, seed="3", measure="all")

            threads = [threading.Thread(target=one, args=(i,)) for i in range(len(replies))]
            for t in threads:
                t.start()
            for t in threads:
                t.join()
            statuses = [r.status for r in replies]
            self.assertGreaterEqual(statuses.count(200), 2, statuses)  # one ran, one waited
            self.assertGreaterEqual(statuses.count(503), 1, statuses)
            self.assertEqual(set(statuses), {200, 503})
            for r in replies:
                if r.status == 503:
                    self.assertEqual(r.headers["Retry-After"], "1")
                    self.assertIn("busy", r.json()["error"])
            self.assertEqual(len({r.raw for r in replies if r.status == 200}), 1)
            # Once the queue has drained, a request runs again.
            self.assertEqual(run(server, body, seed="3").status, 200)


class ProcessTest(unittest.TestCase):
    def test_stops_cleanly_on_sigint_and_sigterm(self):
        for sig in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(signal=sig), Server() as server:
                self.assertEqual(server.host, "127.0.0.1")
                # An open idle connection does not hold the server up for long.
                connection = http.client.HTTPConnection(server.host, server.port)
                connection.request("GET", "/api/fields")
                connection.getresponse().read()
                began = time.monotonic()
                status, err = server.stop(sig)
                self.assertEqual(status, 0, err)
                self.assertLess(time.monotonic() - began, 5)
                self.assertIn("stopped", err)
                connection.close()

    def test_another_host_is_warned_about(self):
        with Server("--host", "0.0.0.0") as server:
            self.assertEqual(request(server, "GET", "/api/fields").status, 200)
            status, err = server.stop()
            self.assertEqual(status, 0)
            self.assertIn("warning: listening on 0.0.0.0: anyone who can reach", err)

    def test_a_taken_port_is_reported(self):
        with Server() as server:
            import subprocess
            from server_process import PROGRAM
            taken = subprocess.run([PROGRAM, "serve", "--port", str(server.port)],
                                   capture_output=True, text=True, timeout=30)
            self.assertEqual(taken.returncode, 1)
            self.assertIn("cannot listen", taken.stderr)


if __name__ == "__main__":
    unittest.main()
