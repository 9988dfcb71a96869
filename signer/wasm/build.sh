#!/usr/bin/env bash
# Builds the signer to wasm32 and copies its host runtime beside it.
#   signer/wasm/build.sh [outdir]      (default: build/signer/wasm under the repository root)
# Produces <outdir>/signer.wasm and <outdir>/signer-runtime.js. Rebuilds only what changed.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
out="${1:-$root/build/signer/wasm}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
obj="$out/obj"
mkdir -p "$obj"

CXX="${WASM_CXX:-clang++-14}"
command -v "$CXX" >/dev/null || { echo "build.sh: $CXX not found (install clang-14, lld-14, wasi-libc, libc++-14-dev-wasm32)" >&2; exit 1; }

target=(--target=wasm32-wasi --sysroot=/usr)
cxxflags=("${target[@]}" -std=c++20 -O2 -fno-exceptions -fno-rtti -Wall -Wextra -Werror=return-type
          -I"$here/../src" -DQUARVEL_WASM=1)
ldflags=("${target[@]}" -mexec-model=reactor -fno-exceptions -Wl,--strip-all -Wl,--gc-sections
         -Wl,-z,stack-size=1048576 -Wl,--initial-memory=4194304 -Wl,--max-memory=268435456)

sources=("$here"/../src/*.cpp "$here"/exports.cpp)
objects=()
pids=()
relink=0
for src in "${sources[@]}"; do
  name="$(basename "${src%.cpp}")"
  o="$obj/$name.o"
  d="$obj/$name.d"
  objects+=("$o")
  stale=0
  if [ ! -f "$o" ] || [ "$src" -nt "$o" ] || [ "$0" -nt "$o" ]; then
    stale=1
  elif [ -f "$d" ]; then
    # Any header the object was built from that is newer than the object.
    for dep in $(sed -e 's/\\$//' -e 's/^[^:]*://' "$d"); do
      if [ ! -f "$dep" ] || [ "$dep" -nt "$o" ]; then stale=1; break; fi
    done
  else
    stale=1
  fi
  if [ $stale -eq 1 ]; then
    rm -f "$o"
    "$CXX" "${cxxflags[@]}" -MMD -MF "$d" -c "$src" -o "$o" &
    pids+=($!)
    relink=1
  fi
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
[ $failed -eq 0 ] || { echo "build.sh: compilation failed" >&2; exit 1; }

# Objects of sources that no longer exist would otherwise be linked on.
for o in "$obj"/*.o; do
  [ -e "$o" ] || continue
  keep=0
  for k in "${objects[@]}"; do [ "$k" = "$o" ] && keep=1 && break; done
  [ $keep -eq 1 ] || { rm -f "$o" "${o%.o}.d"; relink=1; }
done

if [ $relink -eq 1 ] || [ ! -f "$out/signer.wasm" ]; then
  "$CXX" "${ldflags[@]}" "${objects[@]}" -o "$out/signer.wasm.tmp"
  mv "$out/signer.wasm.tmp" "$out/signer.wasm"
fi
cp "$here/signer-runtime.js" "$out/signer-runtime.js.tmp"
mv "$out/signer-runtime.js.tmp" "$out/signer-runtime.js"
echo "build.sh: $out/signer.wasm ($(stat -c %s "$out/signer.wasm") bytes)"
