#!/usr/bin/env python3
"""Checks that every file of a layer includes only headers of its own layer
or of the layers it links, so that a header-only use of a layer above (a
constant, an inline function) is caught as well as a call, which the link
checks catch. Also checks that only the platform layer includes the
headers of a system (POSIX or Windows): every other layer reaches the
system through it; and that a header in a folder's internal/ folder is
included only by the files under that folder (the tests and benchmarks,
which are no layer's, may reach them).

Run: layers_check.py LAYERS-FILE SOURCE-DIR
The layers file has one line per library: name, its sources, the libraries
it links, separated by "|" (lists separated by ";"), as CMake writes it.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SYSTEM_INCLUDE = re.compile(r'^\s*#\s*include\s+<([^>]+)>', re.M)
PLATFORM_LAYER = "bastidy_platform"
# The headers of POSIX and of Windows that the standard C and C++ libraries
# do not have; a folder ("sys/") stands for every header in it.
SYSTEM_HEADERS = {
    "aio.h", "arpa/", "dirent.h", "dlfcn.h", "fcntl.h", "fnmatch.h", "glob.h",
    "grp.h", "libgen.h", "linux/", "netdb.h", "netinet/", "poll.h", "pthread.h",
    "pwd.h", "sched.h", "semaphore.h", "signal.h", "spawn.h", "strings.h",
    "sys/", "syslog.h", "termios.h", "unistd.h", "utime.h", "wordexp.h",
    "asm/",
    "conio.h", "direct.h", "io.h", "process.h", "shellapi.h", "shlobj.h",
    "shlwapi.h", "windows.h", "winbase.h", "wincon.h", "winsock2.h",
    "ws2tcpip.h", "winuser.h", "winerror.h", "winnt.h", "share.h",
}


def is_system_header(included):
    name = included.lower()
    return name in SYSTEM_HEADERS or any(
        name.startswith(h) for h in SYSTEM_HEADERS if h.endswith("/"))


def read_layers(path, source_dir):
    layers, folders = {}, {}
    with open(path) as f:
        for line in f:
            if not line.strip():
                continue
            name, folder, sources, links = line.rstrip("\n").split("|")
            files = [os.path.relpath(os.path.join(folder, s), source_dir)
                     for s in sources.split(";") if s]
            layers[name] = (files, [l for l in links.split(";") if l])
            folders[name] = folder
    return layers, folders


def internal_owner(included):
    """The folder that an internal header is private to, or None."""
    parts = included.split("/")
    if "internal" not in parts[:-1]:
        return None
    return "/".join(parts[:parts.index("internal")])


def reachable(layers, name):
    seen, todo = set(), [name]
    while todo:
        layer = todo.pop()
        if layer in seen or layer not in layers:
            continue
        seen.add(layer)
        todo.extend(layers[layer][1])
    return seen


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    source_dir = os.path.abspath(sys.argv[2])
    layers, folders = read_layers(sys.argv[1], source_dir)
    owner = {}
    for name, (files, _) in layers.items():
        for source in files:
            owner[source] = name
            owner[os.path.splitext(source)[0] + ".h"] = name
    # Every file under a library's folder belongs to it, headers without a
    # source file of their own included.
    for name, folder in folders.items():
        for root, _, names in os.walk(folder):
            for n in names:
                if n.endswith((".h", ".cpp")):
                    path = os.path.relpath(os.path.join(root, n), source_dir)
                    owner.setdefault(path, name)

    wrong = []
    for path, name in sorted(owner.items()):
        full = os.path.join(source_dir, path)
        if not os.path.exists(full):
            continue
        allowed = reachable(layers, name)
        with open(full, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for included in INCLUDE.findall(text):
            layer = owner.get(included)
            if layer is not None and layer not in allowed:
                wrong.append("%s (%s) includes %s (%s)" % (path, name, included, layer))
        for included in INCLUDE.findall(text):
            inside = internal_owner(included)
            if inside is not None and not path.startswith(inside + "/"):
                wrong.append("%s includes %s, which is internal to %s/" % (path, included, inside))
        if name != PLATFORM_LAYER:
            for included in SYSTEM_INCLUDE.findall(text):
                if is_system_header(included):
                    wrong.append("%s (%s) includes the system header <%s>, which only "
                                 "%s may" % (path, name, included, PLATFORM_LAYER))
    for line in wrong:
        print(line)
    if wrong:
        return 1
    print("%d files, every include within its layer or below, system headers only in %s"
          % (len(owner), PLATFORM_LAYER))
    return 0


if __name__ == "__main__":
    sys.exit(main())
