"""The header, the settings window and the connect window in the real window: the program
itself (bin/corvelo), driven by WebDriver under Xvfb."""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import harness  # noqa: E402

BIN = os.environ.get("CORVELO_E2E_BIN", "build/tests-bin")
PROGRAM = os.environ.get("CORVELO_E2E_PROGRAM", "build/bin/corvelo")
ARTIFACTS = os.environ.get("CORVELO_E2E_ARTIFACTS")
ESCAPE = "\ue00c"
env = None


def setUpModule():
    global env
    env = harness.Environment(artifacts=ARTIFACTS).start()
    # A stand-in default application for plain text that records what it was asked to open.
    home = env.env["HOME"]
    record = os.path.join(env.root, "text-editor.out")
    editor = os.path.join(env.root, "text-editor")
    with open(editor, "w") as f:
        f.write(f"#!/bin/sh\nprintf '%s' \"$1\" > {record}.tmp && mv {record}.tmp {record}\n")
    os.chmod(editor, 0o755)
    apps = os.path.join(env.env["XDG_DATA_HOME"], "applications")
    os.makedirs(apps, exist_ok=True)
    with open(os.path.join(apps, "corvelo-test-text.desktop"), "w") as f:
        f.write(f"[Desktop Entry]\nType=Application\nName=Text\nExec={editor} %f\nMimeType=text/plain;\nNoDisplay=true\n")
    with open(os.path.join(env.env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as f:
        f.write("[Default Applications]\ntext/plain=corvelo-test-text.desktop\n")
    env.text_record = record
    assert home


def tearDownModule():
    env.stop()


def js(s, script, *args):
    return s.execute(script, *args)


def text_of(s, css):
    return js(s, "const e = document.querySelector(arguments[0]); return e ? e.textContent : null;", css)


def count(s, css):
    return js(s, "return document.querySelectorAll(arguments[0]).length;", css)


def click_at(s, x, y):
    """A pointer click at a point of the viewport (WebDriver clicks elements at their centre)."""
    s._call("POST", "/actions", {"actions": [{"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
                                              "actions": [{"type": "pointerMove", "x": x, "y": y, "origin": "viewport"},
                                                          {"type": "pointerDown", "button": 0},
                                                          {"type": "pointerUp", "button": 0}]}]})
    s._call("DELETE", "/actions")


def set_look(s, light):
    if js(s, "return document.body.classList.contains('light');") != light:
        s.find(".deck-icon").click()
        s.wait_find(".deck-set-window")
        s.find(".deck-set-seg button:nth-child(2)" if light else ".deck-set-seg button:nth-child(1)").click()
        harness.wait_until(lambda: js(s, "return document.body.classList.contains('light');") == light, what="the look")
        s.find(".deck-set-close").click()
        harness.wait_until(lambda: count(s, ".deck-set-backdrop") == 0, what="the settings window to close")


class ShellWindows(unittest.TestCase):
    def start(self):
        s = env.session(os.path.abspath(PROGRAM))
        self.addCleanup(s.close)
        s.wait_ready()
        s.wait_find(".deck-header .deck-icon")
        return s

    def test_the_bar_holds_the_gear_mcp_and_feedback(self):
        s = self.start()
        kids = js(s, "return [...document.querySelectorAll('.deck-right > *')].map(e => e.textContent.trim());")
        self.assertEqual(kids, ["", "MCP", "Feedback"])
        href = js(s, "return document.querySelector('a.deck-btn').getAttribute('href');")
        self.assertEqual(href, "https://velmora.app/en/contact?service=tools&app=Corvelo&v=0.1.5")
        self.assertEqual(js(s, "return getComputedStyle(document.querySelector('.deck-header')).height;"), "44px")

    def test_settings_open_close_and_switch_the_look(self):
        s = self.start()
        s.find(".deck-icon").click()
        s.wait_find(".deck-set-window")
        self.assertEqual(text_of(s, ".deck-set-general .deck-set-muted"), "Corvelo v0.1.5")
        self.assertEqual(text_of(s, ".deck-set-btn"), "Show the cockpit file")
        s.find(".deck-set-seg button:nth-child(1)").click()
        harness.wait_until(lambda: not js(s, "return document.body.classList.contains('light');"), what="the dark look")
        s.screenshot("settings_dark")
        s.find(".deck-set-head h2").click()  # inside the window: stays open
        self.assertEqual(count(s, ".deck-set-window"), 1)
        s.find(".deck-set-seg button:nth-child(2)").click()
        harness.wait_until(lambda: js(s, "return document.body.classList.contains('light');"), what="the light look")
        harness.wait_until(lambda: js(s, "return document.querySelector('.deck-set-seg button:nth-child(2)').className;")
                           == "deck-on", what="the mark on Light")
        s.screenshot("settings_light")
        click_at(s, 6, 300)  # the backdrop beside the window
        harness.wait_until(lambda: count(s, ".deck-set-backdrop") == 0, what="the backdrop click to close")
        s.find(".deck-icon").click()
        s.wait_find(".deck-set-window")
        self.assertEqual(js(s, "return document.querySelector('.deck-set-seg button:nth-child(2)').className;"), "deck-on",
                         "the look picked stays")
        s.keys(ESCAPE)
        harness.wait_until(lambda: count(s, ".deck-set-backdrop") == 0, what="Escape to close")

    def test_one_escape_closes_the_settings_window_and_the_editor_panel(self):
        s = self.start()
        opened = js(s, "const t = document.querySelector('.sidebar button[title=Contacts]');"
                       "if (t) t.click(); return !!t;")
        self.assertTrue(opened, "the sidebar has a Contacts row")
        row = s.wait_find("tbody tr:not(.lines-spacer) td, .card")
        row.click()
        s.wait_find(".detail-col")
        s.find(".deck-icon").click()
        s.wait_find(".deck-set-window")
        s.keys(ESCAPE)
        harness.wait_until(lambda: count(s, ".deck-set-backdrop") == 0 and count(s, ".detail-col") == 0,
                           what="one Escape to close both")

    def test_connect_window_copies_a_snippet_and_opens_the_config_file(self):
        s = self.start()
        set_look(s, False)
        s.find(".deck-right > button:nth-child(2)").click()
        s.wait_find(".deck-connect-window")
        self.assertEqual(text_of(s, ".deck-modal-head h2"), "Use Corvelo from Claude or Codex")
        snippet = text_of(s, ".deck-connect-snippet pre")
        self.assertIn(os.path.realpath(PROGRAM), snippet)
        s.screenshot("connect_dark")
        s.find(".deck-connect-snippet .deck-connect-copy").click()
        harness.wait_until(lambda: text_of(s, ".deck-connect-snippet .deck-connect-copy") == "Copied ✓", what="Copied ✓")
        self.assertEqual(text_of(s, ".deck-connect-step:nth-child(3) .deck-connect-copy"), "Copy")

        def clipboard():
            r = subprocess.run([os.path.join(BIN, "e2e_clipboard")], env=env.env, capture_output=True, timeout=10)
            return r.stdout.decode() if r.returncode == 0 else None
        harness.wait_until(lambda: clipboard() == snippet, what="the snippet on the clipboard")

        config = os.path.join(env.env["XDG_CONFIG_HOME"], "Claude", "claude_desktop_config.json")
        self.assertFalse(os.path.exists(config))
        s.find(".deck-modal-hint > .deck-connect-copy").click()
        harness.wait_until(lambda: os.path.exists(env.text_record), what="the text editor to start")
        with open(config, "rb") as f:
            self.assertEqual(f.read(), b'{\n  "mcpServers": {}\n}\n')
        with open(env.text_record) as f:
            self.assertEqual(f.read(), config)
        s.keys(ESCAPE)
        harness.wait_until(lambda: count(s, ".deck-connect-window") == 0, what="Escape to close")

    def test_screenshots_of_both_windows_in_the_light_look(self):
        s = self.start()
        set_look(s, True)
        s.find(".deck-right > button:nth-child(2)").click()
        s.wait_find(".deck-connect-window")
        s.screenshot("connect_light")
        self.assertEqual(js(s, "return getComputedStyle(document.querySelector('.deck-modal-backdrop')).zIndex;"), "1000")


if __name__ == "__main__":
    unittest.main(verbosity=2)
