"""What the whole-window tests of the program share: the program itself under WebDriver,
its cockpit file, the real assistant server `corvelo mcp` driven over its standard input, a
stand-in desktop portal for the light and dark looks, and local servers in place of the
maker's."""
import http.server
import json
import os
import subprocess
import threading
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

    def __init__(self, environ, program=PROGRAM):
        self.proc = subprocess.Popen([program, "mcp"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, env=environ, text=True, bufsize=1)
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


BUS_CONF = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:dir={root}</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/>
<allow own="*"/></policy></busconfig>
"""


class Look:
    """A private session bus with a stand-in desktop portal whose color-scheme the test sets;
    started before the environment, so the window finds it, and ended with it. The desktop
    prefers light at first."""

    def __init__(self, env, tests_bin):
        conf = os.path.join(env.root, "bus.conf")
        with open(conf, "w") as f:
            f.write(BUS_CONF.format(root=env.root))
        self.bus = subprocess.Popen(["dbus-daemon", f"--config-file={conf}", "--nofork", "--print-address=1"],
                                    stdout=subprocess.PIPE, text=True, env=env.env)
        env.env["DBUS_SESSION_BUS_ADDRESS"] = self.bus.stdout.readline().strip()
        self.portal = subprocess.Popen([os.path.join(tests_bin, "e2e_fake_portal"), "2"], stdin=subprocess.PIPE,
                                       stdout=subprocess.PIPE, text=True, bufsize=1, env=env.env)
        assert self.portal.stdout.readline().strip() == "ready"
        env.helpers += [self.bus, self.portal]

    def set_scheme(self, value):
        """1: dark, 2: light, 0: no preference."""
        self.portal.stdin.write(f"{value}\n")
        assert self.portal.stdout.readline().strip() == f"set {value}"


def resize(s, width):
    s._call("POST", "/window/rect", {"width": width, "height": 860})
    harness.wait_until(lambda: s.execute("return window.innerWidth;") == width, what=f"a {width} px wide window")


class Refusing(http.server.BaseHTTPRequestHandler):
    """A stand-in proxy that refuses every request, so that nothing leaves the machine."""

    seen = []  # (request line, User-Agent)

    def refuse(self):
        Refusing.seen.append((self.requestline, self.headers.get("User-Agent")))
        self.send_response(403)
        self.send_header("Content-Length", "0")
        self.end_headers()

    do_CONNECT = do_GET = refuse

    def log_message(self, *args):
        pass


def serve(handler, servers, tls=None):
    """Serves on 127.0.0.1 from a thread; the server joins `servers` for the test to shut down."""
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.daemon_threads = True
    if tls:
        server.socket = tls.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    servers.append(server)
    return f"{'https' if tls else 'http'}://127.0.0.1:{server.server_address[1]}"


def refuse_the_network(env, servers):
    """Every request but those to 127.0.0.1 goes to a refusing proxy."""
    proxy = serve(Refusing, servers)
    for name in ("http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"):
        env.env[name] = proxy
    env.env["no_proxy"] = env.env["NO_PROXY"] = "127.0.0.1,localhost"
