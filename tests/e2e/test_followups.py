"""The follow-ups page in the real window at a few thousand due entries: the groups and their
counts, the first and the last entry reached by scrolling and by the keyboard, "Done" and
opening a line far down, and screenshots at three widths in both looks. The window starts on a
cockpit written by the test, dated from today."""
import datetime
import json
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import app_support  # noqa: E402
import harness  # noqa: E402

BIN = os.environ.get("CORVELO_E2E_BIN", "build/tests-bin")
CORVELO = os.path.join(os.path.dirname(os.path.abspath(BIN)), "bin", "corvelo")
ARTIFACTS = os.environ.get("CORVELO_E2E_ARTIFACTS")
env = None

TODAY = datetime.date.today()
LATER = 6 - TODAY.weekday()  # days to Sunday; 0 on a Sunday, when nothing is "later this week"
NEXTS = ["Send the proposal", "",
         "Call back after the trade fair to talk about the second phase of the pilot, with the numbers "
         "from the first month and a short list of open questions for their head of operations"]
CONTACTS = 4000
PAGE_DOWN, END, HOME, ARROW_UP = "\ue00f", "\ue010", "\ue011", "\ue013"


def day(offset):
    return (TODAY + datetime.timedelta(days=offset)).isoformat()


def contact_day(i):
    """Three of four contacts are due: overdue by one to five days, today, or later this week."""
    kind = i % 4
    if kind == 0:
        return day(-1 - i % 5)
    if kind == 1:
        return day(0)
    if kind == 2:
        return day(1 + i % LATER) if LATER else day(0)
    return day(9)


def cockpit():
    contacts = []
    for i in range(CONTACTS):
        cells = {"name": f"Contact {i + 1}", "stage": "Contacted", "next": NEXTS[i % 3], "follow_up": contact_day(i)}
        contacts.append({"id": i + 1, "cells": dict(sorted(cells.items()))})
    return {"goals": [], "actions": [], "signals": [], "questions": [], "contacts": contacts, "posts": {}}


def expected_groups():
    """(label, tone, names in page order): by urgency, then by day, then in table order."""
    due = sorted((contact_day(i), i) for i in range(CONTACTS) if contact_day(i) <= day(LATER))
    groups = [("Overdue", "bad", lambda d: d < day(0)), ("Today", "warn", lambda d: d == day(0)),
              ("Later this week", "warn", lambda d: d > day(0))]
    out = []
    for label, tone, test in groups:
        names = [f"Contact {i + 1}" for d, i in due if test(d)]
        if names:
            out.append((label, tone, names))
    return out


def setUpModule():
    global env
    env = harness.Environment(artifacts=ARTIFACTS)
    env.env["GSETTINGS_BACKEND"] = "keyfile"
    env.start()


def tearDownModule():
    env.stop()


def cockpit_path():
    return os.path.join(env.env["XDG_DATA_HOME"], "corvelo", "cockpit.json")


def set_look(look):
    app_support.set_look(env, look)


def saved_follow_up(line_id):
    try:
        with open(cockpit_path()) as f:
            doc = json.load(f)
    except (OSError, ValueError):
        return None
    return next((c["cells"].get("follow_up", "") for c in doc["contacts"] if c["id"] == line_id), None)


# The drawn entries' names, the scroll area's numbers, and what holds the focus.
DRAWN = ("return [...document.querySelectorAll('.followups .followup .followup-title')]"
         ".map(t => t.childNodes[1].textContent);")
SCROLL = ("const sc = document.querySelector('.grid-scroll.followups');"
          "return {top: sc.scrollTop, height: sc.scrollHeight, view: sc.clientHeight};")
FOCUS_IN_LIST = ("const a = document.activeElement;"
                 "return !!a && a !== document.body && !!a.closest('.grid-scroll.followups .followup');")
