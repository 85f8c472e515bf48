#!/usr/bin/env python3
"""Checks a commit message as CONTRIBUTING.md says one reads: a subject of at
most 72 characters in the imperative, a blank line, and a body that says why.
As git's commit-msg hook it is given the message's file and refuses the commit
with the reasons; install it once per clone with

    ln -sf "$PWD/scripts/commit_msg.py" "$(git rev-parse --git-path hooks)/commit-msg"

Merges, reverts and fixup or squash commits (to be folded away) are let through.
Standard library only, any Python 3."""

from __future__ import annotations

import re
import sys

SUBJECT_LIMIT = 72

# Words that end like a past tense, a gerund or a third person and are
# imperatives themselves.
IMPERATIVES = {
    "embed", "exceed", "feed", "heed", "need", "proceed", "seed", "shed", "shred", "speed", "succeed",
    "bring", "ring", "sing", "spring", "string",
    "access", "address", "bias", "bypass", "compress", "discuss", "express", "focus", "pass",
    "process", "redress", "stress",
}

EXEMPT = re.compile(r"^(Merge |Revert |fixup! |squash! |amend! )")
SCISSORS = "# ------------------------ >8 ------------------------"


def message_lines(text: str) -> list[str]:
    """The message as git keeps it: comment lines and what follows the
    scissors line left out, trailing blank lines dropped."""
    lines = []
    for line in text.splitlines():
        if line == SCISSORS:
            break
        if not line.startswith("#"):
            lines.append(line.rstrip())
    while lines and not lines[-1]:
        lines.pop()
    while lines and not lines[0]:
        lines.pop(0)
    return lines


def is_imperative(word: str) -> bool:
    """A rough test of the subject's first word: "Add", not "Added",
    "Adding" or "Adds"."""
    w = word.lower()
    if w in IMPERATIVES:
        return True
    return not (w.endswith("ed") or w.endswith("ing") or (w.endswith("s") and not w.endswith("ss")))


def problems(text: str) -> list[str]:
    """Each way the message departs from the form, as a sentence; none for a
    message in form."""
    lines = message_lines(text)
    if not lines:
        return ["the message is empty"]
    subject = lines[0]
    if EXEMPT.match(subject):
        return []
    found = []
    if len(subject) > SUBJECT_LIMIT:
        found.append(f"the subject has {len(subject)} characters; at most {SUBJECT_LIMIT}")
    first = subject.split()[0] if subject.split() else ""
    if first.endswith(":"):
        found.append(f"the subject starts with a label ({first}); say what the commit does, in the imperative")
    elif not first[:1].isupper():
        found.append("start the subject with a capital letter")
    elif not is_imperative(first):
        found.append(f"the subject starts with \"{first}\"; use the imperative (\"Add\", not \"Added\" or \"Adds\")")
    if subject.endswith("."):
        found.append("end the subject without a full stop")
    if ";" in subject:
        found.append("the subject joins changes with ';'; make one commit a change")
    if len(lines) > 1 and lines[1]:
        found.append("leave a blank line between the subject and the body")
    if not any(line for line in lines[1:]):
        found.append("add a body that says why the change is made")
    return found


def main(argv: list[str]) -> int:
    if len(argv) != 2:
        print("usage: commit_msg.py MESSAGE_FILE", file=sys.stderr)
        return 2
    with open(argv[1], encoding="utf-8", errors="replace") as f:
        found = problems(f.read())
    for problem in found:
        print(f"commit message: {problem}", file=sys.stderr)
    if found:
        print("commit message: see \"How a commit reads\" in CONTRIBUTING.md", file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
