"""The table pages in the real window: chips, search, sort, the CSV dialogs answered from a
file, a large table drawn a window at a time, and screenshots at three widths. The window
starts on a cockpit written by the test."""
import datetime
import json
import os
import shutil
import stat
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

BIN = os.environ.get("CORVELO_E2E_BIN", "build/tests-bin")
CORVELO = os.path.join(os.path.dirname(os.path.abspath(BIN)), "bin", "corvelo")
ARTIFACTS = os.environ.get("CORVELO_E2E_ARTIFACTS")
env = None
answers = None
STAGES = ["Lead", "Contacted", "In conversation", "Proposal sent", "Client", "Not now"]
NEXTS = ["Send the proposal",
         "Call back after the trade fair to talk about the second phase of the pilot, with the numbers "
         "from the first month and a short list of open questions",
         "", "Ask for an introduction to their head of operations"]


def setUpModule():
    global env, answers
    env = harness.Environment(artifacts=ARTIFACTS)
    answers = os.path.join(env.root, "dialog-answers")
    env.env["CORVELO_TEST_DIALOGS"] = answers
    env.env["DISABLE_UPDATE_CHECK"] = "1"
    env.start()


def tearDownModule():
    env.stop()


def cockpit_path():
    return os.path.join(env.env["XDG_DATA_HOME"], "corvelo", "cockpit.json")


def write_cockpit(contacts, due=None, notes=None):
    """`due`: the one contact with a follow-up day (today), instead of one on most contacts.
    `notes`: the notes of the first contact."""
    lines = []
    for i in range(contacts):
        cells = {"name": f"Contact {i + 1}", "stage": STAGES[i % 6], "next": NEXTS[i % 4],
                 "email": f"contact{i + 1}@example.com"}
        if notes is not None and i == 0:
            cells["notes"] = notes
        if due is not None:
            if i + 1 == due:
                cells["follow_up"] = datetime.date.today().isoformat()
        elif i % 3 != 2:
            cells["follow_up"] = f"2025-03-{i % 28 + 1:02}"
        lines.append({"id": i + 1, "cells": dict(sorted(cells.items()))})
    os.makedirs(os.path.dirname(cockpit_path()), exist_ok=True)
    with open(cockpit_path(), "w") as f:
        json.dump({"goals": [], "actions": [], "signals": [], "questions": [], "contacts": lines, "posts": {}}, f)


def js_text(s, css):
    return s.execute("const e = document.querySelector(arguments[0]); return e ? e.textContent : null;", css)


def js_texts(s, css):
    return s.execute("return [...document.querySelectorAll(arguments[0])].map(e => e.textContent);", css)


def wait_text(s, css, expected, timeout=10):
    return harness.wait_until(lambda: js_text(s, css) == expected, timeout=timeout,
                              what=f"{css} to read {expected!r} (now {js_text(s, css)!r})")


def click_text(s, css, text):
    for e in s.find_all(css):
        if e.text() == text:
            e.click()
            return
    raise AssertionError(f"no {css} reads {text!r}")


