"""The editor panel in the real window: the corvelo program on a cockpit written for the
test, driven by WebDriver. Typing, dates, the contact picker and its way back, the follow-up
buttons, cut and paste, deleting with its question, and screenshots at two widths."""
import json
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import app_support  # noqa: E402
import harness  # noqa: E402

ARTIFACTS = os.environ.get("CORVELO_E2E_ARTIFACTS")
PROGRAM = os.path.join(os.environ.get("CORVELO_BIN", "build/bin"), "corvelo")
CTRL, ESC, BACKSPACE = "\ue009", "\ue00c", "\ue003"
env = None

COCKPIT = {
    "goals": [{"id": 1, "cells": {"goal": "Ship the beta", "priority": "1", "status": "To do", "week": "W10"}}],
    "actions": [
        {"id": 10, "cells": {"action": "Intro call", "date": "2026-03-01", "type": "Call", "result": "Keen"}},
        {"id": 11, "cells": {"action": "Sent the deck", "date": "2026-02-20", "type": "Message sent", "contact": "21"}},
    ],
    "signals": [],
    "questions": [],
    "contacts": [
        {"id": 20, "cells": {"name": "Zed Quinn", "stage": "Lead"}},
        {"id": 21, "cells": {"name": "Ann Lee", "stage": "Contacted", "email": "ann@example.com"}},
        {"id": 22, "cells": {"name": "bob Stone", "stage": "Lead"}},
    ],
    "posts": {"since": "", "logged": []},
}


def setUpModule():
    global env
    env = harness.Environment(artifacts=ARTIFACTS)
    # The desktop's look comes from a key file the screenshots write (none: the default look).
    env.env["GSETTINGS_BACKEND"] = "keyfile"
    env.start()


def set_look(look):
    app_support.set_look(env, look)


def tearDownModule():
    env.stop()


def cockpit_file():
    return os.path.join(env.env["XDG_DATA_HOME"], "corvelo", "cockpit.json")


