#!/usr/bin/env bash
# Checks that every tracked C and C++ source is formatted as .clang-format says
# (the generated quantile table excepted: its generator lays it out; the area
# table's data is generated into the build tree, not tracked); lists the files
# that are not and fails.
#   check_format.sh        check
#   check_format.sh --fix  format them all in place
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/setup.sh" --format
cd "$root"

mapfile -t sources < <(git ls-files -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' |
                       grep -v '^propsim/src/normal_quantiles\.h$')
if [ "${1:-}" = --fix ]; then
  clang-format -i "${sources[@]}"
  exit 0
fi
unformatted=()
for file in "${sources[@]}"; do
  clang-format --dry-run -Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
done
if [ ${#unformatted[@]} -gt 0 ]; then
  echo "format: not as .clang-format says (scripts/check_format.sh --fix formats them):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
echo "format: ${#sources[@]} files as .clang-format says"
