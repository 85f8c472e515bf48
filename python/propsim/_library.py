"""Finding and loading the shared libraries with ctypes."""

import ctypes
import os
import threading
from pathlib import Path

# The major version of the libraries' ABI that this package is written for;
# it is the number after ".so." in their file names.
ABI_MAJOR = 1

_loading = threading.RLock()  # a library may load another first


def _search_folders():
    """The package's own folder and its parent, then the library folder of an
    installed tree, recorded at installation relative to the package."""
    here = Path(__file__).resolve().parent
    folders = [here, here.parent]
    try:
        from . import _install_layout
    except ImportError:
        pass
    else:
        folders.append((here / _install_layout.LIBRARY_DIR).resolve())
    return folders


def load_library(name, environment_variable):
    """Loads lib<name>: from the path in `environment_variable` when it is set,
    else from beside the package or its installed library folder, else through
    the system's loader (LD_LIBRARY_PATH, the loader cache)."""
    explicit = os.environ.get(environment_variable)
    if explicit:
        return ctypes.CDLL(explicit)
    file_names = [f"lib{name}.so.{ABI_MAJOR}", f"lib{name}.so"]
    for folder in _search_folders():
        for file_name in file_names:
            candidate = folder / file_name
            if candidate.exists():
                return ctypes.CDLL(str(candidate))
    try:
        return ctypes.CDLL(file_names[0])
    except OSError as error:
        raise OSError(
            f"cannot find lib{name}: set {environment_variable} to its path, or install it "
            f"where the system's loader finds it ({error})") from None


def loaded_once(load):
    """Wraps `load` (which returns a configured library) so that it runs once,
    on the first call from any thread; later calls return its result."""
    library = None

    def get():
        nonlocal library
        if library is None:
            with _loading:
                if library is None:
                    library = load()
        return library

    get.__doc__ = load.__doc__
    return get
