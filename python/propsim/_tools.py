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
    from .simulation import _Outputs, _propsim, _Scenario, _Summary, _TraceCallback
    _propsim()
    library = load_library("propsim_tools", "PROPSIM_TOOLS_LIBRARY")
    library.propsim_tools_read_scenario.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char_p,
                                                    ctypes.POINTER(ctypes.c_void_p)]
    library.propsim_tools_summarise.argtypes = [ctypes.POINTER(ctypes.c_double), ctypes.POINTER(ctypes.c_double),
                                                ctypes.c_double, ctypes.c_int, ctypes.c_double,
                                                ctypes.POINTER(ctypes.c_void_p)]
    library.propsim_tools_simulate.argtypes = [ctypes.POINTER(_Scenario), ctypes.POINTER(_Outputs), ctypes.c_uint32,
                                               ctypes.c_int, _TraceCallback, ctypes.c_void_p, ctypes.POINTER(_Summary),
                                               ctypes.POINTER(ctypes.c_void_p)]
    library.propsim_tools_simulate_each.argtypes = [ctypes.POINTER(_Scenario), ctypes.POINTER(_Outputs),
                                                    ctypes.c_size_t, ctypes.c_uint32, ctypes.POINTER(_Summary),
                                                    ctypes.POINTER(ctypes.c_void_p)]
    library.propsim_tools_batch_start.argtypes = [ctypes.POINTER(_Scenario), ctypes.POINTER(_Outputs),
                                                  ctypes.POINTER(_Summary), ctypes.c_size_t, ctypes.c_uint32,
                                                  ctypes.c_uint, ctypes.POINTER(ctypes.c_void_p),
                                                  ctypes.POINTER(ctypes.c_void_p)]
    library.propsim_tools_batch_work.argtypes = [ctypes.c_void_p]
    library.propsim_tools_batch_work.restype = None
    library.propsim_tools_batch_work_until_joined.argtypes = [ctypes.c_void_p, ctypes.c_uint]
    library.propsim_tools_batch_work_until_joined.restype = ctypes.c_int
    library.propsim_tools_batch_wait.argtypes = [ctypes.c_void_p, ctypes.c_size_t]
    library.propsim_tools_batch_wait.restype = ctypes.c_int
    library.propsim_tools_batch_finish.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_void_p)]
    library.propsim_tools_proforma.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char_p, ctypes.c_int,
                                               ctypes.POINTER(ctypes.c_void_p)]
    library.propsim_tools_sensitivity.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char_p, ctypes.c_int,
                                                  ctypes.c_uint, ctypes.c_double, ctypes.c_double, ctypes.c_uint,
                                                  ctypes.POINTER(ctypes.c_void_p)]
    library.propsim_tools_solve.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char_p, ctypes.c_char_p,
                                            ctypes.c_char_p, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                                            ctypes.POINTER(ctypes.c_void_p)]
    library.propsim_tools_init.argtypes = [ctypes.POINTER(ctypes.c_void_p)]
    library.propsim_tools_input_limit.argtypes = []
    library.propsim_tools_input_limit.restype = ctypes.c_size_t
    for entry in (library.propsim_tools_read_scenario, library.propsim_tools_summarise,
                  library.propsim_tools_simulate, library.propsim_tools_simulate_each,
                  library.propsim_tools_batch_start, library.propsim_tools_batch_finish, library.propsim_tools_proforma,
                  library.propsim_tools_sensitivity, library.propsim_tools_solve, library.propsim_tools_init):
        entry.restype = ctypes.c_int
    return library


def input_limit() -> int:
    """The most bytes of a scenario the reader takes (the program's limit)."""
    return int(_tools().propsim_tools_input_limit())


def _kept(name, *argtypes):
    """The entry of that name, called keeping the interpreter lock: for a
    call so short that giving the lock up and winning it back from threads
    that wait for it would cost more."""
    library = _tools()
    entry = getattr(ctypes.PyDLL(library._name, handle=library._handle), name)
    entry.argtypes = list(argtypes)
    entry.restype = None
    return entry


_free = loaded_once(lambda: _kept("propsim_tools_free", ctypes.c_void_p))
batch_ready = loaded_once(lambda: _kept("propsim_tools_batch_ready", ctypes.c_void_p, ctypes.c_size_t))
batch_free = loaded_once(lambda: _kept("propsim_tools_batch_free", ctypes.c_void_p))


def batch_work(batch):
    """propsim_tools_batch_work, the lock given up while it works."""
    _tools().propsim_tools_batch_work(batch)


def batch_work_until_joined(batch, threads) -> bool:
    """propsim_tools_batch_work_until_joined, the lock given up meanwhile."""
    return _tools().propsim_tools_batch_work_until_joined(batch, threads) == 1


def batch_wait(batch, index) -> bool:
    """propsim_tools_batch_wait, the lock given up while it waits or works:
    whether scenario `index` has been simulated."""
    return _tools().propsim_tools_batch_wait(batch, index) == 1


def call(entry_name, *arguments):
    """Calls the entry with `arguments` and the document pointer; returns the
    document's JSON as Python values. Bad input raises ValueError with the
    program's message."""
    return json.loads(call_text(entry_name, *arguments))


def call_text(entry_name, *arguments):
    """As call(), the document's text as it stands (a file's, comments and all)."""
    status, text = called(entry_name, arguments)
    raise_failure(entry_name, status, text)
    return text


def call_filling(entry_name, *arguments):
    """Calls an entry that fills the caller's records (the simulations') with
    `arguments` and the document pointer, which holds text only for a
    failure; raises for a failure as call() does."""
    raise_failure(entry_name, *called(entry_name, arguments))


def called(entry_name, arguments):
    """The status and the document's text of a call of the entry; the
    document is freed, keeping the interpreter lock: freeing takes less than
    winning it back from threads that wait for it."""
    document = ctypes.c_void_p()
    status = getattr(_tools(), entry_name)(*arguments, ctypes.byref(document))
    try:
        return status, ctypes.string_at(document.value).decode() if document.value else ""
    finally:
        _free()(document)


def raise_failure(entry_name, status, text):
    """Raises for a failure of the entry: ValueError with the program's message
    for bad input, RuntimeError for anything else."""
    if status == _BAD_INPUT:
        raise ValueError(text)
    if status != _OK:
        raise RuntimeError(f"{entry_name} failed: {text or 'no reason given'}")
