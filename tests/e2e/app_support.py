"""What the whole-window tests of the program share: the program itself under WebDriver,
its cockpit file, and the real assistant server `corvelo mcp` driven over its standard input."""
import json
import os
import subprocess
import time

import harness

BIN = os.environ.get("CORVELO_BIN", "build/bin")
PROGRAM = os.path.join(BIN, "corvelo")


def cockpit_path(env):
    return os.path.join(env.env["XDG_DATA_HOME"], "corvelo", "cockpit.json")


def text_of(s, css):
    return s.execute("const e = document.querySelector(arguments[0]); return e ? e.textContent : null;", css)


def wait_text(s, css, expected, timeout=10):
    return harness.wait_until(lambda: text_of(s, css) == expected, timeout=timeout,
                              what=f"{css} to read {expected!r} (now {text_of(s, css)!r})")


def set_look(env, look):
    """The desktop's look as GSettings gives it, for an environment whose GSETTINGS_BACKEND is
    "keyfile": a key file in its config folder."""
    folder = os.path.join(env.env["XDG_CONFIG_HOME"], "glib-2.0", "settings")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "keyfile"), "w") as f:
        f.write("[org/gnome/desktop/interface]\ncolor-scheme='prefer-%s'\n" % look)


def open_window(env):
    s = env.session(PROGRAM)
    s.wait_ready()
    s.wait_find(".sidebar")
    return s


def sidebar_count(s, title):
    return s.execute("const r = document.querySelector('.sidebar-row[title=\"' + arguments[0] + '\"] .sidebar-count');"
                     "return r ? r.textContent : null;", title)


class Assistant:
    """`corvelo mcp` in the same home as the window, one JSON-RPC line at a time."""

    def __init__(self, env):
        self.proc = subprocess.Popen([PROGRAM, "mcp"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, env=env.env, text=True, bufsize=1)
        self.next_id = 1
        self.call_raw("initialize", {"protocolVersion": "2025-06-18", "capabilities": {},
                                     "clientInfo": {"name": "e2e", "version": "1"}})
        self.proc.stdin.write(json.dumps({"jsonrpc": "2.0", "method": "notifications/initialized"}) + "\n")

    def call_raw(self, method, params):
        rid = self.next_id
        self.next_id += 1
        self.proc.stdin.write(json.dumps({"jsonrpc": "2.0", "id": rid, "method": method, "params": params}) + "\n")
        line = self.proc.stdout.readline()
        reply = json.loads(line)
        assert reply.get("id") == rid, reply
        return reply

    def tool(self, name, arguments):
        """Calls a tool; gives its result and the time its reply arrived."""
        reply = self.call_raw("tools/call", {"name": name, "arguments": arguments})
        at = time.monotonic()
        result = reply["result"]
        assert not result.get("isError"), result
        return result, at

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=10)
        self.proc.stdout.close()


def window_pids(env):
    """The program's window processes started under this environment's home."""
    return harness.programs_under(PROGRAM, env.env["HOME"])


def children(pid):
    out = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            with open(f"/proc/{name}/comm") as f:
                comm = f.read().strip()
        except OSError:
            continue
        if int(fields[1]) == pid:
            out.append((int(name), comm))
    return out
