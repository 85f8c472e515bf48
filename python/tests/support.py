"""What the tests share: the examples, the propsim program, and a scenario
read from an example."""

import os
import subprocess
from pathlib import Path

PROGRAM = os.environ.get("PROPSIM_PROGRAM")
REPOSITORY = Path(__file__).resolve().parents[2]
EXAMPLES = Path(os.environ.get("PROPSIM_EXAMPLES", REPOSITORY / "examples"))
OFFICE = EXAMPLES / "office-loan-reserve.json"
APARTMENTS = EXAMPLES / "apartments-cash.json"


def run_program(*arguments, folder):
    """The propsim program's completed process, run in `folder`."""
    return subprocess.run([PROGRAM, *arguments], cwd=folder, capture_output=True, text=True, check=False)


def header_version():
    """MAJOR.MINOR.PATCH as the libraries' public header defines it."""
    text = (REPOSITORY / "propsim" / "include" / "propsim.h").read_text()
    parts = {}
    for line in text.splitlines():
        words = line.split()
        if len(words) == 3 and words[0] == "#define" and words[1].startswith("PROPSIM_VERSION_"):
            parts[words[1][len("PROPSIM_VERSION_"):]] = words[2]
    return f"{parts['MAJOR']}.{parts['MINOR']}.{parts['PATCH']}"