class Sheet(unittest.TestCase):
    def start(self, contacts):
        """The window on a cockpit of that many contacts, moved to the contacts page."""
        write_cockpit(contacts)
        s = env.session(CORVELO)
        self.addCleanup(s.close)
        s.wait_ready()
        s.wait_find(".guide h1")
        s.find(".sidebar-list > button[title='Contacts']").click()
        wait_text(s, ".main-col .col-title", "Contacts")
        return s

    def names(self, s):
        return js_texts(s, "tbody tr.row td:first-child .clamp")

    def test_a_chip_filters_and_shows_k_of_n(self):
        s = self.start(12)
        wait_text(s, ".col-title", "Contacts")
        self.assertIsNone(js_text(s, ".filters-shown"))
        chip = [e for e in s.find_all(".filters > .chip") if e.text().startswith("Proposal sent")][0]
        chip.click()
        wait_text(s, ".filters-shown", "2 of 12")
        self.assertEqual(self.names(s), ["Contact 4", "Contact 10"])
        self.assertEqual(js_text(s, ".chip-on"), "Proposal sent2")

    def test_a_search_without_match_shows_its_placeholder_until_show_all(self):
        s = self.start(12)
        s.find("input.search").click()
        s.keys("zzz")
        wait_text(s, ".placeholder-title", "No line matches")
        wait_text(s, ".filters-shown", "0 of 12")
        s.find(".placeholder .btn").click()
        harness.wait_until(lambda: len(self.names(s)) == 12, what="every line back")
        self.assertEqual(s.find("input.search").prop("value"), "")

    def test_three_header_clicks_sort_up_down_and_back(self):
        s = self.start(12)
        header = s.find("thead th:first-child")
        table_order = [f"Contact {i}" for i in range(1, 13)]
        self.assertEqual(self.names(s), table_order)
        ascending = sorted(table_order, key=str.lower)
        header.click()
        wait_text(s, "thead th:first-child .sort-mark", "▲")
        self.assertEqual(self.names(s), ascending)
        header.click()
        wait_text(s, "thead th:first-child .sort-mark", "▼")
        self.assertEqual(self.names(s), list(reversed(ascending)))
        header.click()
        harness.wait_until(lambda: js_text(s, ".sort-mark") is None, what="no sort mark")
        self.assertEqual(self.names(s), table_order)

    def test_an_import_through_the_dialog_reports_and_shows_the_lines(self):
        csv = os.path.join(env.root, "new people.csv")
        with open(csv, "w", encoding="utf-8") as f:
            f.write("First Name,Last Name,Company\nAda,Quill,Loom Works\nBen,Stroud,Kiln & Co\n")
        with open(answers, "w") as f:
            f.write(csv + "\n")
        s = self.start(12)
        s.find(".filters > .chip:nth-child(3)").click()  # a filter the import clears
        click_text(s, ".filters-tools .btn-small", "Import CSV")
        wait_text(s, ".notice > span", "2 lines added to Contacts from new people.csv.")
        harness.wait_until(lambda: len(self.names(s)) == 14, what="the new lines")
        self.assertIn("Ada Quill", self.names(s))

        def saved():
            with open(cockpit_path()) as f:
                return [c["cells"].get("name") for c in json.load(f)["contacts"]][-2:] == ["Ada Quill", "Ben Stroud"]

        harness.wait_until(saved, what="the new lines saved")
        self.assertIsNone(js_text(s, ".filters-shown"))
        with open(answers + ".asked") as f:
            self.assertIn("open\tImport into Contacts\tCSV *.[cC][sS][vV] *.[tT][xX][tT] *.[tT][sS][vV]", f.read())
        s.find(".notice-close").click()
        harness.wait_until(lambda: js_text(s, ".notice") is None, what="the notice gone")

    def test_an_export_writes_the_byte_order_mark_and_the_labels(self):
        out = os.path.join(env.root, "exported.csv")
        with open(answers, "w") as f:
            f.write(out + "\n")
        s = self.start(12)
        click_text(s, ".filters-tools .btn-small", "Export CSV")
        wait_text(s, ".notice > span", f"12 lines saved to {out}")
        with open(out, "rb") as f:
            data = f.read()
        self.assertTrue(data.startswith("\ufeffName,Next step,Next follow-up,Stage,".encode()))
        self.assertEqual(data.count(b"\n"), 13)

    def test_a_pipe_picked_for_import_or_export_is_answered_at_once_and_saving_goes_on(self):
        pipe = os.path.join(env.root, "pipe.csv")
        if not os.path.exists(pipe):
            os.mkfifo(pipe)  # nobody writes or reads it: opening it would wait for good
        csv = os.path.join(env.root, "after the pipe.csv")
        with open(csv, "w", encoding="utf-8") as f:
            f.write("First Name,Last Name\nCleo,Vance\n")
        # More pipes than the reading threads the window has, then a file that must still import.
        with open(answers, "w") as f:
            f.write((pipe + "\n") * 6 + csv + "\n")
        s = self.start(12)
        why = "it is not a regular file (a pipe, a device or a socket)"
        for _ in range(3):
            started = time.monotonic()
            click_text(s, ".filters-tools .btn-small", "Import CSV")
            wait_text(s, ".notice > span", f"Nothing imported from pipe.csv. The file could not be read: {why}.")
            self.assertLess(time.monotonic() - started, 2.0)
            s.find(".notice-close").click()
            started = time.monotonic()
            click_text(s, ".filters-tools .btn-small", "Export CSV")
            wait_text(s, ".notice > span", f"Could not save {pipe}: {why}")
            self.assertLess(time.monotonic() - started, 2.0)
            s.find(".notice-close").click()
        self.assertEqual(len(self.names(s)), 12)
        click_text(s, ".filters-tools .btn-small", "Import CSV")
        wait_text(s, ".notice > span", "1 line added to Contacts from after the pipe.csv.")

        def saved():
            with open(cockpit_path()) as f:
                return [c["cells"].get("name") for c in json.load(f)["contacts"]][-1] == "Cleo Vance"

        harness.wait_until(saved, what="the line imported after the pipes saved")
        self.assertTrue(stat.S_ISFIFO(os.stat(pipe).st_mode))

    def test_a_large_table_draws_only_the_lines_near_the_view(self):
        s = self.start(3000)
        harness.wait_until(lambda: len(self.names(s)) > 0, what="rows")
        self.assertLess(len(self.names(s)), 150)
        height = s.execute("return document.querySelector('.grid-scroll').scrollHeight;")
        self.assertGreater(height, 3000 * 30)
        # Held at the bottom, as a scroll bar dragged all the way down is: the last line comes
        # to sit at the bottom of the scroll area, with no gap under it.
        gap_script = ("const sc = document.querySelector('.grid-scroll'); sc.scrollTop = sc.scrollHeight;"
                      "const rows = sc.querySelectorAll('tbody tr.row');"
                      "const last = rows[rows.length - 1];"
                      "return [last.querySelector('.clamp').textContent,"
                      "        sc.getBoundingClientRect().bottom - last.getBoundingClientRect().bottom];")

        def at_bottom():
            name, gap = s.execute(gap_script)
            s.settle()
            return name == "Contact 3000" and abs(gap) < 2

        harness.wait_until(at_bottom, what="the last line at the bottom")
        self.assertLess(len(self.names(s)), 150)
        s.execute("document.querySelector('.grid-scroll').scrollTop = 0;")
        harness.wait_until(lambda: self.names(s)[:1] == ["Contact 1"], what="the first line back")

    def test_a_table_with_a_huge_cell_opens_as_one_without_and_its_editor_holds_the_whole_text(self):
        huge = "Met at the fair. " + "xxxxxxxxx " * (3 * 1000 * 1000)  # 30 MB of words, as notes are
        notes_cell = "tbody tr.row td:nth-child({})"
        took = {}
        for label, notes in (("short", "Met at the fair."), ("huge", huge)):
            write_cockpit(12, notes=notes)
            s = env.session(CORVELO)
            self.addCleanup(s.close)  # once more after a failure; a closed session takes it
            s.wait_ready(timeout=30)
            s.wait_find(".guide h1", timeout=30)
            started = time.monotonic()
            s.find(".sidebar-list > button[title='Contacts']").click()
            harness.wait_until(lambda: len(self.names(s)) == 12, what="the twelve rows")
            took[label] = time.monotonic() - started
            index = s.execute("return [...document.querySelectorAll('thead th')]"
                              ".findIndex(th => th.textContent.startsWith('Notes')) + 1;")
            self.assertGreater(index, 0, "a Notes column")
            shown = js_text(s, notes_cell.format(index))
            if label == "huge":
                self.assertEqual(len(shown), 2001)
                self.assertTrue(shown.startswith("Met at the fair. xxx") and shown.endswith("x…"), shown[:40])
            else:
                self.assertEqual(shown, notes)
            # The editor holds the whole text.
            s.find("tbody tr.row .row-open").click()
            wait_text(s, ".detail-col .col-title", "Contact 1")
            field = ("for (const f of document.querySelectorAll('.detail-body > .field'))"
                     " if (f.firstElementChild && f.firstElementChild.textContent === 'Notes') {"
                     "   const t = f.querySelector('textarea, input'); return t ? [t.value.length, t.value.slice(-3)] : null; }"
                     " return null;")
            harness.wait_until(lambda: s.execute(field) == [len(notes), notes[-3:]],
                               what="the whole notes in the editor")
            s.close()
        print(f"contacts page opened in {took['short']:.2f} s, with a 30 MB cell in {took['huge']:.2f} s", file=sys.stderr)
        # Far from the page that never answered: about as quick as without the cell.
        self.assertLess(took["huge"], 2 * took["short"] + 3, took)

    def test_the_keyboard_scrolls_a_long_table_through_to_its_end(self):
        s = self.start(200)
        harness.wait_until(lambda: len(self.names(s)) > 0, what="rows")
        scroll = ("const sc = document.querySelector('.grid-scroll');"
                  "const a = document.activeElement;"
                  "return [sc.scrollTop, !!a && a !== document.body && sc.contains(a)];")
        last_in_view = ("const sc = document.querySelector('.grid-scroll').getBoundingClientRect();"
                        "const rows = document.querySelectorAll('tbody tr.row'); const last = rows[rows.length - 1];"
                        "const r = last.getBoundingClientRect();"
                        "return last.querySelector('.clamp').textContent === 'Contact 200'"
                        "  && r.top >= sc.top && r.bottom <= sc.bottom + 1;")
        s.execute("document.querySelector('tbody tr.row .row-open').focus();")
        top, inside = s.execute(scroll)
        self.assertTrue(inside)
        for key in ["\ue00f"] * 3 + ["\ue010", "\ue013"]:  # PageDown three times, End, ArrowUp
            with self.subTest(key=repr(key)):
                s.press(key)
                moved = (lambda t: t < top) if key == "\ue013" else (lambda t: t > top)
                harness.wait_until(lambda: moved(s.execute(scroll)[0]), what="the grid to scroll")
                s.settle()
                s.settle()
                now, inside = s.execute(scroll)
                self.assertTrue(inside, "the focus stays in the grid")
                if key == "\ue010":
                    # One End reaches the end, although the rows there measure taller than guessed.
                    harness.wait_until(lambda: s.execute(last_in_view), what="the last line in view after End")
                    now = s.execute(scroll)[0]
                top = now
        self.assertLess(len(self.names(s)), 150)

    def test_home_and_end_show_rows_in_their_first_frame(self):
        s = self.start(3000)
        harness.wait_until(lambda: len(self.names(s)) > 0, what="rows")
        s.execute("document.querySelector('tbody tr.row .row-open').focus();")
        # Whether each frame after the next key shows a row in the grid's view, and the first
        # line's name in view when there is one.
        watch = ("const t = window.__keyFrames = [];"
                 "document.addEventListener('keydown', () => {"
                 "  const frame = () => {"
                 "    const sc = document.querySelector('.grid-scroll').getBoundingClientRect();"
                 "    const seen = [...document.querySelectorAll('tbody tr.row')].filter(r => {"
                 "      const b = r.getBoundingClientRect(); return b.bottom > sc.top + 40 && b.top < sc.bottom; });"
                 "    t.push(seen.length ? seen[0].querySelector('.clamp').textContent : null);"
                 "    if (t.length < 12) requestAnimationFrame(frame);"
                 "  };"
                 "  requestAnimationFrame(frame);"
                 "}, {capture: true, once: true});")
        for key, first in (("\ue010", None), ("\ue011", "Contact 1"), ("\ue010", None)):  # End, Home, End
            with self.subTest(key=repr(key)):
                # The focus on a line in view, so that no line at the other end stays drawn for it.
                s.execute("const sc = document.querySelector('.grid-scroll').getBoundingClientRect();"
                          "[...document.querySelectorAll('tbody tr.row')].find(r => r.getBoundingClientRect().top > sc.top + 60)"
                          ".querySelector('.row-open').focus({preventScroll: true});")
                s.execute(watch)
                s.press(key)
                frames = harness.wait_until(lambda: (lambda f: len(f) >= 12 and f)(s.execute("return window.__keyFrames;")),
                                            what="the frames after the key")
                self.assertNotIn(None, frames, "every frame shows rows")
                if first:
                    # The view stays until the first lines are drawn (a round trip), then goes
                    # straight there: no frame shows a place in between.
                    at = frames.index(first)
                    self.assertEqual(frames[at:], [first] * (len(frames) - at), frames)
                    self.assertTrue(all(int(f.split()[1]) > 2900 for f in frames[:at]), frames)
        self.assertLess(len(self.names(s)), 150)

    def test_visits_of_the_windowed_pages_leave_nothing_behind(self):
        write_cockpit(300)
        with open(cockpit_path()) as f:
            doc = json.load(f)
        doc["actions"] = [{"id": 9000, "cells": {"action": "Intro call", "date": "2026-03-01", "type": "Call",
                                                  "contact": "5"}}]
        with open(cockpit_path(), "w") as f:
            json.dump(doc, f)
        s = env.session(CORVELO)
        self.addCleanup(s.close)
        s.wait_ready()
        s.wait_find(".guide h1")
        # Live listeners on the document and the window, and live after-batch hooks, from now on.
        s.execute("""
            const live = window.__live = {listeners: new Map(), hooks: 0};
            const key = (t, type, o) => (t === document ? 'd' : t === window ? 'w' : null) && [t === document ? 'd' : 'w',
                type, !!(o === true || (o && o.capture))].join(' ');
            const add = EventTarget.prototype.addEventListener, remove = EventTarget.prototype.removeEventListener;
            EventTarget.prototype.addEventListener = function (type, fn, o) {
              const k = key(this, type, o);
              if (k) { if (!live.listeners.has(k)) live.listeners.set(k, new Set()); live.listeners.get(k).add(fn); }
              return add.call(this, type, fn, o);
            };
            EventTarget.prototype.removeEventListener = function (type, fn, o) {
              const k = key(this, type, o);
              if (k && live.listeners.has(k)) live.listeners.get(k).delete(fn);
              return remove.call(this, type, fn, o);
            };
            const on = window.__corvelo.onApplied;
            window.__corvelo.onApplied = (fn) => {
              live.hooks++;
              const off = on(fn);
              let done = false;
              return () => { if (!done) { done = true; live.hooks--; } return off(); };
            };""")
        count = ("const l = window.__live; let n = 0; for (const v of l.listeners.values()) n += v.size;"
                 "return {listeners: n, hooks: l.hooks, pops: document.querySelectorAll('.contact-pop').length,"
                 " keys: [...l.listeners].filter(([k, v]) => v.size).map(([k, v]) => k + ' ' + v.size)};")

        def visit():
            s.find(".sidebar-list > button[title='Contacts']").click()
            s.wait_find("tbody tr.row")
            s.find(".sidebar-list > button[title='Follow-ups']").click()
            s.wait_find(".followup-main")
            s.find(".sidebar-list > button[title='Field progress']").click()
            s.wait_find("tbody tr.row .row-open").click()
            s.wait_find(".detail-col [role=combobox]").click()
            s.wait_find(".contact-pop .contact-option")
            s.find(".sidebar-list > button[title='How it works']").click()
            s.wait_find(".guide h1")

        visit()
        once = s.execute(count)
        self.assertGreater(once["hooks"], 0, "the pages were instrumented")  # the positive control
        for _ in range(66):  # with the first, 200 visits of a windowed page or the editor
            visit()
        self.assertEqual(s.execute(count), once)

    def test_a_line_opened_from_the_follow_ups_is_drawn_and_scrolled_into_view(self):
        write_cockpit(3000, due=2900)
        s = env.session(CORVELO)
        self.addCleanup(s.close)
        s.wait_ready()
        s.wait_find(".guide h1")
        s.find(".sidebar-list > button[title='Follow-ups']").click()
        s.wait_find(".followup-main").click()
        wait_text(s, ".main-col .col-title", "Contacts")
        wait_text(s, "tr.row-on .row-open", "Contact 2900")

        def in_view():
            return s.execute("const sc = document.querySelector('.grid-scroll').getBoundingClientRect();"
                             "const r = document.querySelector('tr.row-on').getBoundingClientRect();"
                             "return r.top >= sc.top && r.bottom <= sc.bottom;")

        harness.wait_until(in_view, what="the opened line in view")
        self.assertLess(len(self.names(s)), 150)

    def test_screenshots_at_three_widths(self):
        s = self.start(40)
        for width in (1320, 900, 650):
            s._call("POST", "/window/rect", {"width": width, "height": 860})
            harness.wait_until(lambda: s.execute("return innerWidth") == width, what=f"{width} px")
            cards = s.execute("return getComputedStyle(document.querySelector('.cards')).display !== 'none';")
            # The page column is the window less the sidebar (292, 220, 58 px): cards from 680 px down.
            self.assertEqual(cards, width != 1320, f"cards at {width} px")
            s.screenshot(f"sheet-contacts-{width}")
        # With a line open in the editor beside the grid, the grid keeps only its essential columns.
        s._call("POST", "/window/rect", {"width": 1320, "height": 860})
        harness.wait_until(lambda: s.execute("return innerWidth") == 1320, what="1320 px")
        s.find("tbody tr.row:nth-child(3) .row-open").click()
        s.wait_find(".grid-scroll.grid-beside tr.row-on")
        self.assertEqual(js_text(s, "tr.row-on .row-open"), "Contact 2")
        self.assertEqual(s.execute("return [...document.querySelectorAll('thead th')]"
                                   ".filter(th => getComputedStyle(th).display !== 'none').length;"), 4)
        s.screenshot("sheet-contacts-1320-editor")


