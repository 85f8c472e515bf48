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
    from .simulation import _Outputs, _propsim, _Scenario, _TraceCallback
    _propsim()
    library = load_library("propsim_tools", "PROPSIM_TOOLS_LIBRARY")
    library.propsim_tools_read_scenario.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char_p,
                                                    ctypes.POINTER(ctypes.c_void_p)]
    library.propsim_tools_summarise.argtypes = [ctypes.POINTER(ctypes.c_double), ctypes.POINTER(ctypes.c_double),
                                                ctypes.c_double, ctypes.c_int, ctypes.c_double,
                                                ctypes.POINTER(ctypes.c_void_p)]
    library.propsim_tools_simulate.argtypes = [ctypes.POINTER(_Scenario), ctypes.POINTER(_Outputs), ctypes.c_uint32,
                                               ctypes.c_int, _TraceCallback, ctypes.c_void_p,
                                               ctypes.POINTER(ctypes.c_void_p)]
    library.propsim_tools_simulate_each.argtypes = [ctypes.POINTER(_Scenario), ctypes.POINTER(_Outputs),
                                                    ctypes.c_size_t, ctypes.c_uint32, ctypes.POINTER(ctypes.c_void_p)]
    library.propsim_tools_proforma.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char_p, ctypes.c_int,
                                               ctypes.POINTER(ctypes.c_void_p)]
    library.propsim_tools_sensitivity.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char_p, ctypes.c_int,
                                                  ctypes.c_uint, ctypes.c_double, ctypes.c_uint,
                                                  ctypes.POINTER(ctypes.c_void_p)]
    for entry in (library.propsim_tools_read_scenario, library.propsim_tools_summarise,
                  library.propsim_tools_simulate, library.propsim_tools_simulate_each, library.propsim_tools_proforma,
                  library.propsim_tools_sensitivity):
        entry.restype = ctypes.c_int
    return library


@loaded_once
def _free():
    """propsim_tools_free, called keeping the interpreter lock: freeing takes
    less than winning the lock back from the threads that wait for it."""
    library = _tools()
    free = ctypes.PyDLL(library._name, handle=library._handle).propsim_tools_free
    free.argtypes = [ctypes.c_void_p]
    free.restype = None
    return free


def call(entry_name, *arguments):
    """Calls the entry with `arguments` and the document pointer; returns the
    document's JSON as Python values. Bad input raises ValueError with the
    program's message."""
    document = ctypes.c_void_p()
    status = getattr(_tools(), entry_name)(*arguments, ctypes.byref(document))
    return _document(entry_name, status, _taken_text(document.value))


def call_each(entry_name, count, *arguments):
    """Calls an entry that fills one document for each of `count` things with
    `arguments` and the documents' array; returns the documents' JSON. Raises
    as call() does for the first that failed."""
    documents = (ctypes.c_void_p * count)()
    status = getattr(_tools(), entry_name)(*arguments, documents)
    texts = [_taken_text(d) for d in documents]
    if status == _OK:
        return [json.loads(text) for text in texts]
    failed = max((i for i, d in enumerate(documents) if d), default=None)
    return _document(entry_name, status, "" if failed is None else texts[failed])


def _taken_text(document):
    """The text of a document of the library, which it then frees."""
    try:
        return ctypes.string_at(document).decode() if document else ""
    finally:
        _free()(document)


def _document(entry_name, status, text):
    """The JSON of an entry's document, or its failure raised."""
    if status == _OK:
        return json.loads(text)
    if status == _BAD_INPUT:
        raise ValueError(text)
    raise RuntimeError(f"{entry_name} failed: {text or 'no reason given'}")
