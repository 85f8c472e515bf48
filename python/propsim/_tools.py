"""libpropsim_tools: the propsim program's own scenario reader and run summary,
each entry taking text or numbers and giving back a JSON document."""

import ctypes
import json

from ._library import loaded_once, load_library

_OK, _BAD_INPUT = 0, 1


@loaded_once
def _tools():
    """libpropsim_tools, loaded after libpropsim, which it links (so that the
    loader finds that one already loaded, wherever it came from)."""
    from .simulation import _propsim
    _propsim()
    library = load_library("propsim_tools", "PROPSIM_TOOLS_LIBRARY")
    library.propsim_tools_read_scenario.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char_p,
                                                    ctypes.POINTER(ctypes.c_void_p)]
    library.propsim_tools_summarise.argtypes = [ctypes.POINTER(ctypes.c_double), ctypes.POINTER(ctypes.c_double),
                                                ctypes.c_double, ctypes.c_int, ctypes.c_double,
                                                ctypes.POINTER(ctypes.c_void_p)]
    library.propsim_tools_proforma.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char_p, ctypes.c_int,
                                               ctypes.POINTER(ctypes.c_void_p)]
    library.propsim_tools_sensitivity.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char_p, ctypes.c_int,
                                                  ctypes.c_uint, ctypes.c_double, ctypes.c_uint,
                                                  ctypes.POINTER(ctypes.c_void_p)]
    library.propsim_tools_solve.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char_p, ctypes.c_char_p,
                                            ctypes.c_char_p, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                                            ctypes.POINTER(ctypes.c_void_p)]
    library.propsim_tools_input_limit.argtypes = []
    library.propsim_tools_input_limit.restype = ctypes.c_size_t
    library.propsim_tools_free.argtypes = [ctypes.c_void_p]
    library.propsim_tools_free.restype = None
    for entry in (library.propsim_tools_read_scenario, library.propsim_tools_summarise,
                  library.propsim_tools_proforma, library.propsim_tools_sensitivity, library.propsim_tools_solve):
        entry.restype = ctypes.c_int
    return library


def input_limit() -> int:
    """The most bytes of a scenario the reader takes (the program's limit)."""
    return int(_tools().propsim_tools_input_limit())


def call(entry_name, *arguments):
    """Calls the entry with `arguments` and the document pointer; returns the
    document's JSON as Python values. Bad input raises ValueError with the
    program's message."""
    library = _tools()
    document = ctypes.c_void_p()
    status = getattr(library, entry_name)(*arguments, ctypes.byref(document))
    try:
        text = ctypes.string_at(document.value).decode() if document.value else ""
    finally:
        library.propsim_tools_free(document)
    if status == _OK:
        return json.loads(text)
    if status == _BAD_INPUT:
        raise ValueError(text)
    raise RuntimeError(f"{entry_name} failed: {text or 'no reason given'}")
