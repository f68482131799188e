"""A private tmux server for the end-to-end scripts, and its pane in colour.

Each server has its own socket and a config file written from the options
it is given, so settings such as default-terminal apply to the first pane.
"""
import os
import re
import subprocess
import tempfile


class TmuxServer:
    counter = 0

    def __init__(self, options=(("escape-time", "10"),)):
        TmuxServer.counter += 1
        self.socket = "bastidy-e2e-%d-%d" % (os.getpid(), TmuxServer.counter)
        self.env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")
        self.env.pop("TMUX", None)
        fd, self.config = tempfile.mkstemp(prefix="bastidy-tmux-", suffix=".conf")
        with os.fdopen(fd, "w") as config:
            for name, value in options:
                config.write("set -g %s %s\n" % (name, value))

    def run(self, *args, check=True):
        result = subprocess.run(["tmux", "-L", self.socket, "-f", self.config, *args],
                                env=self.env, capture_output=True, text=True)
        if check and result.returncode != 0:
            raise RuntimeError("tmux %s: %s" % (" ".join(args), result.stderr.strip()))
        return result.stdout

    def start(self, name, command, width=80, height=25, cwd=None):
        where = ["-c", cwd] if cwd else []
        self.run("new-session", "-d", "-x", str(width), "-y", str(height), "-s", name, *where,
                 command)

    def display(self, name, fmt):
        return self.run("display-message", "-p", "-t", name, fmt).strip()

    def capture(self, name, colours=False):
        args = ["capture-pane", "-p", "-t", name] + (["-e", "-N"] if colours else [])
        return self.run(*args).split("\n")

    def keys(self, name, *keys):
        self.run("send-keys", "-t", name, *keys)

    def raw(self, name, data):
        self.run("send-keys", "-t", name, "-H", *["%02x" % b for b in data])

    def kill(self):
        self.run("kill-server", check=False)
        if os.path.exists(self.config):
            os.remove(self.config)


def coloured_cells(lines):
    """The cells of a pane captured with colours (capture-pane -e -N) as rows
    of (character, foreground, background), SGR colour codes. tmux sends only
    changes, so the colours carry on from one line to the next."""
    rows = []
    fg, bg = 39, 49
    for line in lines:
        row = []
        for match in re.finditer(r"\x1b\[([0-9;]*)m|(.)", line):
            if match.group(2) is not None:
                row.append((match.group(2), fg, bg))
                continue
            for code in [int(c) if c else 0 for c in match.group(1).split(";")]:
                if code == 0:
                    fg, bg = 39, 49
                elif 30 <= code <= 39 or 90 <= code <= 97:
                    fg = code
                elif 40 <= code <= 49 or 100 <= code <= 107:
                    bg = code
        rows.append(row)
    return rows
