"""The window's look follows the desktop's: a private session bus with a stand-in desktop
portal whose color-scheme the test changes. Screenshots of both looks at three widths."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from app_support import Look, open_window, resize  # noqa: E402

BIN = os.environ.get("CORVELO_E2E_BIN", "build/tests-bin")
ARTIFACTS = os.environ.get("CORVELO_E2E_ARTIFACTS")
env = None
look = None


def setUpModule():
    global env, look
    env = harness.Environment(artifacts=ARTIFACTS)
    look = Look(env, BIN)
    env.start()


def tearDownModule():
    env.stop()


def set_scheme(value):
    look.set_scheme(value)


def is_light(s):
    return s.execute("return document.body.classList.contains('light');")


def fading(s):
    """Whether any colour of the page is still on its way to the look just set."""
    return s.execute("return document.getAnimations().some(a => a.playState === 'running');")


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
        self.assertFalse(fading(s), "a change of look is drawn at once")
        for width in (650, 900, 1320):
            resize(s, width)
            s.screenshot(f"app_dark_{width}")
        set_scheme(0)  # no preference counts as light
        harness.wait_until(lambda: is_light(s), what="the light look again")
        self.assertFalse(fading(s), "a change of look is drawn at once")


if __name__ == "__main__":
    unittest.main()
