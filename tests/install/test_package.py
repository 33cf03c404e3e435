"""The Debian package CPack makes from this tree: its name, its files under /usr, the
dependencies it declares, that apt would install it here, and that the program it holds runs
from where the package puts it."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from install_support import (BUILD, INSTALLED_FILES, TOOLS, VERSION, isolated_env, listed_tools,  # noqa: E402
                             packages_linked_and_loaded)

root = None
deb = None


def setUpModule():
    global root, deb
    root = tempfile.mkdtemp(prefix="corvelo-package-")
    # The package is made in the temporary folder, staging included; the tree is only read.
    subprocess.run(["cpack", "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", root],
                   check=True, stdout=subprocess.DEVNULL)
    debs = [n for n in os.listdir(root) if n.endswith(".deb")]
    assert len(debs) == 1, debs
    deb = os.path.join(root, debs[0])


def tearDownModule():
    shutil.rmtree(root, ignore_errors=True)


def control():
    out = subprocess.run(["dpkg-deb", "--field", deb], capture_output=True, text=True, check=True).stdout
    return dict(re.findall(r"^([A-Za-z-]+): (.*)$", out, re.M))


class Package(unittest.TestCase):
    def test_it_is_named_for_the_version_and_architecture(self):
        arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True).stdout.strip()
        self.assertEqual(os.path.basename(deb), f"corvelo_{VERSION}_{arch}.deb")
        fields = control()
        self.assertEqual((fields["Package"], fields["Version"], fields["Architecture"]), ("corvelo", VERSION, arch))

    def test_it_holds_the_installed_files_under_usr(self):
        out = subprocess.run(["dpkg-deb", "--contents", deb], capture_output=True, text=True, check=True).stdout
        files = sorted(line.split()[-1].removeprefix("./") for line in out.splitlines() if line.startswith("-"))
        self.assertEqual(files, ["usr/" + f for f in INSTALLED_FILES])

    def test_it_declares_the_libraries_the_program_links_and_loads(self):
        # What the built program and the window module it loads link, and the libraries they
        # open themselves, against what the package declares: no more, no fewer.
        built = [os.path.join(BUILD, "bin", n) for n in ("corvelo", "libcorvelo_window.so")]
        depends = sorted(d.split("(")[0].strip() for d in control()["Depends"].split(","))
        self.assertEqual(depends, packages_linked_and_loaded(built))

    def test_apt_would_install_it_here(self):
        out = subprocess.run(["apt-get", "install", "--simulate", "--no-install-recommends", deb],
                             capture_output=True, text=True)
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        self.assertRegex(out.stdout, rf"(?m)^Inst corvelo \({re.escape(VERSION)} ")

    def test_the_unpacked_program_serves_and_finds_its_module(self):
        tree = os.path.join(root, "unpacked")
        subprocess.run(["dpkg-deb", "--extract", deb, tree], check=True)
        env = isolated_env(os.path.join(root, "run"))
        self.assertEqual(listed_tools(os.path.join(tree, "usr/bin/corvelo"), env), TOOLS)
        # Without a display the module, found in lib/corvelo, is what says so.
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        out = subprocess.run([os.path.join(tree, "usr/bin/corvelo")], capture_output=True, text=True, timeout=60,
                             env=env)
        self.assertEqual((out.returncode, out.stderr), (1, "corvelo: the window cannot open: no display is available.\n"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