# The last drawn entry: its name and the distance from its bottom to the scroll area's bottom.
LAST_GAP = ("const sc = document.querySelector('.grid-scroll.followups');"
            "const all = sc.querySelectorAll('.followup'); const last = all[all.length - 1];"
            "return [last.querySelector('.followup-title').childNodes[1].textContent,"
            "        sc.getBoundingClientRect().bottom - last.getBoundingClientRect().bottom];")
# Whether the entry of that name is drawn and wholly in the view.
IN_VIEW = ("const sc = document.querySelector('.grid-scroll.followups').getBoundingClientRect();"
           "for (const f of document.querySelectorAll('.followups .followup'))"
           "  if (f.querySelector('.followup-title').childNodes[1].textContent === arguments[0]) {"
           "    const r = f.getBoundingClientRect(); return r.top >= sc.top - 1 && r.bottom <= sc.bottom + 1; }"
           "return false;")


class FollowUps(unittest.TestCase):
    def start(self, look="dark"):
        set_look(look)
        os.makedirs(os.path.dirname(cockpit_path()), exist_ok=True)
        with open(cockpit_path(), "w") as f:
            json.dump(cockpit(), f)
        s = env.session(CORVELO)
        self.addCleanup(s.close)
        s.wait_ready()
        s.wait_find(".guide h1")
        s.find(".sidebar-list > button[title='Follow-ups']").click()
        s.wait_find(".followups .followup")
        return s

    def test_the_groups_their_counts_and_order_with_only_a_window_drawn(self):
        s = self.start()
        groups = expected_groups()
        self.assertGreater(sum(len(n) for _, _, n in groups), 2500)
        heads = s.execute("return [...document.querySelectorAll('.followup-group > .followup-head')]"
                          ".map(h => h.className + ': ' + h.childNodes[0].textContent + ' '"
                          " + h.querySelector('.chip-count').textContent);")
        self.assertEqual(heads, [f"followup-head followup-{tone}: {label} {len(names)}" for label, tone, names in groups])
        drawn = s.execute(DRAWN)
        self.assertLess(len(drawn), 150)
        self.assertEqual(drawn, groups[0][2][:len(drawn)])
        # The scroll height stands for every entry.
        self.assertGreater(s.execute(SCROLL)["height"], sum(len(n) for _, _, n in groups) * 40)

    def test_the_first_and_the_last_entry_are_reached_by_scrolling(self):
        s = self.start()
        groups = expected_groups()
        first, last = groups[0][2][0], groups[-1][2][-1]
        self.assertTrue(s.execute(IN_VIEW, first))
        # One jump to the end, as a scroll bar dragged all the way down: the last entry comes to
        # sit at the bottom once the entries drawn there are measured, with no second jump.
        s.execute("const sc = document.querySelector('.grid-scroll.followups'); sc.scrollTop = sc.scrollHeight;")

        def at_bottom():
            name, gap = s.execute(LAST_GAP)
            sc = s.execute(SCROLL)
            return name == last and 0 <= gap < 40 and sc["top"] + sc["view"] >= sc["height"] - 1

        harness.wait_until(at_bottom, what=f"{last} at the bottom")
        self.assertLess(len(s.execute(DRAWN)), 150)
        # Each group's head still stands above its entries, the last group's in its place.
        s.execute("document.querySelector('.grid-scroll.followups').scrollTop = 0;")
        harness.wait_until(lambda: s.execute(IN_VIEW, first), what=f"{first} back in view")

    def test_the_keyboard_scrolls_through_the_whole_list_and_keeps_the_focus(self):
        s = self.start()
        groups = expected_groups()
        first, last = groups[0][2][0], groups[-1][2][-1]
        s.execute("document.querySelector('.followups .followup-main').focus();")
        self.assertTrue(s.execute(FOCUS_IN_LIST))
        tops = [s.execute(SCROLL)["top"]]
        for _ in range(3):
            s.press(PAGE_DOWN)
            harness.wait_until(lambda: s.execute(SCROLL)["top"] > tops[-1], what="the list to scroll down a page")
            s.settle()
            tops.append(s.execute(SCROLL)["top"])
            self.assertTrue(s.execute(FOCUS_IN_LIST), "the focus stays on a drawn entry")
        s.press(END)
        harness.wait_until(lambda: s.execute(IN_VIEW, last), what=f"{last} in view after End")

        def at_end():
            sc = s.execute(SCROLL)
            return sc["top"] + sc["view"] >= sc["height"] - 1

        harness.wait_until(at_end, what="the end after End")
        self.assertTrue(s.execute(FOCUS_IN_LIST))
        # The focused entry is still the first one, drawn on its own far above the view.
        self.assertEqual(s.execute("return document.activeElement.closest('.followup')"
                                   ".querySelector('.followup-title').childNodes[1].textContent;"), first)
        bottom = s.execute(SCROLL)["top"]
        s.press(ARROW_UP)
        harness.wait_until(lambda: s.execute(SCROLL)["top"] < bottom, what="a line up")
        s.press(HOME)
        harness.wait_until(lambda: s.execute(IN_VIEW, first), what=f"{first} in view after Home")
        self.assertTrue(s.execute(FOCUS_IN_LIST))

    def test_done_and_open_on_entries_far_down(self):
        s = self.start()
        groups = expected_groups()
        label, _, names = groups[-1]
        target = names[-3]
        s.execute("const sc = document.querySelector('.grid-scroll.followups'); sc.scrollTop = sc.scrollHeight;")
        harness.wait_until(lambda: s.execute(IN_VIEW, target), what=f"{target} in view")
        line_id = int(target.split()[-1])
        find = ("for (const f of document.querySelectorAll('.followups .followup'))"
                "  if (f.querySelector('.followup-title').childNodes[1].textContent === arguments[0])"
                "    return f.querySelector(arguments[1]); return null;")
        done = s.execute(find, target, "button[title='Followed up: clear the date']")
        harness.Element(s, done[harness.ELEMENT_KEY]).click()
        harness.wait_until(lambda: saved_follow_up(line_id) == "", what="the follow-up day cleared in the file")
        harness.wait_until(lambda: target not in s.execute(DRAWN), what="the entry gone from the page")
        count = s.execute("const h = [...document.querySelectorAll('.followup-head')].find("
                          "e => e.childNodes[0].textContent === arguments[0]);"
                          "return h.querySelector('.chip-count').textContent;", label)
        self.assertEqual(count, str(len(names) - 1))
        # Opening the last entry opens its line on the contacts page.
        last = names[-1]
        opener = s.execute(find, last, ".followup-main")
        harness.Element(s, opener[harness.ELEMENT_KEY]).click()
        harness.wait_until(lambda: s.execute("const t = document.querySelector('.main-col .col-title');"
                                             "return t && t.textContent;") == "Contacts", what="the contacts page")
        harness.wait_until(lambda: s.execute("const r = document.querySelector('tr.row-on .row-open');"
                                             "return r && r.textContent;") == last, what=f"{last} open")

    def test_screenshots_at_three_widths_in_both_looks(self):
        for look in ("dark", "light"):
            s = self.start(look)
            harness.wait_until(lambda: s.execute("return document.body.classList.contains('light')") == (look == "light"),
                               what=f"the {look} look")
            for width in (1320, 900, 650):
                s._call("POST", "/window/rect", {"width": width, "height": 860})
                harness.wait_until(lambda: s.execute("return innerWidth") == width, what=f"{width} px")
                s.screenshot(f"followups-many-{width}-{look}")
            # Far down, between two groups.
            s._call("POST", "/window/rect", {"width": 1320, "height": 860})
            head = s.execute("return document.querySelectorAll('.followup-head')[1].getBoundingClientRect().top"
                             " - document.querySelector('.grid-scroll.followups').getBoundingClientRect().top;")
            s.execute("document.querySelector('.grid-scroll.followups').scrollTop += arguments[0] - 200;", head)
            s.settle()
            s.settle()
            s.screenshot(f"followups-many-1320-{look}-between-groups")
            s.close()


if __name__ == "__main__":
    unittest.main(verbosity=2)
