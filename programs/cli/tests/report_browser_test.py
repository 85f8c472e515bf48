"""propsim report in headless Chromium: the report renders with every chart,
asks the network for nothing (the browser's network log holds no request of
the page's, where a page that refers to a loopback image shows one), and
prints to PDF. The browser's own traffic goes through a proxy at a closed
loopback port, so that nothing leaves the machine."""
import json
import os
import shutil
import subprocess
import tempfile
import unittest

PROGRAM = os.environ["PROPSIM_PROGRAM"]
EXAMPLES = os.environ["PROPSIM_EXAMPLES"]
CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"
CLOSED_PORT = "http://127.0.0.1:9"


def net_log_events(path):
    """The events of a network log, which a browser stopped early may leave
    without its closing brackets."""
    with open(path) as f:
        text = f.read().rstrip()
    for ending in ("", "]}", "{}]}"):
        try:
            return json.loads(text.rstrip(",") + ending)["events"]
        except (ValueError, KeyError):
            continue
    raise AssertionError(f"unreadable network log {path}")


class ReportInBrowser(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder)

    def chromium(self, page, *arguments):
        net_log = os.path.join(self.folder, "net-log.json")
        shown = subprocess.run(
            [CHROMIUM, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--disable-extensions", f"--proxy-server={CLOSED_PORT}",
             "--proxy-bypass-list=<-loopback>", "--host-resolver-rules=MAP * ~NOTFOUND",
             f"--user-data-dir={os.path.join(self.folder, 'profile')}",
             f"--log-net-log={net_log}", *arguments, "file://" + page],
            capture_output=True, text=True, timeout=120)
        self.assertEqual(shown.returncode, 0, shown.stderr)
        # The browser's own requests have no origin; a page's have its own.
        requests = sorted({e["params"]["url"] for e in net_log_events(net_log)
                           if "url" in e.get("params", {})
                           and e["params"].get("initiator", "not an origin") != "not an origin"})
        return shown.stdout, requests

    def test_the_report_renders_without_requests_and_prints(self):
        page = os.path.join(self.folder, "report.html")
        made = subprocess.run([PROGRAM, "report", os.path.join(EXAMPLES, "eight-units-loan.json"),
                               "--seed", "2", "-o", page], capture_output=True, text=True,
                              timeout=300)
        self.assertEqual(made.returncode, 0, made.stderr)

        dom, requests = self.chromium(page, "--dump-dom")
        self.assertEqual(requests, [])
        self.assertEqual(dom.count("<svg"), 3)
        self.assertIn("net operating income", dom)

        pdf = os.path.join(self.folder, "report.pdf")
        _, requests = self.chromium(page, f"--print-to-pdf={pdf}", "--no-pdf-header-footer")
        self.assertEqual(requests, [])
        with open(pdf, "rb") as f:
            printed = f.read()
        self.assertTrue(printed.startswith(b"%PDF-"))
        self.assertGreaterEqual(printed.count(b"/MediaBox"), 2)

    def test_a_page_that_asks_for_something_is_seen_asking(self):
        page = os.path.join(self.folder, "asks.html")
        with open(page, "w") as f:
            f.write(f'<!DOCTYPE html><html><body><img src="{CLOSED_PORT}/x.png"></body></html>')
        _, requests = self.chromium(page, "--dump-dom")
        self.assertEqual(requests, [f"{CLOSED_PORT}/x.png"])


if __name__ == "__main__":
    unittest.main()
