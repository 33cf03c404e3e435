#!/usr/bin/env bash
# Window benchmarks, under a private Xvfb display: start to first paint of a 1,000-row keyed
# table against a bare WebKitGTK window with the same rows, and the keystroke round trip
# against a bare page-to-host-to-page echo.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tools="${CORVELO_RELEASE_BUILD:-build-release}/bench-tools"
if [ ! -x "$tools/bench_window_bare" ]; then
  echo "window: skipped (no window benchmark programs in $tools)" >&2
  exit 0
fi
exec xvfb-run -a -s "-screen 0 1400x900x24 -nolisten tcp" python3 "$here/window/driver.py" "$tools"
