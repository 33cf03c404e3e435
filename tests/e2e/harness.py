"""Harness for whole-window tests: an Xvfb display, WebKitWebDriver, and WebDriver sessions
that start a test program and drive its web view. Python standard library only.

Everything the program and the driver write goes to a fresh temporary HOME and XDG folders.

The harness starts the program itself, its inspector server on a port of its own choosing, and
the driver connects to that port once it listens (`--target`). Left to itself, WebKitWebDriver
takes a free port from the kernel's range for outgoing connections, lets it go, starts the
program and connects to the port over and over until the program listens there. Meanwhile any
connection on the machine may take that port as its own end, even one of the driver's tries
(which then reaches itself); the program then cannot listen and the new session is never
answered. The ports the harness uses lie below that range and are held by a lock file for as
long as the environment lives, so runs side by side never share one.
"""
import base64
import fcntl
import itertools
import json
import os
import random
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


PORTS_LOCKED = os.path.join(tempfile.gettempdir(), "corvelo-e2e-ports")


def _bindable(port):
    for family, host in ((socket.AF_INET, "127.0.0.1"), (socket.AF_INET6, "::1")):
        try:
            with socket.socket(family, socket.SOCK_STREAM) as s:
                s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
                s.bind((host, port))
        except OSError as e:
            if family == socket.AF_INET6 and e.errno == 99:  # no IPv6 loopback here
                continue
            return False
    return True


