#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and checks the installed programs, manual pages and desktop entry.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: install_test.sh BUILD_DIR}
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
prefix="$stage/usr"
for f in bin/orvel bin/orvel-cli share/orvel/assets/orvel.png share/orvel/assets/orvel.ico \
         share/orvel/assets/orvel_256.png share/orvel/website/index.html share/applications/orvel.desktop \
         share/icons/hicolor/16x16/apps/orvel.png share/icons/hicolor/256x256/apps/orvel.png \
         share/man/man1/orvel.1.gz share/man/man1/orvel-cli.1.gz share/bash-completion/completions/orvel-cli; do
  [ -e "$prefix/$f" ] || fail "not installed: $f"
done

[ "$("$prefix/bin/orvel" --self-test)" = "Orvel self-test OK: 14 conversions." ] || fail "orvel --self-test"
"$prefix/bin/orvel-cli" --convert 67P | grep -q $'^67P\tok\tpack\tnummerierter periodischer Komet\t0067P\t' \
  || fail "orvel-cli --convert 67P"

# The Python package, when built, goes to Debian's dist-packages for the prefix /usr and imports from there.
if compgen -G "$build/python/orvel/_orvel*.so" >/dev/null; then
  package="$prefix/lib/python3/dist-packages/orvel"
  module=$(compgen -G "$package/_orvel*.so" || true)
  [ -n "$module" ] || fail "not installed: lib/python3/dist-packages/orvel/_orvel*.so"
  for f in __init__.py __init__.pyi py.typed; do
    [ -e "$package/$f" ] || fail "not installed: lib/python3/dist-packages/orvel/$f"
  done
  PYTHONPATH="$prefix/lib/python3/dist-packages" python3 -c \
    'import orvel, sys; sys.exit(orvel.pack("2007 TA418") != "K07Tf8A")' || fail "import orvel"
fi

# The libraries for other programs: the example program built against the installed tree, once through the CMake
# package and once through pkg-config, converts as the programs do.
examples="$(cd "$(dirname "$0")/../../examples" && pwd)"
for f in include/orvel/mpc_packed/codec.hpp include/orvel/mpc_io/io.hpp include/orvel/version.hpp; do
  [ -e "$prefix/$f" ] || fail "not installed: $f"
done
libdir=$(dirname "$(find "$prefix" -name libmpc_packed.a | head -n 1)")
for f in libmpc_io.a libmpc_messages.a; do
  [ -e "$libdir/$f" ] || fail "not installed: $f"
done
# A sanitizer build installs sanitized libraries: the example is built with the flags they were built with.
cxx_flags=$(sed -n 's/^CMAKE_CXX_FLAGS:STRING=//p' "$build/CMakeCache.txt")
link_flags=$(sed -n 's/^CMAKE_EXE_LINKER_FLAGS:STRING=//p' "$build/CMakeCache.txt")
cmake -S "$examples" -B "$stage/example" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_FLAGS="$cxx_flags" \
  -DCMAKE_EXE_LINKER_FLAGS="$link_flags" >/dev/null || fail "configure the example"
cmake --build "$stage/example" >/dev/null || fail "build the example against the CMake package"
[ "$("$stage/example/convert_designations" 67P)" = "67P → 0067P (ok)" ] || fail "example (CMake package)"
if command -v pkg-config >/dev/null; then
  flags=$(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --cflags --libs orvel) || fail "pkg-config orvel"
  # shellcheck disable=SC2086
  c++ -std=c++23 $cxx_flags "$examples/convert_designations.cpp" -o "$stage/example-pc" $flags $link_flags \
    || fail "build the example with pkg-config"
  printf 'K07Tf8A\n67P\nK07Tf8A\n' | "$stage/example-pc" | diff - <(printf '%s\n' "K07Tf8A → 2007 TA418 (ok)" "67P → 0067P (ok)") \
    || fail "example (pkg-config)"
else
  echo "pkg-config is not installed: the pkg-config file was not tried"
fi

# --open-website hands the installed manual to the browser: a stand-in xdg-open records what it was given.
mkdir -p "$stage/fake-bin"
cat > "$stage/fake-bin/xdg-open" <<SCRIPT
#!/bin/sh
echo "\$1" > "$stage/opened"
SCRIPT
chmod +x "$stage/fake-bin/xdg-open"
env -u DISPLAY -u WAYLAND_DISPLAY PATH="$stage/fake-bin:$PATH" "$prefix/bin/orvel" --open-website \
  || fail "orvel --open-website"
for _ in 1 2 3 4 5 6 7 8 9 10; do [ -s "$stage/opened" ] && break; sleep 0.2; done
grep -q "^file://.*/usr/share/orvel/website/index.html$" "$stage/opened" || fail "opened: $(cat "$stage/opened" 2>/dev/null)"

if command -v man >/dev/null; then
  for page in orvel orvel-cli; do
    MANWIDTH=80 man -l "$prefix/share/man/man1/$page.1.gz" 2>/dev/null | grep -q "EXIT STATUS" || fail "man -l $page.1"
  done
else
  echo "man is not installed: the manual pages were not rendered"
fi
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/orvel.desktop" || fail "desktop-file-validate"
else
  echo "desktop-file-validate is not installed (desktop-file-utils): the desktop entry was not validated"
fi
metainfo="$prefix/share/metainfo/io.github.orvel_project.orvel.metainfo.xml"
[ -e "$metainfo" ] || fail "not installed: share/metainfo/io.github.orvel_project.orvel.metainfo.xml"
version=$(sed -n 's/.*VERSION = "\(.*\)";/\1/p' "$prefix/include/orvel/version.hpp")
grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo: no release $version"
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$metainfo" >/dev/null || { appstreamcli validate --no-net "$metainfo"; fail "appstreamcli validate"; }
else
  echo "appstreamcli is not installed (appstream): the AppStream entry was not validated"
fi
echo "installed tree checked"
