# Sourced by the end-to-end probes: case counters and one "ok"/"not ok" line per case.
passed=0
failed=0
report() {  # name, expected, actual
  if [ "$2" = "$3" ]; then
    passed=$((passed + 1)); echo "ok - $1"
  else
    failed=$((failed + 1)); echo "not ok - $1: expected [$2], got [$3]"
  fi
}
