"""The window and the assistant server writing one cockpit at once: the owner types steadily in
one contact's next step while `corvelo mcp` adds contacts and changes others every 200 to
500 ms. Every change either side reported must be in the final file, and the window must show
that file. Shared by the whole-window test and the benchmark."""
import json
import os
import random
import threading
import time

import harness
from app_support import Assistant, cockpit_path, sidebar_count, text_of

START = {
    "goals": [{"id": 1, "cells": {"goal": "Ship the beta", "priority": "1", "status": "To do", "week": "W10"}}],
    "actions": [],
    "signals": [],
    "questions": [],
    "contacts": [
        {"id": 20, "cells": {"name": "Typed Here", "stage": "Lead"}},
        {"id": 21, "cells": {"name": "Ann Lee", "stage": "Contacted"}},
        {"id": 22, "cells": {"name": "Bob Stone", "stage": "Lead"}},
    ],
    "posts": {"since": "2026-01-05", "logged": []},
}
TYPED_ID = 20
STAGES = ["Lead", "Contacted", "In conversation", "Proposal sent", "Client"]

# The panel's editors by their caption.
FIELD = ("(function (caption) { for (const f of document.querySelectorAll('.detail-body > .field'))"
         " if (f.firstElementChild && f.firstElementChild.textContent === caption) return f; return null; })")


def read_file(env):
    try:
        with open(cockpit_path(env), encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def write_start(env):
    os.makedirs(os.path.dirname(cockpit_path(env)), exist_ok=True)
    with open(cockpit_path(env), "w", encoding="utf-8") as f:
        json.dump(START, f, indent=2)


def open_typed_line(s):
    """Opens the contacts page and the typed line's editor; gives its Next step control."""
    s.wait_find(".sidebar")
    s.find('.sidebar button[title="Contacts"]').click()
    find = ("for (const b of document.querySelectorAll('tr.row .row-open'))"
            " if (b.textContent === arguments[0]) return b; return null;")
    ref = harness.wait_until(lambda: s.execute(find, "Typed Here"), what="the typed line's row")
    harness.Element(s, ref[harness.ELEMENT_KEY]).click()
    harness.wait_until(lambda: text_of(s, ".detail-col .col-title") == "Typed Here", what="the editor")
    ref = s.execute(f"const f = {FIELD}(arguments[0]); return f && f.querySelector('input, textarea');", "Next step")
    assert ref is not None, "the Next step control"
    control = harness.Element(s, ref[harness.ELEMENT_KEY])
    control.click()
    return control


class AssistantSide(threading.Thread):
    """Adds a contact or changes one of its own lines or the untyped contacts, every 200 to
    500 ms, and notes what each answer reported as done."""

    def __init__(self, env, seconds, seed):
        super().__init__(daemon=True)
        self.assistant = Assistant(env.env)
        self.seconds = seconds
        self.rng = random.Random(seed)
        self.expected = {}  # line id -> the cells as the assistant last set them
        self.added_ids = []
        self.reported = 0
        self.error = None

    def run(self):
        try:
            end = time.monotonic() + self.seconds
            n = 0
            while time.monotonic() < end:
                n += 1
                ours = list(self.expected) + [21, 22]
                if n % 3 == 1 or not self.added_ids:
                    result, _ = self.assistant.tool("add_line", {"table": "contacts",
                                                                 "cells": {"name": f"Assistant {n}"}})
                    line = json.loads(result["content"][0]["text"])
                    self.added_ids.append(line["id"])
                    self.expected.setdefault(line["id"], {})["name"] = f"Assistant {n}"
                else:
                    target = self.rng.choice(ours)
                    cells = {"next": f"Step {n}"} if n % 2 else {"stage": self.rng.choice(STAGES)}
                    self.assistant.tool("update_line", {"table": "contacts", "id": target, "cells": cells})
                    self.expected.setdefault(target, {}).update(cells)
                self.reported += 1
                time.sleep(self.rng.uniform(0.2, 0.5))
        except Exception as e:  # noqa: BLE001 - reported by the caller
            self.error = e
        finally:
            self.assistant.close()


def run(env, s, seconds, keys_per_second, seed=7):
    """Runs both writers for `seconds`; gives (typed text, assistant, final file)."""
    control = open_typed_line(s)
    assistant = AssistantSide(env, seconds, seed)
    typed = ""
    assistant.start()
    end = time.monotonic() + seconds
    next_key = time.monotonic()
    i = 0
    while time.monotonic() < end:
        key = "abcdefghijklmnopqrstuvwxyz"[i % 26]
        control.send_keys(key)
        typed += key
        i += 1
        next_key += 1.0 / keys_per_second
        time.sleep(max(0.0, next_key - time.monotonic()))
    assistant.join(timeout=30)
    if assistant.error:
        raise assistant.error
    # Both have stopped: the window's saves and the file settle on one document.
    harness.wait_until(lambda: (read_file(env) or {}).get("contacts") and
                       cell(read_file(env), TYPED_ID, "next") == typed, timeout=10,
                       what="the typed text in the file")
    final = read_file(env)
    return typed, assistant, final


def cell(doc, line_id, key):
    for row in doc["contacts"]:
        if row["id"] == line_id:
            return row["cells"].get(key, "")
    return None


def lost_changes(assistant, final):
    """The assistant's reported changes that the final file does not hold."""
    lost = []
    for line_id, cells in assistant.expected.items():
        for key, value in cells.items():
            if cell(final, line_id, key) != value:
                lost.append((line_id, key, value, cell(final, line_id, key)))
    return lost


def window_shows(s, final):
    """Whether the window shows the final file: the contacts count and the typed field."""
    value = s.execute(f"const f = {FIELD}(arguments[0]); const c = f && f.querySelector('input, textarea');"
                      " return c ? c.value : null;", "Next step")
    return sidebar_count(s, "Contacts") == str(len(final["contacts"])) and value == cell(final, TYPED_ID, "next")
