"""The programs' outputs from the outside: what no output may name, a report
that cannot be written, and what a signal leaves behind."""
import glob
import json
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
import xml.dom.minidom

PROGRAM = os.environ["PROPSIM_PROGRAM"]
ZIPSTATS = os.environ.get("ZIPSTATS_PROGRAM")
EXAMPLES = os.environ["PROPSIM_EXAMPLES"]
SCENARIO = os.path.join(EXAMPLES, "eight-units-loan.json")

# Every output option of every subcommand, with the options that make the
# command quick and its output a file.
OUTPUT_OPTIONS = [
    ("run", "--json"), ("run", "--csv"), ("run", "--svg"), ("run", "--cdf"), ("run", "--trace"),
    ("expand", "-o"),
    ("proforma", "--json"), ("proforma", "--csv"),
    ("sensitivity", "--json"), ("sensitivity", "--csv"), ("sensitivity", "--svg"),
]


def run(arguments, cwd, **streams):
    return subprocess.run([PROGRAM, *arguments], cwd=cwd, capture_output=not streams, text=True,
                          timeout=120, **streams)


def leftovers(folder):
    return glob.glob(os.path.join(folder, "**", "*.tmp-*"), recursive=True)


class ScenarioFolder(unittest.TestCase):
    """Each test in a folder of its own holding s.json."""

    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder)
        self.scenario = os.path.join(self.folder, "s.json")
        shutil.copy(SCENARIO, self.scenario)
        with open(self.scenario, "rb") as f:
            self.original = f.read()


class OutputNamingAnInput(ScenarioFolder):
    def test_no_output_option_may_name_the_scenario_by_any_spelling(self):
        os.symlink("s.json", os.path.join(self.folder, "link.json"))
        os.link(self.scenario, os.path.join(self.folder, "hard.json"))
        os.mkdir(os.path.join(self.folder, "sub"))
        spellings = ["s.json", "./s.json", self.scenario, "link.json", "hard.json", "sub/../s.json"]
        for command, option in OUTPUT_OPTIONS:
            for spelling in spellings:
                with self.subTest(command=command, option=option, output=spelling):
                    seeded = ["--seed", "1"] if command in ("run", "sensitivity") else []
                    done = run([command, "s.json", option, spelling, *seeded], self.folder)
                    self.assertEqual(done.returncode, 2, done.stderr)
                    self.assertRegex(done.stderr,
                                     rf"^propsim: {option} \S+: the output would replace the input s.json\n$")
                    with open(self.scenario, "rb") as f:
                        self.assertEqual(f.read(), self.original)
                    self.assertEqual(leftovers(self.folder), [])

    def test_one_of_several_scenarios_is_refused_too(self):
        shutil.copy(SCENARIO, os.path.join(self.folder, "t.json"))
        done = run(["run", "s.json", "t.json", "--json", "t.json"], self.folder)
        self.assertEqual(done.returncode, 2)
        self.assertIn("--json t.json: the output would replace the input t.json", done.stderr)

    def test_two_options_naming_one_file_are_refused(self):
        cases = [["proforma", "s.json", "--json", "out", "--csv", "./out"],
                 ["sensitivity", "s.json", "--json", "out", "--svg", "sub/../out"],
                 ["run", "s.json", "--json", "out", "--trace", "out"]]
        os.mkdir(os.path.join(self.folder, "sub"))
        for arguments in cases:
            with self.subTest(arguments=arguments):
                done = run(arguments, self.folder)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertIn("two outputs would both be written to", done.stderr)
                self.assertFalse(os.path.exists(os.path.join(self.folder, "out")))


