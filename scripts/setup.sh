#!/usr/bin/env bash
# Installs the Debian packages that this machine lacks; does nothing when every
# one is present. Run by the other scripts first, each asking for what it uses.
#   setup.sh          what building the libraries and programs needs
#   setup.sh --tests  that, and what the tests need besides (browser, Python
#                     packages, the cross compiler and user-mode emulator, a
#                     locale with a decimal comma)
#   setup.sh --tidy   what building needs, and clang-tidy (it reads a configured tree)
#   setup.sh --lint   what building needs (the type check reads the package's
#                     generated field list), the Python and JavaScript linters
#   setup.sh --format clang-format alone
set -euo pipefail

build_packages=(g++ clang cmake ninja-build libgtest-dev libgmock-dev libbenchmark-dev
                nlohmann-json3-dev libcli11-dev zlib1g-dev pkgconf python3
                libclang-rt-dev llvm libxlsxwriter-dev)
test_packages=(chromium chromium-driver python3-selenium python3-distributed
               python3-hypothesis python3-numpy python3-pandas python3-venv python3-pip
               python3-setuptools g++-aarch64-linux-gnu qemu-user locales
               python3-jsonschema python3-openpyxl)
# The type check reads what the package and the tests import besides the
# standard library.
lint_packages=(flake8 mypy eslint python3-numpy python3-pandas python3-hypothesis
               python3-selenium python3-distributed python3-setuptools python3-jsonschema python3-openpyxl)
case "${1:-}" in
  "") packages=("${build_packages[@]}") ;;
  --tests) packages=("${build_packages[@]}" "${test_packages[@]}") ;;
  --tidy) packages=("${build_packages[@]}" clang-tidy) ;;
  --lint) packages=("${build_packages[@]}" "${lint_packages[@]}") ;;
  --format) packages=(clang-format) ;;
  *) echo "setup: unknown option $1 (--tests, --tidy, --lint or --format)" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}" >&2
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

# The tests of number formatting run under a locale whose decimal point is a
# comma. (grep reads the whole list: with -q it could stop locale -a early.)
has_locale() { locale -a 2>/dev/null | grep -i '^de_DE\.utf-\?8$' >/dev/null; }
if [ "${1:-}" = --tests ] && ! has_locale; then
  echo "generating the locale de_DE.UTF-8" >&2
  if [ -f /etc/locale.gen ]; then
    "${sudo_cmd[@]}" sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
    "${sudo_cmd[@]}" locale-gen >/dev/null
  else
    "${sudo_cmd[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
  fi
  has_locale || { echo "setup: the locale de_DE.UTF-8 was not generated" >&2; exit 1; }
fi
