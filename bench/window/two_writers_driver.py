"""The real window typing 5 keys a second in one contact's next step while the real
`corvelo mcp` adds and changes other contacts every 200 to 500 ms, for 60 s: how many of the
changes either side reported the final file lacks."""
import functools
import os
import sys

print = functools.partial(print, flush=True)
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "tests", "e2e"))
os.environ.setdefault("CORVELO_BIN", os.path.join(sys.argv[1], "bin"))
import harness  # noqa: E402
import two_writers  # noqa: E402
from app_support import PROGRAM  # noqa: E402

SECONDS = int(os.environ.get("CORVELO_TWO_WRITERS_SECONDS", "60"))
KEYS = 5

env = harness.Environment().start()
try:
    two_writers.write_start(env)
    s = env.session(PROGRAM)
    try:
        s.wait_ready()
        typed, assistant, final = two_writers.run(env, s, seconds=SECONDS, keys_per_second=KEYS)
    finally:
        s.close()
    lost = two_writers.lost_changes(assistant, final)
    keys_lost = len(typed) - len(os.path.commonprefix([typed, two_writers.cell(final, two_writers.TYPED_ID, "next")]))
    reported = assistant.reported + len(typed)
    print(f"lost changes, the window typing {KEYS} keys/s and the assistant changing other lines every 200-500 ms "
          f"for {SECONDS} s: {len(lost) + keys_lost} of {reported} changes "
          f"({assistant.reported} by the assistant, {len(typed)} keys)")
finally:
    env.stop()
