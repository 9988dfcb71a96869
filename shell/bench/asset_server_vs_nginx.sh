#!/usr/bin/env bash
# Benchmark (not a test): requests per second of the shell's loopback asset server (run headless
# by build/shell/shell_asset_bench over the product's embedded web build) against nginx with one
# worker serving the same files, over the whole asset set in turn. Five alternating runs of each
# (BENCH_RUNS), so both see the machine's load alike; prints every run and the ratio
# shell / nginx as min / median / max.
#   shell/bench/asset_server_vs_nginx.sh [server executable [web folder it embeds]]
# Installs nginx-light and wrk (Debian packages) when missing. Both servers listen on 127.0.0.1
# ports picked at random; each load run is bounded in time. Knobs: BENCH_SECONDS (5),
# BENCH_CONNECTIONS (16), BENCH_THREADS (2), BENCH_RUNS (5).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
exe=$(realpath "${1:-$root/build/shell/shell_asset_bench}")
dist=$(realpath "${2:-$root/web/dist}")
secs=${BENCH_SECONDS:-5}
conns=${BENCH_CONNECTIONS:-16}
threads=${BENCH_THREADS:-2}
runs=${BENCH_RUNS:-5}

. "$here/bench_common.sh"
bench_install
[ -x "$exe" ] || { echo "bench: no executable $exe (cmake --build build --target shell_asset_bench)"; exit 1; }
[ -d "$dist" ] || { echo "bench: no web folder $dist"; exit 1; }

work=$(mktemp -d /tmp/quarvel-asset-bench.XXXXXX)
pids=()
cleanup() {
  exec 3>&- 2>/dev/null || true
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

bench_asset_set

# The shell's server: it serves until its standard input closes.
mkfifo "$work/stdin"
"$exe" 0 <"$work/stdin" >"$work/shell.out" 2>&1 &
pids+=($!)
exec 3>"$work/stdin"
for _ in $(seq 100); do grep -q '^port ' "$work/shell.out" && break; sleep 0.1; done
shell_port=$(awk '/^port / {print $2}' "$work/shell.out")
[ -n "$shell_port" ] || { echo "bench: the shell's server did not start"; cat "$work/shell.out"; exit 1; }

nginx_start 1
wait_up "http://127.0.0.1:$shell_port/"

echo "bench: $nfiles files, $bytes bytes from $dist; wrk $threads threads, $conns connections, ${secs} s per run"
rps "http://127.0.0.1:$shell_port" 1 >/dev/null  # first requests decode; warm both
rps "http://127.0.0.1:$nginx_port" 1 >/dev/null
ratios=()
for i in $(seq "$runs"); do
  s=$(rps "http://127.0.0.1:$shell_port")
  n=$(rps "http://127.0.0.1:$nginx_port")
  r=$(awk -v a="$s" -v b="$n" 'BEGIN { if (b > 0) printf "%.3f", a / b; else print "0" }')
  ratios+=("$r")
  printf 'run %d: shell %10s req/s   nginx (1 worker) %10s req/s   ratio %s\n' "$i" "$s" "$n" "$r"
done
printf '%s\n' "${ratios[@]}" | sort -g |
  awk '{a[NR]=$1} END {printf "asset server / nginx (1 worker): min %s  median %s  max %s\n", a[1], a[int((NR+1)/2)], a[NR]}'
