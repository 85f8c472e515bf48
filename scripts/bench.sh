#!/usr/bin/env bash
# Builds the project (Release, benchmarks on, with the earlier implementations
# they compare against) and runs propsim_bench; extra arguments go to the
# benchmark (e.g. --benchmark_filter=irr).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
BUILD_DIR=$build_dir bash "$root/scripts/build.sh" -DPROPSIM_BUILD_BENCHMARKS=ON -DPROPSIM_BENCH_HISTORY=ON
"$build_dir/bench/propsim_bench" "$@"