def saved():
    try:
        with open(cockpit_file(), encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def saved_cell(table, line_id, key):
    doc = saved()
    if doc is None:
        return None
    for row in doc[table]:
        if row["id"] == line_id:
            return row["cells"].get(key, "")
    return "<no line>"


def text_of(s, css):
    return s.execute("const e = document.querySelector(arguments[0]); return e ? e.textContent : null;", css)


def value_of(s, css):
    return s.execute("const e = document.querySelector(arguments[0]); return e ? e.value : null;", css)


def wait_for(what, fn, expected, timeout=10):
    return harness.wait_until(lambda: fn() == expected, timeout=timeout,
                              what=f"{what} to be {expected!r} (now {fn()!r})")


# The entries the open contact list draws, in page order.
OPTIONS = "[...document.querySelectorAll('.contact-option')].sort((a, b) => a.offsetTop - b.offsetTop).map(o => o.textContent)"

# The panel's editors by their caption.
FIELD = ("(function (caption) { for (const f of document.querySelectorAll('.detail-body > .field'))"
         " if (f.firstElementChild && f.firstElementChild.textContent === caption) return f; return null; })")


class Panel(unittest.TestCase):
    def start(self, cockpit=COCKPIT):
        os.makedirs(os.path.dirname(cockpit_file()), exist_ok=True)
        with open(cockpit_file(), "w", encoding="utf-8") as f:
            json.dump(cockpit, f, indent=2)
        s = env.session(PROGRAM)
        self.addCleanup(s.close)
        s.wait_ready()
        s.wait_find(".sidebar")
        return s

    def page(self, s, title):
        s.find(f'.sidebar button[title="{title}"]').click()
        wait_for("the page title", lambda: text_of(s, ".main-col .col-title"), title)

    def open_row(self, s, name):
        find = ("for (const b of document.querySelectorAll('tr.row .row-open'))"
                " if (b.textContent === arguments[0]) return b; return null;")
        ref = harness.wait_until(lambda: s.execute(find, name), what=f"the row {name!r}")
        harness.Element(s, ref[harness.ELEMENT_KEY]).click()
        wait_for("the panel's title", lambda: text_of(s, ".detail-col .col-title"), name)

    def control(self, s, caption, css="input, textarea, select"):
        ref = s.execute(f"const f = {FIELD}(arguments[0]); return f && f.querySelector(arguments[1]);", caption, css)
        self.assertIsNotNone(ref, caption)
        return harness.Element(s, ref[harness.ELEMENT_KEY])

    def press(self, s, *keys):
        s.press(*keys)

    def test_typing_fast_reaches_the_field_the_grid_the_head_and_the_file(self):
        s = self.start()
        self.page(s, "Contacts")
        self.open_row(s, "Ann Lee")
        name = self.control(s, "Name")
        name.click()
        self.press(s, CTRL, "a")
        self.press(s, BACKSPACE)
        wait_for("the emptied name", lambda: saved_cell("contacts", 21, "name"), "")
        typed = "Annabel Lee-Okafor, partner at Northwind, met at the meetup!"
        self.assertEqual(len(typed), 60)
        name.send_keys(typed)
        wait_for("the file's cell", lambda: saved_cell("contacts", 21, "name"), typed)
        self.assertEqual(name.prop("value"), typed)
        self.assertEqual(text_of(s, ".detail-col .col-title"), typed)
        wait_for("the open row", lambda: text_of(s, "tr.row-on .row-open"), typed)
        s.screenshot("detail_typed_1320")

    def test_dates_the_follow_up_buttons_and_the_contact_picker(self):
        s = self.start()
        self.page(s, "Field progress")
        self.open_row(s, "Intro call")
        day = self.control(s, "Date")
        s.execute("arguments[0].value = ''; arguments[0].dispatchEvent(new Event('input', {bubbles: true}));", day.as_arg())
        wait_for("the cleared date", lambda: saved_cell("actions", 10, "date"), "")
        day.send_keys("03/04/2026")  # typed into the picker's fields, in the page's order
        wait_for("the picked date", lambda: saved_cell("actions", 10, "date"), "2026-03-04")

        follow = self.control(s, "Follow up on", "button")
        self.assertEqual(follow.text(), "In a week")
        follow.click()
        today = s.execute("const d = new Date(Date.now() + 7 * 864e5);"
                          "return d.getFullYear() + '-' + String(d.getMonth() + 1).padStart(2, '0') + '-'"
                          " + String(d.getDate()).padStart(2, '0');")
        wait_for("a week from today", lambda: saved_cell("actions", 10, "follow_up_on"), today)
        wait_for("the quick button", lambda: self.control(s, "Follow up on", "button").text(), "Clear")
        self.control(s, "Follow up on", "button").click()
        wait_for("the cleared follow-up", lambda: saved_cell("actions", 10, "follow_up_on"), "")
        wait_for("the quick button", lambda: self.control(s, "Follow up on", "button").text(), "In a week")

        # The contact list: every contact, by name regardless of case; a click on one picks it.
        self.control(s, "Contact", "[role=combobox]").click()
        wait_for("the list's entries", lambda: s.execute(f"return {OPTIONS};"),
                 ["No one in particular", "Ann Lee", "bob Stone", "Zed Quinn"])
        ref = s.execute("return [...document.querySelectorAll('.contact-option')].find(o => o.textContent === 'Ann Lee');")
        harness.Element(s, ref[harness.ELEMENT_KEY]).click()
        wait_for("the picked contact", lambda: saved_cell("actions", 10, "contact"), "21")
        wait_for("the contact's stage", lambda: saved_cell("contacts", 21, "stage"), "In conversation")
        s.screenshot("detail_action_1320")
        self.control(s, "Contact", "button.btn").click()
        wait_for("the contacts page", lambda: text_of(s, ".main-col .col-title"), "Contacts")
        wait_for("the contact's panel", lambda: text_of(s, ".detail-col .col-title"), "Ann Lee")
        self.assertEqual(s.execute("return [...document.querySelectorAll('.history-row .history-date')]"
                                   ".map(e => e.textContent);"), ["4 Mar 2026", "20 Feb 2026"])
        self.assertEqual(text_of(s, ".history-row .history-title"), "Intro call")
        s.find(".detail-col .history-row").click()
        wait_for("the action's page", lambda: text_of(s, ".main-col .col-title"), "Field progress")
        wait_for("the action's panel", lambda: text_of(s, ".detail-col .col-title"), "Intro call")

    def test_the_empty_choices_show_when_nothing_is_linked_and_store_an_empty_cell(self):
        library = env.env["VELMORA_LIBRARY"]
        clip = os.path.join(library, "clip1.json")
        with open(clip, "w", encoding="utf-8") as f:
            json.dump({"id": "clip1", "app": "reelwise", "kind": "video", "title": "Launch teaser",
                       "status": "ready", "date": "2026-02-18"}, f)
        self.addCleanup(os.remove, clip)
        linked = json.loads(json.dumps(COCKPIT))
        linked["actions"][1]["cells"]["media"] = "clip1"
        s = self.start(linked)
        self.page(s, "Field progress")
        shown = lambda caption: s.execute(f"const f = {FIELD}(arguments[0]); const c = f.querySelector('[role=combobox]');"
                                          " if (c) return c.textContent; const o = f.querySelector('select').selectedOptions;"
                                          " return o.length ? o[0].textContent : null;", caption)

        self.open_row(s, "Intro call")  # links neither
        wait_for("the unlinked contact", lambda: shown("Contact"), "No one in particular")
        self.assertEqual(shown("Video or post"), "None")

        self.open_row(s, "Sent the deck")
        wait_for("the linked contact", lambda: shown("Contact"), "Ann Lee")
        wait_for("the linked video", lambda: shown("Video or post"), "Launch teaser \u00b7 Video, ready")
        for caption, key, empty in (("Contact", "contact", "No one in particular"), ("Video or post", "media", "None")):
            if key == "contact":
                self.control(s, "Contact", "[role=combobox]").click()
                ref = harness.wait_until(lambda: s.execute("return document.querySelector('.contact-option');"), what="the list")
            else:
                ref = s.execute(f"const f = {FIELD}(arguments[0]); return f.querySelector('select').options[0];", caption)
            harness.Element(s, ref[harness.ELEMENT_KEY]).click()
            wait_for(f"the emptied {key} cell", lambda: saved_cell("actions", 11, key), "")
            wait_for(f"the {caption} list", lambda: shown(caption), empty)
        s.screenshot("detail_empty_choices_1320")

    def test_the_sort_mark_of_a_header_cut_short_beside_the_editor_stays_in_sight(self):
        s = self.start()
        s._call("POST", "/window/rect", {"width": 1200, "height": 860})
        wait_for("the window's width", lambda: s.execute("return window.innerWidth;"), 1200)
        self.page(s, "Field progress")
        self.open_row(s, "Intro call")
        header = 'th[title="Sort by \u201cAction taken\u201d"]'
        s.find(header).click()
        wait_for("the mark", lambda: text_of(s, header + " .sort-mark"), "\u25b2")
        box = s.execute("""
            const th = document.querySelector(arguments[0]);
            const t = th.getBoundingClientRect(), m = th.querySelector('.sort-mark').getBoundingClientRect();
            const pad = parseFloat(getComputedStyle(th).paddingRight);
            return {width: t.width, markWidth: m.width, th: [t.left, t.right], mark: [m.left, m.right],
                    inside: m.left >= t.left && m.right <= t.right - pad + 0.5};""",
                         header)
        self.assertLess(box["width"], 60, "too narrow for \u201cAction taken\u201d")
        self.assertGreater(box["markWidth"], 0)
        self.assertTrue(box["inside"], box)
        s.screenshot("detail_sort_mark_1200")

    def test_cut_and_paste_reach_the_cells(self):
        s = self.start()
        self.page(s, "Contacts")
        self.open_row(s, "Ann Lee")
        email = self.control(s, "Email")
        email.click()
        self.press(s, CTRL, "a")
        self.press(s, CTRL, "x")
        wait_for("the cut cell", lambda: saved_cell("contacts", 21, "email"), "")
        self.assertEqual(email.prop("value"), "")
        source = self.control(s, "Where I found them")
        source.click()
        self.press(s, CTRL, "v")
        wait_for("the pasted cell", lambda: saved_cell("contacts", 21, "source"), "ann@example.com")
        notes = self.control(s, "Notes")
        notes.click()
        self.press(s, CTRL, "v")
        self.press(s, CTRL, "v")
        wait_for("the pasted notes", lambda: saved_cell("contacts", 21, "notes"), "ann@example.comann@example.com")

    def test_delete_asks_escape_closes_and_yes_deletes(self):
        s = self.start()
        self.page(s, "Contacts")
        count = lambda: text_of(s, '.sidebar button[title="Contacts"] .sidebar-count')
        self.assertEqual(count(), "3")
        self.open_row(s, "Zed Quinn")
        s.find(".detail-actions .btn-danger").click()
        wait_for("the question", lambda: text_of(s, ".detail-ask"), "Delete this line?")
        s.screenshot("detail_ask_1320")
        self.press(s, ESC)
        wait_for("the closed panel", lambda: s.execute("return !!document.querySelector('.detail-col');"), False)
        self.assertEqual(count(), "3")
        self.open_row(s, "Zed Quinn")
        self.assertEqual(text_of(s, ".detail-actions .btn-danger"), "Delete")
        s.find(".detail-actions .btn-danger").click()
        wait_for("the question", lambda: text_of(s, ".detail-ask"), "Delete this line?")
        s.find(".detail-actions .btn-danger").click()  # "Yes, delete"
        wait_for("the sidebar count", count, "2")
        wait_for("the file", lambda: [r["id"] for r in saved()["contacts"]], [21, 22])
        self.assertFalse(s.execute("return !!document.querySelector('.detail-col');"))

    def test_screenshots_beside_and_over_the_grid(self):
        s = self.start()
        self.page(s, "Contacts")
        self.open_row(s, "Ann Lee")
        notes = self.control(s, "Notes")
        notes.click()
        notes.send_keys("First line\ue007Second line\ue007Third line\ue007Fourth line\ue007Fifth line")  # Enter between
        wait_for("the notes", lambda: saved_cell("contacts", 21, "notes"), "First line\nSecond line\nThird line\nFourth line\nFifth line")
        grown = s.execute("return arguments[0].getBoundingClientRect().height;", notes.as_arg())
        self.assertGreater(grown, 90, "the text area grew with its content")
        s.screenshot("detail_contact_1320")
        panel = s.execute("const r = document.querySelector('.detail-col').getBoundingClientRect(); return [r.width, r.right];")
        self.assertEqual(round(panel[0]), 420)
        self.assertEqual(round(panel[1]), s.execute("return window.innerWidth;"))
        s._call("POST", "/window/rect", {"width": 900, "height": 860})
        wait_for("the narrow window", lambda: s.execute("return window.innerWidth;"), 900)
        self.assertEqual(s.execute("return getComputedStyle(document.querySelector('.detail-col')).position;"), "absolute")
        s.screenshot("detail_contact_900")


ENTER, SPACE, ALT, TAB = "\ue007", "\ue00d", "\ue00a", "\ue004"
PAGE_UP, PAGE_DOWN, END, HOME, UP, DOWN = "\ue00e", "\ue00f", "\ue010", "\ue011", "\ue013", "\ue015"

# The contact field and its list as the page shows them.
LIST_STATE = """
const box = document.querySelector('.detail-col [role=combobox]');
const pop = document.querySelector('.contact-pop');
const open = !!pop && !pop.hidden;
const list = open ? pop.querySelector('[role=listbox]') : null;
const active = box && box.getAttribute('aria-activedescendant');
const a = active ? document.getElementById(active) : null;
return {shown: box ? box.textContent : null, expanded: box ? box.getAttribute('aria-expanded') : null,
        open, focused: document.activeElement === box, active: a ? a.textContent : null,
        controls: box ? box.getAttribute('aria-controls') : null, listbox: list ? list.id : null,
        drawn: open ? pop.querySelectorAll('[role=option]').length : 0,
        entries: open ? Math.round(pop.querySelector('.contact-space').offsetHeight / 30) : 0,
        typed: open ? pop.querySelector('.contact-typed').textContent : null};
"""

# Notes when the next press reaches the page, and whether each of the next frames shows the list.
WATCH_PRESS = """
const t = window.__pressWatch = {press: null, frames: []};
const mark = (e) => {
  if (t.press !== null || ['Alt', 'Shift', 'Control'].includes(e.key)) return;
  t.press = performance.now();
  const frame = () => {
    const pop = document.querySelector('.contact-pop');
    t.frames.push({at: performance.now() - t.press, shown: !!pop && !pop.hidden && !!pop.querySelector('[role=option]')});
    if (t.frames.length < 3) requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
};
document.addEventListener('mousedown', mark, true);
document.addEventListener('keydown', mark, true);
t.stop = () => { document.removeEventListener('mousedown', mark, true); document.removeEventListener('keydown', mark, true); };
"""


class ContactList(unittest.TestCase):
    """An action's Contact list at a few thousand contacts: drawn by the page, windowed, at once
    at every press; narrowed by typing, picked by keys or the mouse, closed by Escape."""

    CONTACTS = 3000
    LINKED = 1000 + 1777

    @staticmethod
    def name(i):
        # Mixed case, so that the order is by name regardless of case; names that differ only in
        # case keep table order.
        first = "Ann Bea cyd Dee eli Fay gus Hal Ivy jon Kai Lou mia Ned Oto Pia quy Rex Sam tia".split()[i % 20]
        return f"{first} {'Ng' if i % 3 else 'ng'}{i % 700:03d}"

    def start(self, linked=LINKED):
        doc = json.loads(json.dumps(COCKPIT))
        doc["contacts"] = [{"id": 1000 + i, "cells": {"name": self.name(i), "stage": "Lead"}} for i in range(self.CONTACTS)]
        doc["contacts"][-1]["cells"]["name"] = "Zyx Unique"
        doc["contacts"][-2]["cells"]["name"] = "Zyx Uniquer"
        doc["actions"] = [{"id": 10, "cells": {"action": "Intro call", "date": "2026-03-01", "type": "Call",
                                                "contact": str(linked)}}]
        os.makedirs(os.path.dirname(cockpit_file()), exist_ok=True)
        with open(cockpit_file(), "w", encoding="utf-8") as f:
            json.dump(doc, f)
        s = env.session(PROGRAM)
        self.addCleanup(s.close)
        s.wait_ready()
        s.wait_find(".sidebar")
        s.find('.sidebar button[title="Field progress"]').click()
        s.wait_find("tr.row .row-open").click()
        return s

    def names(self):
        names = [self.name(i) for i in range(self.CONTACTS - 2)] + ["Zyx Uniquer", "Zyx Unique"]
        return sorted(((n, str(1000 + i)) for i, n in enumerate(names)), key=lambda n: n[0].lower().encode())

    def state(self, s):
        return s.execute(LIST_STATE)

    def box(self, s):
        return s.wait_find(".detail-col [role=combobox]")

    def test_every_press_shows_the_whole_list_in_its_first_frame_without_holding_the_window(self):
        s = self.start()
        box = self.box(s)  # pressed as soon as it is there
        box.click()
        st = self.state(s)
        self.assertTrue(st["open"], st)
        self.assertEqual(st["entries"], self.CONTACTS + 1, "every contact, after No one in particular")
        self.assertLess(st["drawn"], 60, "only what is in view is in the page")
        self.assertEqual((st["expanded"], st["controls"]), ("true", st["listbox"]))
        self.assertEqual(st["active"], self.name(1777), "the linked contact is the active entry")
        self.assertTrue(st["focused"])
        s.press(ESC)
        for what, keys in (("a click", None), ("Space", (SPACE,)), ("Alt+ArrowDown", (ALT, DOWN))):
            s.execute(WATCH_PRESS)
            began = time.monotonic()
            if keys:
                s.press(*keys)
            else:
                box.click()
            # Each call below goes through the program's main loop; a frozen loop holds it.
            longest = time.monotonic() - began
            for _ in range(5):
                at = time.monotonic()
                s.execute("return 0;")
                longest = max(longest, time.monotonic() - at)
            watch = harness.wait_until(lambda: s.execute("const t = window.__pressWatch; return t.frames.length >= 1 && t;"),
                                       what=f"the frames after {what}")
            s.execute("window.__pressWatch.stop();")
            self.assertTrue(watch["frames"][0]["shown"], f"{what}: the first frame shows the list ({watch})")
            self.assertLess(longest, 0.05, f"{what}: the window answered within 50 ms")
            st = self.state(s)
            self.assertEqual((st["open"], st["entries"], st["active"]), (True, self.CONTACTS + 1, self.name(1777)), what)
            s.press(ESC)
            self.assertFalse(self.state(s)["open"], what)

    def test_keys_move_through_the_list_and_enter_picks(self):
        s = self.start()
        self.box(s)
        s.execute("document.querySelector('.detail-col [role=combobox]').focus();")
        names = [n for n, _ in self.names()]
        at = [i for _, i in self.names()].index(str(self.LINKED)) + 1  # after No one in particular
        s.press(DOWN)  # opens on the linked contact
        steps = [((DOWN,), at + 1), ((DOWN,), at + 2), ((UP,), at + 1), ((HOME,), 0), ((END,), self.CONTACTS),
                 ((PAGE_UP,), None), ((HOME,), 0), ((PAGE_DOWN,), None)]
        shown = ["No one in particular"] + names
        for keys, expected in steps:
            before = self.state(s)["active"]
            s.press(*keys)
            st = self.state(s)
            if expected is None:  # a page: several entries at once
                moved = shown.index(st["active"]) - shown.index(before)
                self.assertGreaterEqual(abs(moved), 5, keys)
            else:
                self.assertEqual(st["active"], shown[expected], keys)
        picked = self.state(s)["active"]
        expected_id = s.execute("const a = document.getElementById(document.activeElement.getAttribute('aria-activedescendant'));"
                                "return a.id.split('-').pop();")
        s.press(ENTER)
        expected_id = self.names()[int(expected_id) - 1][1]
        wait_for("the picked contact", lambda: saved_cell("actions", 10, "contact"), expected_id)
        wait_for("the shown contact", lambda: self.state(s)["shown"], picked)
        st = self.state(s)
        self.assertEqual((st["open"], st["expanded"], st["focused"]), (False, "false", True))

    def test_typing_a_name_with_a_space_then_return_picks_that_name(self):
        s = self.start()
        self.box(s)
        s.execute("document.querySelector('.detail-col [role=combobox]').focus();")
        s.keys("zyx u")
        st = self.state(s)
        self.assertEqual((st["typed"], st["entries"], st["active"]), ("zyx u", 2, "Zyx Unique"), "narrowed, case aside")
        s.screenshot("detail_contact_list_typed")
        s.keys("NIQUER")
        st = self.state(s)
        self.assertEqual((st["entries"], st["active"]), (1, "Zyx Uniquer"))
        s.press("\ue003")  # Backspace widens it again
        self.assertEqual(self.state(s)["entries"], 2)
        s.press(ENTER)
        wait_for("the typed contact", lambda: saved_cell("actions", 10, "contact"), str(1000 + self.CONTACTS - 1))
        wait_for("the shown contact", lambda: self.state(s)["shown"], "Zyx Unique")
        self.assertTrue(self.state(s)["focused"])

    def test_a_click_picks_and_escape_changes_nothing(self):
        s = self.start(linked=1000 + 3)
        box = self.box(s)
        box.click()
        target = self.names()[1500]
        s.execute("const l = document.querySelector('.contact-list'); l.scrollTop = arguments[0] * 30;", 1500)
        ref = harness.wait_until(lambda: s.execute("return [...document.querySelectorAll('.contact-option')]"
                                                   ".find(o => o.textContent === arguments[0]);", target[0]),
                                 what="the entry drawn")
        harness.Element(s, ref[harness.ELEMENT_KEY]).click()
        wait_for("the clicked contact", lambda: saved_cell("actions", 10, "contact"), target[1])
        st = self.state(s)
        self.assertEqual((st["open"], st["focused"], st["shown"]), (False, True, target[0]))
        # Escape closes the list and nothing else: the cell and the panel stay.
        with open(cockpit_file(), encoding="utf-8") as f:
            before = f.read()
        s.press(SPACE)
        s.keys("zyx")
        s.press(DOWN)
        s.press(ESC)
        st = self.state(s)
        self.assertEqual((st["open"], st["focused"], st["shown"]), (False, True, target[0]))
        self.assertTrue(s.execute("return !!document.querySelector('.detail-col');"), "the panel stays open")
        # Then a pick of No one in particular is the one change that reaches the file.
        s.press(HOME)  # closed: not a key of the list
        s.press(SPACE)
        s.press(HOME)
        s.press(ENTER)
        wait_for("the emptied cell", lambda: saved_cell("actions", 10, "contact"), "")
        doc = json.loads(before)
        doc["actions"][0]["cells"]["contact"] = ""
        self.assertEqual(saved()["actions"], doc["actions"])
        self.assertEqual(self.state(s)["shown"], "No one in particular")

    def test_screenshots_of_the_open_list_at_three_widths_in_both_looks(self):
        for look in ("dark", "light"):
            set_look(look)
            s = self.start()
            harness.wait_until(lambda: s.execute("return document.body.classList.contains('light')") == (look == "light"),
                               what=f"the {look} look")
            self.box(s).click()
            for width in (1320, 900, 650):
                s._call("POST", "/window/rect", {"width": width, "height": 860})
                harness.wait_until(lambda: s.execute("return innerWidth") == width, what=f"{width} px")
                st = self.state(s)
                self.assertTrue(st["open"] and st["drawn"] > 5, st)
                s.screenshot(f"detail_contact_list_{width}_{look}")
            s.close()
        set_look("dark")


if __name__ == "__main__":
    unittest.main(verbosity=2)
