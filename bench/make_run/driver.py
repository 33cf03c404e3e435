"""Times `make run` in a fresh clone up to the window's first paint, seen on the X display (the
release program reports nothing itself), against building the program's two targets in a fresh
build folder, and prints both in the common form."""
import ctypes
import functools
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

print = functools.partial(print, flush=True)

ROOT = subprocess.run(["git", "-C", os.path.dirname(os.path.abspath(__file__)), "rev-parse", "--show-toplevel"],
                      capture_output=True, text=True, check=True).stdout.strip()
JOBS = str(os.cpu_count())
ROUNDS = int(os.environ.get("CORVELO_MAKE_RUN_ROUNDS", "2"))
TITLE = b"Corvelo 0.1.5"
work = tempfile.mkdtemp(prefix="corvelo-bench-make-run-", dir=os.environ.get("CORVELO_BENCH_WORK"))


class XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage; the rest is never read.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_uint8)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class Display:
    """The window titled TITLE on the display, and whether it shows more than a plain background."""

    def __init__(self):
        x = ctypes.CDLL("libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                 ctypes.POINTER(ctypes.c_uint)]
        x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
        x.XGetImage.restype = ctypes.POINTER(XImage)
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XSetErrorHandler.restype = ctypes.c_void_p
        x.XSetErrorHandler.argtypes = [ctypes.c_void_p]
        # A window that is not viewable yet answers XGetImage with an error: ignore it, ask again.
        self._handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
        x.XSetErrorHandler(ctypes.cast(self._handler, ctypes.c_void_p))
        self.x = x
        self.d = x.XOpenDisplay(None)
        if not self.d:
            raise RuntimeError("no X display")

    def window(self):
        x, d = self.x, self.d
        root, parent, children, count = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not x.XQueryTree(d, x.XDefaultRootWindow(d), ctypes.byref(root), ctypes.byref(parent),
                            ctypes.byref(children), ctypes.byref(count)):
            return None
        found = None
        for i in range(count.value):
            name = ctypes.c_char_p()
            if x.XFetchName(d, children[i], ctypes.byref(name)) and name.value:
                if name.value == TITLE:
                    found = children[i]
                x.XFree(name)
        if children:
            x.XFree(children)
        return found

    def painted(self, window):
        """More than a few distinct colours in the window: the page's text and tiles, not a background."""
        img = self.x.XGetImage(self.d, window, 0, 0, 1320, 860, 0xFFFFFFFFFFFFFFFF, 2)
        if not img:
            return False
        i = img.contents
        colours = set()
        row = i.bytes_per_line
        data = ctypes.string_at(i.data, row * i.height)
        for y in range(0, i.height, 8):
            line = data[y * row:(y + 1) * row]
            colours.update(line[k:k + 4] for k in range(0, len(line) - 3, 16))
        self.x.XFree(i.data)
        self.x.XFree(img)
        return len(colours) > 16

    def sync(self):
        self.x.XSync(self.d, 0)


def clone(name):
    dst = os.path.join(work, name)
    subprocess.run(["git", "clone", "-q", ROOT, dst], check=True)
    return dst


def env_for(name):
    home = os.path.join(work, name + "-home")
    env = dict(os.environ)
    env.update({"HOME": home, "XDG_DATA_HOME": f"{home}/.local/share", "XDG_CONFIG_HOME": f"{home}/.config",
                "XDG_CACHE_HOME": f"{home}/.cache", "VELMORA_LIBRARY": f"{home}/library", "NO_AT_BRIDGE": "1",
                "GSETTINGS_BACKEND": "memory", "DISABLE_UPDATE_CHECK": "1",
                # npm's registry unreachable: make run must not need it.
                "npm_config_registry": "http://127.0.0.1:9", "npm_config_fetch_retries": "0"})
    for k in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "VELMORA_LIBRARY"):
        os.makedirs(env[k], exist_ok=True)
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    return env


def build_two_targets(n):
    tree = clone(f"build-{n}")
    start = time.monotonic()
    subprocess.run(["cmake", "-S", tree, "-B", os.path.join(tree, "build-release"), "-G", "Ninja",
                    "-DCMAKE_BUILD_TYPE=Release", "-DCORVELO_AUTOMATION=OFF", "-DCORVELO_TESTS=OFF"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", os.path.join(tree, "build-release"), "-j", JOBS, "--target", "corvelo",
                    "corvelo_window"], check=True, stdout=subprocess.DEVNULL)
    return time.monotonic() - start


def make_run(n, display):
    tree = clone(f"run-{n}")
    log = open(os.path.join(work, f"run-{n}.log"), "wb")
    start = time.monotonic()
    proc = subprocess.Popen(["make", "run", f"JOBS={JOBS}"], cwd=tree, env=env_for(f"run-{n}"), stdout=log,
                            stderr=subprocess.STDOUT, start_new_session=True)
    try:
        while time.monotonic() - start < 900:
            if proc.poll() is not None:
                raise RuntimeError(f"make run ended with {proc.returncode} before the window painted; "
                                   f"see {log.name}")
            window = display.window()
            if window and display.painted(window):
                return time.monotonic() - start
            time.sleep(0.02)
        raise RuntimeError("make run: no window painted within 900 s")
    finally:
        if proc.poll() is None:
            os.killpg(proc.pid, signal.SIGTERM)
            try:
                proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait()
        log.close()
        display.sync()


def main():
    display = Display()
    base, run = [], []
    try:
        for n in range(ROUNDS):
            base.append(build_two_targets(n))
            run.append(make_run(n, display))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    b, r = statistics.median(base), statistics.median(run)
    print(f"make run from a fresh clone to the window's first paint, npm registry unreachable: {r:.1f} s "
          f"(configuring and building only corvelo and its window module in a fresh build folder: {b:.1f} s, "
          f"ratio {r / b:.2f})")
    if r > 1.5 * b:
        print("make run: above the bar of 1.5 times building the program's two targets", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
