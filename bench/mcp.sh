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

# Start and exit of the assistant mode on empty input, against a bare process start.
runs=200
per_run() {  # microseconds per run of "$@" with empty input
  local s e
  s=$(date +%s%N)
  for ((i = 0; i < runs; i++)); do "$@" </dev/null >/dev/null; done
  e=$(date +%s%N)
  echo $(( (e - s) / runs / 1000 ))
}
ours=$(per_run "$build/bin/corvelo" mcp)
bare=$(per_run /bin/true)
awk -v o="$ours" -v b="$bare" 'BEGIN { printf "mcp process start and exit on empty input: %.2f ms (baseline /bin/true: %.2f ms, ratio %.2f)\n", o / 1000, b / 1000, o / b }'

exec node "$here/mcp/driver.mjs" --corvelo "$build/bin/corvelo" --gen "$gen" --work "$work" \
  --modules "$root/tests"
