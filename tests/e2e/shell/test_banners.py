"""The update banner in the real window: the program asks a manifest server the test starts;
every other request it makes goes to a stand-in proxy that refuses it, so nothing leaves the
machine."""
import http.server
import json
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import harness  # noqa: E402
from app_support import Refusing, refuse_the_network, serve  # noqa: E402

PROGRAM = os.environ.get("CORVELO_E2E_PROGRAM", "build/bin/corvelo")
ARTIFACTS = os.environ.get("CORVELO_E2E_ARTIFACTS")
MANIFEST = {"version": "0.2.0", "platforms": {"linux": {"appimage": {"url": "https://d.test/C.AppImage", "sha256": "ab"}}}}
env = None
servers = []
seen = []  # (request line, User-Agent) of the manifest server


class Manifest(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        seen.append((self.requestline, self.headers.get("User-Agent")))
        body = json.dumps(MANIFEST).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def setUpModule():
    global env
    env = harness.Environment(artifacts=ARTIFACTS)
    refuse_the_network(env, servers)
    env.env.pop("DISABLE_UPDATE_CHECK", None)
    env.env["VELMORA_UPDATE_URL"] = serve(Manifest, servers) + "/latest.json"
    env.start()


def tearDownModule():
    env.stop()
    for server in servers:
        server.shutdown()


def js(s, script, *args):
    return s.execute(script, *args)


class UpdateBanner(unittest.TestCase):
    def test_an_offer_shows_under_the_header_and_closes(self):
        s = env.session(os.path.abspath(PROGRAM))
        self.addCleanup(s.close)
        s.wait_ready()
        s.wait_find(".deck-banner", timeout=15)
        self.assertEqual(js(s, "return document.querySelector('.deck-banner-text').textContent;"),
                         "Corvelo 0.2.0 is available (you have 0.1.5).")
        self.assertEqual(js(s, "return document.querySelector('.deck-banner strong').textContent;"), "0.2.0")
        self.assertEqual(js(s, "return [...document.querySelectorAll('.deck-banner button')].map(b => b.textContent);"),
                         ["Download", "\u00d7"])
        strip = js(s, "const st = getComputedStyle(document.querySelector('.deck-banners'));"
                      "return [st.position, st.top, st.zIndex];")
        self.assertEqual(strip, ["fixed", "44px", "999"])
        s.screenshot("update_banner")
        self.assertIn(("GET /latest.json HTTP/1.1", "corvelo/0.1.5 (updater)"), seen)
        s.find(".deck-banner-close").click()
        harness.wait_until(lambda: js(s, "return document.querySelectorAll('.deck-banner').length;") == 0,
                           what="the banner to close")
        # The notices went to the stand-in proxy, which refused them: no notice banner.
        harness.wait_until(lambda: Refusing.seen, timeout=10, what="the notice request")
        self.assertTrue(all("velmora.app" in line for line, _ in Refusing.seen), Refusing.seen)
        self.assertEqual(js(s, "return document.querySelectorAll('.deck-notice').length;"), 0)


if __name__ == "__main__":
    unittest.main()
