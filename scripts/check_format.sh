#!/usr/bin/env bash
# Checks that every tracked C and C++ source is formatted as .clang-format says
# (the generated tables excepted: their generators lay them out); lists the
# files that are not and fails.
#   check_format.sh        check
#   check_format.sh --fix  format those files in place
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/setup.sh" --tests
cd "$root"

mapfile -t sources < <(git ls-files -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' |
                       grep -v -e '/normal_quantiles\.h$' -e '/area_table\.h$')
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
