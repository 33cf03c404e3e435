"""The workspace pages in the real window: the sidebar moves between pages, a guide tile opens
its table with its filter, and the guide and follow-ups pages at three window widths in the
dark and light looks (screenshots kept as artefacts).

The desktop's look reaches the window through GSettings, here a key file in the test's own
config folder; the window starts on a cockpit written by the test, dated from today.
"""
import contextlib
import datetime
import json
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import app_support  # noqa: E402
import harness  # noqa: E402

BIN = os.environ.get("CORVELO_E2E_BIN", "build/tests-bin")
CORVELO = os.path.join(os.path.dirname(os.path.abspath(BIN)), "bin", "corvelo")
ARTIFACTS = os.environ.get("CORVELO_E2E_ARTIFACTS")
env = None

TODAY = datetime.date.today()
SUNDAY = TODAY + datetime.timedelta(days=6 - TODAY.weekday())


def day(offset):
    return (TODAY + datetime.timedelta(days=offset)).isoformat()


def line(id, **cells):
    return {"id": id, "cells": dict(sorted(cells.items()))}


def cockpit():
    # Overdue, today and, unless today is Sunday, later this week; one contact after Sunday.
    later = (SUNDAY - TODAY).days
    return {
        "goals": [
            line(1, week="W01", priority="1", goal="Book five discovery calls", status="In progress"),
            line(2, week="W01", priority="2", goal="Publish the offer page", status="Done"),
            line(3, week="W01", priority="3", goal="Price the group coaching", status="In progress"),
            line(4, week="W52", priority="1", goal="Sort the accounting", status="Blocked"),
            line(5, week="W01", priority="2", goal="Write the welcome email", status="To do"),
        ],
        "actions": [
            line(10, date=day(-3), action="Sent a note after the meetup", type="Message sent", contact="20",
                 follow_up="Ask how the trial went", follow_up_on=day(-2)),
            line(11, date=day(-1), action="Call with Yanis", type="Call", contact="21",
                 follow_up="Send the summary", follow_up_on=day(later)),
        ],
        "signals": [line(30, date=day(-2), signal="Two freelancers asked for a monthly plan", importance="High")],
        "questions": [line(40, question="Do clients want group sessions?", status="To clarify")],
        "contacts": [
            line(20, name="Claire Vautrin", stage="Contacted", next="Ask whether the pre-sale suits her",
                 follow_up=day(-5)),
            line(21, name="Yanis Ferrat", stage="In conversation", next="Offer a 20-minute call", follow_up=day(0)),
            line(22, name="Maelle Orsini", stage="Client", next="Ask for two referrals", follow_up=day(0)),
            line(23, name="Hugo Delmas", stage="Lead", next="Send a first message", follow_up=day(later + 1)),
            line(24, name="Elsa Moretti", stage="Client", next="Check in after her first week"),
        ],
        "posts": {},
    }


def setUpModule():
    global env
    env = harness.Environment(artifacts=ARTIFACTS)
    env.env["GSETTINGS_BACKEND"] = "keyfile"
    env.start()


def tearDownModule():
    env.stop()


def set_look(look):
    app_support.set_look(env, look)


def write_cockpit():
    folder = os.path.join(env.env["XDG_DATA_HOME"], "corvelo")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "cockpit.json"), "w") as f:
        json.dump(cockpit(), f, indent=2)


def open_window(look="dark"):
    set_look(look)
    write_cockpit()
    s = env.session(CORVELO)
    s.wait_ready()
    s.wait_find(".guide h1")
    return s


def row(s, title):
    return s.find(f".sidebar-list > button[title='{title}']")


def page_title(s):
    return s.execute("var g = document.querySelector('.guide h1');"
                     "if (g) return 'guide: ' + g.textContent;"
                     "var t = document.querySelector('.main-col .col-title');"
                     "return t ? t.textContent : null;")


def open_row(s):
    return s.execute("return [...document.querySelectorAll('.sidebar-row-on')].map(b => b.title);")


