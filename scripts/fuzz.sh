#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every fuzz target at the same time for
# FUZZ_SECONDS seconds each (default 60), starting from its seed corpus in
# fuzz/corpus/<target>/. Any crash, sanitizer report, leak, time-out or broken
# invariant fails the script; the input that caused it is kept in
# build-presets/fuzz/runs/<target>/ and its log is printed.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/setup.sh"
cd "$root"
cmake --preset fuzz -DPROPSIM_WARNINGS_AS_ERRORS="${PROPSIM_WARNINGS_AS_ERRORS:-OFF}" >/dev/null
cmake --build --preset fuzz --parallel "$(nproc)"

seconds=${FUZZ_SECONDS:-60}
build=$root/build-presets/fuzz
runs=$build/runs
rm -rf "$runs"
targets=()
pids=()
for seeds in "$root"/fuzz/corpus/*/; do
  target=$(basename "$seeds")
  binary=$build/fuzz/fuzz_$target
  [ -x "$binary" ] || { echo "fuzz target $target was not built" >&2; exit 1; }
  work=$runs/$target
  mkdir -p "$work/corpus"
  options=(-max_total_time="$seconds" -timeout=60 -print_final_stats=1
           -artifact_prefix="$work/")
  [ -f "$root/fuzz/$target.dict" ] && options+=(-dict="$root/fuzz/$target.dict")
  "$binary" "${options[@]}" "$work/corpus" "$seeds" >"$work/log" 2>&1 &
  targets+=("$target")
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  log=$runs/$target/log
  if wait "${pids[$i]}"; then status=ok; else status=FAILED; failed=1; fi
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  echo "fuzz $target: ${executions:-?} executions in ${seconds} s: $status"
  if [ "$status" = FAILED ]; then
    tail -n 60 "$log" >&2
  fi
done
exit "$failed"
