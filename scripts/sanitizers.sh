#!/usr/bin/env bash
# Builds the project under AddressSanitizer with UndefinedBehaviorSanitizer
# (every report fatal) and runs the whole test suite; then builds it under
# ThreadSanitizer and runs the multi-threaded tests (label concurrency).
# Presets asan-ubsan and tsan; build trees under build-presets/.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/setup.sh"
cd "$root"
jobs=$(nproc)

build_preset() {
  echo "== $1" >&2
  cmake --preset "$1" -DPROPSIM_WARNINGS_AS_ERRORS="${PROPSIM_WARNINGS_AS_ERRORS:-OFF}" >/dev/null
  cmake --build --preset "$1" --parallel "$jobs"
}

build_preset asan-ubsan
ctest --preset asan-ubsan --parallel "$jobs"
# The Python interpreter and the separately built packaging consumer are not
# built with the sanitizer: they get its runtime preloaded, and their own
# leaks (the interpreter's, cmake's) are not the libraries' to report. The C++
# runtime is preloaded too: the runtime's hook on throwing an exception finds
# the real one only if libstdc++ is loaded when it starts, and the interpreter
# loads it later, with the first library that throws inside itself.
asan_build=$root/build-presets/asan-ubsan
compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$asan_build/CMakeCache.txt")
LD_PRELOAD="$("$compiler" -print-file-name=libasan.so) $("$compiler" -print-file-name=libstdc++.so)" \
  ASAN_OPTIONS=detect_leaks=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$asan_build" --label-regex '^(python|packaging)$' --output-on-failure \
        --no-tests=error --parallel "$jobs"

build_preset tsan
ctest --preset tsan --parallel "$jobs"
