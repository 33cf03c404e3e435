"""The run path's set-up: scripts/install-deps for running only asks nothing of npm, so an
unreachable registry cannot stop it; for the tests it fetches the Node packages and, when that
fails, says so in one line with npm's reason; a failed apt step says which and why. And the
release tree that make run builds holds no test or benchmark."""
import os
import shutil
import stat
import subprocess
import tempfile
import unittest

from install_support import SOURCE

SCRIPT = os.path.join(SOURCE, "scripts", "install-deps")
UNREACHABLE = "http://127.0.0.1:9"


def tool(folder, name, body):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + body)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)


class RunTree(unittest.TestCase):
    def test_a_tree_without_the_tests_builds_only_the_program_its_module_and_icons(self):
        tree = tempfile.mkdtemp(prefix="corvelo-run-tree-")
        self.addCleanup(shutil.rmtree, tree, True)
        subprocess.run(["cmake", "-S", SOURCE, "-B", tree, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                        "-DCORVELO_TESTS=OFF"], check=True, stdout=subprocess.DEVNULL)
        out = subprocess.run(["ninja", "-C", tree, "-t", "targets", "all"], capture_output=True, text=True,
                             check=True).stdout
        outputs = [line.split(":")[0] for line in out.splitlines()]
        self.assertIn("bin/corvelo", outputs)
        self.assertIn("bin/libcorvelo_window.so", outputs)
        self.assertEqual([o for o in outputs if o.startswith(("tests-bin/", "bench-bin/", "bench-tools/"))], [])
        with open(os.path.join(tree, "CMakeCache.txt")) as f:
            self.assertNotIn("GTest_DIR", f.read())


class Setup(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="corvelo-setup-")
        self.addCleanup(shutil.rmtree, self.root, True)
        self.fakes = os.path.join(self.root, "fakes")
        os.makedirs(self.fakes)
        self.env = dict(os.environ, npm_config_registry=UNREACHABLE, npm_config_fetch_retries="0",
                        npm_config_cache=os.path.join(self.root, "npm-cache"), npm_config_update_notifier="false")

    def run_script(self, script, *args, path_first=False):
        env = dict(self.env)
        if path_first:
            env["PATH"] = self.fakes + os.pathsep + env["PATH"]
        return subprocess.run(["bash", script, *args], capture_output=True, text=True, timeout=200, env=env)

    def test_the_run_set_up_never_asks_npm(self):
        marker = os.path.join(self.root, "npm-was-called")
        tool(self.fakes, "npm", f"touch {marker}\nexit 1\n")
        out = self.run_script(SCRIPT, "run", path_first=True)
        self.assertEqual((out.returncode, out.stdout, out.stderr), (0, "", ""))
        self.assertFalse(os.path.exists(marker))

    def test_the_test_set_up_says_in_one_line_that_the_test_packages_could_not_be_fetched(self):
        # A copy of the script beside the tests' package list, with no node_modules yet.
        copy = os.path.join(self.root, "tree")
        os.makedirs(os.path.join(copy, "scripts"))
        os.makedirs(os.path.join(copy, "tests"))
        shutil.copy(SCRIPT, os.path.join(copy, "scripts"))
        for name in ("package.json", "package-lock.json"):
            shutil.copy(os.path.join(SOURCE, "tests", name), os.path.join(copy, "tests"))
        out = self.run_script(os.path.join(copy, "scripts", "install-deps"), "test")
        self.assertEqual(out.returncode, 1)
        lines = out.stderr.splitlines()
        self.assertEqual(len(lines), 1, out.stderr)
        self.assertRegex(lines[0], r"^install-deps: the test packages of tests/package\.json could not be fetched: "
                                   r".*127\.0\.0\.1:9.*ECONNREFUSED")
        self.assertFalse(os.path.exists(os.path.join(copy, "tests", "node_modules", ".installed")))

    def test_a_failed_apt_step_says_which_and_why(self):
        # Every package reads as missing; apt-get fails at one step with its own error line.
        tool(self.fakes, "dpkg-query", "exit 1\n")
        tool(self.fakes, "sudo", 'exec "$@"\n')
        # (which set-up, the step apt-get fails, its error line, what install-deps says)
        cases = [
            ("run", "update", "E: The repository 'http://deb.example bookworm Release' does not have a Release file.",
             "install-deps: the Debian package lists could not be updated: The repository "
             "'http://deb.example bookworm Release' does not have a Release file."),
            # Without an error line of apt's own, its last line is the reason.
            ("run", "update", "Killed", "install-deps: the Debian package lists could not be updated: Killed"),
            ("run", "install", "E: Unable to locate package libfmt-dev",
             "install-deps: the Debian packages cmake ninja-build g++ pkg-config make libfmt-dev nlohmann-json3-dev "
             "libsimdjson-dev libicu-dev libgtk-3-dev libwebkit2gtk-4.1-dev libglib2.0-dev libcurl4-openssl-dev "
             "libssl-dev could not be installed: Unable to locate package libfmt-dev"),
            ("test", "install", "E: Unable to locate package xvfb",
             "install-deps: the Debian packages cmake ninja-build g++ pkg-config make libfmt-dev nlohmann-json3-dev "
             "libsimdjson-dev libicu-dev libgtk-3-dev libwebkit2gtk-4.1-dev libglib2.0-dev libcurl4-openssl-dev "
             "libssl-dev libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth webkit2gtk-driver python3 curl "
             "dbus-daemon desktop-file-utils appstream x11-utils could not be installed: Unable to locate package xvfb"),
        ]
        for which, step, error, expected in cases:
            with self.subTest(which=which, step=step):
                tool(self.fakes, "apt-get", f'[ "$1" = {step} ] || [ "$2" = {step} ] || exit 0\n'
                                            f'echo "W: a warning first"\necho "{error}"\nexit 100\n')
                out = self.run_script(SCRIPT, which, path_first=True)
                self.assertEqual(out.returncode, 1)
                self.assertEqual(out.stderr.splitlines(), [expected])


if __name__ == "__main__":
    unittest.main(verbosity=2)
