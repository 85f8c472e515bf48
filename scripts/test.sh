#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs every test.
# PROPSIM_NO_SKIPPED_TESTS=1 in the environment (CI sets it) fails the run
# when a test skips itself: something it needs, a locale say, is missing.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
bash "$root/scripts/setup.sh" --tests
BUILD_DIR=$build_dir bash "$root/scripts/build.sh"
ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" | tee "$build_dir/ctest.log"
if [ "${PROPSIM_NO_SKIPPED_TESTS:-0}" = 1 ] && grep -q '(Skipped)$' "$build_dir/ctest.log"; then
  echo "test: tests skipped themselves (above); CI runs every test" >&2
  exit 1
fi
