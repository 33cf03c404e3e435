#!/usr/bin/env bash
# The program's window, under a private Xvfb display: start to the first paint of the guide
# with a 30,000-contact cockpit against the sample week, and how soon a change the assistant
# server made shows in the window.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
release="${CORVELO_RELEASE_BUILD:-build-release}"
if [ ! -x "$release/bench-tools/bench_window_app" ] || [ ! -x "$release/tools-bin/corvelo-gen-cockpit" ]; then
  echo "window app: skipped (no bench_window_app in $release/bench-tools)" >&2
  exit 0
fi
exec xvfb-run -a -s "-screen 0 1400x900x24 -nolisten tcp" python3 "$here/window/app_driver.py" "$release"
