"""`pip install --no-index ./python` into a new virtual environment that has
nothing but pip (no setuptools or wheel reachable, no package index), from a
copy of the repository that is deleted before the installed package is used.
The libraries come from this build tree (PROPSIM_BUILD_DIR), built there if
they are not."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

from support import OFFICE, REPOSITORY, header_version

BUILD_DIR = os.environ.get("PROPSIM_BUILD_DIR")
# What the copy leaves out: build trees, version control, caches.
IGNORED = shutil.ignore_patterns(".git", "build", "build-*", "out", "__pycache__", "*.egg-info", ".hypothesis")

CHECK = """
import json, sys
import propsim
result = propsim.simulate(propsim.load_scenario(sys.argv[1]), "irr_after_tax", seed=42)
area = propsim.lookup("00601")["amount_1"]
with open("/proc/self/maps") as maps:
    libraries = sorted({line.split()[-1] for line in maps if "libpropsim" in line or "libzipstats" in line})
print(json.dumps({"version": propsim.__version__, "package": propsim.__file__, "mean": result.mean,
                  "libraries": libraries, "zip": area,
                  "numpy_loaded": "numpy" in sys.modules}))
"""


@unittest.skipUnless(BUILD_DIR, "PROPSIM_BUILD_DIR is not set")
class PipInstall(unittest.TestCase):
    def test_the_installed_package_stands_alone(self):
        import json
        import propsim
        expected_mean = propsim.simulate(OFFICE, "irr_after_tax", seed=42).mean
        with tempfile.TemporaryDirectory(prefix="propsim_install_") as folder:
            folder = Path(folder)
            source = folder / "source"
            shutil.copytree(REPOSITORY, source, ignore=IGNORED)
            scenario = folder / "office.json"
            shutil.copy(OFFICE, scenario)
            environment = {k: v for k, v in os.environ.items()
                           if k not in ("PYTHONPATH", "PROPSIM_LIBRARY", "PROPSIM_TOOLS_LIBRARY", "ZIPSTATS_LIBRARY")}
            subprocess.run([sys.executable, "-m", "venv", folder / "venv"], check=True)
            python = folder / "venv" / "bin" / "python"
            # pip's isolated build environment, with nothing to install in it.
            subprocess.run([python, "-m", "pip", "uninstall", "--yes", "--quiet", "setuptools", "wheel"],
                           env=environment, cwd=folder, capture_output=True, check=False)
            unavailable = subprocess.run([python, "-c", "import setuptools"], env=environment, cwd=folder,
                                         capture_output=True)
            self.assertNotEqual(unavailable.returncode, 0)
            install = [python, "-m", "pip", "install", "--no-index", "--no-cache-dir", "--quiet", source / "python"]
            # Without CMake the build stops at once, saying what it needs.
            refused = subprocess.run(install, env=dict(environment, PATH=str(python.parent)), cwd=folder,
                                     capture_output=True, text=True)
            self.assertNotEqual(refused.returncode, 0)
            self.assertIn("propsim: cmake is not on PATH; the libraries need CMake 3.20 or newer",
                          refused.stdout + refused.stderr)
            installed = subprocess.run(install, env=environment, cwd=folder, capture_output=True, text=True)
            self.assertEqual(installed.returncode, 0, installed.stdout + installed.stderr)
            shutil.rmtree(source)

            ran = subprocess.run([python, "-c", CHECK, scenario], env=environment, cwd=folder,
                                 capture_output=True, text=True)
            self.assertEqual(ran.returncode, 0, ran.stderr)
            shown = json.loads(ran.stdout)
            site = folder / "venv" / "lib"
            self.assertEqual(shown["version"], header_version())
            self.assertTrue(Path(shown["package"]).is_relative_to(site), shown["package"])
            self.assertEqual(len(shown["libraries"]), 3, shown["libraries"])
            for library in shown["libraries"]:
                self.assertTrue(Path(library).is_relative_to(site), library)
            self.assertEqual(shown["mean"], expected_mean)
            self.assertEqual(shown["zip"], 9888.0)
            self.assertFalse(shown["numpy_loaded"])
            self.assertTrue((Path(shown["package"]).parent / "py.typed").exists())


if __name__ == "__main__":
    unittest.main()
