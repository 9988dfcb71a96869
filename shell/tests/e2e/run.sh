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
  [ -n "${KEEP_WORK:-}" ] && echo "work kept: $work" || rm -rf "$work"
}
trap cleanup EXIT

# ---- helpers ------------------------------------------------------------------------------------

# start_app <binary> <tag> [arguments...]: starts it with its own data directories; sets APP_PID,
# APP_ERR.
start_app() {
  local bin=$1 tag=$2
  shift 2
  mkdir -p "$work/$tag"
  APP_ERR=$work/$tag/stderr
  XDG_DATA_HOME=${SHARED_DATA:-$work/$tag/data} XDG_CACHE_HOME=${SHARED_CACHE:-$work/$tag/cache} \
    "$bin" "$@" >"$work/$tag/stdout" 2>"$APP_ERR" &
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

lines() { awk 'END { print NR }' "$1" 2>/dev/null; }

# curl_meta <path> [curl args...]: "status|content-type|size" of a request.
curl_meta() {
  local path=$1; shift
  curl -s -o /dev/null -w '%{http_code}|%{content_type}|%{size_download}' "$@" "$base$path"
}

sha() { sha256sum | cut -d' ' -f1; }

# ---- environment: a window manager (for close requests and decorations) and the collector ----

# A private runtime directory, also for the services the session bus starts on demand (the
# accessibility bus puts its socket there; a shared default path is removed by other sessions).
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
dbus-update-activation-environment XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" >/dev/null 2>&1 || true

openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.1; done

collected=$work/collector.jsonl
: >"$collected"
python3 "$here/collector.py" --port 1499 --out "$collected" 2>"$work/collector.log" &
pids+=($!)

for _ in $(seq 120); do   # another test run on this machine may hold the port for a while
  curl -s -o /dev/null --max-time 1 "$base/" || break
  sleep 1
done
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
    if [ -d "$root/web/dist" ]; then
      (cd "$root/web/dist" && find . -type f | sed 's|^\.||' | sort) >"$work/smoke-files"
      bad=0
      while read -r f; do
        enc=$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1]))' "$f")
        [ "$(curl -s "$base$enc" | sha)" = "$(sha <"$root/web/dist$f")" ] || { bad=$((bad + 1)); echo "  differs: $f"; }
      done <"$work/smoke-files"
      check "smoke: all $(grep -c '' "$work/smoke-files") files of web/dist come back byte-identical" test "$bad" = 0
    fi
    check "smoke: one window titled Quarvel" wait_windows 1
    close_main_window
    wait_exit "$pid" 15
    check "smoke: closing the window exits 0 (got $RC)" test "$RC" = 0
    stop_app "$pid"
  fi
fi


# ---- 2. the fixture build: answers, types, bodies, headers ---------------------------------------

# expect_get <path> <status> <content type> <fixture file whose bytes are the body, or "-" for empty>
expect_get() {
  local path=$1 status=$2 type=$3 file=$4 meta want_sha got_sha
  meta=$(curl_meta "$path")
  got_sha=$(curl -s "$base$path" | sha)
  if [ "$file" = - ]; then want_sha=$(printf '' | sha); else want_sha=$(sha <"$fixture_dist/$file"); fi
  if [ "${meta%|*}" = "$status|$type" ] && [ "$got_sha" = "$want_sha" ]; then
    ok "table: $path -> $status $type ($file)"
  else
    not_ok "table: $path -> $status $type ($file)" "got $meta"
  fi
}

