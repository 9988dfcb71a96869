#!/usr/bin/env bash
# Benchmark (not a test) of the desktop shell's loopback asset server:
#   1. requests per second over the whole embedded asset set, against the same files served by
#      Debian's nginx (one worker, like the shell's one server thread; and nginx with a worker per
#      core), printed as ratios;
#   2. cold start: time from exec to the first painted frame of the window.
#
#   shell/bench/loopback_vs_nginx.sh [executable [web folder it embeds]]
# Defaults: build/shell/quarvel-desktop and web/dist. Installs nginx and wrk (Debian packages)
# when missing. Runs under its own Xvfb when there is no display. Traffic stays on loopback;
# each load run is bounded in time. Knobs: BENCH_SECONDS (10), BENCH_CONNECTIONS (16),
# BENCH_THREADS (2), BENCH_STARTS (5).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
exe=$(realpath "${1:-$root/build/shell/quarvel-desktop}")
dist=$(realpath "${2:-$root/web/dist}")
secs=${BENCH_SECONDS:-10}
conns=${BENCH_CONNECTIONS:-16}
threads=${BENCH_THREADS:-2}
starts=${BENCH_STARTS:-5}

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$exe" "$dist"
fi

. "$here/bench_common.sh"
extra=()
command -v xwd >/dev/null 2>&1 || extra+=(x11-apps)
bench_install ${extra[@]+"${extra[@]}"}
[ -x "$exe" ] || { echo "bench: no executable $exe (run make build)"; exit 1; }
[ -d "$dist" ] || { echo "bench: no web folder $dist"; exit 1; }

work=$(mktemp -d /tmp/quarvel-bench.XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

bench_asset_set

echo "bench: $nfiles files, $bytes bytes from $dist"
echo "bench: wrk $threads threads, $conns connections, ${secs} s per run, whole asset set in turn"

# 1. The shell.
XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache "$exe" >"$work/shell.log" 2>&1 &
spid=$!
pids+=("$spid")
for _ in $(seq 200); do curl -s -o /dev/null --max-time 1 http://localhost:1430/ && break; sleep 0.1; done
curl -s -o /dev/null --max-time 1 http://localhost:1430/ || { echo "bench: the shell does not answer"; cat "$work/shell.log"; exit 1; }
shell_rps=$(rps http://localhost:1430)
kill "$spid"; wait "$spid" 2>/dev/null || true

# 2. nginx on the same files.
nginx_run() {  # <workers>
  nginx_start "$1"
  rps "http://127.0.0.1:$nginx_port"
  kill "$nginx_pid"; wait "$nginx_pid" 2>/dev/null || true
}
nginx1_rps=$(nginx_run 1)
nginxn_rps=$(nginx_run auto)

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }
printf 'requests/s  shell (one server thread):   %12s\n' "$shell_rps"
printf 'requests/s  nginx, 1 worker:             %12s\n' "$nginx1_rps"
printf 'requests/s  nginx, %2s workers:           %12s\n' "$(nproc)" "$nginxn_rps"
echo "ratio shell / nginx (1 worker):  $(ratio "$shell_rps" "$nginx1_rps")"
echo "ratio shell / nginx ($(nproc) workers): $(ratio "$shell_rps" "$nginxn_rps")"

# 3. Cold start: exec to first painted frame, fresh storage each time; median of BENCH_STARTS.
times=()
for i in $(seq "$starts"); do
  for _ in $(seq 50); do curl -s -o /dev/null --max-time 1 http://localhost:1430/ || break; sleep 0.1; done
  t=$(python3 "$here/first_paint.py" "$exe" 30 || true)
  times+=("$t")
done
median=$(printf '%s\n' "${times[@]}" | { grep -E '^[0-9]+$' || true; } | sort -n | awk '{a[NR]=$1} END {if (NR) print a[int((NR+1)/2)]; else print "n/a"}')
echo "cold start, exec to first paint (ms): ${times[*]}; median $median"
