"""The program's own window under Xvfb, driven by WebDriver: the first start, moving between
pages, a guide tile, what the assistant server writes showing up, and a web process that
crashes."""
import os
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from app_support import (Assistant, children, cockpit_path, open_window, sidebar_count, text_of,  # noqa: E402
                         wait_text, window_pids)

ARTIFACTS = os.environ.get("CORVELO_E2E_ARTIFACTS")
env = None


def setUpModule():
    global env
    env = harness.Environment(artifacts=ARTIFACTS).start()


def tearDownModule():
    env.stop()


def read(path):
    with open(path, "rb") as f:
        return f.read()


def wait_open(s, title):
    """Waits until the sidebar marks the row of that page as the open one."""
    read = lambda: s.execute("const e = document.querySelector('.sidebar-row-on'); return e ? e.title : null;")
    harness.wait_until(lambda: read() == title, what=f"the {title!r} row open (now {read()!r})")


class AppWindow(unittest.TestCase):
    def setUp(self):
        # Every test starts from an empty data folder.
        path = cockpit_path(env)
        if os.path.exists(path):
            os.remove(path)

    def start(self):
        s = open_window(env)
        self.addCleanup(s.close)
        return s

    def test_first_start_shows_the_guide_and_writes_the_file(self):
        s = self.start()
        ready = time.monotonic()
        harness.wait_until(lambda: os.path.exists(cockpit_path(env)), timeout=1.0, what="cockpit.json")
        self.assertLess(time.monotonic() - ready, 1.0)
        wait_text(s, ".guide-card h1", "My founder cockpit")
        self.assertEqual(s.execute("return [window.innerWidth, window.innerHeight];"), [1320, 860])
        on = s.find_all(".sidebar-row-on")
        self.assertEqual(len(on), 1)
        self.assertEqual(on[0].attr("title"), "How it works")
        s.screenshot("app_first_start")

    def test_the_sidebar_rows_switch_pages(self):
        s = self.start()
        for title in ("Weekly goals", "Field progress", "Weak signals", "Open questions", "Contacts"):
            s.find(f'.sidebar-row[title="{title}"]').click()
            wait_open(s, title)
            self.assertIsNone(text_of(s, ".guide"), "a table page in place of the guide")
        s.find('.sidebar-row[title="Follow-ups"]').click()
        s.wait_find(".followups")
        s.find('.sidebar-row[title="How it works"]').click()
        wait_text(s, ".guide-card h1", "My founder cockpit")

    def test_a_guide_tile_opens_its_table_with_its_filter(self):
        s = self.start()
        tile = s.wait_find(".recap-pipeline .recap-tile")
        stage = text_of(s, ".recap-pipeline .recap-tile .recap-label")
        tile.click()
        wait_open(s, "Contacts")
        harness.wait_until(lambda: (text_of(s, ".chip-on") or "").startswith(stage), what="the tile's chip")

    def test_the_connect_window_names_the_config_file_and_spaces_its_closing_note(self):
        s = self.start()
        s.find('.deck-header button[title^="Use Corvelo from"]').click()
        s.wait_find(".deck-connect-window")
        hint = s.execute("return document.querySelector('.deck-connect-copy:not(.deck-connect-snippet *)')"
                         ".parentElement.firstChild.textContent;")
        self.assertEqual(hint, "The file: ~/.config/Claude/claude_desktop_config.json ")
        self.assertEqual(s.execute("return getComputedStyle(document.querySelector('.deck-connect-note')).marginTop;"),
                         "14px")
        s.screenshot("app_connect_1320")

    def test_a_line_the_assistant_adds_shows_within_moments_and_is_written_back_unchanged(self):
        s = self.start()
        # The start-up saves are done once the post log's start is on disk.
        harness.wait_until(lambda: b'"since": "2' in read(cockpit_path(env)), what="the start-up saves")
        before = int(sidebar_count(s, "Contacts"))
        assistant = Assistant(env.env)
        self.addCleanup(assistant.close)
        _, replied = assistant.tool("add_line", {"table": "contacts", "cells": {"name": "Nadia Roux",
                                                                               "follow_up": "2000-01-03"}})
        replied_ns = time.time_ns()
        theirs = read(cockpit_path(env))
        self.assertIn(b"Nadia Roux", theirs)
        harness.wait_until(lambda: sidebar_count(s, "Contacts") == str(before + 1), timeout=2.5,
                           what="the contacts count")
        self.assertLess(time.monotonic() - replied, 2.5)
        s.find('.sidebar-row[title="Follow-ups"]').click()
        harness.wait_until(lambda: "Nadia Roux" in (text_of(s, ".followups") or ""), what="the follow-up")
        # The window saves what it adopted: the same bytes, written after the server's reply.
        harness.wait_until(lambda: os.stat(cockpit_path(env)).st_mtime_ns > replied_ns, what="the window's save")
        self.assertEqual(read(cockpit_path(env)), theirs)

    def test_a_crashed_web_process_is_not_the_end_of_the_window(self):
        # WebDriver drops its session with the crashed page, so this looks from outside: the
        # program lives on with a new web process and still keeps the cockpit.
        s = self.start()
        harness.wait_until(lambda: os.path.exists(cockpit_path(env)), what="cockpit.json")
        pids = window_pids(env)
        self.assertEqual(len(pids), 1, pids)
        web = lambda: [pid for pid, comm in children(pids[0]) if comm.startswith("WebKitWebProces")]
        first = web()
        self.assertEqual(len(first), 1, children(pids[0]))
        os.kill(first[0], signal.SIGKILL)
        harness.wait_until(lambda: web() and web() != first, timeout=10, what="a new web process")
        time.sleep(0.5)
        self.assertTrue(os.path.exists(f"/proc/{pids[0]}"), "the window is still there")
        theirs = read(cockpit_path(env)).replace(b'"name": "', b'"name": "Renamed ', 1)
        with open(cockpit_path(env) + ".new", "wb") as f:
            f.write(theirs)
        os.replace(cockpit_path(env) + ".new", cockpit_path(env))
        ino = os.stat(cockpit_path(env)).st_ino
        harness.wait_until(lambda: os.stat(cockpit_path(env)).st_ino != ino, timeout=5,
                           what="the window adopting the file and saving it back")
        self.assertEqual(read(cockpit_path(env)), theirs)


if __name__ == "__main__":
    unittest.main()
