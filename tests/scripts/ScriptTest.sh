# Sourced by the script tests: `needs TOOL...` skips the test when a tool is missing; `$work` is a
# temporary folder removed at the end; `fail MESSAGE` counts a failure and `finish NAME` reports
# and exits with the count.
needs() {
  local t
  for t in "$@"; do
    command -v "$t" >/dev/null || { echo "SKIP: $t is not installed"; exit 0; }
  done
}
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
finish() {
  [ $failures -eq 0 ] && echo "$1 tests passed"
  exit $failures
}
