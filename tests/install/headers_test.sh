#!/usr/bin/env bash
# Installs the libraries' development files into a temporary DESTDIR and compiles every installed header alone,
# included the way a program of its own includes it (the include folders pkg-config gives), with all warnings as
# errors: a header that leans on another one its user happened to include first fails here.
# Usage: headers_test.sh BUILD_DIR [COMPILER]
set -euo pipefail
build=${1:?usage: headers_test.sh BUILD_DIR [COMPILER]}
cxx=${2:-c++}
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$stage" cmake --install "$build" --prefix /usr --component development >/dev/null
include="$stage/usr/include/orvel"
[ -e "$include/version.hpp" ] || fail "not installed: include/orvel/version.hpp"
[ ! -e "$include/orvel" ] || fail "include/orvel/orvel/ installed: every header belongs directly below include/orvel"
if [ -e "$build/doc/api/html/index.html" ]; then
  [ -e "$stage/usr/share/doc/orvel-dev/html/index.html" ] || fail "not installed: the API reference"
fi
pc=$(find "$stage/usr" -name orvel.pc | head -n 1)
[ -n "$pc" ] || fail "not installed: orvel.pc"
cflags=$(PKG_CONFIG_PATH="$(dirname "$pc")" PKG_CONFIG_SYSROOT_DIR='' pkg-config --cflags orvel) || fail "pkg-config"

headers=()
while IFS= read -r h; do headers+=("$h"); done < <(cd "$include" && find . -name '*.hpp' | sed 's|^\./||' | sort)
[ ${#headers[@]} -gt 0 ] || fail "no headers installed"
failed=0
for h in "${headers[@]}"; do
  # version.hpp sits beside the folders of the libraries and is included as <orvel/version.hpp>.
  name=$h
  [ "$h" = version.hpp ] && name=orvel/version.hpp
  # shellcheck disable=SC2086
  if ! out=$(printf '#include <%s>\n' "$name" |
             "$cxx" -std=c++23 -Wall -Wextra -Wpedantic -Werror -fsyntax-only $cflags -x c++ - 2>&1); then
    echo "FAIL: <$name> does not compile alone:" >&2
    echo "$out" | head -n 20 >&2
    failed=1
  fi
done
[ "$failed" = 0 ] || exit 1
echo "${#headers[@]} installed headers compile alone"
