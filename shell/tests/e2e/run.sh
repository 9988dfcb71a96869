#!/usr/bin/env bash
# End-to-end tests of the desktop shell, as a user would see it: the real executables under Xvfb
# with a window manager, inside a D-Bus session. scripts/test runs this as
#   dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24" shell/tests/e2e/run.sh
# and reads the last line "shell-e2e: N passed, N failed"; each section's wall time is a line
# "section <name>: <N> s". It stops at once when another program holds one of its fixed ports.
#
# Executables (built by CMake into the build tree; QUARVEL_BUILD_DIR overrides build/):
#   shell/quarvel-desktop                 the product, embedding web/dist
#   shell/tests/quarvel-desktop-fixture   the same program embedding shell/tests/fixtures/dist
#                                         (copied to shell/tests/fixture-dist, plus a 4 MiB video)
#   shell/tests/quarvel-desktop-noindex   embedding a web build without index.html
#   shell/tests/quarvel-desktop-bridge    embedding shell/tests/fixtures/dist-bridge, the bridge checks
# Every test keeps its own data directory (XDG_DATA_HOME) and ends every process it started.
set -uo pipefail
# Under Xvfb there is no GPU: WebKit's accelerated compositing would run its GL in Mesa's software
# renderer, and the trade page, idle with its book streaming, kept two cores busy that way (a third
# of one without it). Without compositing WebKit draws the same pixels on the processor directly.
export WEBKIT_DISABLE_COMPOSITING_MODE=1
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

