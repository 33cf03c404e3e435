#!/usr/bin/env bash
# The assistant server against the reference memory server, both driven by the official SDK
# client over stdio in the same run: start to the initialize reply, a read and a write, at
# 30,000 and at 1,000 contacts.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${CORVELO_RELEASE_BUILD:-$root/build-release}
gen="$build/tools-bin/corvelo-gen-cockpit"
[ -x "$gen" ] || gen="${CORVELO_TEST_BUILD:-$root/build}/tools-bin/corvelo-gen-cockpit"
work=${CORVELO_BENCH_WORK:-$(mktemp -d)}/mcp
mkdir -p "$work"
exec node "$here/mcp/driver.mjs" --corvelo "$build/bin/corvelo" --gen "$gen" --work "$work" \
  --modules "$root/tests"
