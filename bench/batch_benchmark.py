#!/usr/bin/env python3
"""The propsim program over a batch: 150 copies of an example scenario, every
measure of each (750 runs), on one thread and on one per core. Reports the
wall time of each (the best of three), the speed-up, and the peak memory of
the program; exits 1 when the speed-up falls short of 10 (with 15 cores or
more) or the peak passes 64 MiB.

    bench/batch_benchmark.py [build/bin/propsim] [--copies N] [--threads N]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SPEED_UP_TARGET = 10.0
PEAK_TARGET_MIB = 64.0


def run(program, files, threads):
    """Wall seconds and peak resident memory (MiB) of one run of the program."""
    command = [str(program), "run", *files, "--measure", "all", "--seed", "1",
               "--threads", str(threads)]
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    seconds = time.perf_counter() - start
    if status != 0:
        sys.exit(f"batch benchmark: {' '.join(command[:3])} ... failed with status {status}")
    return seconds, usage.ru_maxrss / 1024.0


def best_of(count, program, files, threads):
    results = [run(program, files, threads) for _ in range(count)]
    return min(r[0] for r in results), max(r[1] for r in results)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program", nargs="?", default=ROOT / "build" / "bin" / "propsim")
    parser.add_argument("--copies", type=int, default=150)
    parser.add_argument("--threads", type=int, default=os.cpu_count())
    parser.add_argument("--example", default=ROOT / "examples" / "office-loan-reserve.json")
    args = parser.parse_args()

    folder = Path(tempfile.mkdtemp(prefix="propsim_batch_"))
    try:
        files = []
        for i in range(args.copies):
            path = folder / f"copy{i:03}.json"
            shutil.copyfile(args.example, path)
            files.append(str(path))
        one, one_peak = best_of(3, args.program, files, 1)
        many, many_peak = best_of(3, args.program, files, args.threads)
    finally:
        shutil.rmtree(folder)

    speed_up = one / many
    peak = max(one_peak, many_peak)
    runs = args.copies * 5
    print(f"{args.copies} files x 5 measures = {runs} runs")
    print(f"  1 thread:   {one:6.3f} s   peak {one_peak:5.1f} MiB")
    print(f"  {args.threads:2} threads: {many:6.3f} s   peak {many_peak:5.1f} MiB")
    print(f"  speed-up {speed_up:.1f}x (target {SPEED_UP_TARGET:.0f}x with 15 cores or more), "
          f"peak {peak:.1f} MiB (target {PEAK_TARGET_MIB:.0f} MiB)")
    missed = peak > PEAK_TARGET_MIB or (args.threads >= 15 and speed_up < SPEED_UP_TARGET)
    print("  missed" if missed else "  met")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
