"""Property descriptions through the program: the starter file runs as
`init` writes it, and an expanded file runs to the same bits as its source."""
import json
import os
import shutil
import subprocess
import tempfile
import unittest

PROGRAM = os.environ["PROPSIM_PROGRAM"]
EXAMPLES = os.environ["PROPSIM_EXAMPLES"]


def propsim(*arguments, cwd, stdin=None):
    return subprocess.run([PROGRAM, *arguments], cwd=cwd, input=stdin, capture_output=True,
                          text=True, timeout=120)


def runs(document_text):
    """The runs of a report, without the file's name they were run from."""
    runs = json.loads(document_text)["runs"]
    for run in runs:
        del run["file"]
    return runs


class PropertyFiles(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder)

    def test_the_starter_file_runs_as_written_and_is_never_written_over(self):
        starter = propsim("init", cwd=self.folder)
        self.assertEqual(starter.returncode, 0, starter.stderr)
        self.assertIn('"property": {', starter.stdout)
        ran = propsim("run", "/dev/stdin", "--seed", "4", "--strict", cwd=self.folder,
                      stdin=starter.stdout)
        self.assertEqual(ran.returncode, 0, ran.stderr)
        self.assertIn("Starter apartment building", ran.stdout)

        written = propsim("init", "starter.json", cwd=self.folder)
        self.assertEqual(written.returncode, 0, written.stderr)
        path = os.path.join(self.folder, "starter.json")
        with open(path) as f:
            self.assertEqual(f.read(), starter.stdout)
        with open(path, "w") as f:
            f.write("{}")
        again = propsim("init", "starter.json", cwd=self.folder)
        self.assertEqual(again.returncode, 2)
        self.assertIn("starter.json: the file exists", again.stderr)
        with open(path) as f:
            self.assertEqual(f.read(), "{}")

    def test_expand_then_run_is_run(self):
        sources = [os.path.join(EXAMPLES, name) for name in sorted(os.listdir(EXAMPLES))
                   if name.endswith(".json")]
        sources.append(os.path.join(self.folder, "starter.json"))
        propsim("init", "starter.json", cwd=self.folder)
        for source in sources:
            with self.subTest(source=os.path.basename(source)):
                expanded = os.path.join(self.folder, "expanded.json")
                done = propsim("expand", source, "-o", expanded, cwd=self.folder)
                self.assertEqual(done.returncode, 0, done.stderr)
                with open(expanded) as f:
                    self.assertNotIn('"property"', f.read())
                reports = [propsim("run", path, "--measure", "all", "--seed", "9", "--json", "-",
                                   "--quiet", cwd=self.folder) for path in (source, expanded)]
                for report in reports:
                    self.assertEqual(report.returncode, 0, report.stderr)
                self.assertEqual(runs(reports[0].stdout), runs(reports[1].stdout))


if __name__ == "__main__":
    unittest.main()