if want table || want fixture || want headers || want identical || want parallel || want abort || want socket; then
  if [ ! -x "$fixture" ]; then
    not_ok "fixture: $fixture exists"
  else
    start_app "$fixture" fixture
    fpid=$APP_PID
    check "fixture: server answers" wait_http "$fpid"

    if want table; then
      expect_get / 200 text/html index.html
      expect_get /trade/ETH 200 text/html index.html
      expect_get /portfolio/ 200 text/html index.html
      expect_get /portfolio 200 text/html index.html
      expect_get '/assets/app-3f2a9c.js?v=1' 200 text/javascript assets/app-3f2a9c.js
      expect_get /assets/style-9b1e04.css 200 text/css assets/style-9b1e04.css
      expect_get /assets/signer-1a2b3c.wasm 200 application/wasm assets/signer-1a2b3c.wasm
      expect_get /version.json 200 application/json version.json
      expect_get /manifest.json 200 application/json manifest.json
      expect_get /favicon.svg 200 image/svg+xml favicon.svg
      expect_get /assets/logo-77aa01.svg 200 image/svg+xml assets/logo-77aa01.svg
      expect_get /favicon.ico 200 image/vnd.microsoft.icon favicon.ico
      expect_get /quarvel.png 200 image/png quarvel.png
      expect_get /fonts/Inter/Inter.woff2 200 application/font-woff fonts/Inter/Inter.woff2
      expect_get /sounds/placeOrderSound.mp3 200 audio/mpeg sounds/placeOrderSound.mp3
      expect_get /downtime-page-bg.webm 200 video/webm downtime-page-bg.webm
      expect_get /fee_bg.webp 200 image/webp fee_bg.webp
      expect_get /robots.txt 200 text/plain robots.txt
      expect_get /extensionless 200 text/html extensionless
      expect_get /_redirects 200 text/html _redirects
      expect_get /_headers 200 text/html _headers
      expect_get /.well-known/apple-app-site-association 200 text/html .well-known/apple-app-site-association
      expect_get /mobile-privacy-policy 200 text/html mobile-privacy-policy.html
      expect_get /docs 200 text/html docs/index.html
      expect_get /docs/ 200 text/html docs/index.html
      expect_get /assets%2Fapp-3f2a9c.js 200 text/javascript assets/app-3f2a9c.js
      expect_get /%ZZ 200 text/html index.html
      expect_get '/trade/ETH?x=1#frag' 200 text/html index.html
    fi

    if want headers; then
      h=$(curl -s -D- -o /dev/null "$base/" | tr -d '\r')
      check "headers: 200, text/html, no-cache" \
        bash -c 'grep -q "^HTTP/1.1 200" <<<"$1" && grep -qix "content-type: text/html" <<<"$1" && grep -qix "cache-control: no-cache" <<<"$1"' _ "$h"
      check "headers: no content-security policy, no content encoding" \
        bash -c '! grep -qiE "^(content-security-policy|content-encoding):" <<<"$1"' _ "$h"
      plain=$(curl -s "$base/downtime-page-bg.webm" | sha)
      h2=$(curl -s -D "$work/h2" -o "$work/b2" -H 'Accept-Encoding: gzip, deflate, br' -H 'Range: bytes=0-99' "$base/downtime-page-bg.webm"; tr -d '\r' <"$work/h2")
      check "headers: Accept-Encoding and Range change nothing (200, whole body, no Content-Range)" \
        bash -c 'grep -q "^HTTP/1.1 200" <<<"$1" && ! grep -qiE "^(content-range|content-encoding):" <<<"$1" && [ "$(sha256sum <"$2" | cut -d" " -f1)" = "$3" ]' _ "$h2" "$work/b2" "$plain"
      check "headers: POST resolves like GET" test "$(curl -s -X POST -d 'x=1' "$base/trade/ETH" | sha)" = "$(sha <"$fixture_dist/index.html")"
      hh=$(curl -s -I "$base/assets/app-3f2a9c.js" | tr -d '\r')
      check "headers: HEAD has the GET type and length" \
        bash -c 'grep -qix "content-type: text/javascript" <<<"$1" && grep -qix "content-length: $2" <<<"$1"' _ "$hh" "$(stat -c %s "$fixture_dist/assets/app-3f2a9c.js")"
    fi

    if want socket; then
      lpid=$(ss -Hltnp 'sport = :1430' 2>/dev/null | grep -o 'pid=[0-9]*,fd=[0-9]*' | head -1)
      lfd=${lpid##*fd=}
      flags=$(awk '/^flags:/ {print $2}' "/proc/$fpid/fdinfo/$lfd" 2>/dev/null)
      check "socket: the listening socket is close-on-exec (flags $flags)" \
        bash -c '[ -n "$1" ] && (( 8#$1 & 02000000 ))' _ "$flags"
      check "socket: SO_REUSEPORT cannot share the port" python3 - <<'PY'
import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEPORT, 1)
try:
    s.bind(("127.0.0.1", 1430))
except OSError:
    sys.exit(0)
