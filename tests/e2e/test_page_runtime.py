"""The page runtime in the real web view, fed hand-written host messages.

The program behind the page (e2e_page_host) hands every page message back into the page as
window.__hostlog, so each test sees exactly what the page would have sent to the host.
"""
import json
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

BIN = os.environ.get("CORVELO_E2E_BIN", "build/tests-bin")
ARTIFACTS = os.environ.get("CORVELO_E2E_ARTIFACTS")
env = None


def setUpModule():
    global env
    env = harness.Environment(artifacts=ARTIFACTS).start()


def tearDownModule():
    env.stop()


def batch(seq, *edits):
    return {"t": "batch", "seq": seq, "edits": list(edits)}


class PageRuntime(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.s = env.session(os.path.join(BIN, "e2e_page_host"))
        cls.s.wait_ready()

    @classmethod
    def tearDownClass(cls):
        cls.s.close()

    def setUp(self):
        # Each test starts from an empty mount container; ids never repeat across tests.
        self.s.execute("document.getElementById('app').replaceChildren(); window.__hostlog = [];")
        base = getattr(PageRuntime, "_next", 1000)
        PageRuntime._next = base + 1000
        self.base = base

    def recv(self, *messages):
        for m in messages:
            self.s.execute("window.__corvelo.recv(arguments[0]);", m)

    def log(self, t=None):
        entries = self.s.execute("return window.__hostlog || [];")
        return [e for e in entries if t is None or e.get("t") == t]

    def wait_log(self, n, t="ev"):
        return harness.wait_until(lambda: (lambda l: l if len(l) >= n else None)(self.log(t)),
                                  what=f"{n} page messages")

    def html(self):
        return self.s.execute("return document.getElementById('app').innerHTML;")

    def test_batch_builds_nodes_and_keeps_text_as_text(self):
        b = self.base
        svg = "http://www.w3.org/2000/svg"
        self.recv(batch(0,
                        ["el", b + 1, "div"], ["at", b + 1, "class", "box"], ["in", 0, b + 1, 0],
                        ["tx", b + 2, "<b>not bold</b> & \u00e9\u2028"], ["in", b + 1, b + 2, 0],
                        ["el", b + 3, "input"], ["pr", b + 3, "value", "typed"], ["in", b + 1, b + 3, 0],
                        ["ns", b + 4, "svg", svg], ["at", b + 4, "viewBox", "0 0 2 2"], ["in", b + 1, b + 4, b + 2],
                        ["el", b + 5, "input"], ["at", b + 5, "type", "checkbox"],
                        ["pr", b + 5, "checked", True], ["in", b + 1, b + 5, 0]))
        state = self.s.execute("""
            const box = document.querySelector('#app > div.box');
            const inputs = box.querySelectorAll('input');
            return {children: [...box.childNodes].map(n => n.nodeName),
                    text: box.textContent, bold: box.querySelectorAll('b').length,
                    value: inputs[0].value, valueAttr: inputs[0].getAttribute('value'),
                    checked: inputs[1].checked, svgNs: box.firstChild.namespaceURI};""")
        self.assertEqual(state["children"], ["svg", "#text", "INPUT", "INPUT"])
        self.assertEqual(state["text"], "<b>not bold</b> & \u00e9\u2028")
        self.assertEqual(state["bold"], 0)
        self.assertEqual(state["value"], "typed")
        self.assertIsNone(state["valueAttr"], "value is a property, never an attribute")
        self.assertTrue(state["checked"])
        self.assertEqual(state["svgNs"], svg)

        # Text and attribute edits, attribute removal, detaching a subtree.
        self.recv(batch(0, ["st", b + 2, "plain"], ["ra", b + 1, "class"], ["at", b + 1, "title", "t"],
                        ["rm", b + 4]))
        state = self.s.execute("""
            const box = document.querySelector('#app > div');
            return {cls: box.getAttribute('class'), title: box.title, text: box.textContent,
                    svg: box.querySelectorAll('svg').length};""")
        self.assertEqual(state, {"cls": None, "title": "t", "text": "plain", "svg": 0})

    def test_moves_keep_node_identity_and_focus(self):
        b = self.base
        edits = [["el", b, "ul"], ["in", 0, b, 0]]
        for i in range(1, 4):
            edits += [["el", b + i, "li"], ["el", b + 10 + i, "input"], ["pr", b + 10 + i, "value", f"row{i}"],
                      ["in", b + i, b + 10 + i, 0], ["in", b, b + i, 0]]
        self.recv(batch(0, *edits))
        second = self.s.find_all("#app li input")[1]
        second.click()
        self.s.execute("arguments[0].setSelectionRange(2, 3); arguments[0].__mark = 'kept';", second.as_arg())
        # Row 2 moves to the end, then row 3 moves to the front.
        self.recv(batch(0, ["in", b, b + 2, 0], ["in", b, b + 3, b + 1]))
        state = self.s.execute("""
            const a = document.activeElement;
            return {order: [...document.querySelectorAll('#app li input')].map(i => i.value),
                    active: a.value, mark: a.__mark, start: a.selectionStart, end: a.selectionEnd};""")
        self.assertEqual(state["order"], ["row3", "row1", "row2"])
        self.assertEqual(state["active"], "row2")
        self.assertEqual(state["mark"], "kept")
        self.assertEqual((state["start"], state["end"]), (2, 3))

        # A scrolled element keeps its scroll position when it moves.
        self.recv(batch(0, ["el", b + 20, "div"], ["at", b + 20, "style", "height: 40px; overflow: auto"],
                        ["el", b + 21, "div"], ["at", b + 21, "style", "height: 400px"],
                        ["in", b + 20, b + 21, 0], ["in", 0, b + 20, 0]))
        self.s.execute("document.querySelector('#app > div').scrollTop = 120;")
        self.recv(batch(0, ["in", 0, b + 20, b]))
        self.assertEqual(self.s.execute("const d = document.querySelector('#app > div');"
                                        "return [d.nextSibling.tagName, d.scrollTop];"), ["UL", 120])

        # A node moved out of a subtree before the subtree goes stays usable.
        self.recv(batch(0, ["in", 0, b + 11, 0], ["rm", b]))
        self.recv(batch(0, ["pr", b + 11, "value", "survivor"]))
        self.assertEqual(self.s.execute("return document.querySelector('#app > input').value;"), "survivor")

    def test_events_are_delegated_with_sequence_numbers(self):
        b = self.base
        self.recv(batch(0, ["el", b + 1, "button"], ["el", b + 2, "span"], ["tx", b + 3, "press"],
                        ["in", b + 2, b + 3, 0], ["in", b + 1, b + 2, 0], ["in", 0, b + 1, 0],
                        ["el", b + 4, "input"], ["in", 0, b + 4, 0],
                        ["el", b + 5, "select"], ["in", 0, b + 5, 0]))
        self.recv(batch(0, ["el", b + 6, "option"], ["pr", b + 6, "value", "x"], ["in", b + 5, b + 6, 0],
                        ["el", b + 7, "option"], ["pr", b + 7, "value", "y"], ["in", b + 5, b + 7, 0]))
        self.s.find("#app span").click()
        # An element the page made itself (not the host) reports its host ancestor.
        self.s.execute("const i = document.createElement('i'); i.textContent = 'page';"
                       "document.querySelector('#app button').appendChild(i);")
        self.s.find("#app button i").click()
        inp = self.s.find("#app input")
        inp.send_keys("hi")
        self.s.execute("const s = arguments[0]; s.value = 'y';"
                       "s.dispatchEvent(new Event('change', {bubbles: true}));",
                       self.s.find("#app select").as_arg())
        evs = self.wait_log(5)
        kinds = [(e["type"], e["id"], e.get("value")) for e in evs]
        self.assertEqual(kinds[0], ("click", b + 2, None))
        self.assertEqual(kinds[1], ("click", b + 1, None))
        self.assertIn(("input", b + 4, "h"), kinds)
        self.assertIn(("input", b + 4, "hi"), kinds)
        self.assertEqual(kinds[-1], ("change", b + 5, "y"))
        seqs = [e["seq"] for e in evs]
        self.assertEqual(seqs, list(range(seqs[0], seqs[0] + len(seqs))), "seq counts up by one")

    def test_controlled_value_rules(self):
        b = self.base
        self.recv(batch(0, ["el", b + 1, "input"], ["in", 0, b + 1, 0]))
        inp = self.s.find("#app input")
        inp.send_keys("abc")
        evs = self.wait_log(3)
        last = evs[-1]["seq"]
        # A batch made before the newest keystroke must not take it back.
        self.recv(batch(last - 1, ["pr", b + 1, "value", "ab"]))
        self.assertEqual(inp.prop("value"), "abc")
        # Equal value: left alone, so the caret stays where the user put it.
        self.s.execute("arguments[0].setSelectionRange(1, 1);", inp.as_arg())
        self.recv(batch(last, ["pr", b + 1, "value", "abc"]))
        self.assertEqual(self.s.execute("return arguments[0].selectionStart;", inp.as_arg()), 1)
        # A batch that has seen every keystroke may change the value.
        self.recv(batch(last, ["pr", b + 1, "value", "ABC"]))
        self.assertEqual(inp.prop("value"), "ABC")

        # During an IME composition no value is set; the composed text is reported at its end.
        self.s.execute("arguments[0].dispatchEvent(new CompositionEvent('compositionstart', {bubbles: true}));",
                       inp.as_arg())
        self.recv(batch(last + 100, ["pr", b + 1, "value", "host"]))
        self.assertEqual(inp.prop("value"), "ABC")
        self.s.execute("const i = arguments[0]; i.value = 'ABC\u65e5\u672c';"
                       "i.dispatchEvent(new CompositionEvent('compositionend', {bubbles: true}));", inp.as_arg())
        evs = self.wait_log(4)
        self.assertEqual((evs[-1]["type"], evs[-1]["value"]), ("input", "ABC\u65e5\u672c"))
        self.recv(batch(evs[-1]["seq"], ["pr", b + 1, "value", "host"]))
        self.assertEqual(inp.prop("value"), "host")

    def test_select_value_set_before_its_options_arrive(self):
        # A new select gets its value before its children exist; the page still shows it.
        b = self.base
        edits = [["el", b, "select"], ["pr", b, "value", "b"]]
        for i, v in enumerate(("a", "b", "c"), start=1):
            edits += [["el", b + i, "option"], ["pr", b + i, "value", v], ["tx", b + 10 + i, v.upper()],
                      ["in", b + i, b + 10 + i, 0], ["in", b, b + i, 0]]
        edits.append(["in", 0, b, 0])
        self.recv(batch(0, *edits))
        sel = self.s.find("#app select")
        self.assertEqual(sel.prop("value"), "b")
        # Options added later keep the host's choice; a user's newer choice is not undone.
        self.recv(batch(0, ["el", b + 4, "option"], ["pr", b + 4, "value", "d"], ["in", b, b + 4, b + 1]))
        self.assertEqual(sel.prop("value"), "b")
        self.s.execute("const s = arguments[0]; s.value = 'c'; s.dispatchEvent(new Event('input', {bubbles: true}));",
                       sel.as_arg())
        seq = self.wait_log(1)[-1]["seq"]
        self.recv(batch(seq - 1, ["el", b + 5, "option"], ["pr", b + 5, "value", "e"], ["in", b, b + 5, 0]))
        self.assertEqual(sel.prop("value"), "c")
        # Once the host has seen the choice, it stands for later batches too.
        self.recv(batch(seq, ["el", b + 6, "option"], ["pr", b + 6, "value", "f"], ["in", b, b + 6, 0]))
        self.assertEqual(sel.prop("value"), "c")

    def test_a_value_set_on_an_element_is_its_value_whatever_its_text(self):
        # An option without a value of its own reads its text, so a value that reads the same
        # before the text arrives (or equal to the text) must still be written.
        b = self.base
        cases = [  # (value set, set after the text is in, text, text changed to later)
            ("", False, "No one in particular", None),
            ("", False, "None", "Nothing"),
            ("Ann", True, "Ann", "Annabel"),
            ("21", False, "Ann Lee", None),
        ]
        edits = [["el", b, "select"], ["pr", b, "value", ""]]
        for i, (v, after, t, _) in enumerate(cases, start=1):
            value, text = ["pr", b + i, "value", v], [["tx", b + 10 + i, t], ["in", b + i, b + 10 + i, 0]]
            edits += [["el", b + i, "option"]] + (text + [value] if after else [value] + text) + [["in", b, b + i, 0]]
        edits += [["in", 0, b, 0],
                  ["el", b + 30, "button"], ["pr", b + 30, "value", ""], ["tx", b + 31, "Go"],
                  ["in", b + 30, b + 31, 0], ["in", 0, b + 30, 0]]
        self.recv(batch(0, *edits))
        self.recv(batch(0, *[["st", b + 10 + i, later] for i, (_, _, _, later) in enumerate(cases, start=1) if later]))
        state = self.s.execute("""
            const s = document.querySelector('#app select');
            return {values: [...s.options].map(o => o.value), index: s.selectedIndex, value: s.value,
                    shown: s.selectedOptions.length ? s.selectedOptions[0].textContent : null,
                    button: document.querySelector('#app button').value};""")
        self.assertEqual(state["values"], [v for v, _, _, _ in cases])
        # An empty select value picks the first option, the one whose value is empty.
        self.assertEqual((state["index"], state["value"], state["shown"]), (0, "", "No one in particular"))
        self.assertEqual(state["button"], "")

        # The user's pick of the empty option is reported as empty, after picking another.
        sel = self.s.find("#app select")
        for pick in (3, 0):
            self.s.execute("const s = arguments[0]; s.selectedIndex = arguments[1];"
                           "s.dispatchEvent(new Event('change', {bubbles: true}));", sel.as_arg(), pick)
        evs = self.wait_log(2)
        self.assertEqual([e["value"] for e in evs[-2:]], ["21", ""])

    def test_scripts_and_channels(self):
        self.recv({"t": "run", "js": "window.__ran = (window.__ran || 0) + 1;"},
                  {"t": "run", "js": "throw new Error('broken script');"},
                  {"t": "open", "ch": 7, "js": "send({hello: [1, 'two']}); window.__send7 = send;"
                                              "return () => { window.__cleaned = 7; };"},
                  {"t": "open", "ch": 8, "js": "window.__send8 = send;"})
        self.s.execute("window.__send8(true); window.__send8('x');")
        self.recv({"t": "close", "ch": 7})
        self.s.execute("window.__send7('after close'); window.__send8(null);")
        msgs = harness.wait_until(lambda: (lambda l: l if len(l) >= 4 else None)(self.log("ch")),
                                  what="channel messages")
        self.assertEqual([(m["ch"], m["msg"]) for m in msgs],
                         [(7, {"hello": [1, "two"]}), (8, True), (8, "x"), (8, None)])
        self.assertEqual(self.s.execute("return [window.__ran, window.__cleaned];"), [1, 7])

    def test_page_stays_on_its_own_address(self):
        b = self.base
        self.recv(batch(0, ["el", b + 1, "a"], ["at", b + 1, "href", "https://example.invalid/outside"],
                        ["tx", b + 2, "out"], ["in", b + 1, b + 2, 0], ["in", 0, b + 1, 0],
                        ["el", b + 3, "a"], ["at", b + 3, "href", "https://example.invalid/new"],
                        ["at", b + 3, "target", "_blank"], ["tx", b + 4, "new"], ["in", b + 3, b + 4, 0],
                        ["in", 0, b + 3, 0]))
        self.s.execute("window.__marker = 'still here';")
        self.s.find("#app a").click()
        self.s.find_all("#app a")[1].click()
        opened = self.s.execute("window.location.href = 'https://example.invalid/'; "
                                "return window.open('https://example.invalid/') === null;")
        self.assertTrue(opened, "no new window")
        prevented = self.s.execute("const e = new MouseEvent('contextmenu', {bubbles: true, cancelable: true});"
                                   "document.body.dispatchEvent(e); return e.defaultPrevented;")
        self.assertTrue(prevented, "the page's context menu is suppressed")
        self.assertEqual(self.s.url(), "app://main/")
        self.assertEqual(self.s.execute("return window.__marker;"), "still here")
        self.assertEqual(len(self.s.execute("return window.__hostlog.filter(m => m.t === 'ready');")), 0)
        # The two links the user clicked went out to the browser; the scripted ones did not.
        outside = harness.wait_until(lambda: (lambda l: l if len(l) >= 2 else None)(self.log("outside")),
                                     what="links handed to the browser")
        self.assertEqual(sorted(m["uri"] for m in outside),
                         ["https://example.invalid/new", "https://example.invalid/outside"])
        self.s.screenshot("page_runtime_after_navigation")


if __name__ == "__main__":
    unittest.main(verbosity=2)
