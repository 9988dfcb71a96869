#!/usr/bin/env bash
# End-to-end tests of the desktop shell, as a user would see it: the real executables under Xvfb
# with a window manager, inside a D-Bus session. scripts/test runs this as
#   dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24" shell/tests/e2e/run.sh
# and reads the last line "shell-e2e: N passed, N failed".
#
# Executables (built by CMake into the build tree; QUARVEL_BUILD_DIR overrides build/):
#   shell/quarvel-desktop                 the product, embedding web/dist
#   shell/tests/quarvel-desktop-fixture   the same program embedding shell/tests/fixtures/dist
#                                         (copied to shell/tests/fixture-dist, plus a 4 MiB video)
#   shell/tests/quarvel-desktop-noindex   embedding a web build without index.html
# Every test keeps its own data directory (XDG_DATA_HOME) and ends every process it started.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
build=${QUARVEL_BUILD_DIR:-$root/build}
app=$build/shell/quarvel-desktop
fixture=$build/shell/tests/quarvel-desktop-fixture
noindex=$build/shell/tests/quarvel-desktop-noindex
fixture_dist=$build/shell/tests/fixture-dist
base=http://localhost:1430
work=$(mktemp -d /tmp/quarvel-shell-e2e.XXXXXX)
only=${1:-}   # optional: run only the tests whose name contains this text

passed=0
failed=0
pids=()
ok() { echo "ok   - $1"; passed=$((passed + 1)); }
not_ok() { echo "FAIL - $1${2:+: $2}"; failed=$((failed + 1)); }
check() {  # name, then a command that succeeds when the check holds
  local name=$1; shift
  if "$@"; then ok "$name"; else not_ok "$name"; fi
}
want() { [ -z "$only" ] || [[ "$1" == *"$only"* ]]; }

cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  if [ -d "$fixture_dist.away" ] && [ ! -d "$fixture_dist" ]; then mv "$fixture_dist.away" "$fixture_dist"; fi
  rm -rf "$work"
}
trap cleanup EXIT

# ---- helpers ------------------------------------------------------------------------------------

# start_app <binary> <tag>: starts it with its own data directories; sets APP_PID, APP_ERR.
start_app() {
  local bin=$1 tag=$2
  mkdir -p "$work/$tag"
  APP_ERR=$work/$tag/stderr
  XDG_DATA_HOME=${SHARED_DATA:-$work/$tag/data} XDG_CACHE_HOME=${SHARED_CACHE:-$work/$tag/cache} \
    "$bin" >"$work/$tag/stdout" 2>"$APP_ERR" &
  APP_PID=$!
  pids+=("$APP_PID")
}

# wait_http: until the loopback server answers (or <pid> has exited); 20 s at most.
wait_http() {
  local pid=$1
  for _ in $(seq 200); do
    curl -s -o /dev/null --max-time 1 "$base/" && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# main_windows: ids of visible windows titled exactly "Quarvel".
main_windows() { xdotool search --onlyvisible --name '^Quarvel$' 2>/dev/null; }

wait_windows() {  # <count>: until that many main windows are visible; 20 s at most
  for _ in $(seq 200); do
    [ "$(main_windows | wc -l)" -ge "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

# wait_exit <pid> <seconds>: sets RC to the exit status, or "timeout". (Not in a subshell: only
# this shell can wait for its children.)
wait_exit() {
  local pid=$1 secs=$2
  RC=timeout
  for _ in $(seq $((secs * 10))); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"; RC=$?; return
    fi
    sleep 0.1
  done
}

stop_app() {  # <pid>: ends an app that a test no longer needs
  kill "$1" 2>/dev/null
  wait "$1" 2>/dev/null
  # the port is free once the process is gone
  for _ in $(seq 50); do curl -s -o /dev/null --max-time 1 "$base/" || return 0; sleep 0.1; done
}

close_main_window() {  # asks the window manager to close the (first) main window
  wmctrl -c Quarvel
}

lines() { grep -c '' "$1" 2>/dev/null || echo 0; }

# curl_meta <path> [curl args...]: "status|content-type|size" of a request.
curl_meta() {
  local path=$1; shift
  curl -s -o /dev/null -w '%{http_code}|%{content_type}|%{size_download}' "$@" "$base$path"
}

sha() { sha256sum | cut -d' ' -f1; }

# ---- environment: a window manager (for close requests and decorations) and the collector ----

openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.1; done

collected=$work/collector.jsonl
: >"$collected"
python3 "$here/collector.py" --port 1499 --out "$collected" 2>"$work/collector.log" &
pids+=($!)

if curl -s -o /dev/null --max-time 1 "$base/"; then
  echo "shell-e2e: something already answers on $base; stop it first"
  echo "shell-e2e: 0 passed, 1 failed"
  exit 1
fi

# ---- 1. smoke: the product executable serves the web build in a window titled "Quarvel" --------

if want smoke; then
  if [ ! -x "$app" ]; then
    not_ok "smoke: $app exists"
  else
    start_app "$app" smoke
    pid=$APP_PID
    check "smoke: http://localhost:1430/ answers" wait_http "$pid"
    check "smoke: / is 200 text/html" test "$(curl_meta /)" != "" -a "$(curl_meta / | cut -d'|' -f1,2)" = "200|text/html"
    headers=$(curl -s -D- -o /dev/null "$base/" | tr -d '\r')
    check "smoke: Cache-Control: no-cache" grep -qix 'cache-control: no-cache' <<<"$headers"
    check "smoke: / is the web build's index.html" \
      test "$(curl -s "$base/" | sha)" = "$(sha <"$root/web/dist/index.html" 2>/dev/null)"
    check "smoke: one window titled Quarvel" wait_windows 1
    close_main_window
    wait_exit "$pid" 15
    check "smoke: closing the window exits 0 (got $RC)" test "$RC" = 0
    stop_app "$pid"
  fi
fi

echo "shell-e2e: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
