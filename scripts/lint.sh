#!/usr/bin/env bash
# Lints the code that is not C or C++, with Debian's tools; any finding fails:
#   flake8 (.flake8) over every tracked Python file;
#   mypy (mypy.ini) over the Python package as built, its generated field list
#     included, and every other tracked Python file (the tests, the tools);
#   eslint (programs/server/page/.eslintrc.json) over the page's script.
# The package is built (its field list is generated) in build-presets/lint.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/setup.sh" --lint
build=$root/build-presets/lint
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPROPSIM_BUILD_TESTS=OFF \
      -DPROPSIM_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target propsim_python_package >/dev/null
cd "$root"
failed=0

mapfile -t scripts < <(git ls-files -- '*.py')
flake8 "${scripts[@]}" || failed=1

# The package as it runs (build-presets/lint/python/package), its messages
# pointed back at the sources; the tests find it, and their helpers, by path.
package=$build/python/package
mapfile -t others < <(git ls-files -- '*.py' ':!python/propsim/*')
folders=$(printf '%s\n' "${others[@]}" | xargs -n 1 dirname | sort -u | tr '\n' ':')
MYPYPATH="$package:$folders" mypy --cache-dir "$build/mypy_cache" "$package/propsim" "${others[@]}" |
  sed "/_fields\.py/!s|^${package#"$root/"}/propsim/\([a-z_]*\.py\)|python/propsim/\1|" || failed=1

# Node finds Debian's JavaScript modules by itself only when it is Debian's own.
NODE_PATH=/usr/share/nodejs eslint -f unix programs/server/page/page.js || failed=1

if [ "$failed" -ne 0 ]; then
  echo "lint: findings above" >&2
  exit 1
fi
echo "lint: ${#scripts[@]} Python files and the page's script without a finding"
