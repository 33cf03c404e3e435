"""An update in the real window. The manifest and the notice come from a server the test starts,
the download from a slow HTTPS server with a certificate of the test's own CA; every other
request goes to a stand-in proxy that refuses it, so nothing leaves the machine. The window runs
as the AppImage of a private folder, mounted (as $APPDIR) where the program lies."""
import http.server
import json
import os
import ssl
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import harness  # noqa: E402
from app_support import Look, refuse_the_network, resize, serve  # noqa: E402

PROGRAM = os.path.abspath(os.environ.get("CORVELO_E2E_PROGRAM", "build/bin/corvelo"))
BIN = os.environ.get("CORVELO_E2E_BIN", "build/tests-bin")
ARTIFACTS = os.environ.get("CORVELO_E2E_ARTIFACTS")
RLO = "\u202e"  # turns the characters after it around, up to the end of its paragraph
env = None
look = None
servers = []
site = {"manifest": None, "notice": None}
downloads = []
wrapper = None
exit_file = None

class Site(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = site["manifest"] if self.path == "/latest.json" else site["notice"] if self.path == "/notice.json" else None
        if body is None:
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        data = json.dumps(body).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def log_message(self, *args):
        pass


class SlowDownload(http.server.BaseHTTPRequestHandler):
    """A first piece at once, then a trickle that would take minutes."""

    def do_GET(self):
        downloads.append(self.path)
        self.send_response(200)
        self.send_header("Content-Length", "50000000")
        self.end_headers()
        try:
            self.wfile.write(b"\x7fELF\x02\x01\x01\x00AI\x02" + b"x" * 300000)
            for _ in range(1200):
                time.sleep(0.1)
                self.wfile.write(b"x" * 1000)
        except OSError:
            pass

    def log_message(self, *args):
        pass


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, capture_output=True)


def make_certificates(folder):
    """A CA and a certificate for 127.0.0.1 signed by it; curl is told to trust the CA."""
    p = lambda name: os.path.join(folder, name)
    openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
            p("ca.key"), "-out", p("ca.pem"), "-days", "2", "-subj", "/CN=Test CA")
    openssl("req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
            p("server.key"), "-out", p("server.csr"), "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1")
    openssl("x509", "-req", "-in", p("server.csr"), "-CA", p("ca.pem"), "-CAkey", p("ca.key"), "-CAcreateserial",
            "-out", p("server.pem"), "-days", "2", "-copy_extensions", "copy")
    tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    tls.load_cert_chain(p("server.pem"), p("server.key"))
    return tls, p("ca.pem")


def setUpModule():
    global env, look, wrapper, exit_file
    env = harness.Environment(artifacts=ARTIFACTS)
    tls, ca = make_certificates(env.root)
    download = serve(SlowDownload, servers, tls)
    own = serve(Site, servers)
    refuse_the_network(env, servers)
    site["manifest"] = manifest("0.2.0", download)
    env.env.pop("DISABLE_UPDATE_CHECK", None)
    env.env["VELMORA_UPDATE_URL"] = own + "/latest.json"
    env.env["CORVELO_TEST_NOTICE_URL"] = own + "/notice.json"
    env.env["CURL_CA_BUNDLE"] = ca
    env.env["CORVELO_TEST_UPDATE_KEY"] = "dGVzdCBrZXk="  # any key offers the install; none is checked here
    # The AppImage this window runs as: a file of the user's in a folder only the user may write,
    # mounted where the program itself lies.
    apps = os.path.join(env.root, "Applications")
    os.makedirs(apps, mode=0o700)
    image = os.path.join(apps, "Corvelo.AppImage")
    with open(image, "wb") as f:
        f.write(b"the old version")
    env.env["APPIMAGE"] = image
    env.env["APPDIR"] = os.path.dirname(PROGRAM)
    # The session starts the program through this, so the test learns how it ended.
    exit_file = os.path.join(env.root, "exit-code")
    wrapper = os.path.join(env.root, "corvelo-and-exit-code")
    with open(wrapper, "w") as f:
        # The code is moved into place whole: a test that finds the file reads all of it.
        f.write(f'#!/bin/sh\necho $$ > "{exit_file}.starter"\n"{PROGRAM}" "$@"\n'
                f'echo $? > "{exit_file}.part"\nmv "{exit_file}.part" "{exit_file}"\n')
    os.chmod(wrapper, 0o755)
    look = Look(env, BIN)
    env.start()


def tearDownModule():
    env.stop()
    for server in servers:
        server.shutdown()


def manifest(version, download):
    return {"version": version, "platforms": {"linux": {"appimage": {
        "url": download + "/Corvelo-0.2.0-x86_64.AppImage", "sha256": "ab" * 32, "sig": "c2ln"}}}}


def js(s, script, *args):
    return s.execute(script, *args)


def text_of(s, css):
    return js(s, "const e = document.querySelector(arguments[0]); return e ? e.textContent : null;", css)


