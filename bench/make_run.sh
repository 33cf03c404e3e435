#!/usr/bin/env bash
# The run path, under a private Xvfb display: make run from a fresh clone up to the window's
# first paint, with the npm registry unreachable, against configuring and building only the
# program's two targets in a fresh build folder of another fresh clone.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v xwininfo >/dev/null 2>&1; then
  echo "make run: skipped (xwininfo is missing)" >&2
  exit 0
fi
exec xvfb-run -a -s "-screen 0 1400x900x24 -nolisten tcp" python3 "$here/make_run/driver.py"
