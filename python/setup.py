"""Builds the package with the libraries inside it: the libraries are built
with CMake from the repository this folder belongs to (or taken from the build
tree named by PROPSIM_BUILD_DIR, built there if they are not), installed into
a staging folder so that they find each other beside the package, and copied
into the package, with the module of the scenario's fields that the build
writes from the library's list. The package's version is the libraries', from
their header.
"""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import setup
from setuptools.command.build_py import build_py
from setuptools.dist import Distribution

SOURCE = Path(__file__).resolve().parent.parent
HEADER = SOURCE / "propsim" / "include" / "propsim.h"
# The libraries the package holds, and the target that writes its _fields.py.
LIBRARIES = ("propsim", "zipstats", "propsim_tools")
FIELDS_TARGET = "propsim_python_package"


def version():
    """MAJOR.MINOR.PATCH from the public header, where the version is kept."""
    if not HEADER.exists():
        sys.exit(f"propsim: {HEADER} not found; build the package from a clone of the repository")
    text = HEADER.read_text()
    parts = [re.search(rf"^#define PROPSIM_VERSION_{p} (\d+)$", text, re.M) for p in ("MAJOR", "MINOR", "PATCH")]
    if not all(parts):
        sys.exit(f"propsim: no PROPSIM_VERSION_MAJOR, _MINOR and _PATCH in {HEADER}")
    return ".".join(p.group(1) for p in parts)


def run(*command):
    print("+", " ".join(map(str, command)), flush=True)
    subprocess.run([str(c) for c in command], check=True)


class BuildWithLibraries(build_py):
    """build_py, then the libraries built with CMake and copied into the package."""

    def run(self):
        super().run()
        build_dir = os.environ.get("PROPSIM_BUILD_DIR")
        if build_dir:
            build_dir = Path(build_dir).resolve()
        else:
            build_dir = Path(self.get_finalized_command("build").build_temp).resolve() / "cmake"
            generator = ["-G", "Ninja"] if shutil.which("ninja") else []
            run("cmake", "-S", SOURCE, "-B", build_dir, *generator, "-DCMAKE_BUILD_TYPE=Release",
                "-DPROPSIM_BUILD_TESTS=OFF", "-DPROPSIM_BUILD_BENCHMARKS=OFF")
        run("cmake", "--build", build_dir, "--parallel", "--target", *LIBRARIES, FIELDS_TARGET)
        staging = Path(self.build_lib).resolve().parent / "propsim-staging"
        shutil.rmtree(staging, ignore_errors=True)
        for component in ("runtime", "python"):
            run("cmake", "--install", build_dir, "--prefix", staging, "--component", component)
        package = Path(self.build_lib) / "propsim"
        for pattern in [f"lib{name}.so.[0-9]" for name in LIBRARIES] + ["propsim/_fields.py"]:
            found = sorted(staging.rglob(pattern))
            if len(found) != 1:
                sys.exit(f"propsim: expected one {pattern} in {staging}, found {found}")
            shutil.copyfile(found[0], package / found[0].name)  # the file, not the link


class WithLibraries(Distribution):
    """A distribution with native code: its wheel is for this platform."""

    def has_ext_modules(self):
        return True


setup(version=version(), cmdclass={"build_py": BuildWithLibraries}, distclass=WithLibraries)