sys.exit(1)
PY
    fi

    if want parallel; then
      paths=(/ /trade/ETH /assets/app-3f2a9c.js /assets/style-9b1e04.css /version.json /downtime-page-bg.webm /favicon.ico /fee_bg.webp /robots.txt /docs/)
      : >"$work/parallel"
      for i in $(seq 0 49); do
        p=${paths[$((i % ${#paths[@]}))]}
        ( code=$(curl -s -o "$work/par.$i" -w '%{http_code}' --max-time 30 "$base$p"); echo "$code $p $(sha <"$work/par.$i")" >>"$work/parallel" ) &
      done
      wait_jobs=$(jobs -pr | grep -v -E "^($(IFS='|'; echo "${pids[*]}"))$")
      for j in $wait_jobs; do wait "$j"; done
      good=0
      while read -r code p s; do
        want_sha=$(curl -s "$base$p" | sha)
        [ "$code" = 200 ] && [ "$s" = "$want_sha" ] && good=$((good + 1))
      done <"$work/parallel"
      check "parallel: 50 parallel requests all succeed ($good)" test "$good" = 50
    fi

    if want abort; then
      for i in 1 2 3 4 5; do
        python3 - <<'PY'
import socket, struct
s = socket.create_connection(("127.0.0.1", 1430))
s.sendall(b"GET /downtime-page-bg.webm HTTP/1.1\r\nHost: localhost:1430\r\n\r\n")
s.recv(1000)
s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
s.close()
PY
      done
      curl -s --max-time 10 "$base/downtime-page-bg.webm" | head -c 100000 >/dev/null
      check "abort: later requests still served after aborted downloads" \
        test "$(curl -s --max-time 10 "$base/downtime-page-bg.webm" | sha)" = "$(sha <"$fixture_dist/downtime-page-bg.webm")"
      check "abort: the process is still running" kill -0 "$fpid"
    fi

    if want identical; then
      # Every embedded file, byte for byte, with the build folder it came from moved away.
      (cd "$fixture_dist" && find . -type f | sed 's|^\.||' | sort) >"$work/files"
      while read -r f; do echo "$(sha <"$fixture_dist$f") $f"; done <"$work/files" >"$work/want"
      mv "$fixture_dist" "$fixture_dist.away"
      while read -r f; do
        enc=$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1]))' "$f")
        echo "$(curl -s "$base$enc" | sha) $f"
      done <"$work/files" >"$work/got"
      mv "$fixture_dist.away" "$fixture_dist"
      n=$(grep -c '' "$work/files")
      check "identical: all $n embedded files byte-identical (sha256) with the build folder deleted" \
        diff -q "$work/want" "$work/got"
    fi
    stop_app "$fpid"
  fi
fi

# ---- 3. window: title, sizes, icon; closing exits 0; the page itself loaded ----------------------

if want window; then
  : >"$collected"
  start_app "$fixture" window "https://example.invalid/not-a-quarvel-link"   # changes nothing
  wpid=$APP_PID
  if wait_windows 1; then
    wid=$(main_windows | head -1)
    check "window: exactly one window titled Quarvel" test "$(main_windows | wc -l)" = 1
    geo=$(xdotool getwindowgeometry "$wid" | awk '/Geometry/ {print $2}')
    check "window: inner size 1440x900 (got $geo)" test "$geo" = 1440x900
    hints=$(xprop -id "$wid" WM_NORMAL_HINTS)
    check "window: minimum size 1024 by 640" grep -q 'minimum size: 1024 by 640' <<<"$hints"
    check "window: a 32 x 32 icon" bash -c 'xprop -id "$1" _NET_WM_ICON | grep -q "Icon (32 x 32)"' _ "$wid"
    xdotool windowsize --sync "$wid" 300 200 2>/dev/null
    sleep 0.3
    small=$(xdotool getwindowgeometry "$wid" | awk '/Geometry/ {print $2}')
    check "window: cannot be made smaller than 1024x640 (got $small)" \
      bash -c 'w=${1%x*}; h=${1#*x}; [ "$w" -ge 1024 ] && [ "$h" -ge 640 ]' _ "$small"
    for _ in $(seq 100); do grep -q '"kind": *"storage"' "$collected" && break; sleep 0.1; done
    report=$(grep '"kind": *"storage"' "$collected" | tail -1)
    check "window: the page ran its module script, style sheet and WebAssembly" \
      bash -c 'grep -q "\"wasm\": *\"ok\"" <<<"$1" && grep -q "\"css\": *\"yes\"" <<<"$1" && grep -q "http://localhost:1430/" <<<"$1"' _ "$report"
    import -window root "$work/window.png" 2>/dev/null
    close_main_window
    wait_exit "$wpid" 15
    check "window: closing it exits 0 (got $RC)" test "$RC" = 0
  else
    not_ok "window: a window titled Quarvel appears"
  fi
  stop_app "$wpid"
fi

# ---- 4. exit status 101 with one line -------------------------------------------------------------

if want nodisplay; then
  mkdir -p "$work/nodisplay"
  env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME="$work/nodisplay/data" "$fixture" >"$work/nodisplay/out" 2>"$work/nodisplay/err" &
  npid=$!
  pids+=("$npid")
  wait_exit "$npid" 20
  check "nodisplay: no display exits 101 (got $RC)" test "$RC" = 101
  check "nodisplay: with one line on standard error ($(head -1 "$work/nodisplay/err"))" test "$(lines "$work/nodisplay/err")" = 1
fi

if want foreign; then
  for bind in 127.0.0.1 ::1; do
    mkdir -p "$work/foreign"
    echo '{"version":"someone else"}' >"$work/foreign/version.json"
    python3 -m http.server 1430 --bind "$bind" --directory "$work/foreign" >/dev/null 2>&1 &
    hpid=$!
    pids+=("$hpid")
    for _ in $(seq 50); do curl -s -o /dev/null -g "http://[${bind}]:1430/" 2>/dev/null || curl -s -o /dev/null "http://$bind:1430/" && break; sleep 0.1; done
    start_app "$fixture" "foreign-$bind"
    xpid=$APP_PID
    wait_exit "$xpid" 20
    check "foreign: a program holding $bind port 1430 makes it exit 101 (got $RC)" test "$RC" = 101
    check "foreign: one line naming the port ($(head -1 "$APP_ERR" | cut -c1-120))" \
      bash -c '[ "$(grep -c "" "$1")" = 1 ] && grep -q 1430 "$1"' _ "$APP_ERR"
    check "foreign: no window was opened" test "$(main_windows | wc -l)" = 0
    kill "$hpid"; wait "$hpid" 2>/dev/null
  done
fi

# ---- 5. localStorage across runs, with the window closed right after the write ------------------

if want storage; then
  export SHARED_DATA=$work/storage/data SHARED_CACHE=$work/storage/cache
  : >"$collected"
  start_app "$fixture" storage1
  spid=$APP_PID
  for _ in $(seq 200); do grep -q '"kind": *"storage"' "$collected" && break; sleep 0.05; done
  close_main_window   # at once after the page's write
  wait_exit "$spid" 15
  check "storage: first run wrote and closed, exit 0 (got $RC)" test "$RC" = 0
  check "storage: first run saw an empty store" grep -q '"previous": *null' "$collected"
  : >"$collected"
  start_app "$fixture" storage2
  spid=$APP_PID
  for _ in $(seq 200); do grep -q '"kind": *"storage"' "$collected" && break; sleep 0.05; done
  check "storage: the next run reads the value written by the first" grep -q '"previous": *"1"' "$collected"
  check "storage: kept in the per-user data directory named by the identifier" \
    bash -c 'ls "$1"/*/localstorage/http_localhost_1430.localstorage >/dev/null 2>&1' _ "$SHARED_DATA"
  close_main_window
  wait_exit "$spid" 15
  unset SHARED_DATA SHARED_CACHE
fi

# ---- 6. a second copy ----------------------------------------------------------------------------

if want second; then
  export SHARED_DATA=$work/second/data SHARED_CACHE=$work/second/cache
  start_app "$fixture" second1
  p1=$APP_PID
  wait_windows 1
  start_app "$fixture" second2
  p2=$APP_PID
  check "second: a second copy opens its own window" wait_windows 2
  check "second: it reports that its server could not start, in one line" \
    bash -c 'for i in $(seq 50); do grep -q "could not start" "$1" && break; sleep 0.1; done; [ "$(grep -c "" "$1")" = 1 ]' _ "$APP_ERR"
  check "second: both copies run" bash -c 'kill -0 "$1" && kill -0 "$2"' _ "$p1" "$p2"
  kill -TERM "$p2"; wait "$p2" 2>/dev/null
  check "second: the first copy still serves" test "$(curl_meta /version.json | cut -d'|' -f1)" = 200
  close_main_window
  wait_exit "$p1" 15
  check "second: closing the first window exits 0 (got $RC)" test "$RC" = 0
  unset SHARED_DATA SHARED_CACHE
fi

# ---- 7. a web build without index.html -----------------------------------------------------------

if want noindex; then
  start_app "$noindex" noindex
  npid=$APP_PID
  if wait_http "$npid" || curl -s -o /dev/null "$base/version.json"; then
    m=$(curl_meta /somewhere)
    check "noindex: an unknown path is an empty 500 (got $m)" test "$m" = "500||0"
    check "noindex: existing files are served" test "$(curl_meta /version.json | cut -d'|' -f1,2)" = "200|application/json"
  else
    not_ok "noindex: server answers"
  fi
  stop_app "$npid"
fi

echo "shell-e2e: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
