"""The real window and the real `corvelo mcp` at 30,000 contacts: the assistant adds a goal and
the owner presses "+ Goal" right after it and types, ten times; both lines end whole, each with
its own id. And a window ended by SIGTERM, SIGHUP or SIGINT right after a key writes that key."""
import json
import os
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from app_support import PROGRAM, Assistant, cockpit_path, text_of  # noqa: E402

ARTIFACTS = os.environ.get("CORVELO_E2E_ARTIFACTS")
CONTACTS = 30000
env = None

# The panel's editors by their caption.
FIELD = ("(function (caption) { for (const f of document.querySelectorAll('.detail-body > .field'))"
         " if (f.firstElementChild && f.firstElementChild.textContent === caption) return f; return null; })")


def setUpModule():
    global env
    env = harness.Environment(artifacts=ARTIFACTS).start()


def tearDownModule():
    env.stop()


def write_big_start():
    doc = {
        "goals": [{"id": 1, "cells": {"goal": "Ship the beta", "priority": "1", "status": "To do", "week": "W10"}}],
        "actions": [],
        "signals": [],
        "questions": [],
        "contacts": [{"id": 100 + i, "cells": {"name": f"Contact {i}", "stage": "Lead", "next": f"Step {i}"}}
                     for i in range(CONTACTS)],
        "posts": {"since": "2026-01-05", "logged": []},
    }
    os.makedirs(os.path.dirname(cockpit_path(env)), exist_ok=True)
    with open(cockpit_path(env), "w", encoding="utf-8") as f:
        json.dump(doc, f, indent=2)


def read_file():
    try:
        with open(cockpit_path(env), encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def field_control(s, caption):
    ref = s.execute(f"const f = {FIELD}(arguments[0]); return f && f.querySelector('input, textarea');", caption)
    return harness.Element(s, ref[harness.ELEMENT_KEY]) if ref else None


def open_window():
    s = env.session(PROGRAM)
    s.wait_ready()
    s.wait_find(".sidebar")
    return s


def type_a_key_in_the_first_goal(s):
    """Opens the first goal in the editor and types "!" at the end of its Goal field."""
    s.find('.sidebar button[title="Weekly goals"]').click()
    row = harness.wait_until(lambda: s.find_all("tr.row .row-open"), what="the goal's row")[0]
    row.click()
    control = harness.wait_until(lambda: field_control(s, "Goal"), what="its Goal field")
    control.click()
    control.send_keys("!")


class ReplayedEdits(unittest.TestCase):
    def test_a_goal_the_assistant_adds_just_before_the_owners_keeps_both_lines_whole(self):
        write_big_start()
        s = open_window()
        self.addCleanup(s.close)
        s.find('.sidebar button[title="Weekly goals"]').click()
        new_goal = harness.wait_until(lambda: s.find_all(".btn-primary"), what="the + Goal button")[0]
        assistant = Assistant(env.env)
        self.addCleanup(assistant.close)
        rounds = []
        for r in range(10):
            result, at = assistant.tool("add_line", {"table": "goals", "cells": {"goal": f"Assistant {r}"}})
            theirs = json.loads(result["content"][0]["text"])["id"]
            new_goal.click()
            pressed = time.monotonic() - at
            harness.wait_until(lambda: text_of(s, ".detail-col .col-title") == "New line", what="the new line's editor")
            control = harness.wait_until(lambda: field_control(s, "Goal"), what="its Goal field")
            control.click()
            for key in f"Mine {r}":
                control.send_keys(key)
            # Whatever id the line took meanwhile, the field stayed open with the caret at its end.
            caret = s.execute("const e = document.activeElement;"
                              " return e && e.tagName === 'INPUT' ? [e.value, e.selectionStart] : null;")
            self.assertEqual(caret, [f"Mine {r}", len(f"Mine {r}")])
            rounds.append((theirs, f"Assistant {r}", f"Mine {r}", pressed))
            # The next round starts once the window wrote this one.
            harness.wait_until(lambda: any(g["cells"].get("goal") == f"Mine {r}" for g in (read_file() or {}).get("goals", [])),
                               timeout=10, what=f"round {r} in the file")
        self.assertLess(max(p for *_, p in rounds), 0.2, "each + Goal came right after the assistant's line")
        final = read_file()
        goals = {g["id"]: g["cells"].get("goal") for g in final["goals"]}
        self.assertEqual(len(goals), len(final["goals"]), "no id twice")
        for theirs, assistant_goal, mine, _ in rounds:
            self.assertEqual(goals.get(theirs), assistant_goal, "the assistant's line as it made it")
            self.assertEqual(sum(1 for g in goals.values() if g == mine), 1, f"{mine!r} whole, in one line")
        self.assertEqual(len(final["contacts"]), CONTACTS)

    def assert_the_key_written(self):
        self.assertEqual(read_file()["goals"][0]["cells"]["goal"], "Ship the beta!")
        leftovers = [n for n in os.listdir(os.path.dirname(cockpit_path(env))) if n.endswith(".tmp")]
        self.assertEqual(leftovers, [], "no temporary file left")

    def test_a_signal_right_after_a_key_writes_the_key(self):
        # Logging out, a closed terminal, Ctrl+C.
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            with self.subTest(signal=sig.name):
                write_big_start()
                s = open_window()
                try:
                    type_a_key_in_the_first_goal(s)
                    s.program.send_signal(sig)
                    s.program.wait(timeout=30)
                finally:
                    s.close()
                self.assertEqual(s.program.returncode, 0, "ended through its close")
                self.assert_the_key_written()

    def test_a_lost_display_right_after_a_key_writes_the_key(self):
        # A display of its own, ended under the window.
        own = harness.Environment(artifacts=ARTIFACTS).start()
        self.addCleanup(own.stop)
        global env
        shared, env = env, own
        try:
            write_big_start()
            s = own.session(PROGRAM)
            self.addCleanup(s.close)
            s.wait_ready()
            type_a_key_in_the_first_goal(s)
            # The key has reached the window's document before the display goes.
            s.execute("return 0;")
            own.xvfb.kill()
            s.program.wait(timeout=30)
            self.assert_the_key_written()
        finally:
            env = shared

if __name__ == "__main__":
    unittest.main()
