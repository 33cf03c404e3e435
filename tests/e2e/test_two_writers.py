"""The real window and the real `corvelo mcp` on one cockpit at once: the window types steadily
in one line while the assistant adds and changes other lines every 200 to 500 ms, for
$CORVELO_TWO_WRITERS_SECONDS seconds (4 unless set; the benchmark runs the same for a minute).
Every change either side reported is in the final file, and the window shows that file."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import two_writers  # noqa: E402
from app_support import PROGRAM  # noqa: E402

ARTIFACTS = os.environ.get("CORVELO_E2E_ARTIFACTS")
SECONDS = float(os.environ.get("CORVELO_TWO_WRITERS_SECONDS", "4"))
env = None


def setUpModule():
    global env
    env = harness.Environment(artifacts=ARTIFACTS).start()


def tearDownModule():
    env.stop()


class TwoWriters(unittest.TestCase):
    def test_every_change_either_side_reported_is_in_the_final_file(self):
        two_writers.write_start(env)
        s = env.session(PROGRAM)
        self.addCleanup(s.close)
        s.wait_ready()
        typed, assistant, final = two_writers.run(env, s, seconds=SECONDS, keys_per_second=4)
        # At most 500 ms between the assistant's calls, each a few ms: well over one a second.
        self.assertGreaterEqual(assistant.reported, int(SECONDS * 1.5))
        self.assertEqual(two_writers.cell(final, two_writers.TYPED_ID, "next"), typed, "every key of the window")
        self.assertEqual(two_writers.lost_changes(assistant, final), [], "every change of the assistant")
        self.assertEqual(len(set(assistant.added_ids)), len(assistant.added_ids), "a new id for every new line")
        harness.wait_until(lambda: two_writers.window_shows(s, final), timeout=5, what="the window showing the file")
        self.assertEqual(two_writers.read_file(env), final, "nothing moved after both stopped")


if __name__ == "__main__":
    unittest.main()
