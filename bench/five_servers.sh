#!/usr/bin/env bash
# Five assistant servers on one cockpit of 30,000 contacts, each calling update_line as fast as
# it can for 30 s: the answered changes the final file lacks, and the slowest call against the
# one second a call may take.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${CORVELO_RELEASE_BUILD:-$root/build-release}
gen="$build/tools-bin/corvelo-gen-cockpit"
[ -x "$gen" ] || gen="${CORVELO_TEST_BUILD:-$root/build}/tools-bin/corvelo-gen-cockpit"
if [ ! -x "$build/bin/corvelo" ] || [ ! -x "$gen" ]; then
  echo "five servers: skipped (no program or generator in $build)" >&2
  exit 0
fi
work=${CORVELO_BENCH_WORK:-$(mktemp -d)}/five_servers
mkdir -p "$work"
exec python3 "$here/mcp/five_servers.py" --corvelo "$build/bin/corvelo" --gen "$gen" --work "$work" \
  --seconds "${CORVELO_FIVE_SERVERS_SECONDS:-30}"
