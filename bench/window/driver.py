"""Runs the window benchmark programs and prints their figures in the common form."""
import os
import statistics
import subprocess
import sys
import time

tools = sys.argv[1]
RUNS = int(os.environ.get("CORVELO_WINDOW_RUNS", "9"))


def start_to_paint(program):
    """Milliseconds from spawning the program to the first paint it reports."""
    start = time.time_ns()
    out = subprocess.run([os.path.join(tools, program)], capture_output=True, text=True, timeout=60)
    for line in out.stdout.splitlines():
        if line.startswith("painted "):
            return (int(line.split()[1]) - start) / 1e6
    raise RuntimeError(f"{program} reported no paint (exit {out.returncode}): {out.stdout[-300:]}{out.stderr[-500:]}")


def line(name, value, unit, base_name, base, digits=1):
    print(f"{name}: {value:.{digits}f} {unit} ({base_name}: {base:.{digits}f} {unit}, ratio {value / base:.2f})")


def main():
    status = 0
    # Warm the file cache and the shader cache once for both, then alternate.
    for program in ("bench_window_bare", "bench_window_table"):
        start_to_paint(program)
    ours, bare = [], []
    for _ in range(RUNS):
        bare.append(start_to_paint("bench_window_bare"))
        ours.append(start_to_paint("bench_window_table"))
    o, b = statistics.median(ours), statistics.median(bare)
    line("window start to first paint, 1000-row keyed table", o, "ms",
         "bare WebKitGTK window, static page of the same rows", b)
    if o > 1.5 * b:
        print("window start: above the bar of 1.5 times the bare window", file=sys.stderr)
        status = 1

    out = subprocess.run([os.path.join(tools, "bench_window_keys")], capture_output=True, text=True, timeout=120)
    figures = dict(l.split(" ", 1) for l in out.stdout.splitlines() if " " in l)
    if "keys" not in figures or "echo" not in figures:
        raise RuntimeError(f"bench_window_keys gave no figures (exit {out.returncode}): {out.stdout[-300:]}{out.stderr[-500:]}")
    k, e = float(figures["keys"]), float(figures["echo"])
    line("window keystroke, input event to applied edit batch (median)", k, "ms",
         "bare page-to-host-to-page echo", e, digits=3)
    if k > 2 * e:
        print("window keystroke: above the bar of 2 times the echo", file=sys.stderr)
        status = 1
    return status


sys.exit(main())
