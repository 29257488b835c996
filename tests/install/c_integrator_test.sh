#!/usr/bin/env bash
# Installs the project from a build tree into a temporary prefix, builds examples/c_integrator as
# an outside project with find_package(KOR3D_SDK), starts the installed kor3d-sim on a free
# port of 127.0.0.1 and runs the example against it.
#
#   c_integrator_test.sh BUILD_DIR EXAMPLE_SOURCE_DIR GENERATOR MAKE_PROGRAM C_COMPILER
set -euo pipefail

build_dir=$1
example_dir=$2
generator=$3
make_program=$4
c_compiler=$5

work=$(mktemp -d "${TMPDIR:-/tmp}/kor3d-c-integrator.XXXXXX")
sim_pid=""
cleanup() {
    if [ -n "$sim_pid" ]; then
        kill "$sim_pid" 2>/dev/null || true
        wait "$sim_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

echo "== install into $work/prefix"
cmake --install "$build_dir" --prefix "$work/prefix" >"$work/install.log" || { cat "$work/install.log"; exit 1; }

echo "== build the example against the installed package"
cmake -S "$example_dir" -B "$work/build" -G "$generator" -DCMAKE_MAKE_PROGRAM="$make_program" \
    -DCMAKE_C_COMPILER="$c_compiler" -DCMAKE_PREFIX_PATH="$work/prefix" -DCMAKE_BUILD_TYPE=Release >"$work/configure.log" \
    || { cat "$work/configure.log"; exit 1; }
cmake --build "$work/build" >"$work/build.log" || { cat "$work/build.log"; exit 1; }

echo "== start the installed simulator on 127.0.0.1"
"$work/prefix/bin/kor3d-sim" --host 127.0.0.1 --port 0 --no-announce >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
port=""
for _ in $(seq 1 100); do  # up to 10 s for the "listening on" line
    port=$(sed -n 's/^kor3d-sim: listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/sim.out")
    [ -n "$port" ] && break
    kill -0 "$sim_pid" 2>/dev/null || { cat "$work/sim.err"; exit 1; }
    sleep 0.1
done
[ -n "$port" ] || { echo "kor3d-sim did not start"; cat "$work/sim.err"; exit 1; }

echo "== run the example on port $port"
LD_LIBRARY_PATH="$work/prefix/lib:$work/prefix/lib64:${LD_LIBRARY_PATH:-}" \
    "$work/build/c_integrator" 127.0.0.1 "$port" 2500 | tee "$work/example.out"

expect() {
    grep -q -- "$1" "$work/example.out" || { echo "missing in the example's output: $1"; exit 1; }
}
expect "connected to 127.0.0.1:$port as device 0"
expect "device version: 20"
expect "serial number: "
expect "integration time: 2500 us"
expect "smoothing filter: Gaussian over 5 frames"
echo "== ok"
