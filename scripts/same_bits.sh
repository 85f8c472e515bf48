#!/usr/bin/env bash
# Builds the libraries with g++ and with clang++, each at -O0, -O2 and -O3,
# runs the same seeded scenarios through every build (reproducibility/) and
# compares all outputs (the hexadecimal of every double) and all traces byte
# for byte with those of the first build. Any difference fails the script.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/setup.sh"

reference=
failed=0
for compilers in gcc:g++ clang:clang++; do
  cc=${compilers%%:*}
  cxx=${compilers##*:}
  for level in O0 O2 O3; do
    name=$cc-$level
    build=$root/build-presets/same-bits/$name
    cmake -S "$root/reproducibility" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
          -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
          -DCMAKE_C_FLAGS_RELEASE="-$level" -DCMAKE_CXX_FLAGS_RELEASE="-$level" >/dev/null
    cmake --build "$build" --parallel "$(nproc)" >/dev/null
    rm -rf "$build/results"
    mkdir -p "$build/results"
    "$build/same_bits_driver" "$build/results"
    if [ -z "$reference" ]; then
      reference=$build/results
      echo "same bits: reference $name: $(ls "$reference" | wc -l) files, $(du -sb "$reference" | cut -f1) bytes"
    elif diff -r -q "$reference" "$build/results"; then
      echo "same bits: $name identical to the reference"
      rm -rf "$build/results"
    else
      echo "same bits: $name DIFFERS from the reference" >&2
      failed=1
    fi
  done
done
exit "$failed"
