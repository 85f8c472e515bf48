#!/usr/bin/env bash
# Runs clang-tidy, with the checks .clang-tidy names, over the sources of the
# two libraries (and the headers they include); any finding fails the script.
# The compile commands come from a configured (not built) tree in
# build-presets/tidy.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/setup.sh" --tidy
build=$root/build-presets/tidy
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DPROPSIM_BUILD_TESTS=OFF \
      -DPROPSIM_BUILD_TOOLS=OFF -DPROPSIM_BUILD_BENCHMARKS=OFF >/dev/null
cd "$root"
mapfile -t sources < <(git ls-files -- 'propsim/src/*.cpp' 'zipstats/src/*.cpp')
log=$build/findings.log
# clang's count of the warnings it kept quiet (outside the checks) is no finding.
if printf '%s\n' "${sources[@]}" |
   xargs -P "$(nproc)" -n 1 clang-tidy -quiet -p "$build" --warnings-as-errors='*' >"$log" 2>&1; then
  grep -v '^[0-9]* warnings\? generated\.$' "$log" || true
  echo "tidy: ${#sources[@]} sources of the libraries without a finding"
else
  grep -v '^[0-9]* warnings\? generated\.$' "$log" >&2 || true
  echo "tidy: findings above (fix them, or suppress a false one at its line with NOLINT and the reason)" >&2
  exit 1
fi
