#!/usr/bin/env bash
# Restart path, end to end with a stand-in for the shell
# (shell/tests/fixtures/services/restart_probe.cpp, built here with the core sources): the old
# process closes its listener, relaunches itself ($APPIMAGE or its executable, same arguments) and
# exits 0; the new one binds the same port and serves. A failed start exits 101 with one line on
# standard error.
#
#   shell/tests/e2e/services_restart.sh [OUT_DIR] [PORT]     (PORT defaults to 14301)
#
# Prints one "ok"/"not ok" line per case and "N passed, M failed"; exits 1 when a case failed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
shell_dir=$(cd "$here/../.." && pwd)
out=${1:-$(mktemp -d /tmp/services_restart.XXXXXX)}
port=${2:-14301}
mkdir -p "$out"
echo "building the restart probe in $out"
${CXX:-g++} -std=c++20 -O1 -Wall -Wextra -I"$shell_dir/core" \
  "$shell_dir/tests/fixtures/services/restart_probe.cpp" "$shell_dir/core/relaunch.cpp" \
  "$shell_dir/core/opener.cpp" "$shell_dir/core/deep_link.cpp" -pthread -o "$out/restart_probe"

# shellcheck source=report.sh
. "$here/report.sh"
# The line the relaunched process answers on the port (waits up to 10 s for it to listen).
ask() {
  local line=""
  for _ in $(seq 100); do
    if { exec 3<>"/dev/tcp/127.0.0.1/$port"; } 2>/dev/null; then
      IFS= read -r -t 5 line <&3 || true
      exec 3<&-
      break
    fi
    sleep 0.1
  done
  printf '%s' "$line" | sed -e 's/pid=[0-9]* //'
}

# 1. Restart from the executable, with the same arguments.
state=$(mktemp -d "$out/state.XXXXXX")
rc=0
env -u APPIMAGE timeout 20 "$out/restart_probe" "$state" "$port" "quarvel://desktop-login?d=a b" '$(touch x)' \
  >"$out/old1.out" 2>"$out/old1.err" || rc=$?
report "old process exits 0" "0 OLD exiting with 0" "$rc $(cat "$out/old1.out")"
report "new process serves the port with the same arguments" \
  "SERVING exe=$out/restart_probe args=[$state][$port][quarvel://desktop-login?d=a b][\$(touch x)]" "$(ask)"

# 2. $APPIMAGE names the program that starts (an updated image).
cp "$out/restart_probe" "$out/Quarvel.AppImage"
state=$(mktemp -d "$out/state.XXXXXX")
rc=0
APPIMAGE="$out/Quarvel.AppImage" timeout 20 "$out/restart_probe" "$state" "$port" one \
  >"$out/old2.out" 2>"$out/old2.err" || rc=$?
report "image restart: old process exits 0" 0 "$rc"
report "image restart: the image serves" "SERVING exe=$out/Quarvel.AppImage args=[$state][$port][one]" "$(ask)"

# 3. The new process cannot be started: status 101, one line on standard error, nothing serves.
state=$(mktemp -d "$out/state.XXXXXX")
rc=0
APPIMAGE=/nonexistent/Quarvel.AppImage timeout 20 "$out/restart_probe" "$state" "$port" \
  >"$out/old3.out" 2>"$out/old3.err" || rc=$?
report "failed start exits 101" 101 "$rc"
report "failed start: one line on standard error" \
  "1 quarvel: restart failed: cannot start /nonexistent/Quarvel.AppImage: No such file or directory" \
  "$(wc -l <"$out/old3.err") $(head -n 1 "$out/old3.err")"
if { exec 3<>"/dev/tcp/127.0.0.1/$port"; } 2>/dev/null; then exec 3<&-; served=yes; else served=no; fi
report "failed start: nothing serves" no "$served"

echo "restart: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
