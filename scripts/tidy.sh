#!/usr/bin/env bash
# Runs clang-tidy, with the checks .clang-tidy names, over every tracked C and
# C++ source (libraries, programs, tests, fuzzers, benchmarks, generators, and
# the headers they include; the tests without the static analyser, below); any
# finding fails the script. The compile
# commands come from a configured (not built) tree in build-presets/tidy, with
# every optional part on so that each source has its own command.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/setup.sh" --tidy
build=$root/build-presets/tidy
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DPROPSIM_BUILD_TESTS=ON \
      -DPROPSIM_BUILD_TOOLS=ON -DPROPSIM_BUILD_BENCHMARKS=ON -DPROPSIM_BUILD_FUZZERS=ON -DPROPSIM_UNITY_BUILD=OFF >/dev/null
cd "$root"
mapfile -t sources < <(git ls-files -- '*.c' '*.cc' '*.cpp')
# The public headers on every file's path: the installed copy's consumer
# (packaging/consumer), built by the packaging test alone, has no command here.
public_headers=(--extra-arg="-I$root/propsim/include" --extra-arg="-I$root/zipstats/include")
log=$build/findings.log
# The tests are checked without the static analyser: on the test framework's
# expanded macros it takes three quarters of the time of the whole check, and
# the tests run under the address, undefined-behaviour and thread sanitizers,
# which find at run time what it looks for.
tidy() {
  xargs -P "$(nproc)" -n 1 clang-tidy -quiet -p "$build" "${public_headers[@]}" \
        --warnings-as-errors='*' "$@"
}
status=0
{
  printf '%s\n' "${sources[@]}" | grep -v '/tests/' | tidy || status=1
  printf '%s\n' "${sources[@]}" | grep '/tests/' | tidy --checks='-clang-analyzer-*' || status=1
} >"$log" 2>&1
# clang's count of the warnings it kept quiet (outside the checks) is no finding.
if [ "$status" -eq 0 ]; then
  grep -v '^[0-9]* warnings\? generated\.$' "$log" || true
  echo "tidy: ${#sources[@]} sources without a finding"
else
  grep -v '^[0-9]* warnings\? generated\.$' "$log" >&2 || true
  echo "tidy: findings above (fix them, or suppress a false one at its line with NOLINT and the reason)" >&2
  exit 1
fi
