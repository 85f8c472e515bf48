#!/usr/bin/env bash
# Builds the project and runs the example host on the shipped scenario.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
BUILD_DIR=$build_dir bash "$root/scripts/build.sh"
"$build_dir/examples/c_host" --measure 3 --years 10