def x_window_names(environment):
    out = subprocess.run(["xwininfo", "-root", "-tree"], env=environment.env, capture_output=True, text=True).stdout
    return [line.split('"')[1] for line in out.splitlines() if line.count('"') >= 2]


@unittest.skipUnless(shutil.which("xwininfo"), "needs xwininfo to see the desktop's dialog")
class NativeDialog(unittest.TestCase):
    """The real save dialog, in a display of its own without scripted answers."""

    def test_leaving_for_the_guide_closes_an_open_save_dialog(self):
        own = harness.Environment(artifacts=ARTIFACTS)
        own.env["DISABLE_UPDATE_CHECK"] = "1"
        own.start()
        self.addCleanup(own.stop)
        global env
        outer, env = env, own
        self.addCleanup(lambda: globals().__setitem__("env", outer))
        write_cockpit(12)
        s = own.session(CORVELO)
        self.addCleanup(s.close)
        s.wait_ready()
        s.wait_find(".guide h1")
        s.find(".sidebar-list > button[title='Contacts']").click()
        wait_text(s, ".main-col .col-title", "Contacts")
        click_text(s, ".filters-tools .btn-small", "Export CSV")
        harness.wait_until(lambda: "Export Contacts" in x_window_names(own), what="the save dialog")
        s.find(".sidebar-list > button[title='How it works']").click()
        s.wait_find(".guide h1")
        harness.wait_until(lambda: "Export Contacts" not in x_window_names(own), what="the save dialog closed")


if __name__ == "__main__":
    unittest.main()
