"""Keyboard paths through the real window: a new line is typed into at once, the modal parts
(the settings window, the connect window, the delete question) hold the focus while open and
give it back, and the follow-ups page keeps the focus on the entries after "Done"."""
import datetime
import json
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

BIN = os.environ.get("CORVELO_E2E_BIN", "build/tests-bin")
CORVELO = os.path.join(os.path.dirname(os.path.abspath(BIN)), "bin", "corvelo")
ARTIFACTS = os.environ.get("CORVELO_E2E_ARTIFACTS")
TAB, SHIFT, ENTER, ESC, PAGE_DOWN = "\ue004", "\ue008", "\ue007", "\ue00c", "\ue00f"
TODAY = datetime.date.today().isoformat()
env = None


def setUpModule():
    global env
    env = harness.Environment(artifacts=ARTIFACTS)
    env.start()


def tearDownModule():
    env.stop()


def cockpit_path():
    return os.path.join(env.env["XDG_DATA_HOME"], "corvelo", "cockpit.json")


def saved():
    try:
        with open(cockpit_path(), encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


# Where the focus is: a short description of the focused element, and whether it is inside the
# element a selector names.
FOCUS = ("const a = document.activeElement; const w = arguments[0] ? document.querySelector(arguments[0]) : null;"
         "return {inside: !!w && w.contains(a), text: a ? (a.getAttribute('title') || a.textContent).trim() : null,"
         " tag: a ? a.tagName : null};")


class Keyboard(unittest.TestCase):
    def start(self, contacts=3):
        lines = [{"id": i + 1, "cells": {"name": f"Contact {i + 1}", "stage": "Lead", "follow_up": TODAY}}
                 for i in range(contacts)]
        os.makedirs(os.path.dirname(cockpit_path()), exist_ok=True)
        with open(cockpit_path(), "w", encoding="utf-8") as f:
            json.dump({"goals": [], "actions": [], "signals": [], "questions": [], "contacts": lines, "posts": {}}, f)
        s = env.session(CORVELO)
        self.addCleanup(s.close)
        s.wait_ready()
        s.wait_find(".guide h1")
        return s

    def focus(self, s, within=None):
        return s.execute(FOCUS, within)

    def test_a_new_line_is_typed_into_at_once(self):
        s = self.start()
        s.find(".sidebar-list > button[title='Contacts']").click()
        s.wait_find("tbody tr.row")
        s.execute("[...document.querySelectorAll('.col-head .btn-primary')].find(b => b.textContent === '+ Contact').focus();")
        s.press(ENTER)
        harness.wait_until(lambda: self.focus(s, ".detail-col .detail-body")["inside"], what="the new line's first field")
        s.keys("Ada Byron")
        harness.wait_until(lambda: [r["cells"].get("name") for r in saved()["contacts"]][-1:] == ["Ada Byron"],
                           what="the typed name in the file")

    def test_modal_parts_hold_the_focus_while_open_and_give_it_back(self):
        s = self.start()
        s.find(".sidebar-list > button[title='Contacts']").click()
        s.wait_find("tbody tr.row .row-open").click()
        s.wait_find(".detail-col .detail-delete")
        cases = [
            # what opens it, the part, what is focused first, how it closes, where the focus goes
            (".detail-col .detail-delete", ".detail-actions", "Cancel", ENTER, "Delete"),
            (".deck-btn[title='Settings']", ".deck-set-window", None, ESC, "Settings"),
            (".deck-btn[title^='Use ']", ".deck-connect-window", None, ESC, None),
        ]
        for opener, part, first, close, back in cases:
            with self.subTest(part=part):
                s.execute("document.querySelector(arguments[0]).focus();", opener)
                was = self.focus(s)
                s.press(ENTER)
                harness.wait_until(lambda: self.focus(s, part)["inside"], what=f"the focus in {part}")
                if first:
                    self.assertEqual(self.focus(s)["text"], first)
                count = s.execute("return [...document.querySelector(arguments[0]).querySelectorAll('button, a, input, select,"
                                  " textarea')].filter(e => e.getClientRects().length).length;", part)
                for keys in [(TAB,)] * (count + 1) + [(SHIFT, TAB)] * (count + 1):
                    s.press(*keys)
                    self.assertTrue(self.focus(s, part)["inside"], f"{part}: {keys} stays inside")
                if first:  # the focus back on the first control, which closes the part
                    s.execute("document.querySelector(arguments[0]).focus();",
                              f"{part} .detail-cancel")
                s.press(close)
                harness.wait_until(lambda: not s.execute("return !!document.querySelector(arguments[0]);", part)
                                   or part == ".detail-actions" and not s.execute(
                                       "return !!document.querySelector('.detail-cancel');"), what=f"{part} closed")
                harness.wait_until(lambda: self.focus(s)["text"] == (back or was["text"]),
                                   what=f"the focus back on the opener (now {self.focus(s)})")
                if first:
                    self.assertTrue(s.execute("return !!document.querySelector('.detail-col');"), "Cancel kept the line")

    def test_done_from_the_keyboard_moves_the_focus_to_the_next_entry(self):
        s = self.start(400)
        s.find(".sidebar-list > button[title='Follow-ups']").click()
        s.wait_find(".followup-main")
        done = ("return [...document.querySelectorAll('.followup')].map(f => [f.querySelector('.followup-title')"
                ".textContent, f.contains(document.activeElement) && document.activeElement.textContent]);")
        s.execute("[...document.querySelectorAll('.followup')][1].querySelectorAll('button')[2].focus();")  # Done
        s.press(ENTER)
        harness.wait_until(lambda: s.execute(done)[1][0] == "ContactContact 3", what="the entry gone")
        self.assertEqual(s.execute(done)[1][1], "Done", "the next entry's Done has the focus")
        s.press(ENTER)  # and again
        harness.wait_until(lambda: s.execute(done)[1][0] == "ContactContact 4", what="the next entry gone")
        self.assertEqual(s.execute(done)[1][1], "Done")
        top = s.execute("return document.querySelector('.grid-scroll.followups').scrollTop;")
        s.press(PAGE_DOWN)
        harness.wait_until(lambda: s.execute("return document.querySelector('.grid-scroll.followups').scrollTop;") > top,
                           what="PageDown to move the list")
        self.assertEqual([c["cells"].get("follow_up", "") for c in saved()["contacts"][:4]], [TODAY, "", "", TODAY])
        # The last entry: the focus goes to the one before it.
        s.execute("const all = [...document.querySelectorAll('.grid-scroll.followups')]; const sc = all[0];"
                  "sc.scrollTop = sc.scrollHeight;")
        harness.wait_until(lambda: s.execute(done)[-1][0] == "ContactContact 400", what="the last entry drawn")
        s.execute("const all = [...document.querySelectorAll('.followup')]; all[all.length - 1].querySelectorAll('button')[2].focus();")
        s.press(ENTER)
        harness.wait_until(lambda: s.execute(done)[-1][0] == "ContactContact 399", what="the last entry gone")
        self.assertEqual(s.execute(done)[-1][1], "Done")


if __name__ == "__main__":
    unittest.main(verbosity=2)