def curls():
    """The curl processes downloading from the test's server, this test's own: a run of the same
    test beside it has curls of its own."""
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/cmdline", "rb") as f:
                cmdline = f.read().split(b"\0")
            with open(f"/proc/{name}/environ", "rb") as f:
                environ = f.read().split(b"\0")
        except OSError:
            continue
        if cmdline and cmdline[0].endswith(b"curl") and any(b"Corvelo-0.2.0-x86_64.AppImage" in a for a in cmdline) \
                and ("HOME=" + env.env["HOME"]).encode() in environ:
            found.append(int(name))
    return found


def this_sessions_program():
    """The program the wrapper started for this session."""
    with open(exit_file + ".starter") as f:
        starter = f.read().strip()
    for pid in harness.programs_under(PROGRAM, env.env["HOME"]):
        with open(f"/proc/{pid}/status") as f:
            if any(line.split() == ["PPid:", starter] for line in f):
                return pid
    raise AssertionError("no program started by the wrapper")


def download_folder():
    return os.path.join(env.env["XDG_CACHE_HOME"], "velmora", "updates", "corvelo-update-0.2.0")


class UpdateWindow(unittest.TestCase):
    def test_closing_the_window_mid_download_ends_the_process_at_once(self):
        if os.path.exists(exit_file):
            os.remove(exit_file)
        s = env.session(wrapper)
        s.wait_ready()
        s.wait_find(".sidebar")
        harness.wait_until(lambda: text_of(s, ".deck-banner-link") == "Install & restart", timeout=15,
                           what="the install button")
        s.find(".deck-banner-link").click()
        # The first piece is in: curl is at work and its folder holds it.
        harness.wait_until(lambda: (text_of(s, ".deck-banner-text") or "").endswith(" 0.3 MB"), timeout=15,
                           what=f"the download begun (now {text_of(s, '.deck-banner-text')!r})")
        self.assertTrue(curls())
        self.assertTrue(os.path.isdir(download_folder()))
        program = this_sessions_program()
        closed = time.monotonic()
        try:
            s._call("DELETE", "/window")
        except harness.WebDriverError:
            pass  # the driver may find the window gone before it answers
        harness.wait_until(lambda: os.path.exists(exit_file), timeout=10, what="the program's end")
        self.assertLess(time.monotonic() - closed, 3.0)
        with open(exit_file) as f:
            self.assertEqual(f.read().strip(), "0")
        self.assertEqual(curls(), [])
        self.assertFalse(os.path.exists(download_folder()))
        self.assertFalse(os.path.exists(f"/proc/{program}"), "the program still runs")
        with open(env.env["APPIMAGE"], "rb") as f:
            self.assertEqual(f.read(), b"the old version")
        try:
            s.close()
        except (OSError, harness.WebDriverError):
            pass

    def test_long_and_right_to_left_server_texts_are_cut_and_keep_to_themselves(self):
        long_version = "0.2.0-" + RLO + "beta" + "x" * 25000
        site["manifest"] = manifest(long_version, "https://127.0.0.1:1")
        site["notice"] = {"id": "long-one", "text": RLO + "Read this: " + "a long notice, " * 200,
                          "link_text": RLO + "Open the page", "url": "https://velmora.test/notice"}
        self.addCleanup(site.update, {"manifest": manifest("0.2.0", "https://127.0.0.1:1"), "notice": None})
        s = env.session(PROGRAM)
        self.addCleanup(s.close)
        s.wait_ready()
        s.wait_find(".sidebar")
        harness.wait_until(lambda: js(s, "return document.querySelectorAll('.deck-banner').length;") == 2, timeout=15,
                           what="the update and the notice banners")
        shown = text_of(s, ".deck-banner strong")
        self.assertEqual(shown, long_version[:40] + "\u2026")
        self.assertEqual(len(text_of(s, ".deck-notice .deck-banner-text")), 501)
        self.assertEqual(js(s, "return [...document.querySelectorAll('.deck-banners bdi')]"
                               ".map(e => getComputedStyle(e).unicodeBidi);"), ["isolate"] * 3)
        # The app's own words after the version still read left to right: they start to the
        # right of the version, not before it.
        order = js(s, """
            const strong = document.querySelector('.deck-banner strong').getBoundingClientRect();
            const text = document.querySelector('.deck-banner-text');
            const range = document.createRange();
            range.setStart(text.lastChild, 0); range.setEnd(text.lastChild, 3);
            const after = range.getBoundingClientRect();
            return [strong.right <= after.left + 1, strong.top, after.top];""")
        self.assertTrue(order[0], order)
        for name, scheme in (("light", 2), ("dark", 1)):
            look.set_scheme(scheme)
            harness.wait_until(lambda: js(s, "return document.body.classList.contains('light');") == (name == "light"),
                               what=f"the {name} look")
            for width in (1320, 900, 650):
                resize(s, width)
                heights = js(s, "return [...document.querySelectorAll('.deck-banner')]"
                                ".map(b => b.getBoundingClientRect().height);")
                self.assertLess(heights[0], 80, (name, width, heights))
                self.assertLess(heights[1], 400, (name, width, heights))
                buttons = js(s, "return [...document.querySelectorAll('.deck-banner button')]"
                                ".map(b => b.getBoundingClientRect().right <= window.innerWidth);")
                self.assertTrue(all(buttons), (name, width, buttons))
                s.screenshot(f"update_banner_long_{name}_{width}")
        look.set_scheme(2)


if __name__ == "__main__":
    unittest.main()
