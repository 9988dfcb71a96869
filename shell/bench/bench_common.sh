# Shared by the loopback asset server benchmarks (sourced, not run): Debian tools, the asset set
# wrk rotates over, bounded load runs and an nginx serving the same files.
# The caller sets: dist, work, secs, conns, threads, and an array pids for its clean-up.

bench_install() {  # [extra Debian packages]: nginx and wrk, plus the caller's own
  local need=("$@")
  command -v nginx >/dev/null 2>&1 || [ -x /usr/sbin/nginx ] || need+=(nginx-light)
  command -v wrk >/dev/null 2>&1 || need+=(wrk)
  if [ ${#need[@]} -gt 0 ]; then
    echo "bench: installing ${need[*]}"
    local SUDO=
    [ "$(id -u)" -eq 0 ] || SUDO=sudo
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get install -y -q --no-install-recommends "${need[@]}" >/dev/null 2>&1 ||
      { $SUDO apt-get update -q >/dev/null && $SUDO apt-get install -y -q --no-install-recommends "${need[@]}" >/dev/null; }
  fi
  NGINX=$(command -v nginx || echo /usr/sbin/nginx)
}

bench_asset_set() {  # every file of $dist, percent-encoded, requested one after another by wrk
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
}

rps() {  # <url> [seconds]: requests per second; a run with failed answers counts as 0
  wrk -t"$threads" -c"$conns" -d"${2:-$secs}s" --timeout 10s -s "$work/rotate.lua" "$1" 2>/dev/null |
    awk '/Non-2xx|Socket errors/ {bad=1} /^Requests\/sec:/ {r=$2} END {print bad ? 0 : r}'
}

wrk_run() {  # <url> [seconds]: "requests seconds" of one bounded wrk run; a run with failed answers counts 0 requests
  # WRK_PIN: the cores wrk may run on, when set
  ${WRK_PIN:+taskset -c "$WRK_PIN"} wrk -t"$threads" -c"$conns" -d"${2:-$secs}s" --timeout 10s -s "$work/rotate.lua" "$1" 2>/dev/null |
    awk '/Non-2xx|Socket errors/ {bad=1}
         / requests in / {n=$1; t=$4; sub(/s,?$/, "", t); if (t ~ /m$/) {sub(/m$/, "", t); t*=60}}
         END {print (bad ? 0 : n+0), t+0}'
}

cpu_ticks() {  # <pid>...: user + system clock ticks used so far by these processes (all their threads)
  local p sum=0 t
  for p in "$@"; do
    # the fields after the command name, whose own text may hold spaces: utime and stime are 12th and 13th
    t=$(sed 's/.*) //' "/proc/$p/stat" 2>/dev/null | awk '{print $12 + $13}') || t=0
    sum=$((sum + ${t:-0}))
  done
  echo "$sum"
}

allowed_cpus() {  # the cores this process may run on, one a line
  python3 -c 'import os; print("\n".join(str(c) for c in sorted(os.sched_getaffinity(0))))'
}

wait_up() {  # <url>
  for _ in $(seq 100); do curl -s -o /dev/null --max-time 1 "$1" && return 0; sleep 0.1; done
  echo "bench: nothing answers at $1"
  exit 1
}

nginx_start() {  # <workers>: nginx on $dist at a random loopback port, left in $nginx_port and $nginx_pid
  nginx_port=$((20000 + RANDOM % 10000))
  mkdir -p "$work/nginx/logs"
  cat >"$work/nginx/nginx.conf" <<CONF
$([ "$(id -u)" -eq 0 ] && echo 'user root;')
worker_processes $1;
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
  # BENCH_PIN: the cores nginx (its master and workers) may run on, when set
  ${BENCH_PIN:+taskset -c "$BENCH_PIN"} "$NGINX" -p "$work/nginx" -c "$work/nginx/nginx.conf" -g 'daemon off;' &
  nginx_pid=$!
  pids+=("$nginx_pid")
  wait_up "http://127.0.0.1:$nginx_port/"
}
