#!/usr/bin/env bash
# Builds the project and runs the propsim program on the office example: it
# prints the summary and writes the histogram chart as an SVG file. The seed
# is fixed so that the summary is the one the README shows. The build's own
# lines go to build/build.log (shown when the build fails).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
bash "$root/scripts/setup.sh"
mkdir -p "$build_dir"
log=$build_dir/build.log
echo "building into ${build_dir#"$root"/}/ (log: ${log#"$root"/})" >&2
if ! BUILD_DIR=$build_dir bash "$root/scripts/build.sh" >"$log" 2>&1; then
  tail -40 "$log" >&2
  echo "example: the build failed; the whole log is $log" >&2
  exit 1
fi
cd "$root"
chart="${build_dir#"$root"/}/example-office.svg"
"$build_dir/bin/propsim" run examples/office-loan-reserve.json --seed 42 --svg "$chart"
