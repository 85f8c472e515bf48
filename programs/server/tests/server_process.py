"""A `propsim serve` process for the tests: started on a free port, stopped
with SIGTERM, and required to stop cleanly."""
import os
import re
import signal
import subprocess
import unittest

PROGRAM = os.environ["PROPSIM_PROGRAM"]
EXAMPLES = os.environ["PROPSIM_EXAMPLES"]


class Server:
    def __init__(self, *options):
        self.process = subprocess.Popen([PROGRAM, "serve", "--port", "0", *options],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.first_line = self.process.stdout.readline()
        found = re.search(r"(http://(\S+):(\d+)/)", self.first_line)
        if not found:
            self.process.kill()
            raise RuntimeError("no address in: " + self.first_line + self.process.stderr.read())
        self.url, self.host, self.port = found.group(1), found.group(2), int(found.group(3))

    def stop(self, sig=signal.SIGTERM):
        """Stops the server; returns its exit status and standard error."""
        self.process.send_signal(sig)
        try:
            status = self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            raise
        return status, self.process.stderr.read()

    def __enter__(self):
        return self

    def __exit__(self, *failure):
        if self.process.poll() is None:
            status, err = self.stop()
            if failure[0] is None and status != 0:
                raise AssertionError(f"the server ended with {status}: {err}")
        self.process.stdout.close()
        self.process.stderr.close()


class SharedServerTest(unittest.TestCase):
    """Tests that share one server, started for the class and stopped after it."""

    @classmethod
    def setUpClass(cls):
        cls.server = Server()
        cls.addClassCleanup(cls.server.__exit__, None, None, None)


def example_path(name):
    return os.path.join(EXAMPLES, name + ".json")


def program_output(*arguments):
    """The bytes a propsim command writes to the file OUT named in its arguments."""
    import tempfile
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "out.json")
        subprocess.run([PROGRAM, *[out if a == "OUT" else a for a in arguments]], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(out, "rb") as f:
            return f.read()


def program_stdout(*arguments):
    """The bytes a propsim command writes to standard output."""
    return subprocess.run([PROGRAM, *arguments], check=True, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL).stdout


def program_json(scenario_path, *options):
    """The document `propsim run SCENARIO --json` writes."""
    import json
    import tempfile
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "out.json")
        subprocess.run([PROGRAM, "run", scenario_path, "--json", out, *options], check=True,
                       stdout=subprocess.DEVNULL)
        with open(out) as f:
            return json.load(f)
