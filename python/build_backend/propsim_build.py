"""Builds the propsim package's wheel with the standard library alone, so that
`pip install ./python` needs no package index and no setuptools or wheel in
the interpreter: pip's isolated build environment has nothing to install.

The libraries are built with CMake from the repository this folder belongs to
(or taken from the build tree named by PROPSIM_BUILD_DIR, built there if they
are not), installed into a staging folder so that they find each other beside
the package, and copied into the package with the module of the scenario's
fields that the build writes from the library's list. The package's version
is the libraries', from their header.
"""

import base64
import hashlib
import os
import re
import shutil
import subprocess
import sys
import sysconfig
import tempfile
import zipfile
from pathlib import Path

PROJECT = Path(__file__).resolve().parent.parent
SOURCE = PROJECT.parent
HEADER = SOURCE / "propsim" / "include" / "propsim.h"
# The libraries the package holds, and the target that writes its _fields.py.
LIBRARIES = ("propsim", "zipstats", "propsim_tools")
FIELDS_TARGET = "propsim_python_package"

NAME = "propsim"
SUMMARY = "Income-property investment simulation under uncertainty, and ZIP-area statistics"
REQUIRES_PYTHON = ">=3.9"
EXTRAS = {"numpy": ["numpy"], "pandas": ["pandas"], "dask": ["distributed"]}
NEEDED = ("CMake 3.20 or newer, a C++20 compiler (g++ 12 or clang++ 14), nlohmann-json and CLI11; "
          "on Debian `bash scripts/setup.sh` in the repository installs them")


def fail(message):
    sys.exit(f"propsim: {message}")


def version():
    """MAJOR.MINOR.PATCH from the public header, where the version is kept."""
    if not HEADER.exists():
        fail(f"{HEADER} not found; build the package from a clone of the repository")
    text = HEADER.read_text()
    parts = [re.search(rf"^#define PROPSIM_VERSION_{p} (\d+)$", text, re.M) for p in ("MAJOR", "MINOR", "PATCH")]
    if not all(parts):
        fail(f"no PROPSIM_VERSION_MAJOR, _MINOR and _PATCH in {HEADER}")
    return ".".join(p.group(1) for p in parts)


def run(what, *command):
    """Runs a step of the build; a failure names the step and what it needs."""
    print("+", " ".join(map(str, command)), file=sys.stderr, flush=True)
    if subprocess.run([str(c) for c in command]).returncode != 0:
        fail(f"{what} failed (above); the libraries need {NEEDED}")


def built_files(work):
    """The package's files built into `work`: the sources, the generated fields
    module and the libraries, as the paths they take in the wheel."""
    if shutil.which("cmake") is None:
        fail(f"cmake is not on PATH; the libraries need {NEEDED}")
    build_dir = os.environ.get("PROPSIM_BUILD_DIR")
    if build_dir:
        build_dir = Path(build_dir).resolve()
    else:
        build_dir = work / "cmake"
        generator = ["-G", "Ninja"] if shutil.which("ninja") else []
        run("configuring the libraries", "cmake", "-S", SOURCE, "-B", build_dir, *generator,
            "-DCMAKE_BUILD_TYPE=Release", "-DPROPSIM_BUILD_TESTS=OFF", "-DPROPSIM_BUILD_BENCHMARKS=OFF")
    run("building the libraries", "cmake", "--build", build_dir, "--parallel", "--target", *LIBRARIES,
        FIELDS_TARGET)
    staging = work / "staging"
    for component in ("runtime", "python"):
        run("installing the libraries", "cmake", "--install", build_dir, "--prefix", staging,
            "--component", component)
    files = {f"{NAME}/{p.name}": p for p in sorted((PROJECT / NAME).iterdir())
             if p.suffix == ".py" or p.name == "py.typed"}
    for pattern in [f"lib{name}.so.[0-9]" for name in LIBRARIES] + [f"{NAME}/_fields.py"]:
        found = sorted(staging.rglob(pattern))
        if len(found) != 1:
            fail(f"expected one {pattern} in {staging}, found {found}")
        files[f"{NAME}/{found[0].name}"] = found[0].resolve()  # the file, not the link
    return files


def metadata(version_text):
    lines = ["Metadata-Version: 2.1", f"Name: {NAME}", f"Version: {version_text}", f"Summary: {SUMMARY}",
             f"Requires-Python: {REQUIRES_PYTHON}"]
    for extra, needs in EXTRAS.items():
        lines.append(f"Provides-Extra: {extra}")
        lines += [f'Requires-Dist: {need}; extra == "{extra}"' for need in needs]
    lines.append("Description-Content-Type: text/markdown")
    return "\n".join(lines) + "\n\n" + (PROJECT / "README.md").read_text()


def record_line(path, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{path},sha256={digest},{len(data)}"


def platform_tag():
    return re.sub(r"[-.]", "_", sysconfig.get_platform())


# PEP 517 hooks: pip asks for the wheel's build requirements, then the wheel.

def get_requires_for_build_wheel(config_settings=None):
    return []


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    version_text = version()
    # The libraries are called through ctypes, not built against Python: any
    # Python 3 on this platform can load them.
    tag = f"py3-none-{platform_tag()}"
    dist_info = f"{NAME}-{version_text}.dist-info"
    with tempfile.TemporaryDirectory(prefix="propsim_wheel_") as work:
        contents = {path: source.read_bytes() for path, source in built_files(Path(work)).items()}
    contents[f"{dist_info}/METADATA"] = metadata(version_text).encode()
    contents[f"{dist_info}/WHEEL"] = (f"Wheel-Version: 1.0\nGenerator: propsim_build\n"
                                      f"Root-Is-Purelib: false\nTag: {tag}\n").encode()
    record = [record_line(path, data) for path, data in contents.items()] + [f"{dist_info}/RECORD,,"]
    contents[f"{dist_info}/RECORD"] = ("\n".join(record) + "\n").encode()
    wheel_name = f"{NAME}-{version_text}-{tag}.whl"
    with zipfile.ZipFile(Path(wheel_directory) / wheel_name, "w", zipfile.ZIP_DEFLATED) as wheel:
        for path, data in contents.items():
            wheel.writestr(path, data)
    return wheel_name
