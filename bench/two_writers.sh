#!/usr/bin/env bash
# The window and the assistant server writing one cockpit at once (the real programs): the
# changes of either side the final file lacks. Needs the test build, whose window takes
# WebDriver automation.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build="${CORVELO_TEST_BUILD:-build}"
if [ ! -x "$build/bin/corvelo" ] || ! command -v WebKitWebDriver >/dev/null || ! command -v Xvfb >/dev/null; then
  echo "two writers: skipped (no test build in $build, or no WebKitWebDriver or Xvfb)" >&2
  exit 0
fi
exec python3 "$here/window/two_writers_driver.py" "$build"
