"""Harness for whole-window tests: an Xvfb display, WebKitWebDriver, and WebDriver sessions
that start a test program and drive its web view. Python standard library only.

Everything the program and the driver write goes to a fresh temporary HOME and XDG folders.
"""
import base64
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf"


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def programs_under(binary, home):
    """The processes running `binary` with this HOME."""
    pids = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            if os.path.realpath(f"/proc/{name}/exe") != os.path.realpath(binary):
                continue
            with open(f"/proc/{name}/environ", "rb") as f:
                environ = f.read().split(b"\0")
        except OSError:
            continue
        if ("HOME=" + home).encode() in environ:
            pids.append(int(name))
    return pids


def wait_until(predicate, timeout=10.0, interval=0.02, what="condition"):
    """Asks until the predicate holds. A driver error counts as not yet: the driver now and then
    fails a script while the window changes ("Could not parse script result" during a resize,
    seen once on a loaded machine), and the next try answers."""
    deadline = time.monotonic() + timeout
    last = None
    while time.monotonic() < deadline:
        try:
            last = predicate()
        except WebDriverError as e:
            last = e
        else:
            if last:
                return last
        time.sleep(interval)
    raise AssertionError(f"timed out waiting for {what} (last: {last!r})")


class WebDriverError(Exception):
    def __init__(self, status, error, message):
        super().__init__(f"{status} {error}: {message}")
        self.error = error


