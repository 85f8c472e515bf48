"""The commit-message check against messages in form and out of it."""

import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from commit_msg import problems  # noqa: E402

BODY = "\n\nThe reason for it, in a sentence or two.\n"


class CommitMessage(unittest.TestCase):
    def test_messages_in_form_pass(self):
        for message in [
            "Split the server's routes into a table" + BODY,
            "A" * 72 + BODY,
            "Embed the page in the program" + BODY,
            "Process each file once" + BODY,
            "Add a check\n\nWhy.\n# Please enter the commit message\n",
            "Merge branch 'gates'\n",
            "Revert \"Add a check\"\n",
            "fixup! Add a check\n",
            "Add a check" + BODY + "# ------------------------ >8 ------------------------\ndiff --git a b\n",
        ]:
            with self.subTest(message=message):
                self.assertEqual(problems(message), [])

    def test_each_fault_is_named(self):
        for message, fault in [
            ("", "empty"),
            ("# only a comment\n", "empty"),
            ("A" * 73 + BODY, "73 characters"),
            ("Fuzz: the reader's seeds" + BODY, "label (Fuzz:)"),
            ("add a check" + BODY, "capital letter"),
            ("Added a check" + BODY, '"Added"'),
            ("Adding a check" + BODY, '"Adding"'),
            ("Adds a check" + BODY, '"Adds"'),
            ("Add a check." + BODY, "full stop"),
            ("Add a check; mend the docs" + BODY, "one commit a change"),
            ("Add a check\nWhy.\n", "blank line"),
            ("Add a check\n", "body"),
            ("Add a check\n\n\n", "body"),
        ]:
            with self.subTest(message=message):
                found = problems(message)
                self.assertEqual(len(found), 1, found)
                self.assertIn(fault, found[0])

    def test_as_a_hook_it_refuses_with_the_reasons(self):
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "commit_msg.py")
        with tempfile.TemporaryDirectory() as folder:
            for message, status in [("Add a check" + BODY, 0), ("Added a check\n", 1)]:
                path = os.path.join(folder, "COMMIT_EDITMSG")
                with open(path, "w", encoding="utf-8") as f:
                    f.write(message)
                done = subprocess.run([sys.executable, script, path], capture_output=True, text=True)
                self.assertEqual(done.returncode, status, done.stderr)
                self.assertEqual(bool(done.stderr), status != 0, done.stderr)


if __name__ == "__main__":
    unittest.main()
