#!/usr/bin/env bash
# Message dialog service, end to end on a real X server: a small GTK program
# (shell/tests/fixtures/services/dialog_probe.cpp, built here with the platform sources) shows one
# dialog per case and xdotool / wmctrl answer it.
#
#   shell/tests/e2e/services_dialog.sh [OUT_DIR]
#
# Runs itself under dbus-run-session and xvfb-run (with openbox, which wmctrl needs). Prints one
# "ok"/"not ok" line per case, a screenshot of one dialog in OUT_DIR, and "N passed, M failed";
# exits 1 when a case failed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
shell_dir=$(cd "$here/../.." && pwd)

if [ -z "${SERVICES_E2E_INNER:-}" ]; then
  out=${1:-$(mktemp -d /tmp/services_dialog.XXXXXX)}
  mkdir -p "$out"
  echo "building the dialog probe in $out"
  # shellcheck disable=SC2046
  ${CXX:-g++} -std=c++20 -O1 -Wall -Wextra -I"$shell_dir/core" -I"$shell_dir/platform" \
    "$shell_dir/tests/fixtures/services/dialog_probe.cpp" "$shell_dir/platform/dialog_service.cpp" \
    "$shell_dir/core/message_dialog.cpp" $(pkg-config --cflags --libs gtk+-3.0) -o "$out/dialog_probe"
  export SERVICES_E2E_INNER=1
  exec timeout 300 dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$out"
fi

out=$1
probe=$out/dialog_probe
# shellcheck source=report.sh
. "$here/report.sh"

openbox >"$out/openbox.log" 2>&1 &
openbox_pid=$!
trap 'kill "$openbox_pid" 2>/dev/null || true' EXIT
for _ in $(seq 100); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.1; done

# case NAME TITLE JSON ACTION EXPECTED-ANSWER-LINE
# ACTION: xdotool keys for the dialog, or "close" (window manager close request).
case_no=0
dialog_case() {
  local name=$1 title=$2 json=$3 action=$4 expected=$5
  case_no=$((case_no + 1))
  local log=$out/case$case_no.out
  "$probe" "$json" >"$log" 2>"$out/case$case_no.err" &
  local pid=$!
  local id
  id=$(timeout 15 xdotool search --sync --name "^${title}\$" | head -n 1 || true)
  if [ -z "$id" ]; then
    kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true
    report "$name" "$expected" "no dialog window"
    return
  fi
  # the loop's other work runs while the dialog waits (its timer fires 200 ms in); 10 s at most
  for _ in $(seq 100); do grep -q '^LOOP alive' "$log" && break; sleep 0.1; done
  [ "$case_no" = 1 ] && import -window root "$out/dialog.png" 2>/dev/null || true
  if [ "$action" = close ]; then
    wmctrl -c "$title"
  else
    # shellcheck disable=SC2086
    xdotool windowactivate --sync "$id" key --delay 50 $action
  fi
  local rc=0
  timeout 15 tail --pid="$pid" -f /dev/null || true
  wait "$pid" || rc=$?
  local lines
  lines=$(tr '\n' '|' <"$log")
  report "$name" "LOOP alive|$expected|rc=0" "${lines}rc=$rc"
}

guard='{"message":"A strategy is still running. Quitting now stops it; any unfilled slices will not be placed.","title":"Strategy running","kind":"warning","buttons":{"OkCancelCustom":["Quit anyway","Keep running"]}}'
dialog_case "close guard: Quit anyway" "Strategy running" "$guard" "Tab Return" 'ANSWER "Quit anyway"'
dialog_case "close guard: Escape keeps running" "Strategy running" "$guard" Escape 'ANSWER "Keep running"'
dialog_case "close guard: Return keeps running" "Strategy running" "$guard" Return 'ANSWER "Keep running"'
dialog_case "close guard: window closed keeps running" "Strategy running" "$guard" close 'ANSWER "Keep running"'
dialog_case "YesNo: No" d-yn '{"message":"m","title":"d-yn","buttons":"YesNo"}' Return 'ANSWER "No"'
dialog_case "YesNo: Yes" d-yn '{"message":"m","title":"d-yn","buttons":"YesNo"}' "Tab Return" 'ANSWER "Yes"'
dialog_case "YesNo: Escape" d-yn '{"message":"m","title":"d-yn","buttons":"YesNo"}' Escape 'ANSWER "No"'
dialog_case "no buttons: Ok" d-ok '{"message":"m","title":"d-ok"}' Return 'ANSWER "Ok"'
dialog_case "no buttons: Escape" d-ok '{"message":"m","title":"d-ok","kind":"info"}' Escape 'ANSWER "Ok"'
dialog_case "OkCancel: Ok" d-oc '{"message":"m","title":"d-oc","buttons":"OkCancel"}' "Tab Return" 'ANSWER "Ok"'
dialog_case "OkCancel: closed" d-oc '{"message":"m","title":"d-oc","buttons":"OkCancel"}' close 'ANSWER "Cancel"'
dialog_case "YesNoCancel: No" d-ync '{"message":"m","title":"d-ync","buttons":"YesNoCancel"}' "Tab Return" 'ANSWER "No"'
dialog_case "YesNoCancel: Yes" d-ync '{"message":"m","title":"d-ync","buttons":"YesNoCancel"}' "Tab Tab Return" 'ANSWER "Yes"'
dialog_case "YesNoCancel: Escape" d-ync '{"message":"m","title":"d-ync","buttons":"YesNoCancel"}' Escape 'ANSWER "Cancel"'
dialog_case "OkCustom: label" d-okc '{"message":"m","title":"d-okc","buttons":{"OkCustom":"Got_it"}}' Return 'ANSWER "Got_it"'
dialog_case "YesNoCancelCustom: yes label" d-yncc '{"message":"m","title":"d-yncc","buttons":{"YesNoCancelCustom":["Save","Discard","Back"]}}' "Tab Tab Return" 'ANSWER "Save"'
dialog_case "YesNoCancelCustom: no label" d-yncc '{"message":"m","title":"d-yncc","buttons":{"YesNoCancelCustom":["Save","Discard","Back"]}}' "Tab Return" 'ANSWER "Discard"'
dialog_case "YesNoCancelCustom: Escape" d-yncc '{"message":"m","title":"d-yncc","buttons":{"YesNoCancelCustom":["Save","Discard","Back"]}}' Escape 'ANSWER "Back"'
dialog_case "error kind, markup and format text shown as is" d-err '{"message":"<b>%s %n</b>","title":"d-err","kind":"error"}' Return 'ANSWER "Ok"'

got=$(DIALOG_PROBE_DESTROY_PARENT_MS=1500 timeout 20 "$probe" '{"message":"m","title":"d-gone","buttons":"YesNoCancel"}' 2>/dev/null | tr '\n' '|')
report "parent window gone: cancel answer" 'LOOP alive|ANSWER "Cancel"|' "$got"

# Errors: bad arguments, and no display to show a dialog on.
got=$("$probe" '{"message":"m","buttons":"Maybe"}' 2>/dev/null | tr '\n' '|')
report "unknown button set is refused" 'ERROR invalid arguments: unknown button set "Maybe"|' "$got"
got=$(env -u DISPLAY -u WAYLAND_DISPLAY "$probe" '{"message":"m"}' 2>/dev/null | tr '\n' '|')
report "no display: the command's error" 'ERROR cannot show the dialog: no display|' "$got"

echo "dialog: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
