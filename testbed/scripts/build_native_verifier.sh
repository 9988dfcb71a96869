#!/usr/bin/env bash
# Builds the signer's signature check as a Node addon for the testbed (native/verifier.cpp and the
# signer's sources, natively): <outdir>/verifier.node, default build/testbed-native under the
# repository root. Rebuilds only when a source or header is newer than the addon. Needs a C++20
# compiler and Node's headers (/usr/include/node or NODE_INCLUDE); without them it says so and
# exits 1, and the testbed verifies with the wasm module alone.
#   testbed/scripts/build_native_verifier.sh [outdir]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
out="${1:-$root/build/testbed-native}"
mkdir -p "$out"
addon="$out/verifier.node"
CXX="${CXX:-c++}"
include="${NODE_INCLUDE:-/usr/include/node}"
[ -f "$include/node_api.h" ] || { echo "build_native_verifier: no node_api.h in $include" >&2; exit 1; }
command -v "$CXX" >/dev/null || { echo "build_native_verifier: $CXX not found" >&2; exit 1; }

sources=("$root"/signer/src/*.cpp "$root/testbed/native/verifier.cpp")
if [ -f "$addon" ]; then
  stale=0
  for f in "${sources[@]}" "$root"/signer/src/*.h "$0"; do
    if [ "$f" -nt "$addon" ]; then stale=1; break; fi
  done
  [ $stale -eq 1 ] || exit 0
fi

obj="$out/obj"
mkdir -p "$obj"
flags=(-std=c++20 -O2 -DNDEBUG -fPIC -fvisibility=hidden -I"$root/signer/src" -I"$include")
objects=()
pids=()
for src in "${sources[@]}"; do
  o="$obj/$(basename "${src%.cpp}").o"
  objects+=("$o")
  "$CXX" "${flags[@]}" -c "$src" -o "$o" &
  pids+=($!)
  # at most BUILD_JOBS (3) compilers at once
  if [ ${#pids[@]} -ge "${BUILD_JOBS:-3}" ]; then
    wait "${pids[0]}" || { echo "build_native_verifier: compilation failed" >&2; exit 1; }
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do wait "$pid" || { echo "build_native_verifier: compilation failed" >&2; exit 1; }; done
"$CXX" -shared -o "$addon.tmp" "${objects[@]}"
mv "$addon.tmp" "$addon"
