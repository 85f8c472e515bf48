#!/usr/bin/env bash
# Builds the project and runs the propsim program on the office example: it
# prints the summary and writes the histogram chart as an SVG file. The seed
# is fixed so that the summary is the one the README shows.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
BUILD_DIR=$build_dir bash "$root/scripts/build.sh"
cd "$root"
chart="${build_dir#"$root"/}/example-office.svg"
"$build_dir/bin/propsim" run examples/office-loan-reserve.json --seed 42 --svg "$chart"
