#!/usr/bin/env bash
# Table page benchmarks, under a private Xvfb display: opening the contacts page and a search
# keystroke at 30,000 contacts against 1,000, and the web process's size.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tools="${CORVELO_RELEASE_BUILD:-build-release}/bench-tools"
if [ ! -x "$tools/bench_window_sheet" ]; then
  echo "table page: skipped (no table page benchmark programs in $tools)" >&2
  exit 0
fi
exec xvfb-run -a -s "-screen 0 1400x900x24 -nolisten tcp" python3 "$here/window/sheet_driver.py" "$tools"