class ReportThatCannotBeWritten(ScenarioFolder):
    """A full device as standard output, or as standard error when a document
    takes standard output: exit status 1, and no output put in place."""

    def test_every_subcommand_fails_on_a_full_standard_output(self):
        cases = [
            [PROGRAM, "run", "s.json", "--seed", "1", "--json", "out.json"],
            [PROGRAM, "run", "s.json", "s.json", "--seed", "1", "--quiet"],
            [PROGRAM, "expand", "s.json"],
            [PROGRAM, "proforma", "s.json", "--csv", "out.csv"],
            [PROGRAM, "sensitivity", "s.json", "--seed", "1", "--svg", "out.svg"],
            [PROGRAM, "fields"],
            [PROGRAM, "fields", "--markdown"],
            [PROGRAM, "--help"],
            [PROGRAM, "--version"],
        ]
        if ZIPSTATS:
            cases += [[ZIPSTATS, "94027", "--csv", "out.csv"], [ZIPSTATS, "--version"]]
        for arguments in cases:
            with self.subTest(arguments=arguments[1:]), open("/dev/full", "w") as full:
                done = subprocess.run(arguments, cwd=self.folder, stdout=full, stderr=subprocess.PIPE,
                                      text=True, timeout=120)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertRegex(done.stderr, r"(propsim|zipstats): cannot write to standard output\n$")
                self.assertEqual(sorted(os.listdir(self.folder)), ["s.json"])

    def test_a_document_on_standard_output_with_the_summary_lost_on_standard_error(self):
        cases = [
            [PROGRAM, "run", "s.json", "--seed", "1", "--json", "-", "--csv", "out.csv"],
            [PROGRAM, "proforma", "s.json", "--json", "-", "--csv", "out.csv"],
            [PROGRAM, "sensitivity", "s.json", "--seed", "1", "--csv", "-", "--svg", "out.svg"],
        ]
        if ZIPSTATS:
            cases.append([ZIPSTATS, "94027", "--json", "-", "--csv", "out.csv"])
        for arguments in cases:
            with self.subTest(arguments=arguments[1:]), open("/dev/full", "w") as full:
                done = subprocess.run(arguments, cwd=self.folder, stdout=subprocess.DEVNULL, stderr=full,
                                      timeout=120)
                self.assertEqual(done.returncode, 1)
                self.assertEqual(sorted(os.listdir(self.folder)), ["s.json"])


class TextFromAFile(ScenarioFolder):
    """A name with NUL, ESC, BEL and U+FFFE, in a file whose own name holds a
    lone surrogate's bytes: every chart stays well-formed XML and no raw
    control character reaches the terminal."""

    def test_charts_stay_well_formed_and_the_terminal_sees_escapes(self):
        with open(SCENARIO) as f:
            scenario = json.loads("".join(line for line in f if not line.lstrip().startswith("//")))
        scenario["name"] = "A\u0000B\u001b[2JC\u0007D\ufffeE"
        scenario["currency"] = "\u001b]0;title\u0007"
        name = b"x\xed\xa0\x80.json"
        with open(os.path.join(os.fsencode(self.folder), name), "w") as f:
            json.dump(scenario, f)
        commands = [["run", name, "--seed", "1", "--svg", "h.svg", "--cdf", "c.svg", "--measure", "irr_after_tax"],
                    ["sensitivity", name, "--seed", "1", "--svg", "t.svg"],
                    ["proforma", name],
                    ["run", name, "x.json", "--seed", "1"]]
        for arguments in commands:
            with self.subTest(command=arguments[0]):
                done = subprocess.run([PROGRAM, *arguments], cwd=self.folder, capture_output=True, timeout=120)
                if "x.json" in arguments:  # a second, missing file: its message names it
                    self.assertEqual(done.returncode, 2)
                else:
                    self.assertEqual(done.returncode, 0, done.stderr)
                for stream in (done.stdout, done.stderr):
                    self.assertEqual([b for b in stream if b < 0x20 and b != 0x0a], [], stream)
                    self.assertNotIn(b"\xed\xa0\x80", stream)
                self.assertNotIn(b"\xef\xbf\xbe", done.stdout)
        shown = subprocess.run([PROGRAM, "proforma", name], cwd=self.folder, capture_output=True, timeout=120)
        self.assertIn(b"A\\x00B\\x1B[2JC\\x07D\\uFFFEE", shown.stdout)
        for chart in ("h.svg", "c.svg", "t.svg"):
            with self.subTest(chart=chart):
                xml.dom.minidom.parse(os.path.join(self.folder, chart))


class EndedBySignal(ScenarioFolder):
    """A batch ended mid-run leaves no temporary file and no output, and the
    program ends as the signal would."""

    def test_a_batch_killed_mid_run_leaves_nothing_behind(self):
        files = []
        for i in range(40):
            files.append(f"s{i}.json")
            shutil.copy(SCENARIO, os.path.join(self.folder, files[-1]))
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                batch = subprocess.Popen(
                    [PROGRAM, "run", *files, "--measure", "all", "--seed", "1", "--threads", "2", "--quiet",
                     "--trace", "trace.txt", "--csv", "out.csv", "--svg", "out.svg", "--json", "out.json"],
                    cwd=self.folder, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                # Killed once a run's CSV or SVG is being put together, besides the trace's.
                deadline = time.monotonic() + 30
                while len(leftovers(self.folder)) < 2 and batch.poll() is None and time.monotonic() < deadline:
                    time.sleep(0.005)
                self.assertIsNone(batch.poll(), "the batch ended before it could be killed")
                batch.send_signal(sig)
                _, err = batch.communicate(timeout=30)
                self.assertEqual(batch.returncode, -sig, err)
                self.assertEqual(leftovers(self.folder), [])
                self.assertEqual(sorted(f for f in os.listdir(self.folder) if f.startswith(("out", "trace"))), [])


if __name__ == "__main__":
    unittest.main()
