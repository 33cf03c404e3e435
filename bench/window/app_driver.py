"""Runs the program's window for its two figures and prints them in the common form."""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import functools
print = functools.partial(print, flush=True)

release = sys.argv[1]
APP = os.path.join(release, "bench-tools", "bench_window_app")
GEN = os.path.join(release, "tools-bin", "corvelo-gen-cockpit")
SERVER = os.path.join(release, "bin", "corvelo")
RUNS = int(os.environ.get("CORVELO_WINDOW_RUNS", "9"))
CHANGES = 20
work = tempfile.mkdtemp(prefix="corvelo-bench-window-", dir=os.environ.get("CORVELO_BENCH_WORK"))


def home(name):
    root = os.path.join(work, name)
    env = dict(os.environ)
    env.update({"HOME": root, "XDG_DATA_HOME": f"{root}/.local/share", "XDG_CONFIG_HOME": f"{root}/.config",
                "XDG_CACHE_HOME": f"{root}/.cache", "VELMORA_LIBRARY": f"{root}/library", "NO_AT_BRIDGE": "1",
                "GSETTINGS_BACKEND": "memory"})
    for k in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "VELMORA_LIBRARY"):
        os.makedirs(env[k], exist_ok=True)
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    return env, os.path.join(env["XDG_DATA_HOME"], "corvelo", "cockpit.json")


def start_to_paint(env, fresh_file=None):
    """Milliseconds from spawning the window to the first paint it reports."""
    if fresh_file and os.path.exists(fresh_file):
        os.remove(fresh_file)  # every run is a first start on the sample week
    start = time.time_ns()
    out = subprocess.run([APP, "start"], capture_output=True, text=True, timeout=120, env=env)
    for line in out.stdout.splitlines():
        if line.startswith("painted "):
            return (int(line.split()[1]) - start) / 1e6
    raise RuntimeError(f"no paint reported (exit {out.returncode}): {out.stdout[-300:]}{out.stderr[-500:]}")


def line(name, value, unit, base_name, base, digits=1):
    print(f"{name}: {value:.{digits}f} {unit} ({base_name}: {base:.{digits}f} {unit}, ratio {value / base:.2f})")


def start_figure():
    big_env, big_file = home("big")
    os.makedirs(os.path.dirname(big_file), exist_ok=True)
    subprocess.run([GEN, "30000", "1000", big_file], check=True)
    sample_env, sample_file = home("sample")
    start_to_paint(big_env)
    start_to_paint(sample_env, sample_file)
    big, sample = [], []
    for _ in range(RUNS):
        sample.append(start_to_paint(sample_env, sample_file))
        big.append(start_to_paint(big_env))
    b, s = statistics.median(big), statistics.median(sample)
    line("window start to first paint of the guide, 30,000 contacts and 1,000 lines per table", b, "ms",
         "the same program on the sample week", s)
    if b > 1.25 * s:
        print("window start: above the bar of 1.25 times the sample week", file=sys.stderr)
        return 1
    return 0


class Server:
    def __init__(self, env):
        self.proc = subprocess.Popen([SERVER, "mcp"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True, bufsize=1, env=env)
        self.id = 0
        self.call("initialize", {"protocolVersion": "2025-06-18", "capabilities": {},
                                 "clientInfo": {"name": "bench", "version": "1"}})

    def call(self, method, params):
        self.id += 1
        self.proc.stdin.write(json.dumps({"jsonrpc": "2.0", "id": self.id, "method": method, "params": params}) + "\n")
        reply = json.loads(self.proc.stdout.readline())
        if "error" in reply or reply.get("result", {}).get("isError"):
            raise RuntimeError(f"the server refused: {reply}")
        return reply

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=10)


def convergence_figure():
    env, _ = home("converge")
    window = subprocess.Popen([APP, "watch"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                              bufsize=1, env=env)
    try:
        first = window.stdout.readline().split()  # the first paint, with the sample week's contacts
        contacts = int(first[2])
        time.sleep(2.0)  # the start-up saves are done
        server = Server(env)
        delays = []
        for n in range(CHANGES):
            server.call("tools/call", {"name": "add_line",
                                       "arguments": {"table": "contacts", "cells": {"name": f"Bench {n}"}}})
            replied = time.time_ns()
            contacts += 1
            while True:
                shown = window.stdout.readline().split()
                if not shown:
                    raise RuntimeError("the window ended")
                if int(shown[2]) == contacts:
                    break
            delays.append((int(shown[1]) - replied) / 1e6)
            time.sleep(0.37 * ((n % 4) + 1))  # changes land at different points of the tick
        server.close()
    finally:
        window.kill()
        window.wait()
    median = statistics.median(delays)
    line(f"window shows an assistant's change, reply to paint (median of {CHANGES})", median, "ms",
         "bar: the 1.5 s reload tick plus one render", 1600.0)
    if median > 1600.0:
        print("window convergence: above the bar of 1.6 s", file=sys.stderr)
        return 1
    return 0


try:
    status = start_figure()
    status |= convergence_figure()
finally:
    shutil.rmtree(work, ignore_errors=True)
sys.exit(status)
