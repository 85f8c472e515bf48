#!/usr/bin/env python3
"""The propsim program over a batch: 150 copies of an example scenario, every
measure of each (750 runs), on one thread and on one per core, and the same
750 runs straight through the library on as many threads. Reports the wall
time of each (the best of three rounds), both speed-ups, and the program's own peak
resident memory; exits 1 when the program's speed-up falls below 0.9 of the
library's or its peak passes 64 MiB.

    bench/batch_benchmark.py [--build build] [--copies N] [--threads N]

The library's runs are made by the build tree's bench/propsim_batch_library_runs.
"""

import argparse
import ctypes
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SPEED_UP_SHARE_TARGET = 0.9  # of the library's own speed-up on the same runs
PEAK_TARGET_MIB = 64.0
MEASURE_COUNT = 5

_PTRACE_TRACEME, _PTRACE_CONT, _PTRACE_SETOPTIONS = 0, 7, 0x4200
_PTRACE_O_TRACEEXIT, _PTRACE_O_EXITKILL = 0x40, 0x100000
_PTRACE_EVENT_EXIT = 6
_libc = ctypes.CDLL(None, use_errno=True)
_libc.ptrace.restype = ctypes.c_long
_libc.ptrace.argtypes = [ctypes.c_long, ctypes.c_long, ctypes.c_void_p, ctypes.c_void_p]


def _ptrace(request, pid, data=0):
    if _libc.ptrace(request, pid, None, ctypes.c_void_p(data)) != 0:
        error = ctypes.get_errno()
        raise OSError(error, f"ptrace: {os.strerror(error)}")


def _stopped_at_start():
    """In the child before its exec: stop at the exec for the parent."""
    _ptrace(_PTRACE_TRACEME, 0)


def _peak_mib(pid):
    """The process's high-water mark of resident memory (VmHWM), in MiB."""
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmHWM:"):
            return int(line.split()[1]) / 1024.0
    raise RuntimeError(f"batch benchmark: no VmHWM for process {pid}")


def run(program, files, threads):
    """Wall seconds and peak resident memory (MiB) of one run of the program.

    The program runs traced, stopped once where its exec has replaced this
    interpreter's copy (the clock starts there) and once as it exits, while
    its memory is still there to read: the rusage of a child counts the
    memory of the process it was made from, this interpreter's, as well."""
    command = [str(program), "run", *files, "--measure", "all", "--seed", "1",
               "--threads", str(threads)]
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, preexec_fn=_stopped_at_start)
    _, status = os.waitpid(process.pid, 0)
    if not os.WIFSTOPPED(status):
        sys.exit(f"batch benchmark: {command[0]} did not start under the trace")
    start = time.perf_counter()
    _ptrace(_PTRACE_SETOPTIONS, process.pid, _PTRACE_O_TRACEEXIT | _PTRACE_O_EXITKILL)
    _ptrace(_PTRACE_CONT, process.pid)
    seconds = peak = None
    while True:
        _, status = os.waitpid(process.pid, 0)
        if not os.WIFSTOPPED(status):
            break
        passed_on = 0
        if status >> 8 == signal.SIGTRAP | _PTRACE_EVENT_EXIT << 8:
            seconds = time.perf_counter() - start
            peak = _peak_mib(process.pid)
        else:
            passed_on = os.WSTOPSIG(status)  # a signal for the program: delivered
        _ptrace(_PTRACE_CONT, process.pid, passed_on)
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0 or peak is None:
        sys.exit(f"batch benchmark: {' '.join(command[:3])} ... failed with status {process.returncode}")
    return seconds, peak


def library_runs(driver, files, threads):
    """Seconds of the same runs made straight through the library by
    `driver` (propsim_batch_library_runs), as it times them."""
    done = subprocess.run([str(driver), str(threads), *files], capture_output=True, text=True, check=False)
    if done.returncode != 0:
        sys.exit(f"batch benchmark: {driver.name} failed: {done.stderr.strip()}")
    return float(done.stdout)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", type=Path, default=ROOT / "build", help="the build tree")
    parser.add_argument("--copies", type=int, default=150)
    parser.add_argument("--threads", type=int, default=os.cpu_count())
    parser.add_argument("--example", default=ROOT / "examples" / "office-loan-reserve.json")
    args = parser.parse_args()
    program = args.build / "bin" / "propsim"
    driver = args.build / "bench" / "propsim_batch_library_runs"

    folder = Path(tempfile.mkdtemp(prefix="propsim_batch_"))
    try:
        files = []
        for i in range(args.copies):
            path = folder / f"copy{i:03}.json"
            shutil.copyfile(args.example, path)
            files.append(str(path))
        # Side by side, the best of three rounds: the machine's speed drifts.
        rounds = [(run(program, files, 1), library_runs(driver, files, 1),
                   run(program, files, args.threads), library_runs(driver, files, args.threads))
                  for _ in range(3)]
    finally:
        shutil.rmtree(folder)

    one, one_peak = min(r[0][0] for r in rounds), max(r[0][1] for r in rounds)
    many, many_peak = min(r[2][0] for r in rounds), max(r[2][1] for r in rounds)
    library_one, library_many = min(r[1] for r in rounds), min(r[3] for r in rounds)
    speed_up = one / many
    library_speed_up = library_one / library_many
    share = speed_up / library_speed_up
    peak = max(one_peak, many_peak)
    print(f"{args.copies} files x {MEASURE_COUNT} measures = {args.copies * MEASURE_COUNT} runs")
    print(f"  the program,  1 thread:   {one:6.3f} s   peak {one_peak:5.1f} MiB")
    print(f"  the program, {args.threads:2} threads: {many:6.3f} s   peak {many_peak:5.1f} MiB")
    print(f"  the library,  1 thread:   {library_one:6.3f} s   (the runs alone)")
    print(f"  the library, {args.threads:2} threads: {library_many:6.3f} s")
    print(f"  speed-up {speed_up:.2f}x against the library's {library_speed_up:.2f}x = {share:.2f} "
          f"(target >= {SPEED_UP_SHARE_TARGET}), peak {peak:.1f} MiB (target {PEAK_TARGET_MIB:.0f} MiB)")
    missed = peak > PEAK_TARGET_MIB or share < SPEED_UP_SHARE_TARGET
    print("  missed" if missed else "  met")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
