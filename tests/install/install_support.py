"""What the tests of the installed program share: the build and source trees, the files an
install puts under its prefix, and a talk with `corvelo mcp`."""
import json
import os
import re
import struct
import subprocess

BUILD = os.environ.get("CORVELO_BUILD", "build")
SOURCE = os.environ.get("CORVELO_SOURCE", ".")
# The project version the build was configured with.
VERSION = os.environ["CORVELO_VERSION"]
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256, 512)

# Every file under the prefix, relative to it.
INSTALLED_FILES = sorted(
    ["bin/corvelo",
     "lib/corvelo/libcorvelo_window.so",
     "share/applications/corvelo.desktop",
     "share/metainfo/app.velmora.corvelo.metainfo.xml"]
    + [f"share/icons/hicolor/{s}x{s}/apps/corvelo.png" for s in ICON_SIZES])

TOOLS = ["add_line", "delete_line", "export_csv", "follow_ups", "get_line", "import_csv", "list_lines",
         "overview", "set_follow_up", "update_line"]


def files_under(root):
    out = []
    for folder, _, names in os.walk(root):
        out += [os.path.relpath(os.path.join(folder, n), root) for n in names]
    return sorted(out)


def png_size(path):
    """Width, height, bit depth and colour type from a PNG's header."""
    with open(path, "rb") as f:
        head = f.read(26)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", path
    width, height = struct.unpack(">II", head[16:24])
    return width, height, head[24], head[25]


def desktop_entry(path):
    """The keys of the [Desktop Entry] group."""
    keys, group = {}, None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line.startswith("["):
                group = line
            elif group == "[Desktop Entry]" and "=" in line and not line.startswith("#"):
                k, v = line.split("=", 1)
                keys[k] = v
    return keys


def listed_tools(program, env=None):
    """The tool names `program mcp` lists after an initialize."""
    lines = [
        {"jsonrpc": "2.0", "id": 1, "method": "initialize",
         "params": {"protocolVersion": "2025-06-18", "capabilities": {}, "clientInfo": {"name": "t", "version": "1"}}},
        {"jsonrpc": "2.0", "method": "notifications/initialized"},
        {"jsonrpc": "2.0", "id": 2, "method": "tools/list"},
    ]
    out = subprocess.run([program, "mcp"], input="".join(json.dumps(m) + "\n" for m in lines), capture_output=True,
                         text=True, timeout=30, env=env, check=True)
    replies = {r["id"]: r for r in map(json.loads, out.stdout.splitlines())}
    return sorted(t["name"] for t in replies[2]["result"]["tools"])


def isolated_env(root):
    """A fresh HOME and XDG folders under root."""
    home = os.path.join(root, "home")
    env = dict(os.environ)
    env.update({"HOME": home, "XDG_DATA_HOME": f"{home}/.local/share", "XDG_CONFIG_HOME": f"{home}/.config",
                "XDG_CACHE_HOME": f"{home}/.cache", "VELMORA_LIBRARY": f"{root}/library",
                "DISABLE_UPDATE_CHECK": "1"})
    for k in ("XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "VELMORA_LIBRARY"):
        os.makedirs(env[k], exist_ok=True)
    return env


def _library_names(binary):
    """The libraries a binary links (its NEEDED entries) and the ones it names in its read-only
    data, which is where the names it passes to dlopen live."""
    dynamic = subprocess.run(["readelf", "--dynamic", "--wide", binary], capture_output=True, text=True,
                             check=True).stdout
    names = set(re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic))
    rodata = subprocess.run(["readelf", "--string-dump=.rodata", binary], capture_output=True, check=True,
                            ).stdout.decode("utf-8", "replace")
    return names | set(re.findall(r"\blib[\w.+-]+\.so(?:\.\d+)+", rodata))


def _package_of(soname):
    """The Debian package that holds the library the dynamic linker finds for soname."""
    cache = subprocess.run(["ldconfig", "-p"], capture_output=True, text=True, check=True).stdout
    paths = re.findall(rf"^\s+{re.escape(soname)} \(libc6,x86-64[^)]*\) => (\S+)$", cache, re.M)
    assert paths, f"{soname} is not known to the dynamic linker"
    # A merged /usr knows the file under both names; dpkg knows it under the one it installed.
    for path in (paths[0], "/usr" + paths[0], paths[0].removeprefix("/usr")):
        out = subprocess.run(["dpkg-query", "--search", path], capture_output=True, text=True)
        if out.returncode == 0:
            return out.stdout.split(":", 1)[0]
    raise AssertionError(f"no package holds {paths[0]}")


def packages_linked_and_loaded(binaries):
    """The packages of every library the binaries link or load at run time."""
    names = set()
    for b in binaries:
        names |= _library_names(b)
    return sorted({_package_of(n) for n in names})