# descendants <pid>: every process below it (the apps, their web processes, the testbeds, servers,
# probes and their sessions)
descendants() {
  local c
  for c in $(ps -o pid= --ppid "$1" 2>/dev/null); do
    echo "$c"
    descendants "$c"
  done
}
# cpu_ticks <pid>: its user and system time in clock ticks (0 when it is gone)
cpu_ticks() {
  local stat f=()
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || { echo 0; return; }
  stat=${stat##*) }
  read -r -a f <<<"$stat"
  echo $(( f[11] + f[12] ))
}
# process_states <pid>: it and its descendants as "name state cpu-seconds", then the cpu-seconds
# each used over the next two seconds (a process spinning shows about 2)
process_states() {
  local p i=0 cpu0=() cpu1=() names=() pids=() hz
  mapfile -t pids < <(echo "$1"; descendants "$1")
  for p in "${pids[@]}"; do
    names+=("$(sed 's/^[0-9]* (\(.*\)) \(.\).*/\1 \2/' "/proc/$p/stat" 2>/dev/null || echo gone)")
    cpu0+=("$(cpu_ticks "$p")")
  done
  sleep 2
  for p in "${pids[@]}"; do cpu1+=("$(cpu_ticks "$p")"); done
  hz=$(getconf CLK_TCK)
  for p in "${pids[@]}"; do
    printf '%s %s %ss +%ss, ' "$p" "${names[$i]}" "$(( cpu0[i] / hz ))" "$(awk -v d=$(( cpu1[i] - cpu0[i] )) -v hz="$hz" 'BEGIN { printf "%.1f", d / hz }')"
    i=$((i + 1))
  done
}
running() {  # <pid>: it exists and is not a zombie
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}

# However the run ends (done, failed, interrupted or terminated), every process it started ends:
# asked first, killed when still there after 10 s.
cleanup() {
  local rc=$? left p
  trap - EXIT INT TERM
  left=$(descendants $$)
  [ -z "$left" ] || kill $left 2>/dev/null
  for _ in $(seq 100); do
    p=$(for q in $left; do running "$q" && echo "$q"; done)
    [ -z "$p" ] && break
    sleep 0.1
  done
  [ -z "$p" ] || kill -KILL $p 2>/dev/null
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  if [ -d "$fixture_dist.away" ] && [ ! -d "$fixture_dist" ]; then mv "$fixture_dist.away" "$fixture_dist"; fi
  [ -n "${KEEP_WORK:-}" ] && echo "work kept: $work" || rm -rf "$work"
  exit "$rc"
}
# <signal>: counts as a failure, then ends the run (cleanup follows on EXIT). Its lines go to the
# run's own output, not to where the interrupted command was writing.
exec {run_out}>&1
interrupted() {
  {
    not_ok "the run was interrupted by SIG$1"
    section
    echo "shell-e2e: $passed passed, $failed failed"
  } >&"$run_out"
  [ "$1" = INT ] && exit 130 || exit 143
}
trap cleanup EXIT
trap 'interrupted INT' INT
trap 'interrupted TERM' TERM

# section <name>: ends the section running (printing "section <name>: <N> s", whole seconds of
# wall time) and starts the next; "section" alone ends the last.
section_name=
section_start=
section() {
  local now=${EPOCHREALTIME/[.,]/}
  now=$((now / 1000))
  if [ -n "$section_name" ]; then
    echo "section $section_name: $(( (now - section_start + 500) / 1000 )) s"
  fi
  section_name=${1:-}
  section_start=$now
}

# ---- helpers ------------------------------------------------------------------------------------

# probe_script <name> <probe file> [lines of script...]: writes $work/<name>.js, the given lines
# (the probe's settings), then the probes' shared kit (probe_kit.js), then the probe; prints its path.
probe_script() {
  local out=$work/$1.js probe=$2
  shift 2
  { [ $# -eq 0 ] || printf '%s\n' "$@"; cat "$here/probe_kit.js" "$here/$probe"; } >"$out"
  echo "$out"
}

# start_testbed <tag> <log file> [port]: waits up to 10 s for the port (8790 by default) to be free,
# starts the testbed exchange there (sets tpid and testbed_url) and waits until it answers; a port
# still taken is a failure of <tag>, and then it returns 1.
start_testbed() {
  local port=${3:-8790}
  testbed_url=http://127.0.0.1:$port
  for _ in $(seq 50); do curl -s -o /dev/null --max-time 1 "$testbed_url/" || break; sleep 0.2; done
  if curl -s -o /dev/null --max-time 1 "$testbed_url/"; then
    not_ok "$1: port $port is free for the testbed"
    return 1
  fi
  (cd "$root/testbed" && TESTBED_PORT=$port exec node --import tsx src/main.ts) >"$2" 2>&1 &
  tpid=$!
  pids+=("$tpid")
  testbed_answers || :
}

# testbed_answers: until the testbed start_testbed started answers (or has exited); 30 s at most.
# One try can take past its second while the testbed sets up its markets on a busy machine.
testbed_answers() { wait_answer "$testbed_url/" "$tpid" 300; }

# stop_testbed: stops the testbed start_testbed started and waits until its port is free.
stop_testbed() {
  kill "$tpid" 2>/dev/null
  wait "$tpid" 2>/dev/null
  for _ in $(seq 50); do curl -s -o /dev/null --max-time 1 "$testbed_url/" || break; sleep 0.1; done
}

# start_app <binary> <tag> [arguments...]: starts it with its own data directories; sets APP_PID,
# APP_ERR. APP_PATH, when set, becomes the app's PATH.
start_app() {
  local bin=$1 tag=$2
  shift 2
  mkdir -p "$work/$tag"
  APP_ERR=$work/$tag/stderr
  # APP_PATH: the program search path the app gets (the shell's own stays as it is).
  if [ -n "${APP_PATH:-}" ]; then set -- /usr/bin/env "PATH=$APP_PATH" "$bin" "$@"; else set -- "$bin" "$@"; fi
  XDG_DATA_HOME=${SHARED_DATA:-$work/$tag/data} XDG_CACHE_HOME=${SHARED_CACHE:-$work/$tag/cache} \
    "$@" >"$work/$tag/stdout" 2>"$APP_ERR" &
  APP_PID=$!
  pids+=("$APP_PID")
}

# wait_answer <url> <pid> <tries>: until the url answers (or <pid> has exited), a try every 0.1 s.
wait_answer() {
  local url=$1 pid=$2 tries=$3
  for _ in $(seq "$tries"); do
    curl -s -o /dev/null --max-time 1 "$url" && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# wait_http: until the loopback server answers (or <pid> has exited); 20 s at most.
wait_http() { wait_answer "$base/" "$1" 200; }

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
# shas <folder or base URL> <file of paths>: "<sha256> <path>" for each path, read from the folder
# or fetched (URL-encoded, over one kept-alive connection) from the URL; one Python start for the
# whole list (a curl and two hashes per file took a minute for the web build's 539 files).
shas() {
  python3 - "$1" "$2" <<'PY'
import hashlib, http.client, sys, urllib.parse
source, paths = sys.argv[1], [l.rstrip('\n') for l in open(sys.argv[2], encoding='utf-8')]
if not source.startswith('http'):
    for p in paths:
        with open(source + p, 'rb') as f:
            print(hashlib.sha256(f.read()).hexdigest(), p)
    sys.exit(0)
url = urllib.parse.urlsplit(source)
conn = None
for p in paths:
    body = None
    for _ in range(2):  # a connection the server closed is opened again once
        try:
            conn = conn or http.client.HTTPConnection(url.hostname, url.port, timeout=60)
            conn.request('GET', urllib.parse.quote(p), headers={'Host': url.netloc})
            body = conn.getresponse().read()
            break
        except (OSError, http.client.HTTPException):
            conn.close()
            conn = None
    print(hashlib.sha256(body).hexdigest() if body is not None else 'unanswered', p)
PY
}

# A local HTTPS update server in $1 (a test CA and minisign keys, made there) offering another build
# (the fixture variant) as 6.0.76 for $2 seconds, so a restarted image can be told apart. Sets
# $spid and $port; fails when the keys cannot be made.
serve_update() {
  local dir=$1 lifetime=$2
  mkdir -p "$dir/keys" "$dir/www" "$dir/img"
  bash "$root/shell/tests/fixtures/updater/make_keys.sh" "$dir/keys" >"$dir/keys.log" 2>&1 || return 1
  cp "$fixture" "$dir/www/update.AppImage"
  minisign -S -s "$dir/keys/sign.key" -m "$dir/www/update.AppImage" -x "$dir/www/update.AppImage.minisig" \
    -t "timestamp:1 file:update.AppImage" >/dev/null </dev/null
  /usr/bin/python3 "$root/shell/tests/fixtures/updater/https_server.py" --root "$dir/www" \
    --cert "$dir/keys/server.pem" --key "$dir/keys/server.key" --lifetime "$lifetime" >"$dir/server.out" 2>&1 &
  spid=$!
  pids+=("$spid")
  for _ in $(seq 50); do grep -q '^PORT' "$dir/server.out" && break; sleep 0.1; done
  port=$(awk '/^PORT/ {print $2}' "$dir/server.out")
  python3 - "$dir/www/manifest.json" "https://127.0.0.1:$port/files/update.AppImage" "$(base64 -w0 <"$dir/www/update.AppImage.minisig")" <<'PY'
import json, sys
json.dump({"version": "6.0.76", "notes": "e2e", "pub_date": "2026-12-13T20:00:00Z",
           "platforms": {"linux-x86_64": {"url": sys.argv[2], "signature": sys.argv[3]}}}, open(sys.argv[1], "w"))
PY
}

# step_line <stdout> <step> <seconds>: a probe's e2e-log line of that step, once it is there (none
# once the probe reported "stuck")
step_line() {
  for _ in $(seq $(($3 * 5))); do
    grep '^e2e-log ' "$1" 2>/dev/null | grep -F "\"step\":\"$2\"" | head -1 | grep . && return 0
    grep -q '^e2e-log .*"step":"stuck"' "$1" 2>/dev/null && break
    sleep 0.2
  done
  return 1
}

section setup

# ---- environment: a window manager (for close requests and decorations) and the collector ----

# A private runtime directory, also for the services the session bus starts on demand (the
# accessibility bus puts its socket there; a shared default path is removed by other sessions).
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
dbus-update-activation-environment XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" >/dev/null 2>&1 || true

# The fixed ports: the product's (1430), the testbed's that the page built into the product talks
# to (8790) and the fixture pages' collector (1499). Another program on one of them would answer in
# place of what these checks start: stop at once and name it.
for port in 1430 "${QUARVEL_E2E_TESTBED_PORT:-8790}" 1499; do
  holder=$(ss -Hltnp "sport = :$port" 2>/dev/null | awk '{print $4, $6}' | head -1)
  if [ -z "$holder" ]; then
    for host in 127.0.0.1 ::1; do
      (exec 3<>"/dev/tcp/$host/$port") 2>/dev/null && holder="something on $host"
    done
  fi
  if [ -n "$holder" ]; then
    echo "shell-e2e: port $port is held by another program ($holder); these checks need it free"
    echo "shell-e2e: 0 passed, 1 failed"
    exit 1
  fi
done

openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.1; done

collected=$work/collector.jsonl
: >"$collected"
python3 "$here/collector.py" --port 1499 --out "$collected" 2>"$work/collector.log" &
pids+=($!)

# the collector listens before any page reports to it
for _ in $(seq 200); do grep -q '^collector: listening' "$work/collector.log" && break; sleep 0.05; done

# ---- 1. smoke: the product executable serves the web build in a window titled "Quarvel" --------

if want smoke; then
  section smoke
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
      shas "$root/web/dist" "$work/smoke-files" >"$work/smoke-want"
      shas "$base" "$work/smoke-files" >"$work/smoke-got"
      bad=$(diff "$work/smoke-want" "$work/smoke-got" | grep -c '^[<>]')
      diff "$work/smoke-want" "$work/smoke-got" | sed -n 's/^> [^ ]* /  differs: /p'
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
  section fixture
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
      shas "$fixture_dist" "$work/files" >"$work/want"
      mv "$fixture_dist" "$fixture_dist.away"
      shas "$base" "$work/files" >"$work/got"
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
  section window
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
    xdotool windowsize --sync "$wid" 300 200 2>/dev/null   # returns once the size has changed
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
  section nodisplay
  mkdir -p "$work/nodisplay"
  env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME="$work/nodisplay/data" "$fixture" >"$work/nodisplay/out" 2>"$work/nodisplay/err" &
  npid=$!
  pids+=("$npid")
  wait_exit "$npid" 20
  check "nodisplay: no display exits 101 (got $RC)" test "$RC" = 101
  check "nodisplay: with one line on standard error ($(head -1 "$work/nodisplay/err"))" test "$(lines "$work/nodisplay/err")" = 1
fi

if want foreign; then
  section foreign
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
  section storage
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
  section second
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
  section noindex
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

# ---- 8. the command bridge, through the bridge fixture page ---------------------------------------
# The page (shell/tests/fixtures/dist-bridge) runs its checks through the page-side client module
# and reports each to the collector as {"name": "check", "check": ..., "pass": ...}; its mode
# comes from the deep link the executable is started with.

bridge=$build/shell/tests/quarvel-desktop-bridge

# wait_report <name> [seconds]: until the collector has a bridge report of that name.
wait_report() {
  local name=$1 secs=${2:-30}
  for _ in $(seq $((secs * 10))); do
    grep -q "\"name\": *\"$name\"" "$collected" && return 0
    sleep 0.1
  done
  return 1
}
report_of() { grep "\"name\": *\"$1\"" "$collected" | tail -1; }

if want bridge; then
  section bridge
  check "bridge: the product executable carries no end-to-end hooks" \
    bash -c '[ -x "$1" ] && ! grep -q -e fail_scheme -e QUARVEL_E2E_UPDATER "$1"' _ "$app"
  check "bridge: the default product carries no update endpoint" \
    bash -c '[ -x "$1" ] && ! grep -q "endpoints.push_back" "$2" && ! grep -qa -e "updates/latest.json" -e "download.quarvel" "$1"' _ "$app" \
    "$build/shell/context/quarvel_context/app_context.cpp"
  if [ ! -x "$bridge" ]; then
    not_ok "bridge: $bridge exists (esbuild under node_modules builds its page)"
  else
    : >"$collected"
    start_app "$bridge" bridge
    bpid=$APP_PID
    if wait_report close-armed 60; then
      while IFS= read -r line; do
        name=$(python3 -c 'import json,sys; print(json.loads(sys.argv[1])["check"])' "$line")
        if grep -q '"pass": *true' <<<"$line"; then ok "bridge: $name"; else not_ok "bridge: $name" "$(cut -c1-400 <<<"$line")"; fi
      done < <(grep '"name": *"check"' "$collected")
      close_main_window
      check "bridge: a close request with a listener reaches the page" wait_report close-held 10
      # the page reloads itself 200 ms after holding the close: once it reports from the new page,
      # the close request has long been handled
      wait_report reloaded 15; reloaded=$?
      check "bridge: and is held back (the process runs, the window is shown)" \
        bash -c 'kill -0 "$1" && [ "$(xdotool search --onlyvisible --name "^Quarvel$" | wc -l)" = 1 ]' _ "$bpid"
      if [ "$reloaded" = 0 ]; then
        close_main_window
        wait_exit "$bpid" 10
        check "bridge: after a reload the listener is gone and close works at once (exit $RC)" test "$RC" = 0
      else
        not_ok "bridge: the page reloaded"
      fi
    else
      not_ok "bridge: the page ran its checks" "$(tail -3 "$collected" | cut -c1-300)"
    fi
    stop_app "$bpid"

    : >"$collected"
    start_app "$bridge" bridge-destroy "quarvel://e2e?mode=destroy"
    bpid=$APP_PID
    if wait_report armed-destroy 30; then
      check "bridge: the deep link given as the only argument reaches get_current" \
        grep -q 'quarvel://e2e?mode=destroy' <<<"$(report_of armed-destroy)"
      close_main_window
      check "bridge: the close request reaches a listener that does not prevent it" wait_report destroy-requested 10
      wait_exit "$bpid" 10
      check "bridge: the page's plugin:window|destroy closes the window (exit $RC)" test "$RC" = 0
    else
      not_ok "bridge: the destroy page armed its listener"
    fi
    stop_app "$bpid"
  fi
fi

# ---- 9. the native services through the bridge -----------------------------------------------------

if want deeplink && [ -x "$bridge" ]; then
  section deeplink
  # The arguments after the program name; what get_current answered the page.
  while IFS='|' read -r expected a1 a2; do
    args=("$a1"); [ -n "$a2" ] && args+=("$a2")
    : >"$collected"
    start_app "$bridge" deeplink "${args[@]}"
    dlpid=$APP_PID
    if wait_report deep-link 30; then
      got=$(report_of deep-link | python3 -c 'import json,sys; print(json.dumps(json.loads(sys.stdin.read())["link"]))')
      check "deeplink: [${args[*]}] gives $expected (got $got)" test "$got" = "$expected"
    else
      not_ok "deeplink: [${args[*]}] the page reported"
    fi
    stop_app "$dlpid"
  done <<'CASES'
["quarvel://desktop-login?d=abc"]|quarvel://desktop-login?d=abc|
null|quarvel://desktop-login?d=abc|second
null|https://example.com/x|
null|not a url|
CASES
fi

if want dialog && [ -x "$bridge" ]; then
  section dialog
  : >"$collected"
  rm -f /tmp/quarvel-e2e-save.csv   # an existing file would ask before overwriting
  start_app "$bridge" dialog "quarvel://e2e?mode=dialog"
  dpid=$APP_PID
  # title, xdotool keys, the answer expected
  while read -r title keys answer; do
    keys=${keys//+/ } answer=${answer//_/ }
    id=$(timeout 20 xdotool search --sync --onlyvisible --name "^${title}\$" 2>/dev/null | head -1)
    if [ -z "$id" ]; then not_ok "dialog: $title appears"; continue; fi
    if [ "$title" = d-yn ]; then
      wait_report dialog-open 10
      check "dialog: another command resolves while a dialog is open" \
        grep -q '"other": *{"ok": *true, *"value": *"6.0.75"}' <<<"$(grep '"d-yn"' "$collected" | grep dialog-open)"
    fi
    # shellcheck disable=SC2086
    xdotool windowactivate --sync "$id" key --delay 50 $keys 2>/dev/null
    for _ in $(seq 100); do grep '"dialog-answer"' "$collected" | grep -q "\"$title\"" && break; sleep 0.1; done
    got=$(grep '"dialog-answer"' "$collected" | grep "\"$title\"" | tail -1)
    if [ "$answer" = null ]; then want_value='"value": *null'; else want_value="\"value\": *\"$answer\""; fi
    check "dialog: $title answers $answer after [$keys]" grep -q "$want_value" <<<"$got"
  done <<'CASES'
d-yn Tab+Return Yes
d-ok Return Ok
d-guard Tab+Return Quit_anyway
d-esc Escape Back
e2e-save Return /tmp/quarvel-e2e-save.csv
e2e-open Return /etc/hostname
e2e-cancel Escape null
CASES
  # confirm() has no title: its box is the visible window of this program that is not "Quarvel".
  main_id=$(main_windows | head -1)
  cid=""
  for _ in $(seq 100); do
    cid=$(xdotool search --onlyvisible --class quarvel-desktop 2>/dev/null | grep -vx "$main_id" | tail -1)
    [ -n "$cid" ] && break
    sleep 0.1
  done
  if [ -n "$cid" ]; then
    xdotool windowactivate --sync "$cid" key --delay 50 Tab Return 2>/dev/null
    wait_report confirm-answer 10
    check "dialog: the page's confirm() resolves true for Ok" grep -q '"answer": *true' <<<"$(report_of confirm-answer)"
  else
    not_ok "dialog: the page's confirm() shows a box"
  fi
  close_main_window
  wait_exit "$dpid" 15
  stop_app "$dpid"
fi

if want open && [ -x "$bridge" ]; then
  section open
  # Fake openers: each logs its arguments, one line per start.
  mkdir -p "$work/open-xdg" "$work/open-kde" "$work/open-none"
  for tool in open-xdg/xdg-open open-kde/kde-open5; do
    log=$work/${tool%%/*}.log
    printf '#!/bin/sh\nprintf "%%s|" "$0" "$@" >>"%s"\necho >>"%s"\n' "$log" "$log" >"$work/$tool"
    chmod +x "$work/$tool"
  done
  rm -f /tmp/quarvel-e2e-opener-x
  # The page opens these through the command, and clicks a target="_blank" link to the last one.
  allowed=('https://example.com/a?b=1' 'mailto:bob' 'tel:123' 'https://example.com/$(touch /tmp/quarvel-e2e-opener-x)'
           'https://example.com/clicked')
  for setup in xdg kde none; do
    : >"$collected"
    : >"$work/open-$setup.log"
    APP_PATH="$work/open-$setup" start_app "$bridge" "open-$setup" "quarvel://e2e?mode=open"
    opid=$APP_PID
    if wait_report open-done 30; then
      r=$(report_of open-done)
      for bad in 'javascript:alert(1)' 'file:///etc/passwd' 'http://'; do
        check "open ($setup): $bad is refused" python3 -c '
import json, sys
r = {x["path"]: x["result"] for x in json.loads(sys.argv[1])["results"]}
sys.exit(0 if not r[sys.argv[2]]["ok"] else 1)' "$r" "$bad"
      done
      case $setup in
        xdg) want_lines=$(for a in "${allowed[@]}"; do printf '%s|%s|\n' "$work/open-xdg/xdg-open" "$a"; done) ;;
        kde) want_lines=$(for a in "${allowed[@]}"; do printf '%s|--|%s|\n' "$work/open-kde/kde-open5" "$a"; done) ;;
        none) want_lines="" ;;
      esac
      # the openers run detached: until each has written its line (30 s at most)
      for _ in $(seq 300); do [ "$(tr -cd '\n' <"$work/open-$setup.log" | wc -c)" -ge "$(grep -c . <<<"$want_lines")" ] && break; sleep 0.1; done
      got_lines=$(sort "$work/open-$setup.log")
      want_lines=$(sort <<<"$want_lines" | sed '/^$/d')
      if [ "$got_lines" = "$want_lines" ]; then ok "open ($setup): the openers started are exactly the allowed addresses, literally"
      else not_ok "open ($setup): the openers started are exactly the allowed addresses, literally" "got [$got_lines] want [$want_lines]"; fi
      if [ "$setup" = none ]; then
        check "open (none): no opener gives \"no launcher worked, at least one error\"" python3 -c '
import json, sys
r = json.loads(sys.argv[1])["results"]
sys.exit(0 if r[0]["result"] == {"ok": False, "error": "no launcher worked, at least one error"} else 1)' "$r"
      fi
    else
      not_ok "open ($setup): the page reported" "$(tail -2 "$collected" | cut -c1-300)"
    fi
    close_main_window
    wait_exit "$opid" 15
    stop_app "$opid"
  done
  check "open: a \$(...) in an address never ran a shell" test ! -e /tmp/quarvel-e2e-opener-x
fi

if want notify && [ -x "$bridge" ]; then
  section notify
  for daemon in none mock; do
    mock_pid=""
    if [ "$daemon" = mock ]; then
      rm -f "$work/notify.log"
      /usr/bin/python3 -m dbusmock --session -t notification_daemon -l "$work/notify.log" >"$work/dbusmock.out" 2>&1 &
      mock_pid=$!
      pids+=("$mock_pid")
      gdbus wait --session --timeout 10 org.freedesktop.Notifications
    fi
    : >"$collected"
    start_app "$bridge" "notify-$daemon" "quarvel://e2e?mode=notify"
    npid=$APP_PID
    if wait_report notify-done 30; then
      r=$(report_of notify-done)
      if [ "$daemon" = none ]; then
        check "notify: with no notification service it rejects" grep -q '"result": *{"ok": *false' <<<"$r"
      else
        check "notify: resolves once the daemon has it" grep -q '"result": *{"ok": *true, *"value": *null}' <<<"$r"
        check "notify: the daemon received summary and body" \
          grep -q 'Notify "Quarvel" 0 "" "Filled" "0.5 ETH"' "$work/notify.log"
        check "notify: the page's Notification constructor reaches the daemon" \
          grep -q 'Notify "Quarvel" 0 "" "From the constructor" "b"' "$work/notify.log"
      fi
      check "notify ($daemon): request_permission answers granted" grep -q '"permission": *{"ok": *true, *"value": *"granted"}' <<<"$r"
    else
      not_ok "notify ($daemon): the page reported"
    fi
    close_main_window
    wait_exit "$npid" 15
    stop_app "$npid"
    [ -n "$mock_pid" ] && { kill "$mock_pid"; wait "$mock_pid" 2>/dev/null; }
  done
fi

# listener_pid: the process listening on port 1430 (empty when none).
listener_pid() { ss -Hltnp 'sport = :1430' 2>/dev/null | grep -o 'pid=[0-9]*' | head -1 | cut -d= -f2; }

if want restart && [ -x "$bridge" ]; then
  section restart
  export SHARED_DATA=$work/restart/data SHARED_CACHE=$work/restart/cache
  : >"$collected"
  start_app "$bridge" restart "quarvel://e2e?mode=restart"
  rpid=$APP_PID
  check "restart: the first process asks for the restart" wait_report restart-first 30
  wait_exit "$rpid" 20
  check "restart: the old process exits 0 (got $RC)" test "$RC" = 0
  if wait_report restart-second 30; then
    new=$(listener_pid)
    check "restart: the new process serves port 1430 (pid $new, old $rpid)" bash -c '[ -n "$1" ] && [ "$1" != "$2" ]' _ "$new" "$rpid"
    check "restart: with the same argument" grep -q "quarvel://e2e?mode=restart" "/proc/$new/cmdline"
    close_main_window
    for _ in $(seq 50); do [ -z "$(listener_pid)" ] && break; sleep 0.2; done
    [ -n "$(listener_pid)" ] && kill "$new" 2>/dev/null
  else
    not_ok "restart: the new process loads the page"
  fi
  check "restart: the answer never reached the page" bash -c '! grep -q restart-answered "$1"' _ "$collected"
  unset SHARED_DATA SHARED_CACHE

  : >"$collected"
  APPIMAGE=/nonexistent/Quarvel.AppImage start_app "$bridge" restart-fail "quarvel://e2e?mode=restart"
  rpid=$APP_PID
  wait_report restart-first 30
  wait_exit "$rpid" 20
  check "restart: a start that fails exits 101 (got $RC)" test "$RC" = 101
  check "restart: with one line naming the program" \
    bash -c '[ "$(grep -c "restart failed" "$1")" = 1 ] && grep -q "/nonexistent/Quarvel.AppImage" "$1"' _ "$APP_ERR"
  check "restart: and nothing serves the port afterwards" test -z "$(listener_pid)"
fi

if want updater && [ -x "$bridge" ]; then
  section updater
  # The package is the fixture variant: the restarted image's page reports "storage".
  up=$work/updater
  if serve_update "$up" 120; then
    # The running executable is the image that gets replaced: a copy, never the build's own file.
    cp "$bridge" "$up/img/quarvel"
    : >"$collected"
    QUARVEL_E2E_UPDATER_CA="$up/keys/ca.pem" QUARVEL_E2E_UPDATER_PUBKEY="$(base64 -w0 <"$up/keys/sign.pub")" \
      QUARVEL_E2E_UPDATER_ENDPOINT="https://127.0.0.1:$port/files/manifest.json" \
      start_app "$up/img/quarvel" updater "quarvel://e2e?mode=updater"
    upid=$APP_PID
    if wait_report updater-done 60; then
      r=$(report_of updater-done)
      check "updater: check finds 6.0.76" python3 -c '
import json, sys; r = json.loads(sys.argv[1]); sys.exit(0 if r["check"]["value"]["version"] == "6.0.76" else 1)' "$r"
      check "updater: progress chunks sum to contentLength, then Finished, then the channel ends" python3 -c '
import json, os, sys
r = json.loads(sys.argv[1]); ev = r["events"]; size = os.path.getsize(sys.argv[2])
ok = (r["download"]["ok"] and ev["first"] == {"event": "Started", "data": {"contentLength": size}}
      and ev["last"] == {"event": "Finished"} and ev["allProgress"] and ev["sum"] == size and ev["count"] > 2 and r["ended"])
sys.exit(0 if ok else 1)' "$r" "$up/www/update.AppImage"
      check "updater: install answers null" grep -q '"install": *{"ok": *true, *"value": *null}' <<<"$r"
      check "updater: the image now holds the package's bytes, executable" \
        bash -c 'cmp -s "$1" "$2" && [ -x "$1" ]' _ "$up/img/quarvel" "$up/www/update.AppImage"
      wait_exit "$upid" 20
      check "updater: the restart ends the old process with 0 (got $RC)" test "$RC" = 0
      for _ in $(seq 200); do grep -q '"kind": *"storage"' "$collected" && break; sleep 0.1; done
      check "updater: install then restart runs the new image" grep -q '"kind": *"storage"' "$collected"
      close_main_window
      for _ in $(seq 50); do [ -z "$(listener_pid)" ] && break; sleep 0.2; done
      lp=$(listener_pid); [ -n "$lp" ] && kill "$lp"
    else
      not_ok "updater: the page reported" "$(tail -2 "$collected" | cut -c1-300)"
    fi
    stop_app "$upid"
    kill "$spid" 2>/dev/null
  else
    not_ok "updater: test keys (openssl, minisign)" "$(tail -2 "$up/keys.log")"
  fi
fi

# ---- 10. start-up against the testbed exchange: the product's page loads reference data and ----
# opens the JSON stream (the shell's host is "localhost"); the window is kept as a screenshot.
if want startup; then
  section startup
  if start_testbed startup "$work/testbed.log"; then
    if ! testbed_answers; then
      not_ok "startup: the testbed answers" "$(tail -3 "$work/testbed.log")"
    else
      curl -s -X DELETE "$testbed_url/__testbed/journal" >/dev/null
      start_app "$app" startup
      spid=$APP_PID
      check "startup: http://localhost:1430/ answers" wait_http "$spid"
      # journal_has <python condition on entry e>: 30 s at most
      journal_has() {
        for _ in $(seq 150); do
          curl -s "$testbed_url/__testbed/journal" | python3 -c '
import json, sys
entries = json.load(sys.stdin)["entries"]
cond = sys.argv[1]
sys.exit(0 if any(eval(cond, {"e": e, "h": {k.lower(): v for k, v in e["headers"].items()}, "q": dict(e["query"])}) for e in entries) else 1)' "$1" && return 0
          sleep 0.2
        done
        return 1
      }
      for ref in orderBookDetails assetDetails; do
        check "startup: $ref requested from origin http://localhost:1430" \
          journal_has "e['path'] == '/api/v1/$ref' and h.get('origin') == 'http://localhost:1430'"
      done
      check "startup: the stream opened with the JSON encoding" \
        journal_has "e['path'] == '/stream' and q.get('encoding') == 'json' and h.get('origin') == 'http://localhost:1430'"
      wid=$(main_windows | head -1)
      if [ -n "$wid" ]; then
        mkdir -p "$root/reports"
        import -window "$wid" "$root/reports/shell-startup-window.png" 2>/dev/null
        check "startup: a window screenshot is kept (reports/shell-startup-window.png)" test -s "$root/reports/shell-startup-window.png"
        close_main_window
        wait_exit "$spid" 15
      else
        not_ok "startup: a window titled Quarvel appears"
      fi
      stop_app "$spid"
    fi
    stop_testbed
  fi
fi

# ---- 11. the trade road against the testbed: the product's page in the real shell, walked by a ----
# probe script (trade_road_probe.js) in the hooked executable; each step it reaches is one line
# "e2e-log {...}" on the shell's standard output. The testbed's own state confirms the orders: a
# limit bid from the book, then, in the window at its default 1440x900, a market buy sized on the
# slider whose fill equals its confirmation; the walk also reaches Tools and More, a stop's negative
# estimated PnL, a page free of internal names, and a recent trade's link through the shell's opener.
road=$build/shell/tests/quarvel-desktop-road
if want road && [ -x "$road" ]; then
  section road
  if start_testbed road "$work/road-testbed.log"; then
    account=$(curl -s --max-time 5 "$testbed_url/__testbed/wallet" | python3 -c 'import json, sys; print(json.load(sys.stdin)["account_index"])' 2>/dev/null)
    if [ -z "$account" ]; then
      not_ok "road: the testbed answers with its local wallet's account" "$(tail -3 "$work/road-testbed.log")"
    else
      # a recent trade's link may be handed to the system's opener: a fake one first on the path
      # logs each address it is given
      mkdir -p "$work/road-open"
      printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s"\n' "$work/road-open.log" >"$work/road-open/xdg-open"
      chmod +x "$work/road-open/xdg-open"
      : >"$work/road-open.log"
      APP_PATH="$work/road-open:$PATH" QUARVEL_E2E_PROBE_SCRIPT=$(probe_script road trade_road_probe.js) start_app "$road" road
      rpid=$APP_PID
      out=$work/road/stdout
      # the walk ends with "done" or "stuck" (5 minutes at most on a loaded machine)
      for _ in $(seq 1500); do
        grep -qE '^e2e-log .*"step":"(done|stuck)"' "$out" 2>/dev/null && break
        kill -0 "$rpid" 2>/dev/null || break
        sleep 0.2
      done
      step_seen() { grep '^e2e-log ' "$out" | grep -qF "\"step\":\"$1\""; }
      why=$(grep -E '^e2e-log .*"step":"(stuck|waiting|page-error|console-error)"' "$out" | head -3 | cut -c1-400)
      if ! grep -qE '^e2e-log .*"step":"(done|stuck)"' "$out" 2>/dev/null; then
        # the walk neither ended nor reported a wait running out: what the app and its web process
        # were doing then tells a page stuck in its own work from a page that no longer runs
        why="the walk stopped after $(grep '^e2e-log ' "$out" | tail -1 | cut -c9-300); $(process_states "$rpid"); stderr: $(tail -5 "$APP_ERR" | cut -c1-300 | tr '\n' ' ')${why:+; $why}"
        [ -n "$(main_windows | head -1)" ] && mkdir -p "$root/reports" && import -window root "$root/reports/shell-road-stalled.png" 2>/dev/null
      fi
      for step in book book-moved trades wallet-offered wallet-connected account confirmation order-open \
        window nav-reach market-confirmation market-filled stop-pnl page-words trade-opened done; do
        if step_seen "$step"; then ok "road: $step"; else not_ok "road: $step" "$why"; fi
      done
      # step_data <step>: the data of that step's line (empty when it never came)
      step_data() { grep '^e2e-log ' "$out" | grep -F "\"step\":\"$1\"" | head -1 | cut -d' ' -f2-; }
      check "road: the window opens at 1440x900" python3 -c '
import json, sys
d = json.loads(sys.argv[1] or "{}")
sys.exit(0 if (d.get("width"), d.get("height")) == (1440, 900) else 1)' "$(step_data window)"
      check "road: with the wallet connected Tools and More sit in the bar and every destination is one menu away" python3 -c '
import json, sys
got = set(json.loads(sys.argv[1] or "{}").get("destinations", []))
want = {"navbar-trade-link", "navbar-leaderboard-link", "navbar-sub-accounts-link", "navbar-explorer-link", "navbar-markets-link", "navbar-apikeys-link", "navbar-export-link", "navbar-guilds-link"}
sys.exit(0 if want <= got else 1)' "$(step_data nav-reach)"
      # the market buy: the size signed is the size confirmed, and the long holds exactly it (plus
      # what the resting bid may have filled meanwhile)
      check "road: the market buy from the slider signs and fills the size its confirmation showed" python3 - "$testbed_url" "$account" "$(step_data market-confirmation)" <<'PY'
import json, sys, urllib.request
base, account, line = sys.argv[1], int(sys.argv[2]), sys.argv[3]
confirmed = round(float(json.loads(line or "{}").get("size") or 0), 4)
entries = json.load(urllib.request.urlopen(f"{base}/__testbed/journal?path=%2Fapi%2Fv1%2FsendTx&method=POST", timeout=5))["entries"]
markets = []
for e in entries:
    f = dict(e["fields"])
    info = json.loads(f.get("tx_info") or "{}") if f.get("tx_type") == "14" else {}
    order = info.get("OrderInfo") or {}
    if info.get("AccountIndex") == account and order.get("Type") == 1:
        markets.append(order)
state = json.load(urllib.request.urlopen(f"{base}/__testbed/accounts/state?index={account}", timeout=5))
eth = [p for p in state.get("positions") or [] if p["market_id"] == 0]
held = float(eth[0]["position"]) * eth[0].get("sign", 1) if eth else 0
bid_filled = sum(float(o.get("filled_base_amount") or 0) for o in state.get("open_orders") or [] if o.get("market_index") == 0)
signed = markets[0]["BaseAmount"] / 10_000 if len(markets) == 1 else None
print(f"  confirmed {confirmed}, signed {signed}, held {held} (resting bid filled {bid_filled})")
sys.exit(0 if confirmed > 0 and signed == confirmed and round(held - bid_filled, 4) == confirmed else 1)
PY
      check "road: a stop below the long's entry shows a negative estimated PnL" python3 -c '
import json, re, sys
d = json.loads(sys.argv[1] or "{}")
print("  stop", d.get("stop"), "under bid", d.get("bid"), "reads", repr(d.get("text")))
sys.exit(0 if re.fullmatch(r"-\$[\d,]+\.\d{2} \| -\d[\d,]*\.\d{2}% ROI", d.get("text") or "") else 1)' "$(step_data stop-pnl)"
      check "road: no account-state word and no component name on the trade page" python3 -c '
import json, sys
d = json.loads(sys.argv[1] or "null")
if d: print("  state words", d.get("stateWords"), "compound names", d.get("compounds"))
sys.exit(0 if d and not d.get("stateWords") and not d.get("compounds") else 1)' "$(step_data page-words)"
      # a recent trade's link reaches the shell's opener: followed in the window (no public
      # origin in this build) or started through the system's opener with the trade's address
      trade_opened=$(step_data trade-opened)
      for _ in $(seq 100); do
        grep -qF '"via":"shell"' <<<"$trade_opened" || break
        grep -q '/explorer/logs/' "$work/road-open.log" && break
        sleep 0.1
      done
      check "road: a click on a recent trade reaches the shell's opener with its explorer page" python3 -c '
import json, re, sys
d = json.loads(sys.argv[1] or "{}")
opened = open(sys.argv[2]).read().split()
print("  via", d.get("via"), d.get("target"), "| system opener got", opened)
page = d.get("via") == "page" and re.fullmatch(r"/explorer/logs/(0x)?[0-9a-fA-F]+", d.get("target") or "") and not opened
shell = d.get("via") == "shell" and opened == [d.get("target")]
sys.exit(0 if page or shell else 1)' "$trade_opened" "$work/road-open.log"
      # the exchange holds the account's key and its resting bid, sent from the shell's origin
      check "road: the testbed holds the account's signing key and one open bid" python3 - "$testbed_url" "$account" <<'PY'
import json, sys, urllib.request
base, account = sys.argv[1], sys.argv[2]
state = json.load(urllib.request.urlopen(f"{base}/__testbed/accounts/state?index={account}", timeout=5))
orders = state.get("open_orders") or []
sys.exit(0 if state.get("api_keys") and len(orders) == 1 and orders[0]["is_ask"] is False else 1)
PY
      check "road: the order was posted from http://localhost:1430" python3 - "$testbed_url" <<'PY'
import json, sys, urllib.request
entries = json.load(urllib.request.urlopen(f"{sys.argv[1]}/__testbed/journal?path=%2Fapi%2Fv1%2FsendTx&method=POST", timeout=5))["entries"]
sys.exit(0 if any(dict(e["fields"]).get("tx_type") == "14" and {k.lower(): v for k, v in e["headers"].items()}.get("origin") == "http://localhost:1430" for e in entries) else 1)
PY
      wid=$(main_windows | head -1)
      if [ -n "$wid" ]; then
        mkdir -p "$root/reports"
        import -window "$wid" "$root/reports/shell-trade-window.png" 2>/dev/null
        close_main_window
        wait_exit "$rpid" 15
      fi
      stop_app "$rpid"
    fi
    stop_testbed
  fi
fi

# ---- 12. the page's desktop integration in the product's page (hooked variant, probe script ----
# desktop_probe.js): an update offered by a local HTTPS update server is checked, downloaded and
# shown as the version toast, whose countdown installs it and restarts into the new image (the
# fixture variant, whose page reports "storage"); a sign-in deep link opens "Link Desktop App",
# nine characters send nothing, the tenth redeems and shows the error; a link made in Chromium on
# the page this shell serves (handoff_link.ts) opens the dialog, a wrong passcode is refused, the
# right one asks about the link's account and short address, and once confirmed the account signs
# in this shell with the link's key at slot 1. Screenshots in reports/.
if want desktop && [ -x "$road" ]; then
  section desktop
  if start_testbed desktop "$work/desktop-testbed.log"; then
    mkdir -p "$root/reports"
    # probe_for <mode>: the probe script with its mode set
    probe_for() { probe_script "probe-$1" desktop_probe.js "window.__QUARVEL_PROBE_MODE__ = '$1';"; }

    up=$work/desktop-update
    if serve_update "$up" 300; then
      cp "$road" "$up/img/quarvel"
      : >"$collected"
      QUARVEL_E2E_PROBE_SCRIPT=$(probe_for update) QUARVEL_E2E_UPDATER_CA="$up/keys/ca.pem" \
        QUARVEL_E2E_UPDATER_PUBKEY="$(base64 -w0 <"$up/keys/sign.pub")" \
        QUARVEL_E2E_UPDATER_ENDPOINT="https://127.0.0.1:$port/files/manifest.json" \
        start_app "$up/img/quarvel" desktop-update
      upid=$APP_PID
      out=$work/desktop-update/stdout
      if step_line "$out" update-toast 150 >/dev/null; then
        ok "desktop: the page checks, downloads and shows the update as \"v6.0.76\""
        if step_line "$out" countdown 10 >/dev/null; then ok "desktop: the toast counts down"; else not_ok "desktop: the toast counts down"; fi
        wid=$(main_windows | head -1)
        [ -n "$wid" ] && import -window "$wid" "$root/reports/shell-update-toast.png" 2>/dev/null
        check "desktop: a screenshot of the toast is kept (reports/shell-update-toast.png)" test -s "$root/reports/shell-update-toast.png"
        wait_exit "$upid" 120
        check "desktop: after the countdown the page installs and restarts; the old process ends with 0 (got $RC)" test "$RC" = 0
        check "desktop: the image holds the package" cmp -s "$up/img/quarvel" "$up/www/update.AppImage"
        for _ in $(seq 200); do grep -q '"kind": *"storage"' "$collected" && break; sleep 0.1; done
        check "desktop: the new image runs" grep -q '"kind": *"storage"' "$collected"
        close_main_window
        for _ in $(seq 50); do [ -z "$(listener_pid)" ] && break; sleep 0.2; done
        lp=$(listener_pid); [ -n "$lp" ] && kill "$lp"
      else
        not_ok "desktop: the update toast appears" "$(grep '^e2e-log' "$out" | tail -3 | cut -c1-300)"
      fi
      stop_app "$upid"
      kill "$spid" 2>/dev/null
    else
      not_ok "desktop: test keys (openssl, minisign)" "$(tail -2 "$up/keys.log")"
    fi

    QUARVEL_E2E_PROBE_SCRIPT=$(probe_for deeplink) start_app "$road" desktop-login "quarvel://desktop-login?d=abc"
    dpid=$APP_PID
    out=$work/desktop-login/stdout
    if step_line "$out" dialog 90 >/dev/null; then
      ok "desktop: quarvel://desktop-login?d=abc opens \"Link Desktop App\""
      wid=$(main_windows | head -1)
      [ -n "$wid" ] && import -window "$wid" "$root/reports/shell-desktop-login.png" 2>/dev/null
      check "desktop: a screenshot of the dialog is kept (reports/shell-desktop-login.png)" test -s "$root/reports/shell-desktop-login.png"
      line=$(step_line "$out" nine 15)
      check "desktop: nine characters send nothing" grep -q '"error":false,"spinner":false' <<<"$line"
      line=$(step_line "$out" error 70)
      check "desktop: the tenth redeems the hand-off and shows \"Invalid password or login link\"" \
        grep -q '"text":"Invalid password or login link"' <<<"$line"
    else
      not_ok "desktop: the sign-in dialog appears" "$(grep '^e2e-log' "$out" | tail -3 | cut -c1-300)"
    fi
    # A sign-in link made in Chromium, on the page this shell serves, against the same testbed.
    link_json=$(cd "$root/web" && HANDOFF_LINK_SHOT=$work/handoff-link.png timeout 240 node --import tsx "$here/handoff_link.ts" "$base" 2>"$work/handoff-link.err")
    close_main_window
    wait_exit "$dpid" 15
    stop_app "$dpid"
    json_field() { python3 -c 'import json, sys; print(json.loads(sys.argv[1])[sys.argv[2]])' "$link_json" "$1" 2>/dev/null; }
    hlink=$(json_field desktopLink)
    if [ -z "$hlink" ]; then
      not_ok "desktop: Chromium makes a sign-in link" "$(tail -3 "$work/handoff-link.err" | cut -c1-300)"
    else
      haccount=$(json_field accountIndex)
      haddress=$(json_field address)
      check "desktop: the link's key is new and sits at slot 1, apart from slot 0's" \
        bash -c '[ -n "$2" ] && [ "$2" != None ] && [ "$1" != "$2" ]' _ "$(json_field slot0)" "$(json_field slot1)"
      # what the journal holds so far is Chromium's; the shell's requests come after it
      jseq=$(curl -s --max-time 5 "$testbed_url/__testbed/journal" | python3 -c 'import json, sys; print(max([e["seq"] for e in json.load(sys.stdin)["entries"]] or [0]))' 2>/dev/null)
      probe=$(probe_script probe-redeem desktop_probe.js "window.__QUARVEL_PROBE_MODE__ = 'redeem';" "window.__QUARVEL_PROBE_PASSCODE__ = '$(json_field passcode)';")
      QUARVEL_E2E_PROBE_SCRIPT=$probe start_app "$road" desktop-redeem "$hlink"
      hpid=$APP_PID
      out=$work/desktop-redeem/stdout
      if step_line "$out" dialog 90 >/dev/null; then
        line=$(step_line "$out" wrong 30)
        check "desktop: a wrong passcode for the link shows \"Invalid password or login link\"" \
          grep -q '"text":"Invalid password or login link"' <<<"$line"
        line=$(step_line "$out" question 30)
        want_short="${haddress:0:6}…${haddress: -4}"
        check "desktop: the right passcode asks about account #$haccount, $want_short" \
          bash -c 'grep -qF "\"index\":\"#$2\"" <<<"$1" && grep -qF "\"address\":\"$3\"" <<<"$1"' _ "$line" "$haccount" "$want_short"
        wid=$(main_windows | head -1)
        [ -n "$wid" ] && import -window "$wid" "$root/reports/shell-desktop-login-account.png" 2>/dev/null
        check "desktop: a screenshot of the question is kept (reports/shell-desktop-login-account.png)" test -s "$root/reports/shell-desktop-login-account.png"
        line=$(step_line "$out" signed-in 90)
        check "desktop: confirmed, the account exists in the shell as a QR-login session of $haddress without d" \
          bash -c 'grep -qF "\"existence\":\"Exists\"" <<<"$1" && grep -qiF "\"mobileLogin\":\"$2\"" <<<"$1" && grep -qF "\"d\":false" <<<"$1"' _ "$line" "$haddress"
        # the page's auth tokens for the account carry slot 1, and the exchange accepts their signature
        check "desktop: the account signs with slot 1 (an auth token in the journal the testbed verifies)" python3 - "$testbed_url" "$haccount" "${jseq:-0}" <<'PY'
import json, re, sys, urllib.request
base, account, since = sys.argv[1], sys.argv[2], sys.argv[3]
entries = json.load(urllib.request.urlopen(f"{base}/__testbed/journal?since={since}", timeout=5))["entries"]
form = re.compile(rf"^\d+:{account}:1:[0-9a-f]{{160}}$")
tokens = []
for e in entries:
    headers = {k.lower(): v for k, v in e["headers"].items()}
    frame = e.get("json") if isinstance(e.get("json"), dict) else {}
    for t in [headers.get("authorization", ""), str(frame.get("auth", ""))] + [v for k, v in e["query"] if k in ("auth", "authorization")]:
        if form.match(t) and t not in tokens:
            tokens.append(t)
if not tokens:
    sys.exit(1)
# a token the exchange refuses (another key's signature) answers 401
req = urllib.request.Request(f"{base}/api/v1/tokens?account_index={account}", headers={"authorization": tokens[-1]})
try:
    sys.exit(0 if json.load(urllib.request.urlopen(req, timeout=5)).get("code") == 200 else 1)
except Exception:
    sys.exit(1)
PY
        [ -n "$wid" ] && import -window "$wid" "$root/reports/shell-desktop-login-signed-in.png" 2>/dev/null
        check "desktop: a screenshot of the signed-in page is kept (reports/shell-desktop-login-signed-in.png)" test -s "$root/reports/shell-desktop-login-signed-in.png"
        close_main_window
        wait_exit "$hpid" 15
      else
        not_ok "desktop: the link's sign-in dialog appears" "$(grep '^e2e-log' "$out" | tail -3 | cut -c1-300)"
      fi
      stop_app "$hpid"
    fi
    stop_testbed
  fi
fi

# ---- 13. an export in the product's page lands in the download folder (hooked variant, probe ----
# script export_probe.js): a visitor opens /export with a read-only token of an account with one
# trade, the trade file is ready after two reads and the funding history is empty; the desktop's
# download folder (user-dirs.dirs, missing until then) then holds exactly the trade file, under
# the page's name, with the testbed's bytes.
if want export && [ -x "$road" ]; then
  section export
  testbed_port=${QUARVEL_E2E_TESTBED_PORT:-8790}   # the port the embedded web build talks to
  if start_testbed export "$work/export-testbed.log" "$testbed_port"; then
    post() { curl -s --max-time 10 -H 'content-type: application/json' -d "$2" "$testbed_url/__testbed$1"; }
    field() { python3 -c 'import json, sys; print(json.load(sys.stdin)[sys.argv[1]])' "$1" 2>/dev/null; }
    acct=$(post /accounts '{"l1_address":"0x00000000000000000000000000000000000e4907","collateral":"1000"}' |
      python3 -c 'import json, sys; print(json.load(sys.stdin)["account"]["index"])' 2>/dev/null)
    token=
    if [ -n "$acct" ]; then
      post /trades "{\"account_index\":$acct,\"market_id\":0,\"type\":\"liquidation\",\"side\":\"sell\",\"size\":100}" >/dev/null
      post /export '{"ready_after_polls":2}' >/dev/null
      token=$(post /tokens "{\"account_index\":$acct}" | field api_token)
    fi
    if [ -z "$token" ]; then
      not_ok "export: the testbed makes an account with a trade and a read-only token" "$(tail -3 "$work/export-testbed.log")"
    else
      dl=$work/export/downloads
      mkdir -p "$work/export/config"
      printf 'XDG_DOWNLOAD_DIR="%s"\n' "$dl" >"$work/export/config/user-dirs.dirs"
      probe=$(probe_script export-probe export_probe.js "window.__QUARVEL_EXPORT_TOKEN__ = '$token';")
      curl -s -X DELETE "$testbed_url/__testbed/journal" >/dev/null
      XDG_CONFIG_HOME=$work/export/config QUARVEL_E2E_PROBE_SCRIPT=$probe start_app "$road" export
      epid=$APP_PID
      out=$work/export/stdout
      for _ in $(seq 900); do   # 3 minutes at most on a loaded machine
        grep -qE '^e2e-log .*"step":"(done|stuck)"' "$out" 2>/dev/null && break
        kill -0 "$epid" 2>/dev/null || break
        sleep 0.2
      done
      why=$(grep -E '^e2e-log .*"step":"stuck"' "$out" | head -1 | cut -c1-300)
      line=$(grep '^e2e-log ' "$out" | grep -F '"step":"verified"' | head -1)
      check "export: the token is verified for account #$acct" grep -qF "Token verified for account #$acct" <<<"$line"
      line=$(grep '^e2e-log ' "$out" | grep -F '"step":"result"' | head -1)
      if grep -qF 'CSV download started.' <<<"$line" && grep -qF 'No funding history in this range.' <<<"$line"; then
        ok "export: the page reports the trade download and the empty funding history"
      else
        not_ok "export: the page reports the trade download and the empty funding history" "${line:-$why}"
      fi
      # the file the testbed served, once the page has read it
      served=$work/export/served.csv
      file_path=$(curl -s "$testbed_url/__testbed/journal" | python3 -c '
import json, sys
paths = [e["path"] for e in json.load(sys.stdin)["entries"] if e["path"].startswith("/__testbed/files/")]
print(paths[-1] if paths else "")')
      [ -n "$file_path" ] && curl -s -o "$served" "$testbed_url$file_path"
      # the download is written after the page's click returns: wait for the whole file
      saved=
      for _ in $(seq 150); do
        saved=$(find "$dl" -maxdepth 1 -type f -name 'quarvel-trade-export-*-UTC.csv' 2>/dev/null | head -1)
        [ -n "$saved" ] && [ -s "$served" ] && cmp -s "$saved" "$served" && break
        sleep 0.2
      done
      check "export: the download folder holds the trade file under the page's name" \
        bash -c '[[ "$(basename "$1")" =~ ^quarvel-trade-export-[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}[:_][0-9]{2}[:_][0-9]{2}\.[0-9]{3}Z-UTC\.csv$ ]]' _ "$saved"
      check "export: the saved file has the testbed's bytes" bash -c '[ -s "$2" ] && cmp -s "$1" "$2"' _ "$saved" "$served"
      check "export: nothing else is written there (no funding file, no partial file)" \
        test "$(find "$dl" -mindepth 1 2>/dev/null | wc -l)" = 1
      close_main_window
      wait_exit "$epid" 15
      stop_app "$epid"
    fi
    stop_testbed
  fi
fi

# ---- 14. strategies in the product's page (hooked variant, probe script strategy_probe.js): an ----
# iceberg and a one-minute TWAP launched from the order panel; closing the window asks "Strategy
# running" natively and "Keep running" keeps it; after a SIGKILL the restarted shell resumes them
# (the toast, and the TWAP's orders, its kind in their client order index, going on until it
# completes); an offered update's apply asks the same question first; "Quit anyway" exits with the
# iceberg aborted and nothing resting. Screenshots in reports/.
if want strategy && [ -x "$road" ]; then
  section strategy
  if start_testbed strategy "$work/strategy-testbed.log"; then
    account=$(curl -s --max-time 5 "$testbed_url/__testbed/wallet" | python3 -c 'import json, sys; print(json.load(sys.stdin)["account_index"])' 2>/dev/null)
    mkdir -p "$root/reports"
    # the three starts share one profile: the records, the remembered key and the wallet's grant
    sdata=$work/strategy/data scache=$work/strategy/cache
    sprobe() { probe_script "strategy-probe-$1" strategy_probe.js "window.__QUARVEL_PROBE_MODE__ = '$1';"; }
    swhy() { grep -E '^e2e-log .*"step":"(stuck|page-error)"' "$1" | head -2 | cut -c1-400; }
    guard_dialog() { timeout "$1" xdotool search --sync --onlyvisible --name '^Strategy running$' 2>/dev/null | head -1; }
    answer() { xdotool windowactivate --sync "$1" key --delay 50 $2 2>/dev/null; }
    journal_seq() { curl -s --max-time 5 "$testbed_url/__testbed/journal" | python3 -c 'import json, sys; print(max([e["seq"] for e in json.load(sys.stdin)["entries"]] or [0]))' 2>/dev/null; }
    # twap_orders <since>: the account's order creates since that journal mark whose client order
    # index carries the TWAP's kind (1) in bits 45-47
    twap_orders() {
      python3 - "$testbed_url" "$account" "$1" <<'PY'
import json, sys, urllib.request
base, account, since = sys.argv[1], int(sys.argv[2]), sys.argv[3]
entries = json.load(urllib.request.urlopen(f"{base}/__testbed/journal?path=%2Fapi%2Fv1%2FsendTx&method=POST&since={since}", timeout=5))["entries"]
n = 0
for e in entries:
    f = dict(e["fields"])
    if f.get("tx_type") != "14":
        continue
    info = json.loads(f.get("tx_info") or "{}")
    index = int((info.get("OrderInfo") or {}).get("ClientOrderIndex", 0))
    if info.get("AccountIndex") == account and (index >> 45) & 7 == 1:
        n += 1
print(n)
PY
    }
    resting() { curl -s --max-time 5 "$testbed_url/__testbed/accounts/state?index=$account" | python3 -c 'import json, sys; print(len(json.load(sys.stdin).get("open_orders") or []))' 2>/dev/null; }

    # 1. launch both, close: the question; "Keep running" keeps the window; then a SIGKILL mid-TWAP
    mark=$(journal_seq)
    QUARVEL_E2E_PROBE_SCRIPT=$(sprobe launch) SHARED_DATA=$sdata SHARED_CACHE=$scache start_app "$road" strategy-launch
    p1=$APP_PID
    out=$work/strategy-launch/stdout
    if [ -z "$account" ]; then
      not_ok "strategy: the testbed answers with its local wallet's account" "$(tail -3 "$work/strategy-testbed.log")"
    elif step_line "$out" running 240 >/dev/null; then
      ok "strategy: an iceberg and a TWAP launched from the order panel run"
      # TWAP slices confirmed so far (a records line each)
      settled() { grep '^e2e-log ' "$out" | grep -F '"step":"records"' | grep -cF '"kind":"advanced-twap","reason":"","status":"running","unconfirmed":0,'; }
      close_main_window
      did=$(guard_dialog 20)
      n0=$(settled)
      if [ -n "$did" ]; then
        ok "strategy: closing the window asks \"Strategy running\""
        import -window root "$root/reports/shell-strategy-running.png" 2>/dev/null
        check "strategy: a screenshot of the question is kept (reports/shell-strategy-running.png)" test -s "$root/reports/shell-strategy-running.png"
        answer "$did" Escape
        # the page goes on after the answer: the TWAP confirms its next slice (15 s at most)
        n0=$(settled)
        for _ in $(seq 150); do [ "$(settled)" -gt "$n0" ] && break; sleep 0.1; done
        kept=no
        kill -0 "$p1" 2>/dev/null && [ -n "$(main_windows)" ] && [ -z "$(guard_dialog 1)" ] && kept=yes
        check "strategy: \"Keep running\" keeps the window" test "$kept" = yes
      else
        not_ok "strategy: closing the window asks \"Strategy running\""
      fi
      last=$(grep '^e2e-log ' "$out" | grep -F '"step":"records"' | tail -1)
      check "strategy: both still run after the question" \
        bash -c '[ "$(grep -o "\"status\":\"running\"" <<<"$1" | wc -l)" = 2 ]' _ "$last"
      # the kill comes right after a slice was confirmed: a slice recorded but not yet sent would
      # rightly hold the resumed TWAP until its transaction can no longer land (11 minutes)
      for _ in $(seq 150); do [ "$(settled)" -gt "$n0" ] && break; sleep 0.1; done
      before=$(twap_orders "$mark")
      check "strategy: the TWAP sends its slices ($before so far), its kind in the client order index" test "$before" -ge 1
    else
      not_ok "strategy: an iceberg and a TWAP launched from the order panel run" "$(swhy "$out")"
    fi
    kill -9 "$p1" 2>/dev/null
    wait "$p1" 2>/dev/null
    for _ in $(seq 100); do [ -z "$(listener_pid)" ] && break; sleep 0.1; done

    # 2. the restart with an update on offer: resumed; the update asks first; the TWAP completes;
    #    then "Quit anyway"
    up=$work/strategy-update
    if [ -n "$account" ] && [ -n "${before:-}" ] && serve_update "$up" 400; then
      cp "$road" "$up/img/quarvel"
      restart_mark=$(journal_seq)
      QUARVEL_E2E_PROBE_SCRIPT=$(sprobe resume) QUARVEL_E2E_UPDATER_CA="$up/keys/ca.pem" \
        QUARVEL_E2E_UPDATER_PUBKEY="$(base64 -w0 <"$up/keys/sign.pub")" \
        QUARVEL_E2E_UPDATER_ENDPOINT="https://127.0.0.1:$port/files/manifest.json" \
        SHARED_DATA=$sdata SHARED_CACHE=$scache start_app "$up/img/quarvel" strategy-resume
      p2=$APP_PID
      out=$work/strategy-resume/stdout
      if step_line "$out" resumed 150 >/dev/null; then
        ok "strategy: after a SIGKILL the restarted shell resumes (\"Strategies resumed from your previous session.\")"
        wid=$(main_windows | head -1)
        [ -n "$wid" ] && import -window "$wid" "$root/reports/shell-strategy-resumed.png" 2>/dev/null
        check "strategy: a screenshot of the resumed page is kept (reports/shell-strategy-resumed.png)" test -s "$root/reports/shell-strategy-resumed.png"
        if step_line "$out" update-pressed 150 >/dev/null && did=$(guard_dialog 20) && [ -n "$did" ]; then
          ok "strategy: applying the offered update asks \"Strategy running\" first"
          n0=$(settled)
          answer "$did" Escape
          # the page goes on after the answer: the TWAP confirms its next slice (15 s at most)
          for _ in $(seq 150); do [ "$(settled)" -gt "$n0" ] && break; sleep 0.1; done
          check "strategy: \"Keep running\" leaves the update unapplied and the shell running" \
            bash -c 'kill -0 "$1" && ! cmp -s "$2" "$3"' _ "$p2" "$up/img/quarvel" "$up/www/update.AppImage"
        else
          not_ok "strategy: applying the offered update asks \"Strategy running\" first" "$(swhy "$out")"
        fi
        if step_line "$out" completed 180 >/dev/null; then
          after=$(twap_orders "$restart_mark")
          check "strategy: the resumed TWAP sends more orders ($after after the restart) and completes" test "$after" -ge 1
        else
          not_ok "strategy: the resumed TWAP completes" "$(swhy "$out")"
        fi
        close_main_window
        did=$(guard_dialog 20)
        if [ -n "$did" ]; then
          answer "$did" "Tab Return"
          wait_exit "$p2" 40
          check "strategy: \"Quit anyway\" (the iceberg still running) exits with 0 (got $RC)" test "$RC" = 0
          check "strategy: and leaves nothing resting on the book" test "$(resting)" = 0
        else
          not_ok "strategy: closing with the iceberg running asks again"
        fi
      else
        not_ok "strategy: after a SIGKILL the restarted shell resumes" "$(swhy "$out")"
      fi
      stop_app "$p2"
      kill "$spid" 2>/dev/null

      # 3. what the quit stored: the iceberg aborted by the user, the TWAP completed
      QUARVEL_E2E_PROBE_SCRIPT=$(sprobe records) SHARED_DATA=$sdata SHARED_CACHE=$scache start_app "$road" strategy-records
      p3=$APP_PID
      line=$(step_line "$work/strategy-records/stdout" records 60)
      check "strategy: the stored records: the iceberg aborted \"Stopped by user\", the TWAP completed" \
        bash -c 'grep -qF "\"kind\":\"advanced-twap\",\"reason\":\"\",\"status\":\"completed\"" <<<"$1" && grep -qF "\"kind\":\"iceberg\",\"reason\":\"Stopped by user\",\"status\":\"aborted\",\"unconfirmed\":0,\"working\":0}" <<<"$1"' _ "$line"
      close_main_window
      wait_exit "$p3" 15
      stop_app "$p3"
    elif [ -n "$account" ] && [ -n "${before:-}" ]; then
      not_ok "strategy: test keys (openssl, minisign)" "$(tail -2 "$up/keys.log")"
    fi
    # what the exchange was sent, for a failure's diagnosis (kept with KEEP_WORK)
    curl -s --max-time 10 "$testbed_url/__testbed/journal?path=%2Fapi%2Fv1%2FsendTx" >"$work/strategy-journal.json"
    stop_testbed
  fi
fi

# The services' own probes (dialogs, notifications and the restart path without the bridge); each
# prints "ok - ..." / "not ok - ..." lines.
if want probes; then
  section probes
  for s in dialog notify restart; do
    while IFS= read -r line; do
      case $line in
        "ok - "*) ok "probe $s: ${line#ok - }" ;;
        "not ok - "*) not_ok "probe $s: ${line#not ok - }" ;;
      esac
    done < <(env -u SERVICES_E2E_INNER timeout 600 bash "$here/services_$s.sh" "$work/probe-$s" 2>&1)
  done
fi

section
echo "shell-e2e: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
