#!/usr/bin/env bash
# The editor panel's keystroke figures, under a private Xvfb display: typing in a detail
# field on cockpits of 1,000 and 30,000 contacts, against each other and against the bare
# page-to-host-to-page echo.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tools="${CORVELO_RELEASE_BUILD:-build-release}/bench-tools"
if [ ! -x "$tools/bench_window_detail" ]; then
  echo "detail: skipped (no bench_window_detail in $tools)" >&2
  exit 0
fi
exec xvfb-run -a -s "-screen 0 1400x900x24 -nolisten tcp" python3 "$here/window/detail_driver.py" "$tools"
