"""The program installed with cmake --install into a temporary DESTDIR: the files under the
prefix, the desktop entry and metainfo as the desktop's tools read them, the assistant server,
the window found through the installed module (also when started through a link), and what a
program without its module says."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import harness  # noqa: E402
from install_support import (BUILD, ICON_SIZES, INSTALLED_FILES, TOOLS, VERSION, desktop_entry,  # noqa: E402
                             files_under, isolated_env, listed_tools, png_size)

PREFIX = "/usr/local"
root = None
prefix = None


def setUpModule():
    global root, prefix
    root = tempfile.mkdtemp(prefix="corvelo-install-")
    env = dict(os.environ, DESTDIR=os.path.join(root, "dest"))
    # As make install does it: stripped, like the package.
    subprocess.run(["cmake", "--install", BUILD, "--prefix", PREFIX, "--strip"], env=env, check=True,
                   stdout=subprocess.DEVNULL)
    prefix = os.path.join(root, "dest") + PREFIX


def tearDownModule():
    shutil.rmtree(root, ignore_errors=True)


class InstalledFiles(unittest.TestCase):
    def test_the_prefix_holds_the_program_its_module_entry_icons_and_metainfo_and_nothing_else(self):
        self.assertEqual(files_under(os.path.join(root, "dest")), [PREFIX.lstrip("/") + "/" + f for f in INSTALLED_FILES])
        self.assertTrue(os.access(os.path.join(prefix, "bin/corvelo"), os.X_OK))
        for binary in ("bin/corvelo", "lib/corvelo/libcorvelo_window.so"):
            with self.subTest(stripped=binary):
                sections = subprocess.run(["readelf", "--section-headers", "--wide", os.path.join(prefix, binary)],
                                          capture_output=True, text=True, check=True).stdout
                self.assertNotIn(".symtab", sections)
                self.assertNotIn(".debug_info", sections)

    def test_each_icon_is_an_rgba_png_of_its_size(self):
        for size in ICON_SIZES:
            with self.subTest(size=size):
                path = os.path.join(prefix, f"share/icons/hicolor/{size}x{size}/apps/corvelo.png")
                self.assertEqual(png_size(path), (size, size, 8, 6))

    def test_the_desktop_entry_passes_desktop_file_validate_and_starts_the_program_by_name(self):
        path = os.path.join(prefix, "share/applications/corvelo.desktop")
        out = subprocess.run(["desktop-file-validate", path], capture_output=True, text=True)
        self.assertEqual((out.returncode, out.stdout + out.stderr), (0, ""))
        keys = desktop_entry(path)
        for key, value in [("Type", "Application"), ("Name", "Corvelo"), ("Exec", "corvelo"), ("Icon", "corvelo"),
                           ("Categories", "Office;ProjectManagement;"), ("StartupWMClass", "Corvelo"),
                           ("Terminal", "false")]:
            with self.subTest(key=key):
                self.assertEqual(keys.get(key), value)
        self.assertTrue(keys.get("Comment"))

    def test_the_metainfo_passes_appstreamcli_and_names_the_desktop_entry(self):
        path = os.path.join(prefix, "share/metainfo/app.velmora.corvelo.metainfo.xml")
        out = subprocess.run(["appstreamcli", "validate", "--no-net", "--no-color", path], capture_output=True,
                             text=True)
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        self.assertIn('<launchable type="desktop-id">corvelo.desktop</launchable>', text)
        self.assertIn("<binary>corvelo</binary>", text)


class InstalledProgram(unittest.TestCase):
    def test_the_installed_assistant_server_lists_its_tools(self):
        env = isolated_env(tempfile.mkdtemp(dir=root))
        self.assertEqual(listed_tools(os.path.join(prefix, "bin/corvelo"), env), TOOLS)

    def test_a_program_without_its_module_says_where_it_looked(self):
        # (what lies beside the copied program, what it says)
        cases = [
            ({}, "corvelo: the window module libcorvelo_window.so is missing: run Corvelo from its build folder or "
                 "install it (looked for {d}/bin/libcorvelo_window.so and {d}/lib/corvelo/libcorvelo_window.so)"),
            ({"bin/libcorvelo_window.so": b"not a library\n" * 400},
             "corvelo: the window module {d}/bin/libcorvelo_window.so cannot be loaded: "
             "{d}/bin/libcorvelo_window.so: invalid ELF header"),
        ]
        for files, expected in cases:
            with self.subTest(files=sorted(files)):
                moved = tempfile.mkdtemp(dir=root)
                os.makedirs(os.path.join(moved, "bin"))
                shutil.copy2(os.path.join(prefix, "bin/corvelo"), os.path.join(moved, "bin/corvelo"))
                for name, data in files.items():
                    with open(os.path.join(moved, name), "wb") as f:
                        f.write(data)
                env = isolated_env(moved)
                env.pop("DISPLAY", None)
                out = subprocess.run([os.path.join(moved, "bin/corvelo")], capture_output=True, text=True,
                                     timeout=30, env=env)
                self.assertEqual((out.returncode, out.stdout, out.stderr), (1, "", expected.format(d=moved) + "\n"))


class InstalledWindow(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.env = harness.Environment(artifacts=os.environ.get("CORVELO_E2E_ARTIFACTS")).start()

    @classmethod
    def tearDownClass(cls):
        cls.env.stop()

    def window_classes(self):
        """The (instance, class) of every top-level window titled with the program's name and version."""
        out = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True, check=True,
                             env=self.env.env).stdout
        found = []
        for line in out.splitlines():
            title = f'"Corvelo {VERSION}": ('
            if title in line:
                inside = line.split(title, 1)[1].split(")", 1)[0]
                found.append(tuple(part.strip('"') for part in inside.split('" "')))
        return found

    def test_the_window_paints_through_the_installed_module_when_started_by_path_or_link(self):
        link = os.path.join(root, "elsewhere", "cockpit")
        os.makedirs(os.path.dirname(link), exist_ok=True)
        os.symlink(os.path.join(prefix, "bin/corvelo"), link)
        module = os.path.join(prefix, "lib/corvelo/libcorvelo_window.so")
        for started in (os.path.join(prefix, "bin/corvelo"), link):
            with self.subTest(started=started):
                s = self.env.session(started)
                try:
                    s.wait_ready()
                    s.wait_find(".sidebar")
                    s.settle()  # the first paint
                    pids = harness.programs_under(started, self.env.env["HOME"])
                    self.assertEqual(len(pids), 1)
                    with open(f"/proc/{pids[0]}/maps") as f:
                        self.assertIn(module, f.read())
                    # The desktop entry's StartupWMClass, whatever name the program was started by.
                    harness.wait_until(self.window_classes, what="the window on the display")
                    self.assertEqual(self.window_classes(), [("corvelo", "Corvelo")])
                    # The connect window's snippets name the installed program itself.
                    s.find(".deck-right > button:nth-child(2)").click()
                    s.wait_find(".deck-connect-window")
                    snippet = s.execute("return document.querySelector('.deck-connect-snippet pre').textContent;")
                    self.assertIn(f'"command": "{prefix}/bin/corvelo"', snippet)
                finally:
                    s.close()
                harness.wait_until(lambda: not harness.programs_under(started, self.env.env["HOME"]),
                                   what="the window to close")


if __name__ == "__main__":
    unittest.main(verbosity=2)
