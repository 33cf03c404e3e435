"""Runs bench_window_pages and prints its figures in the common form: the follow-ups page
opened at 30,000 contacts with one in five due against 1,000, the web process's size with that
page open, and an action opened in the editor at 30,000 contacts against 1,000."""
import os
import statistics
import subprocess
import sys

tools = sys.argv[1]
ROUNDS = int(os.environ.get("CORVELO_PAGES_ROUNDS", "3"))
SMALL, LARGE = 1000, 30000


def figures(mode, contacts):
    out = subprocess.run([os.path.join(tools, "bench_window_pages"), mode, str(contacts)],
                         capture_output=True, text=True, timeout=300)
    found = dict(l.split(" ", 1) for l in out.stdout.splitlines() if " " in l)
    if "open" not in found:
        raise RuntimeError(f"bench_window_pages {mode} {contacts} gave no figures (exit {out.returncode}): "
                           f"{out.stdout[-300:]}{out.stderr[-500:]}")
    return {k: float(v) for k, v in found.items()}


def line(name, value, unit, base_name, base, digits=1):
    print(f"{name}: {value:.{digits}f} {unit} ({base_name}: {base:.{digits}f} {unit}, ratio {value / base:.2f})")
    return value / base


def main():
    runs = {(m, n): [] for m in ("followups", "action") for n in (SMALL, LARGE)}
    for _ in range(ROUNDS):  # alternate, so that a busy moment does not favour one side
        for key in runs:
            runs[key].append(figures(*key))

    def med(mode, n, key):
        return statistics.median(r[key] for r in runs[(mode, n)])

    bars = [
        (line(f"follow-ups page open, sidebar click to first paint, {LARGE} contacts with 20 % due",
              med("followups", LARGE, "open"), "ms", f"{SMALL} contacts with 20 % due", med("followups", SMALL, "open")),
         "follow-ups page opening"),
        (line(f"web process resident size with the follow-ups page open, {LARGE} contacts (20 % due)",
              med("followups", LARGE, "rss") / 1024, "MB", f"{SMALL} contacts (20 % due)",
              med("followups", SMALL, "rss") / 1024), "web process size"),
        (line(f"an action opened in the editor, click to first paint, {LARGE} contacts",
              med("action", LARGE, "open"), "ms", f"{SMALL} contacts", med("action", SMALL, "open")),
         "opening an action"),
    ]
    status = 0
    for ratio, what in bars:
        if ratio > 1.5:
            print(f"pages: {what} above the bar of 1.5 times", file=sys.stderr)
            status = 1
    return status


sys.exit(main())
