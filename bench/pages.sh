#!/usr/bin/env bash
# The follow-ups page and an action opened in the editor, under a private Xvfb display: at
# 30,000 contacts against 1,000, and the web process's size with the follow-ups page open.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tools="${CORVELO_RELEASE_BUILD:-build-release}/bench-tools"
if [ ! -x "$tools/bench_window_pages" ]; then
  echo "pages: skipped (no bench_window_pages in $tools)" >&2
  exit 0
fi
exec xvfb-run -a -s "-screen 0 1400x900x24 -nolisten tcp" python3 "$here/window/pages_driver.py" "$tools"
