#!/usr/bin/env bash
# Builds the libraries with g++ and with clang++, each at -O0, -O2 and -O3, and
# cross-builds them for 64-bit ARM (Debian's aarch64-linux-gnu cross compiler,
# cmake/aarch64-linux-gnu.cmake) with g++ at -O0 and -O3, with g++ at -O3 for
# a processor without vector instructions (+nosimd: the lanes become plain
# operations) and with clang++ at -O3; runs the same seeded scenarios through
# every build (reproducibility/), the ARM ones under qemu-aarch64 user-mode
# emulation, and compares all outputs (the hexadecimal of every double) and all
# traces byte for byte with those of the first build. Any difference fails the
# script.
#   SAME_BITS_ARM=0  leaves out the ARM builds
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/setup.sh" --tests
warnings_as_errors=${PROPSIM_WARNINGS_AS_ERRORS:-OFF}
arm_sysroot=/usr/aarch64-linux-gnu
arm_toolchain=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake")

reference=
failed=0

# same_bits NAME LEVEL RUNNER CMAKE_ARGUMENTS...: builds at -LEVEL, runs the
# driver (through RUNNER, when not empty) and compares its files.
same_bits() {
  local name=$1 level=$2 runner=$3
  shift 3
  local build=$root/build-presets/same-bits/$name
  cmake -S "$root/reproducibility" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_FLAGS_RELEASE="-$level" -DCMAKE_CXX_FLAGS_RELEASE="-$level" \
        -DPROPSIM_WARNINGS_AS_ERRORS="$warnings_as_errors" "$@" >/dev/null
  cmake --build "$build" --parallel "$(nproc)" >/dev/null
  rm -rf "$build/results"
  mkdir -p "$build/results"
  $runner "$build/same_bits_driver" "$build/results"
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
}

for compilers in gcc:g++ clang:clang++; do
  cc=${compilers%%:*}
  cxx=${compilers##*:}
  for level in O0 O2 O3; do
    same_bits "$cc-$level" "$level" "" -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx"
  done
done

if [ "${SAME_BITS_ARM:-1}" != 0 ]; then
  arm_runner="qemu-aarch64 -L $arm_sysroot"
  for level in O0 O3; do
    same_bits "aarch64-gcc-$level" "$level" "$arm_runner" "${arm_toolchain[@]}"
  done
  same_bits aarch64-gcc-O3-nosimd O3 "$arm_runner" "${arm_toolchain[@]}" \
            -DCMAKE_C_FLAGS=-march=armv8-a+nosimd -DCMAKE_CXX_FLAGS=-march=armv8-a+nosimd
  # clang cross-compiles with the same toolchain file, told its target.
  same_bits aarch64-clang-O3 O3 "$arm_runner" "${arm_toolchain[@]}" \
            -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
            -DCMAKE_C_COMPILER_TARGET=aarch64-linux-gnu -DCMAKE_CXX_COMPILER_TARGET=aarch64-linux-gnu
fi
exit "$failed"
