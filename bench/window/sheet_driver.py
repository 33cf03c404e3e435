"""Runs the table page programs and prints their figures in the common form: opening the
contacts page and a search keystroke at 30,000 contacts against 1,000, the 1,000-contact
opening against a bare static page of one screen of the rows, the opening with one cell of
30 MB against none, and the web process's size."""
import os
import statistics
import subprocess
import sys

tools = sys.argv[1]
ROUNDS = int(os.environ.get("CORVELO_SHEET_ROUNDS", "3"))


def figures(program, *args):
    out = subprocess.run([os.path.join(tools, program), *map(str, args)], capture_output=True, text=True, timeout=300)
    found = dict(l.split(" ", 1) for l in out.stdout.splitlines() if " " in l)
    if not found:
        raise RuntimeError(f"{program} gave no figures (exit {out.returncode}): {out.stdout[-300:]}{out.stderr[-500:]}")
    return {k: float(v) for k, v in found.items()}


def line(name, value, unit, base_name, base, digits=1):
    print(f"{name}: {value:.{digits}f} {unit} ({base_name}: {base:.{digits}f} {unit}, ratio {value / base:.2f})")
    return value / base


def main():
    runs = {"small": [], "large": [], "bare": [], "huge": []}
    for _ in range(ROUNDS):  # alternate, so that a busy moment does not favour one side
        runs["bare"].append(figures("bench_window_sheet_bare"))
        runs["small"].append(figures("bench_window_sheet", 1000))
        runs["large"].append(figures("bench_window_sheet", 30000))
        runs["huge"].append(figures("bench_window_sheet", 1000, 30))

    def med(side, key):
        return statistics.median(r[key] for r in runs[side])

    status = 0
    bars = []
    bars.append((line("table page open, sidebar click to first paint, 30000 contacts", med("large", "open"), "ms",
                      "1000 contacts", med("small", "open")), 1.5, "opening at 30000 contacts"))
    bars.append((line("table page open, sidebar click to first paint, 1000 contacts", med("small", "open"), "ms",
                      "bare WebKitGTK static page of one screen of the rows, load to first paint", med("bare", "load")),
                 1.5, "opening against the bare page"))
    bars.append((line("table page open, sidebar click to first paint, 1000 contacts, one with a 30 MB cell",
                      med("huge", "open"), "ms", "1000 contacts", med("small", "open")), 2.0, "opening with a 30 MB cell"))
    bars.append((line("table page search keystroke narrowing to five lines, 30000 contacts", med("large", "narrow"), "ms",
                      "1000 contacts", med("small", "narrow")), 2.0, "narrowing search"))
    bars.append((line("table page search keystroke widening back to all, 30000 contacts", med("large", "widen"), "ms",
                      "1000 contacts", med("small", "widen")), 2.0, "widening search"))
    bars.append((line("web process resident size with the table page open, 30000 contacts", med("large", "rss") / 1024,
                      "MB", "1000 contacts", med("small", "rss") / 1024), 1.5, "web process size"))
    for ratio, bar, what in bars:
        if ratio > bar:
            print(f"table page: {what} above the bar of {bar} times", file=sys.stderr)
            status = 1
    return status


sys.exit(main())
