"""Runs the editor panel's benchmark (bench_window_detail) at 1,000 and 30,000 contacts: typing
in a contact's name beside the contacts table and in an action's title over the contact field,
and pressing an action's contact field until its list shows, with the main loop's longest stall
meanwhile; prints the figures in the common form."""
import os
import statistics
import subprocess
import sys

tools = sys.argv[1]
RUNS = int(os.environ.get("CORVELO_DETAIL_RUNS", "3"))
SMALL, LARGE = 1000, 30000


def run(mode, contacts, alone=False):
    out = subprocess.run([os.path.join(tools, "bench_window_detail"), mode, str(contacts)] + (["alone"] if alone else []),
                         capture_output=True, text=True, timeout=300)
    figures = dict(l.split(" ", 1) for l in out.stdout.splitlines() if " " in l)
    if not {"keys", "echo", "lost"} <= figures.keys():
        raise RuntimeError(f"bench_window_detail {mode} {contacts} gave no figures (exit {out.returncode}): "
                           f"{out.stdout[-300:]}{out.stderr[-500:]}")
    return float(figures["keys"]), float(figures["echo"]), figures["lost"].strip() != "0"


def run_press(contacts):
    out = subprocess.run([os.path.join(tools, "bench_window_detail"), "press", str(contacts)],
                         capture_output=True, text=True, timeout=300)
    figures = dict(l.split(" ", 1) for l in out.stdout.splitlines() if " " in l)
    if not {"press", "stall"} <= figures.keys():
        raise RuntimeError(f"bench_window_detail press {contacts} gave no figures (exit {out.returncode}): "
                           f"{out.stdout[-300:]}{out.stderr[-500:]}")
    return float(figures["press"]), float(figures["stall"])


def press_figures():
    status = 0
    presses = {SMALL: [], LARGE: []}
    stalls = {SMALL: [], LARGE: []}
    for _ in range(RUNS):
        for size in (SMALL, LARGE):
            p, st = run_press(size)
            presses[size].append(p)
            stalls[size].append(st)
    small, large = statistics.median(presses[SMALL]), statistics.median(presses[LARGE])
    line(f"detail contact list, press to the list shown, {LARGE} contacts (median)", large,
         f"the same at {SMALL} contacts", small)
    stall_small, stall_large = max(stalls[SMALL]), max(stalls[LARGE])
    line(f"detail contact list, longest main-loop stall during the presses, {LARGE} contacts", stall_large,
         f"the same at {SMALL} contacts", stall_small)
    if large > 1.5 * small:
        print(f"detail contact list: the press at {LARGE} contacts above 1.5 times {SMALL}", file=sys.stderr)
        status = 1
    if stall_large > 50:
        print(f"detail contact list: a main-loop stall of {stall_large:.1f} ms at {LARGE} contacts", file=sys.stderr)
        status = 1
    return status


def line(name, value, base_name, base):
    print(f"{name}: {value:.3f} ms ({base_name}: {base:.3f} ms, ratio {value / base:.2f})")


def main():
    status = 0
    what = {"contact": "a contact's name beside the contacts table",
            "action": "an action's title over the contact select"}
    for mode in ("contact", "action"):
        keys = {SMALL: [], LARGE: []}
        echoes = []
        for _ in range(RUNS):
            for size in (SMALL, LARGE):
                k, e, lost = run(mode, size)
                keys[size].append(k)
                echoes.append(e)
                if lost:
                    print(f"detail keystroke ({mode}, {size} contacts): a keystroke was lost", file=sys.stderr)
                    status = 1
        small, large, echo = (statistics.median(keys[SMALL]), statistics.median(keys[LARGE]),
                              statistics.median(echoes))
        line(f"detail keystroke, {what[mode]}, {LARGE} contacts, input event to applied edit batch (median)",
             large, f"the same at {SMALL} contacts", small)
        line(f"detail keystroke, {what[mode]}, {SMALL} contacts (median)", small,
             "bare page-to-host-to-page echo", echo)
        # The panel's own share: the same without the sidebar and the table beside it.
        alone = {size: statistics.median(run(mode, size, alone=True)[0] for _ in range(RUNS)) for size in (SMALL, LARGE)}
        line(f"detail keystroke, {what[mode]}, panel alone, {LARGE} contacts (median)", alone[LARGE],
             f"the panel alone at {SMALL} contacts", alone[SMALL])
        if large > 3 * small:
            print(f"detail keystroke ({mode}): {LARGE} contacts above 3 times {SMALL}", file=sys.stderr)
            status = 1
        if small > 4 * echo:
            print(f"detail keystroke ({mode}): {SMALL} contacts above 4 times the echo", file=sys.stderr)
            status = 1
    return status | press_figures()


sys.exit(main())