class Pages(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.s = open_window()
        cls.at_start = open_row(cls.s)

    @classmethod
    def tearDownClass(cls):
        cls.s.close()

    def home(self):
        row(self.s, "How it works").click()
        harness.wait_until(lambda: self.s.execute("return !!document.querySelector('.guide')"), what="the guide")

    def test_sidebar_rows_switch_pages(self):
        self.assertEqual(self.at_start, ["How it works"])
        for title, shown in [("Weekly goals", "Weekly goals"), ("Field progress", "Field progress"),
                             ("Weak signals", "Weak signals"), ("Open questions", "Open questions"),
                             ("Contacts", "Contacts"), ("Follow-ups", "Follow-ups"),
                             ("How it works", "guide: My founder cockpit")]:
            with self.subTest(row=title):
                row(self.s, title).click()
                harness.wait_until(lambda: page_title(self.s) == shown, what=shown)
                self.assertEqual(open_row(self.s), [title])
        counts = self.s.execute("return [...document.querySelectorAll('.sidebar-list > button')]"
                                ".map(b => b.title + '=' + (b.querySelector('.sidebar-count') || {}).textContent);")
        due = "5" if SUNDAY != TODAY else "4"
        self.assertEqual(counts, ["How it works=undefined", "Weekly goals=5", "Field progress=2", "Weak signals=1",
                                  "Open questions=1", "Contacts=5", f"Follow-ups={due}"])
        self.assertEqual(self.s.find(".sidebar-count-late").attr("title"), "Some are overdue")

    def test_a_guide_tile_opens_its_table_with_its_filter(self):
        cases = [("Show the priorities that are “In progress”", "Weekly goals", "In progress", 2),
                 ("Show the contacts at “Client”", "Contacts", "Client", 2)]
        for tile, table, chip, lines in cases:
            with self.subTest(tile=tile):
                self.home()
                self.s.find(f"button.recap-tile[title='{tile}']").click()
                harness.wait_until(lambda: page_title(self.s) == table, what=table)
                on = self.s.execute("return [...document.querySelectorAll('.chip-on')].map(c => c.firstChild.textContent);")
                self.assertEqual(on, [chip])
                pills = self.s.execute("return [...document.querySelectorAll('.grid tbody .row')]"
                                       ".map(r => [...r.querySelectorAll('.pill')].map(p => p.textContent));")
                self.assertEqual(len(pills), lines)
                for p in pills:
                    self.assertIn(chip, p)
                self.assertEqual(self.s.find(".search").prop("value"), "")
                self.assertEqual(open_row(self.s), [table])

    def test_the_due_button_opens_the_follow_ups_grouped_by_urgency(self):
        self.home()
        due = self.s.find("button.guide-due")
        later = SUNDAY != TODAY
        n, k = (5, 2) if later else (4, 2)
        self.assertEqual(due.attr("class"), "guide-due guide-due-late")
        self.assertTrue(due.text().startswith(f"{n} follow-ups due before Sunday, {k} of them late"), due.text())
        due.click()
        harness.wait_until(lambda: page_title(self.s) == "Follow-ups", what="the follow-ups page")
        heads = self.s.execute("return [...document.querySelectorAll('.followup-head')]"
                               ".map(h => h.className + ': ' + h.textContent);")
        expected = ["followup-head followup-bad: Overdue2", "followup-head followup-warn: Today2"]
        if later:
            expected.append("followup-head followup-warn: Later this week1")
        self.assertEqual(heads, expected)


class Looks(unittest.TestCase):
    """Screenshots of the guide and the follow-ups page; each look in a window of its own."""

    WIDTHS = {1320: 292, 900: 220, 650: 58}
    BACKGROUND = {"dark": "rgb(16, 13, 28)", "light": "rgb(247, 245, 253)"}

    def test_guide_and_follow_ups_at_three_widths_in_both_looks(self):
        for look in ("dark", "light"):
            s = open_window(look)
            try:
                harness.wait_until(lambda: s.execute("return document.body.classList.contains('light')")
                                   == (look == "light"), what=f"the {look} look")
                for width, sidebar in self.WIDTHS.items():
                    with self.subTest(look=look, width=width):
                        s._call("POST", "/window/rect", {"width": width, "height": 860})
                        harness.wait_until(lambda: s.execute("return innerWidth") == width, what=f"{width} px")
                        row(s, "How it works").click()
                        s.wait_find(".guide h1")
                        self.assertEqual(s.execute("return getComputedStyle(document.body).backgroundColor"),
                                         self.BACKGROUND[look])
                        self.assertEqual(s.execute("return document.querySelector('.sidebar')"
                                                   ".getBoundingClientRect().width"), sidebar)
                        s.screenshot(f"guide-{width}-{look}")
                        row(s, "Follow-ups").click()
                        s.wait_find(".followups")
                        # Narrow page columns put a line's two buttons under it.
                        wraps = s.execute("var f = document.querySelector('.followup');"
                                          "var b = f.querySelector('.btn'), m = f.querySelector('.followup-main');"
                                          "return b.getBoundingClientRect().top >= m.getBoundingClientRect().bottom;")
                        self.assertEqual(wraps, width - sidebar <= 680)
                        s.screenshot(f"followups-{width}-{look}")
            finally:
                s.close()
            time.sleep(0.2)


class Layout(unittest.TestCase):
    """Where the editor goes and what the table keeps, by the window's width."""

    def test_the_editor_beside_or_over_the_table(self):
        s = open_window()
        try:
            probe = ("var q = s => document.querySelector(s), box = s => q(s) && q(s).getBoundingClientRect();"
                     "var show = s => q(s) ? getComputedStyle(q(s)).display : null;"
                     "return {column: Math.round(box('.main-col').width), editor: Math.round(box('.detail-col').width),"
                     " editor_at: getComputedStyle(q('.detail-col')).position, backdrop: show('.detail-backdrop'),"
                     " grid: show('.grid'), cards: show('.cards'), sidebar: Math.round(box('.sidebar').width)};")
            # Whether the table keeps its extra columns, asked with the table shown.
            extra_probe = ("var g = document.querySelector('.grid'); g.style.display = 'table';"
                     "var shown = getComputedStyle(g.querySelector('td.col-extra')).display;"
                     "g.style.display = ''; return shown;")
            cases = [
                # width: page column, editor position, backdrop, grid, cards, extra columns
                (1320, 608, "static", "none", "table", "none", "none"),
                (1200, 488, "static", "none", "table", "none", "none"),
                (900, 680, "absolute", "block", "none", "flex", "table-cell"),
                (650, 592, "absolute", "block", "none", "flex", "table-cell"),
            ]
            row(s, "Contacts").click()
            s.wait_find(".grid")
            for width, column, at, backdrop, grid, cards, extra in cases:
                with self.subTest(width=width):
                    s._call("POST", "/window/rect", {"width": width, "height": 860})
                    harness.wait_until(lambda: s.execute("return innerWidth") == width, what=f"{width} px")
                    s.execute("var b = document.querySelector('.detail-backdrop'); if (b) b.click();")
                    s.execute("document.querySelector('.row-open').click();")
                    got = harness.wait_until(lambda: s.execute("return document.querySelector('.detail-col') ? 1 : 0")
                                             and s.execute(probe), what="the editor")
                    got["extra"] = s.execute(extra_probe)
                    self.assertEqual((got["column"], got["editor_at"], got["backdrop"], got["grid"], got["cards"],
                                      got["extra"]), (column, at, backdrop, grid, cards, extra))
                    self.assertEqual(got["editor"], min(420, width - got["sidebar"]) if width > 700 else width)
                    s.screenshot(f"contacts-editor-{width}")
            # Without the editor a 650 px window shows the sidebar's badges alone, counts at the corner.
            s.execute("document.querySelector('.detail-backdrop').click();")
            harness.wait_until(lambda: not s.execute("return !!document.querySelector('.detail-col')"), what="closed")
            corner = s.execute("var r = document.querySelector('.sidebar-list > button[title=Contacts]');"
                               "var c = r.querySelector('.sidebar-count').getBoundingClientRect(), b = r.getBoundingClientRect();"
                               "return [getComputedStyle(r.querySelector('.sidebar-main')).display,"
                               " Math.round(b.right - c.right) <= 4, Math.round(c.top - b.top) <= 4];")
            self.assertEqual(corner, ["none", True, True])
        finally:
            s.close()


@contextlib.contextmanager
def unreadable_cockpit():
    """A folder where the cockpit file should be: it cannot be read, so saving waits."""
    folder = os.path.join(env.env["XDG_DATA_HOME"], "corvelo")
    path = os.path.join(folder, "cockpit.json")
    os.makedirs(folder, exist_ok=True)
    if os.path.isfile(path):
        os.remove(path)
    os.makedirs(path, exist_ok=True)
    try:
        yield path
    finally:
        os.rmdir(path)


class Frame(unittest.TestCase):
    def test_a_storage_problem_line_sits_above_the_workspace_which_still_fits_the_window(self):
        with unreadable_cockpit():
            set_look("dark")
            with env.session(CORVELO) as s:
                s.wait_ready()
                s.wait_find(".storage-problem")
                s.wait_find(".guide h1")
                got = s.execute("var p = document.querySelector('.storage-problem').getBoundingClientRect();"
                                "var b = document.querySelector('.body').getBoundingClientRect();"
                                "var h = document.querySelector('.deck-header');"
                                "return [Math.round(h ? h.getBoundingClientRect().bottom : 0) <= Math.round(p.top),"
                                " Math.round(p.bottom) === Math.round(b.top), Math.round(b.bottom) === innerHeight,"
                                " document.scrollingElement.scrollHeight <= innerHeight];")
                self.assertEqual(got, [True, True, True, True])
                s.screenshot("storage-problem")

    def test_a_file_moved_aside_is_named_above_the_workspace_until_dismissed(self):
        folder = os.path.join(env.env["XDG_DATA_HOME"], "corvelo")
        path = os.path.join(folder, "cockpit.json")
        for look in ("dark", "light"):
            with self.subTest(look=look):
                os.makedirs(folder, exist_ok=True)
                for name in os.listdir(folder):
                    if name.startswith("cockpit"):
                        os.remove(os.path.join(folder, name))
                with open(path, "w") as f:
                    f.write('{"goals": [')
                set_look(look)
                with env.session(CORVELO) as s:
                    s.wait_ready()
                    s.wait_find(".storage-moved")
                    s.wait_find(".guide h1")
                    self.assertEqual(s.execute("return document.querySelector('.storage-moved .storage-problem-text')"
                                               ".textContent;"),
                                     f"Couldn't read {path}; it was kept as {folder}/cockpit.unreadable.json. "
                                     "The sample week shows in its place.")
                    for width in (1320, 900, 650):
                        s._call("POST", "/window/rect", {"width": width, "height": 860})
                        harness.wait_until(lambda: s.execute("return innerWidth") == width, what=f"{width} px")
                        got = s.execute("var p = document.querySelector('.storage-moved').getBoundingClientRect();"
                                        "var x = document.querySelector('.storage-problem-close').getBoundingClientRect();"
                                        "var b = document.querySelector('.body').getBoundingClientRect();"
                                        "return [Math.round(p.bottom) === Math.round(b.top),"
                                        " Math.round(b.bottom) === innerHeight, x.right <= p.right, x.top >= p.top,"
                                        " document.querySelector('.sidebar-foot').textContent];")
                        self.assertEqual(got, [True, True, True, True, "Saved after every change"])
                        s.screenshot(f"storage-moved-{look}-{width}")
                    s.find(".storage-problem-close").click()
                    harness.wait_until(lambda: not s.execute("return !!document.querySelector('.storage-moved')"),
                                       what="the line dismissed")
                    self.assertEqual(s.execute("return document.querySelector('.body').getBoundingClientRect().top"
                                               " === document.querySelector('.deck-header').getBoundingClientRect().bottom;"),
                                     True)

    def test_while_saving_is_held_back_the_sidebar_foot_says_so(self):
        with unreadable_cockpit():
            for look in ("dark", "light"):
                with self.subTest(look=look):
                    set_look(look)
                    with env.session(CORVELO) as s:
                        s.wait_ready()
                        s.wait_find(".storage-problem")
                        harness.wait_until(lambda: s.execute("return document.querySelector('.sidebar-foot').textContent")
                                           == "Not saved: see the line above", what="the foot")
                        for width in (1320, 900, 650):
                            s._call("POST", "/window/rect", {"width": width, "height": 860})
                            harness.wait_until(lambda: s.execute("return innerWidth") == width, what=f"{width} px")
                            s.screenshot(f"storage-not-saved-{look}-{width}")


if __name__ == "__main__":
    unittest.main()
