"""The window's look follows the desktop's: a private session bus with a stand-in desktop
portal whose color-scheme the test changes. Screenshots of both looks at three widths."""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from app_support import open_window  # noqa: E402

BIN = os.environ.get("CORVELO_E2E_BIN", "build/tests-bin")
ARTIFACTS = os.environ.get("CORVELO_E2E_ARTIFACTS")
env = None
bus = None
portal = None

BUS_CONF = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:dir={root}</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/>
<allow own="*"/></policy></busconfig>
"""


def setUpModule():
    global env, bus, portal
    env = harness.Environment(artifacts=ARTIFACTS)
    conf = os.path.join(env.root, "bus.conf")
    with open(conf, "w") as f:
        f.write(BUS_CONF.format(root=env.root))
    bus = subprocess.Popen(["dbus-daemon", f"--config-file={conf}", "--nofork", "--print-address=1"],
                           stdout=subprocess.PIPE, text=True, env=env.env)
    env.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
    # The desktop prefers light when the window opens.
    portal = subprocess.Popen([os.path.join(BIN, "e2e_fake_portal"), "2"], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, text=True, bufsize=1, env=env.env)
    assert portal.stdout.readline().strip() == "ready"
    env.start()


def tearDownModule():
    for proc in (portal, bus):
        if proc is not None and proc.poll() is None:
            proc.terminate()
            proc.wait(timeout=5)
    env.stop()


def set_scheme(value):
    portal.stdin.write(f"{value}\n")
    assert portal.stdout.readline().strip() == f"set {value}"


def is_light(s):
    return s.execute("return document.body.classList.contains('light');")


def resize(s, width):
    s._call("POST", "/window/rect", {"width": width, "height": 860})
    harness.wait_until(lambda: s.execute("return window.innerWidth;") == width, what=f"a {width} px wide window")


class Theme(unittest.TestCase):
    def test_the_window_follows_the_desktops_colour_scheme(self):
        s = open_window(env)
        self.addCleanup(s.close)
        harness.wait_until(lambda: is_light(s), what="the light look at start, without a click")
        for width in (1320, 900, 650):
            resize(s, width)
            s.screenshot(f"app_light_{width}")
        set_scheme(1)
        harness.wait_until(lambda: not is_light(s), what="the dark look")
        for width in (650, 900, 1320):
            resize(s, width)
            s.screenshot(f"app_dark_{width}")
        set_scheme(0)  # no preference counts as light
        harness.wait_until(lambda: is_light(s), what="the light look again")


if __name__ == "__main__":
    unittest.main()