class Environment:
    """A temporary home, an Xvfb display and one WebKitWebDriver for a whole test file."""

    def __init__(self, artifacts=None):
        self.root = tempfile.mkdtemp(prefix="corvelo-e2e-")
        home = os.path.join(self.root, "home")
        self.env = dict(os.environ)
        self.env.update({
            "HOME": home,
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_RUNTIME_DIR": os.path.join(self.root, "run"),
            "VELMORA_LIBRARY": os.path.join(self.root, "library"),
            "NO_AT_BRIDGE": "1",
            "GSETTINGS_BACKEND": "memory",
            # The window asks the maker's server for updates and notices: never from a test.
            "DISABLE_UPDATE_CHECK": "1",
        })
        for key in ("HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "VELMORA_LIBRARY"):
            os.makedirs(self.env[key], exist_ok=True)
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.artifacts = artifacts
        if artifacts:
            os.makedirs(artifacts, exist_ok=True)
        self.xvfb = None
        self.driver = None
        self.port = None
        self.helpers = []  # processes a test started for the environment, ended with it

    def start(self):
        self._start_xvfb()
        self._start_driver()
        return self

    def _start_xvfb(self):
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1400x900x24", "-nolisten", "tcp",
             "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=self.env)
        os.close(write_fd)
        number = b""
        with os.fdopen(read_fd, "rb") as pipe:
            deadline = time.monotonic() + 15
            while not number.endswith(b"\n") and time.monotonic() < deadline:
                chunk = pipe.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip():
            raise RuntimeError("Xvfb did not start")
        self.env["DISPLAY"] = ":" + number.decode().strip()

    def _start_driver(self):
        for _ in range(5):
            port = free_port()
            with open(os.path.join(self.root, f"driver-{port}.log"), "wb") as log:
                proc = subprocess.Popen(["WebKitWebDriver", f"--port={port}"], stdout=log, stderr=log,
                                        env=self.env)
            try:
                wait_until(lambda: self._driver_ready(port) or proc.poll() is not None, timeout=10,
                           what="WebKitWebDriver")
            except AssertionError:
                proc.kill()
                proc.wait()
                continue
            if proc.poll() is None:
                self.driver, self.port = proc, port
                return
        raise RuntimeError("WebKitWebDriver did not start")

    @staticmethod
    def _driver_ready(port):
        try:
            with urllib.request.urlopen(f"http://127.0.0.1:{port}/status", timeout=1) as r:
                return json.load(r).get("value", {}).get("ready", False)
        except (OSError, ValueError):
            return False

    def stop(self):
        for proc in (*reversed(self.helpers), self.driver, self.xvfb):
            if proc is not None and proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        shutil.rmtree(self.root, ignore_errors=True)

    def session(self, binary, args=()):
        # WebKitWebDriver now and then never answers a new session (seen once in many runs, on a
        # loaded machine); such a start is ended with its program and tried on a new driver.
        for attempt in range(3):
            try:
                return Session(self, binary, list(args))
            except (OSError, WebDriverError) as e:
                if attempt == 2:
                    raise
                sys.stderr.write(f"harness: the session did not start ({e}); driver log:\n{self._driver_log()}\n")
                self._restart_driver(binary)

    def _driver_log(self):
        try:
            with open(os.path.join(self.root, f"driver-{self.port}.log"), "rb") as f:
                return f.read()[-4000:].decode(errors="replace")
        except OSError:
            return ""

    def _restart_driver(self, binary):
        self.driver.kill()
        self.driver.wait()
        for pid in programs_under(binary, self.env["HOME"]):
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        self._start_driver()


class Session:
    """One WebDriver session: the driver starts `binary` and drives its web view."""

    def __init__(self, environment, binary, args):
        self.environment = environment
        self.base = f"http://127.0.0.1:{environment.port}"
        caps = {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": binary, "args": args}}}}
        value = self._call("POST", "/session", caps, prefix=False, timeout=20)
        self.id = value["sessionId"]

    def _call(self, method, path, body=None, prefix=True, timeout=30):
        url = self.base + (f"/session/{self.id}" if prefix else "") + path
        data = json.dumps(body if body is not None else {}).encode() if method == "POST" else None
        req = urllib.request.Request(url, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(req, timeout=timeout) as r:
                return json.load(r).get("value")
        except urllib.error.HTTPError as e:
            try:
                value = json.load(e).get("value", {})
            except ValueError:
                value = {}
            raise WebDriverError(e.code, value.get("error"), value.get("message")) from None

    def close(self):
        try:
            self._call("DELETE", "")
        except (WebDriverError, OSError):
            pass

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # Scripts run in the page.
    def execute(self, script, *args):
        return self._call("POST", "/execute/sync", {"script": script, "args": list(args)})

    def execute_async(self, script, *args):
        return self._call("POST", "/execute/async", {"script": script, "args": list(args)})

    def wait_ready(self, timeout=15):
        wait_until(lambda: self._safe(lambda: self.execute("return !!window.__corvelo")), timeout=timeout,
                   what="the page runtime")

    def _safe(self, fn):
        try:
            return fn()
        except WebDriverError:
            return None

    def url(self):
        return self._call("GET", "/url")

    def title(self):
        return self._call("GET", "/title")

    def window_rect(self):
        return self._call("GET", "/window/rect")

    def set_timeouts(self, page_load=None, script=None):
        body = {}
        if page_load is not None:
            body["pageLoad"] = page_load
        if script is not None:
            body["script"] = script
        self._call("POST", "/timeouts", body)

    def navigate(self, url):
        return self._call("POST", "/url", {"url": url})

    # Elements.
    def find(self, css):
        value = self._call("POST", "/element", {"using": "css selector", "value": css})
        return Element(self, value[ELEMENT_KEY])

    def find_all(self, css):
        value = self._call("POST", "/elements", {"using": "css selector", "value": css})
        return [Element(self, v[ELEMENT_KEY]) for v in value]

    def wait_find(self, css, timeout=10):
        return wait_until(lambda: self._safe(lambda: self.find(css)), timeout=timeout, what=css)

    def active(self):
        value = self._call("GET", "/element/active")
        return Element(self, value[ELEMENT_KEY])

    def keys(self, text):
        """Types text into whatever has focus (key down and up per character)."""
        actions = []
        for ch in text:
            actions.append({"type": "keyDown", "value": ch})
            actions.append({"type": "keyUp", "value": ch})
        self._call("POST", "/actions", {"actions": [{"type": "key", "id": "kbd", "actions": actions}]})
        self._call("DELETE", "/actions")

    def press(self, *keys):
        """Presses keys together (such as Control and "a", or one PageDown) where the focus is."""
        down = [{"type": "keyDown", "value": k} for k in keys]
        up = [{"type": "keyUp", "value": k} for k in reversed(keys)]
        self._call("POST", "/actions", {"actions": [{"type": "key", "id": "kbd", "actions": down + up}]})
        self._call("DELETE", "/actions")

    def settle(self):
        """Waits until what the page shows now has been painted."""
        self.execute_async("const done = arguments[arguments.length - 1];"
                           "requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 0)));")

    def screenshot(self, name):
        self.settle()
        png = base64.b64decode(self._call("GET", "/screenshot"))
        if self.environment.artifacts:
            path = os.path.join(self.environment.artifacts, name + ".png")
            with open(path, "wb") as f:
                f.write(png)
        return png


class Element:
    def __init__(self, session, ref):
        self.session = session
        self.ref = ref

    def _call(self, method, path, body=None):
        return self.session._call(method, f"/element/{self.ref}{path}", body)

    def click(self):
        self._call("POST", "/click")

    def send_keys(self, text):
        self._call("POST", "/value", {"text": text})

    def text(self):
        return self._call("GET", "/text")

    def prop(self, name):
        return self._call("GET", f"/property/{name}")

    def attr(self, name):
        return self._call("GET", f"/attribute/{name}")

    def as_arg(self):
        return {ELEMENT_KEY: self.ref}

    def __eq__(self, other):
        return isinstance(other, Element) and self.ref == other.ref
