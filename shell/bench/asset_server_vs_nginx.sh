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

need=()
command -v nginx >/dev/null 2>&1 || [ -x /usr/sbin/nginx ] || need+=(nginx-light)
command -v wrk >/dev/null 2>&1 || need+=(wrk)
if [ ${#need[@]} -gt 0 ]; then
  echo "bench: installing ${need[*]}"
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get install -y -q --no-install-recommends "${need[@]}" >/dev/null 2>&1 ||
    { $SUDO apt-get update -q >/dev/null && $SUDO apt-get install -y -q --no-install-recommends "${need[@]}" >/dev/null; }
fi
NGINX=$(command -v nginx || echo /usr/sbin/nginx)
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

(cd "$dist" && find . -type f | sed 's|^\.||' | sort) |
  python3 -c 'import sys, urllib.parse; [print(urllib.parse.quote(l.rstrip("\n"))) for l in sys.stdin]' >"$work/paths"
nfiles=$(grep -c '' "$work/paths")
bytes=$(cd "$dist" && find . -type f -printf '%s\n' | awk '{s+=$1} END {print s+0}')
cat >"$work/rotate.lua" <<LUA
local paths = {}
for line in io.lines("$work/paths") do paths[#paths + 1] = line end
local i = 0
request = function()
  i = i % #paths + 1
  return wrk.format("GET", paths[i])
end
LUA
rps() {  # <url> [seconds]: requests per second; a run with failed answers counts as 0
  wrk -t"$threads" -c"$conns" -d"${2:-$secs}s" --timeout 10s -s "$work/rotate.lua" "$1" 2>/dev/null |
    awk '/Non-2xx|Socket errors/ {bad=1} /^Requests\/sec:/ {r=$2} END {print bad ? 0 : r}'
}
wait_up() {  # <url>
  for _ in $(seq 100); do curl -s -o /dev/null --max-time 1 "$1" && return 0; sleep 0.1; done
  echo "bench: nothing answers at $1"; exit 1
}

# The shell's server: it serves until its standard input closes.
mkfifo "$work/stdin"
"$exe" 0 <"$work/stdin" >"$work/shell.out" 2>&1 &
pids+=($!)
exec 3>"$work/stdin"
for _ in $(seq 100); do grep -q '^port ' "$work/shell.out" && break; sleep 0.1; done
shell_port=$(awk '/^port / {print $2}' "$work/shell.out")
[ -n "$shell_port" ] || { echo "bench: the shell's server did not start"; cat "$work/shell.out"; exit 1; }

nginx_port=$((20000 + RANDOM % 10000))
mkdir -p "$work/nginx/logs"
cat >"$work/nginx/nginx.conf" <<CONF
$([ "$(id -u)" -eq 0 ] && echo 'user root;')
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log;
events { worker_connections 1024; }
http {
  include /etc/nginx/mime.types;
  access_log off;
  sendfile on;
  tcp_nopush on;
  keepalive_requests 100000;
  server {
    listen 127.0.0.1:$nginx_port;
    root $dist;
    location / { try_files \$uri \$uri.html \$uri/index.html /index.html; add_header Cache-Control no-cache; }
  }
}
CONF
"$NGINX" -p "$work/nginx" -c "$work/nginx/nginx.conf" -g 'daemon off;' &
pids+=($!)
wait_up "http://127.0.0.1:$shell_port/"
wait_up "http://127.0.0.1:$nginx_port/"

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