def reserve_port():
    """A port below the kernel's range for outgoing connections (no connection takes it as its
    own end), free now and locked for this process, so no other environment picks it: the port
    and the open lock file, which holds it until closed."""
    with open("/proc/sys/net/ipv4/ip_local_port_range") as f:
        first_outgoing = int(f.read().split()[0])
    low, high = (10000, first_outgoing) if first_outgoing > 12000 else (first_outgoing // 2, first_outgoing)
    os.makedirs(PORTS_LOCKED, exist_ok=True)
    for _ in range(500):
        port = random.randrange(low, high)
        lock = open(os.path.join(PORTS_LOCKED, str(port)), "a")
        try:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except OSError:
            lock.close()
            continue
        if _bindable(port):
            return port, lock
        lock.close()
    raise RuntimeError(f"no free port between {low} and {high}")


def listening(port):
    """Whether something listens on 127.0.0.1:port, read from the kernel's table without
    connecting (a connection would count as the program's first client)."""
    wanted = "0100007F:%04X" % port
    with open("/proc/net/tcp") as f:
        return any(fields[1] == wanted and fields[3] == "0A" for fields in (l.split() for l in f.readlines()[1:]))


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

    _made = itertools.count(1)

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
            # On this display's software GL, a web process whose painting worker threads end
            # now and then aborts in libGLdispatch's thread clean-up ("dispatch->currentThreads
            # >= 0"), and the driver drops the session with the page; painting stays on the GPU
            # path, on the web process's own thread.
            "WEBKIT_SKIA_GPU_PAINTING_THREADS": "0",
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
        self.ports = []  # the driver's port and the program's inspector port, with their locks
        self.program = None  # the program of the open session
        self.log_name = f"{os.path.splitext(os.path.basename(sys.argv[0]))[0]}-{next(self._made)}.log"
        self.log_path = os.path.join(self.root, "driver.log")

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
        self.ports = [reserve_port(), reserve_port()]
        self.port, self.target = self.ports[0][0], self.ports[1][0]
        with open(self.log_path, "ab") as log:
            self.driver = subprocess.Popen(["WebKitWebDriver", f"--port={self.port}",
                                            f"--target=127.0.0.1:{self.target}"],
                                           stdout=log, stderr=log, env=self.env)
        wait_until(lambda: self._driver_ready(self.port) or self.driver.poll() is not None, timeout=10,
                   what="WebKitWebDriver")
        if self.driver.poll() is not None:
            raise RuntimeError(f"WebKitWebDriver did not start; its log:\n{self.driver_log()}")

    @staticmethod
    def _driver_ready(port):
        try:
            with urllib.request.urlopen(f"http://127.0.0.1:{port}/status", timeout=1) as r:
                return json.load(r).get("value", {}).get("ready", False)
        except (OSError, ValueError):
            return False

    def stop(self):
        for proc in (self.program, *reversed(self.helpers), self.driver, self.xvfb):
            end(proc)
        for _, lock in self.ports:
            lock.close()
        # What the driver and the programs wrote stays with the screenshots.
        if self.artifacts and os.path.exists(self.log_path):
            shutil.copyfile(self.log_path, os.path.join(self.artifacts, self.log_name))
        shutil.rmtree(self.root, ignore_errors=True)

    def session(self, binary, args=()):
        return Session(self, binary, list(args))

    def driver_log(self):
        """The end of what the driver and the programs it drove wrote."""
        try:
            with open(self.log_path, "rb") as f:
                return f.read()[-4000:].decode(errors="replace")
        except OSError:
            return ""

    def start_program(self, binary, args):
        """Starts the program with its inspector server on the driver's target port and waits
        until it listens there."""
        if self.program is not None and self.program.poll() is None:
            raise RuntimeError("a session is open already: one program at a time")
        env = dict(self.env, WEBKIT_INSPECTOR_SERVER=f"127.0.0.1:{self.target}")
        with open(self.log_path, "ab") as log:
            # A group of its own, so a program started through a script ends with it.
            self.program = subprocess.Popen([binary, *args], stdout=log, stderr=log, env=env,
                                            start_new_session=True)
        program = self.program
        program._harness_group = True
        try:
            wait_until(lambda: listening(self.target) or program.poll() is not None, timeout=20,
                       what=f"{binary} to listen on {self.target}")
        except AssertionError:
            end(program)
            raise RuntimeError(f"{binary} never listened on {self.target}; the log:\n{self.driver_log()}") from None
        if program.poll() is not None:
            raise RuntimeError(f"{binary} ended ({program.returncode}) before it listened; the log:\n"
                               f"{self.driver_log()}")
        return program


def end(proc, grace=5):
    """Ends a process (politely first) and waits for it; a program's whole group with it."""
    if proc is None:
        return
    group = getattr(proc, "_harness_group", False)
    send = (lambda sig: os.killpg(proc.pid, sig)) if group else proc.send_signal
    if proc.poll() is not None and not group:
        return
    try:
        send(signal.SIGTERM)
        try:
            proc.wait(timeout=grace)
        except subprocess.TimeoutExpired:
            pass
        send(signal.SIGKILL)
    except ProcessLookupError:
        pass
    proc.wait()


class Session:
    """One WebDriver session: the driver starts `binary` and drives its web view."""

    def __init__(self, environment, binary, args):
        self.environment = environment
        self.base = f"http://127.0.0.1:{environment.port}"
        self.program = environment.start_program(binary, args)
        try:
            value = self._call("POST", "/session", {"capabilities": {}}, prefix=False)
        except (OSError, WebDriverError) as e:
            end(self.program)
            raise RuntimeError(f"no session ({e}); the log:\n{environment.driver_log()}") from None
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
        """Closes the window, which ends the program, and the session. The driver did not start
        the program, so it never ends it: where the window could not be closed (the session is
        gone with a crashed page, or the test closed the window) or the program outlives it, the
        harness ends the program."""
        try:
            self._call("DELETE", "/window", timeout=10)
            closed = True
        except (WebDriverError, OSError):
            closed = False
        try:
            self._call("DELETE", "", timeout=10)
        except (WebDriverError, OSError):
            pass
        try:
            self.program.wait(timeout=10 if closed else 0.5)
        except subprocess.TimeoutExpired:
            if closed:
                sys.stderr.write(f"harness: {self.program.args[0]} still ran after its window closed\n")
            end(self.program)
        else:
            if self.program.returncode < 0:
                # A program killed by a signal says nothing itself.
                with open(self.environment.log_path, "a") as log:
                    log.write(f"harness: {self.program.args[0]} ended by signal {-self.program.returncode}\n")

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
        """Waits until what the page shows now has been painted, with its transitions ended (a
        look that changed fades its colours in), for at most two seconds."""
        self.execute_async("const done = arguments[arguments.length - 1];"
                           "const until = performance.now() + 2000;"
                           "const moving = () => document.getAnimations().some(a => a.playState === 'running'"
                           " && a.effect && a.effect.getTiming().iterations !== Infinity);"
                           "const paint = () => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 0)));"
                           "const wait = () => (moving() && performance.now() < until) ? setTimeout(wait, 16) : paint();"
                           "wait();")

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
