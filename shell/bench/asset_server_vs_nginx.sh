#!/usr/bin/env bash
# Benchmark (not a test): the shell's loopback asset server (run headless by
# build/shell/shell_asset_bench over the product's embedded web build) against nginx with one worker
# serving the same files, over the whole asset set in turn. The servers run on one core of their own
# and the load generator (wrk) on the others, so a run measures the server rather than wrk and the
# scheduler; each server's CPU time is read from /proc around every run. Five alternating runs of
# each (BENCH_RUNS), so both see the machine's load alike. Prints every run, then as min / median /
# max: requests per second, requests per server CPU-second, and both ratios shell / nginx; with the
# load average before and after.
#   shell/bench/asset_server_vs_nginx.sh [server executable [web folder it embeds]]
# Installs nginx-light and wrk (Debian packages) when missing. Both servers listen on 127.0.0.1
# ports picked at random; each load run is bounded in time. Knobs: BENCH_SECONDS (5),
# BENCH_CONNECTIONS (16), BENCH_THREADS (2), BENCH_RUNS (5), BENCH_SERVER_CORE (the last core this
# script may use; wrk gets the others).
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

mapfile -t cores < <(allowed_cpus)
server_core=${BENCH_SERVER_CORE:-${cores[-1]}}
load_cores=$(printf '%s\n' "${cores[@]}" | grep -vx "$server_core" | paste -sd, -)
if [ -z "$load_cores" ]; then
  load_cores=$server_core
  echo "bench: one core only: wrk shares it with the servers, so the rates measure both"
fi
tck=$(getconf CLK_TCK)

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
taskset -c "$server_core" "$exe" 0 <"$work/stdin" >"$work/shell.out" 2>&1 &
shell_pid=$!
pids+=("$shell_pid")
exec 3>"$work/stdin"
for _ in $(seq 100); do grep -q '^port ' "$work/shell.out" && break; sleep 0.1; done
shell_port=$(awk '/^port / {print $2}' "$work/shell.out")
[ -n "$shell_port" ] || { echo "bench: the shell's server did not start"; cat "$work/shell.out"; exit 1; }

# nginx's master and its worker inherit the core
BENCH_PIN=$server_core nginx_start 1
nginx_procs=("$nginx_pid" $(ps -o pid= --ppid "$nginx_pid"))
wait_up "http://127.0.0.1:$shell_port/"

# one load run: "requests/s requests-per-CPU-second" of the server at <url> whose processes follow
measure() {  # <url> <pid>...
  local url=$1 c0 c1 out
  shift
  c0=$(cpu_ticks "$@")
  out=$(WRK_PIN=$load_cores wrk_run "$url")
  c1=$(cpu_ticks "$@")
  awk -v r="${out% *}" -v t="${out#* }" -v c=$((c1 - c0)) -v hz="$tck" \
    'BEGIN { printf "%.0f %.0f\n", (t > 0 ? r / t : 0), (c > 0 ? r / (c / hz) : 0) }'
}

echo "bench: $nfiles files, $bytes bytes from $dist; wrk $threads threads, $conns connections, ${secs} s per run"
echo "bench: servers on core $server_core, wrk on cores $load_cores; load average $(cut -d' ' -f1-3 /proc/loadavg)"
measure "http://127.0.0.1:$shell_port" "$shell_pid" >/dev/null  # first requests decode; warm both
measure "http://127.0.0.1:$nginx_port" "${nginx_procs[@]}" >/dev/null
: >"$work/runs"
for i in $(seq "$runs"); do
  read -r s scpu < <(measure "http://127.0.0.1:$shell_port" "$shell_pid")
  read -r n ncpu < <(measure "http://127.0.0.1:$nginx_port" "${nginx_procs[@]}")
  echo "$s $scpu $n $ncpu" >>"$work/runs"
  awk -v s="$s" -v sc="$scpu" -v n="$n" -v nc="$ncpu" -v i="$i" 'BEGIN {
    printf "run %d: shell %8d req/s %8d req/CPU-s   nginx (1 worker) %8d req/s %8d req/CPU-s   ratio %.3f per second, %.3f per CPU-second\n",
      i, s, sc, n, nc, (n > 0 ? s / n : 0), (nc > 0 ? sc / nc : 0) }'
done
spread() {  # <awk expression over $1..$4> <label> <format>
  awk "{print $1}" "$work/runs" | sort -g |
    awk -v label="$2" -v fmt="$3" '{a[NR]=$1} END {printf "%-52s min " fmt "  median " fmt "  max " fmt "\n", label, a[1], a[int((NR+1)/2)], a[NR]}'
}
spread '$1' 'shell, requests per second' '%.0f'
spread '$2' 'shell, requests per server CPU-second' '%.0f'
spread '$3' 'nginx (1 worker), requests per second' '%.0f'
spread '$4' 'nginx (1 worker), requests per server CPU-second' '%.0f'
spread '($3 > 0 ? $1 / $3 : 0)' 'asset server / nginx, requests per second' '%.3f'
spread '($4 > 0 ? $2 / $4 : 0)' 'asset server / nginx, requests per CPU-second' '%.3f'
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
