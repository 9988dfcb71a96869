#!/usr/bin/env bash
# Notification service, end to end over a private session bus: a small GIO program
# (shell/tests/fixtures/services/notify_probe.cpp, built here with the platform sources) sends
# notifications, first with no notification service on the bus, then to python3-dbusmock's
# notification daemon, whose log shows what arrived.
#
#   shell/tests/e2e/services_notify.sh [OUT_DIR]
#
# Runs itself under dbus-run-session. Prints one "ok"/"not ok" line per case and
# "N passed, M failed"; exits 1 when a case failed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
shell_dir=$(cd "$here/../.." && pwd)

if [ -z "${SERVICES_E2E_INNER:-}" ]; then
  out=${1:-$(mktemp -d /tmp/services_notify.XXXXXX)}
  mkdir -p "$out"
  echo "building the notification probe in $out"
  # shellcheck disable=SC2046
  ${CXX:-g++} -std=c++20 -O1 -Wall -Wextra -I"$shell_dir/core" -I"$shell_dir/platform" \
    "$shell_dir/tests/fixtures/services/notify_probe.cpp" \
    "$shell_dir/platform/notification_service.cpp" "$shell_dir/core/notification.cpp" \
    $(pkg-config --cflags --libs gio-2.0) -o "$out/notify_probe"
  export SERVICES_E2E_INNER=1
  exec timeout 120 dbus-run-session -- "$0" "$out"
fi

out=$1
probe=$out/notify_probe
# shellcheck source=report.sh
. "$here/report.sh"
run_probe() { timeout 30 "$probe" "$1" 2>>"$out/probe.err" | tr '\n' '|' || true; }

got=$(run_probe '{"options":{"title":"Filled","body":"0.5 ETH"}}')
report "no notification service: notify rejects" \
  'PERMISSION "granted" true|REJECTED notification service unreachable: GDBus.Error:org.freedesktop.DBus.Error.ServiceUnknown: The name org.freedesktop.Notifications was not provided by any .service files|' \
  "$got"

notify_log=$out/notify.log
rm -f "$notify_log"
/usr/bin/python3 -m dbusmock --session -t notification_daemon -l "$notify_log" >"$out/dbusmock.out" 2>&1 &
mock_pid=$!
trap 'kill "$mock_pid" 2>/dev/null || true' EXIT
gdbus wait --session --timeout 10 org.freedesktop.Notifications

got=$(run_probe '{"options":{"title":"Filled","body":"0.5 ETH at 3,000"}}')
report "notify resolves with null" 'PERMISSION "granted" true|RESOLVED null|' "$got"
got=$(run_probe '{"options":{"title":"Only a title","icon":"dialog-information","tag":"x"}}')
report "notify without a body, with an icon" 'PERMISSION "granted" true|RESOLVED null|' "$got"
got=$(run_probe '{"options":{"body":"no title"}}')
report "notify without a title is refused" \
  'PERMISSION "granted" true|REJECTED invalid arguments: `options.title` must be a text|' "$got"

# The mock's log: one line per Notify call (time stamp first).
calls=$(sed -e 's/^[0-9.]* //' "$notify_log" 2>/dev/null | tr '\n' '|')
report "the daemon received summary and body" \
  'Notify "Quarvel" 0 "" "Filled" "0.5 ETH at 3,000" [] {} -1|Notify "Quarvel" 0 "dialog-information" "Only a title" "" [] {} -1|' \
  "$calls"

echo "notify: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
