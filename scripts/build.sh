#!/usr/bin/env bash
# Configures and builds the project into build/ (or $BUILD_DIR); extra
# arguments go to cmake. PROPSIM_WARNINGS_AS_ERRORS=ON in the environment makes
# every compiler warning an error, as in CI.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/setup.sh"
build_dir=${BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DPROPSIM_WARNINGS_AS_ERRORS="${PROPSIM_WARNINGS_AS_ERRORS:-OFF}" "$@" >/dev/null
cmake --build "$build_dir" --parallel
