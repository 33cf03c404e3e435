"""Component trees in the real window: GtkHost with small test components (e2e_app), driven
by WebDriver. Each test starts the program in one mode and looks at the page and at the
state the host renders back into it."""
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

BIN = os.environ.get("CORVELO_E2E_BIN", "build/tests-bin")
ARTIFACTS = os.environ.get("CORVELO_E2E_ARTIFACTS")
APP = os.path.join(BIN, "e2e_app")
env = None


def setUpModule():
    global env
    env = harness.Environment(artifacts=ARTIFACTS).start()


def tearDownModule():
    env.stop()


def text_of(s, css):
    return s.execute("const e = document.querySelector(arguments[0]); return e ? e.textContent : null;", css)


def wait_text(s, css, expected, timeout=10):
    return harness.wait_until(lambda: text_of(s, css) == expected, timeout=timeout,
                              what=f"{css} to read {expected!r} (now {text_of(s, css)!r})")


class Window(unittest.TestCase):
    def start(self, mode):
        s = env.session(APP, [mode])
        self.addCleanup(s.close)
        s.wait_ready()
        s.wait_find("#app [data-ready]")
        return s

    def test_window_settings(self):
        s = self.start("click")
        self.assertEqual(s.execute("return [window.innerWidth, window.innerHeight];"), [1320, 860])
        self.assertEqual(s.execute("return getComputedStyle(document.body).backgroundColor;"),
                         "rgb(250, 240, 230)", "the head content is in the page")
        self.assertEqual(s.url(), "app://main/")

    def test_click_updates_text(self):
        s = self.start("click")
        wait_text(s, "#count", "Clicked 0 times")
        button = s.find("#inc")
        for n in (1, 2, 3):
            button.click()
            wait_text(s, "#count", f"Clicked {n} times")
        s.screenshot("window_click")

    def test_fast_typing_loses_no_keystroke(self):
        s = self.start("typing")
        field = s.find("#field")
        typed = "The quick brown fox jumps over a lazy dog"[:40]
        self.assertEqual(len(typed), 40)
        field.send_keys(typed)
        # The host stores every keystroke and renders what it has back into the page.
        wait_text(s, "#stored", typed)
        wait_text(s, "#strokes", "40")
        self.assertEqual(text_of(s, "#one-at-a-time"), "yes", "every keystroke reached the handler in order")
        self.assertEqual(field.prop("value"), typed)
        self.assertEqual(s.execute("return document.activeElement.id;"), "field")
        s.screenshot("window_typing")
        # Typing on after the host caught up still lands at the end.
        field.send_keys("!")
        wait_text(s, "#stored", typed + "!")
        self.assertEqual(field.prop("value"), typed + "!")

    def test_fast_typing_into_a_transforming_slow_input(self):
        s = self.start("typing")
        field = s.find("#shout")
        typed = "abcdefghijklmnopqrstuvwxyz0123456789abcd"
        field.send_keys(typed)
        wait_text(s, "#shouted", typed.upper())
        harness.wait_until(lambda: field.prop("value") == typed.upper(),
                           what=f"the input to read the host's text (now {field.prop('value')!r})")
        field.send_keys("z")
        wait_text(s, "#shouted", typed.upper() + "Z")

    def test_keystrokes_faster_than_the_host_lose_nothing(self):
        # Typed by the page itself, one character per task, far faster than the host answers:
        # every character lands on the input's current text, so applying an old value would
        # drop characters.
        s = self.start("typing")
        typed = "abcdefghijklmnopqrstuvwxyz0123456789abcd"
        s.execute("""
            const field = document.getElementById('shout'), text = arguments[0];
            field.focus();
            let i = 0;
            (function key() {
              if (i >= text.length) return;
              field.value += text[i++];
              field.dispatchEvent(new InputEvent('input', {bubbles: true, inputType: 'insertText'}));
              setTimeout(key, 0);
            })();""", typed)
        wait_text(s, "#shouted", typed.upper(), timeout=20)
        harness.wait_until(lambda: s.find("#shout").prop("value") == typed.upper(),
                           what="the input to end on the host's text")

    def test_keyed_reorder_keeps_focus(self):
        s = self.start("keyed")
        # Rows are sorted longest text first; typing into the shortest row moves it up.
        order = lambda: s.execute("return [...document.querySelectorAll('#rows li input')].map(i => i.value);")
        self.assertEqual(order(), ["aaaa", "bbb", "cc"])
        moving = s.find_all("#rows li input")[2]
        identity = s.execute("arguments[0].__mark = 'same node'; return arguments[0].value;", moving.as_arg())
        self.assertEqual(identity, "cc")
        moving.click()
        s.execute("arguments[0].setSelectionRange(2, 2);", moving.as_arg())
        s.keys("xyz")
        harness.wait_until(lambda: order() == ["ccxyz", "aaaa", "bbb"], what="the row to move up")
        active = s.execute("const a = document.activeElement;"
                           "return [a.value, a.__mark, a.selectionStart, a.closest('li').dataset.key];")
        self.assertEqual(active, ["ccxyz", "same node", 5, "c"])
        wait_text(s, "#first", "c")
        s.keys("!")
        harness.wait_until(lambda: order()[0] == "ccxyz!", what="typing to continue in the moved row")
        s.screenshot("window_keyed")

    def test_escape_reaches_live_subscribers_only(self):
        s = self.start("escape")
        wait_text(s, "#closes", "a=0 b=0")
        self.assertEqual(s.execute("return [typeof window._deckEscape0, typeof window._deckEscape1];"),
                         ["function", "function"])
        s.find("#other").click()
        s.keys("q")
        s.keys("\ue00c")  # Escape
        wait_text(s, "#closes", "a=1 b=1")
        # Drop subscriber b: its page listener stays, but what it sends is ignored.
        s.find("#drop").click()
        wait_text(s, "#b-state", "b gone")
        s.keys("\ue00c")
        wait_text(s, "#closes", "a=2 b=1")
        # A modifier held with Escape still counts.
        s._call("POST", "/actions", {"actions": [{"type": "key", "id": "kbd", "actions": [
            {"type": "keyDown", "value": "\ue008"}, {"type": "keyDown", "value": "\ue00c"},
            {"type": "keyUp", "value": "\ue00c"}, {"type": "keyUp", "value": "\ue008"}]}]})
        wait_text(s, "#closes", "a=3 b=1")
        # One more Escape reaches a alone: b's would have arrived before it.
        s.keys("\ue00c")
        wait_text(s, "#closes", "a=4 b=1")
        s.screenshot("window_escape")

    def test_outside_navigation_leaves_the_page_in_place(self):
        s = self.start("click")
        s.find("#inc").click()
        wait_text(s, "#count", "Clicked 1 times")
        s.find("#outside").click()
        s.find("#outside-new").click()
        s.execute("window.location.assign('https://example.invalid/elsewhere');"
                  "window.open('https://example.invalid/popup');")
        # The links the user clicked went to the browser; the scripted ones went nowhere.
        wait_text(s, "#handed-out", "https://example.invalid/outside https://example.invalid/new ")
        time.sleep(0.3)
        self.assertEqual(s.url(), "app://main/")
        s.find("#inc").click()
        wait_text(s, "#count", "Clicked 2 times")
        self.assertEqual(text_of(s, "#handed-out"), "https://example.invalid/outside https://example.invalid/new ")
        s.screenshot("window_after_navigation")


class Process(unittest.TestCase):
    def test_closing_the_window_ends_the_process_with_0(self):
        proc = subprocess.run([APP, "close"], env=env.env, capture_output=True, timeout=60)
        self.assertEqual(proc.returncode, 0, proc.stderr.decode(errors="replace")[-2000:])


if __name__ == "__main__":
    unittest.main(verbosity=2)
