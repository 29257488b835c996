#!/usr/bin/env bash
# Installs the build tree into a temporary prefix, as a new user would, and uses it from there
# without LD_LIBRARY_PATH: the programs start (RPATH), pkg-config answers the prefix (also after
# the tree is moved), a C program builds with pkg-config and one with find_package, the desktop
# entry and icon are in place, the Python package imports and finds its library, and the
# installed kor3d talks to the installed kor3d-sim on 127.0.0.1.
#
#   install_test.sh BUILD_DIR SOURCE_DIR LIBDIR GENERATOR MAKE_PROGRAM C_COMPILER PYTHON
set -euo pipefail

build_dir=$1
source_dir=$2
libdir=$3
generator=$4
make_program=$5
c_compiler=$6
python=$7

work=$(mktemp -d "${TMPDIR:-/tmp}/kor3d-install.XXXXXX")
sim_pid=""
cleanup() {
    if [ -n "$sim_pid" ]; then
        kill "$sim_pid" 2>/dev/null || true
        wait "$sim_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
unset LD_LIBRARY_PATH KOR3D_SDK_LIB PYTHONPATH

fail() { echo "FAIL: $*" >&2; exit 1; }

prefix="$work/prefix"
echo "== cmake --install into $prefix"
cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; exit 1; }

for f in bin/kor3d bin/kor3d-sim "$libdir/libKOR3D_SDK.so.1" include/KOR3D_SDK.h "$libdir/pkgconfig/kor3d_sdk.pc" \
         "$libdir/cmake/KOR3D_SDK/KOR3D_SDKConfig.cmake" "$libdir/python3/dist-packages/kor3d/__init__.py"; do
    [ -e "$prefix/$f" ] || fail "$f not installed"
done

echo "== installed programs start without LD_LIBRARY_PATH"
"$prefix/bin/kor3d" --help >"$work/kor3d-help.txt" || fail "kor3d --help"
grep -q "record" "$work/kor3d-help.txt" || fail "kor3d --help lists no subcommands"
"$prefix/bin/kor3d-sim" --help >/dev/null || fail "kor3d-sim --help"
if [ -x "$build_dir/viewer/KOR910" ]; then
    [ -x "$prefix/bin/KOR910" ] || fail "KOR910 not installed"
    QT_QPA_PLATFORM=offscreen "$prefix/bin/KOR910" --help >"$work/kor910-help.txt" 2>&1 \
        || { cat "$work/kor910-help.txt"; fail "KOR910 --help"; }
    grep -qi "usage" "$work/kor910-help.txt" || fail "KOR910 --help printed no usage"
    desktop="$prefix/share/applications/KOR910.desktop"
    [ -f "$desktop" ] || fail "desktop entry not installed"
    grep -qx "Exec=KOR910" "$desktop" && grep -qx "Icon=KOR910" "$desktop" || fail "desktop entry"
    [ -f "$prefix/share/icons/hicolor/scalable/apps/KOR910.svg" ] || fail "icon not installed"
    if command -v desktop-file-validate >/dev/null 2>&1; then desktop-file-validate "$desktop"; fi
fi
for program in kor3d kor3d-sim; do
    readelf -d "$prefix/bin/$program" | grep -q 'R.*PATH.*\$ORIGIN/\.\./' || fail "$program has no \$ORIGIN RPATH"
done

echo "== pkg-config answers the prefix"
pc() { PKG_CONFIG_PATH="$1/$libdir/pkgconfig" pkg-config "${@:2}" kor3d_sdk; }
check_pc() {
    local root=$1 incdir libpath
    incdir=$(pc "$root" --cflags-only-I | sed 's/^ *-I//; s/ *$//')
    libpath=$(pc "$root" --libs-only-L | sed 's/^ *-L//; s/ *$//')
    [ "$(realpath "$incdir")" = "$(realpath "$root/include")" ] || fail "pkg-config include dir $incdir"
    [ "$(realpath "$libpath")" = "$(realpath "$root/$libdir")" ] || fail "pkg-config lib dir $libpath"
}
check_pc "$prefix"
libpath=$(pc "$prefix" --variable=libdir)
# shellcheck disable=SC2046
"$c_compiler" "$source_dir/tests/install/hello_sdk/hello_sdk.c" -o "$work/hello_pc" $(pc "$prefix" --cflags --libs) \
    -Wl,-rpath,"$libpath" || fail "build with pkg-config"
"$work/hello_pc" | grep -q "^KOR3D_SDK " || fail "the pkg-config program did not run"

echo "== find_package(KOR3D_SDK)"
cmake -S "$source_dir/tests/install/hello_sdk" -B "$work/hello-build" -G "$generator" \
    -DCMAKE_MAKE_PROGRAM="$make_program" -DCMAKE_C_COMPILER="$c_compiler" -DCMAKE_PREFIX_PATH="$prefix" \
    >"$work/configure.log" || { cat "$work/configure.log"; exit 1; }
cmake --build "$work/hello-build" >"$work/build.log" || { cat "$work/build.log"; exit 1; }
"$work/hello-build/hello_sdk" | grep -q "^KOR3D_SDK " || fail "the find_package program did not run"

echo "== import kor3d from the installed tree"
PYTHONPATH="$prefix/$libdir/python3/dist-packages" "$python" -c "
import sys, kor3d
assert kor3d.library_path.startswith('$prefix/'), kor3d.library_path
assert kor3d.__file__.startswith('$prefix/'), kor3d.__file__
print('kor3d', kor3d.__version__, 'on', kor3d.library_path, kor3d.sdk_version())
" || fail "import kor3d"

echo "== installed kor3d against the installed simulator"
"$prefix/bin/kor3d-sim" --host 127.0.0.1 --port 0 --no-announce >"$work/sim.out" 2>/dev/null &
sim_pid=$!
port=""
for _ in $(seq 1 100); do
    port=$(sed -n 's/^kor3d-sim: listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/sim.out")
    [ -n "$port" ] && break
    sleep 0.1
done
[ -n "$port" ] || fail "kor3d-sim did not start"
"$prefix/bin/kor3d" get "127.0.0.1:$port" serial | grep -qx "serial=KOR3D910SIM00001" || fail "kor3d get serial"
kill "$sim_pid"; wait "$sim_pid" 2>/dev/null || true; sim_pid=""

echo "== the installed tree moved elsewhere still works"
mv "$prefix" "$work/moved"
check_pc "$work/moved"
"$work/moved/bin/kor3d" --help >/dev/null || fail "moved kor3d --help"
PYTHONPATH="$work/moved/$libdir/python3/dist-packages" "$python" -c "import kor3d; kor3d.sdk_version()" \
    || fail "moved import kor3d"
echo "== ok"
