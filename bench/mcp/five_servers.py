"""Five `corvelo mcp` processes on one cockpit, each calling update_line on contacts of its own
as fast as it answers. Every answered change must be in the final file; prints the changes
lost and the slowest call."""
import argparse
import json
import os
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
from app_support import Assistant  # noqa: E402

SERVERS = 5
LINES_EACH = 50


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--corvelo", required=True)
    ap.add_argument("--gen", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--seconds", type=float, default=30)
    opt = ap.parse_args()
    env = dict(os.environ, XDG_DATA_HOME=os.path.join(opt.work, "data"))
    os.makedirs(os.path.join(opt.work, "data", "corvelo"), exist_ok=True)
    cockpit = os.path.join(opt.work, "data", "corvelo", "cockpit.json")
    subprocess.run([opt.gen, "30000", "1000", cockpit], check=True, stdout=subprocess.DEVNULL)
    with open(cockpit, encoding="utf-8") as f:
        ids = [c["id"] for c in json.load(f)["contacts"]]
    step = len(ids) // (SERVERS * LINES_EACH)
    mine = [[ids[(s * LINES_EACH + i) * step] for i in range(LINES_EACH)] for s in range(SERVERS)]

    answered = {}  # contact id -> the last notes answered as done
    slowest = [0.0] * SERVERS
    calls = [0] * SERVERS
    errors = []
    lock = threading.Lock()
    start = threading.Barrier(SERVERS)

    def run(s):
        server = Assistant(env, opt.corvelo)
        try:
            start.wait()
            end = time.monotonic() + opt.seconds
            n = 0
            while time.monotonic() < end:
                line = mine[s][n % LINES_EACH]
                notes = f"server {s} call {n}"
                t0 = time.monotonic()
                reply = server.call_raw("tools/call", {"name": "update_line", "arguments": {
                    "table": "contacts", "id": line, "cells": {"notes": notes}}})
                took = time.monotonic() - t0
                slowest[s] = max(slowest[s], took)
                calls[s] += 1
                result = reply.get("result", {})
                if result.get("isError"):
                    with lock:
                        errors.append(result["content"][0]["text"])
                else:
                    with lock:
                        answered[line] = notes
                n += 1
        finally:
            server.close()

    threads = [threading.Thread(target=run, args=(s,)) for s in range(SERVERS)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    with open(cockpit, encoding="utf-8") as f:
        final = {c["id"]: c["cells"].get("notes") for c in json.load(f)["contacts"]}
    lost = [line for line, notes in answered.items() if final.get(line) != notes]
    total = sum(calls)
    print(f"5 servers calling update_line for {opt.seconds:.0f} s at 30,000 contacts, changes lost: "
          f"{len(lost)} of {total - len(errors)} answered ({len(errors)} answered as not saved)")
    worst = max(slowest) * 1000
    print(f"5 servers calling update_line, the slowest call: {worst:.1f} ms "
          f"(baseline the bar for a call: 1000.0 ms, ratio {worst / 1000:.2f})")


if __name__ == "__main__":
    main()
