#!/usr/bin/env python3
"""bastidy --lsp driven by headless Neovim's language client.

    neovim_lsp_e2e.py BASTIDY

Neovim formats a fixture through the server and writes it: the file must be
what `bastidy --stdout` makes of it. The document symbols must be the
procedures `bastidy --list` lists, and a file with an unclosed $IF must get
its diagnostic at that line and no change. Exit 77 (skipped) without nvim.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

BASTIDY = os.path.abspath(sys.argv[1])
SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "neovim_lsp.lua")

FIXTURE = b"".join(line + b"\r\n" for line in [
    b"DECLARE SUB Zeta ()",
    b"DECLARE FUNCTION Area# (r#)",
    b"CLS",
    b"' Draws the frame",
    b"SUB Zeta ()",
    b"  PRINT \"\xc3\xa4 Gr\xc3\xbc\xc3\x9fe\"",
    b"END SUB",
    b"",
    b"$IF WIN THEN",
    b"SUB OnlyOnWindows",
    b"END SUB",
    b"$END IF",
    b"FUNCTION Area# (r#)",
    b"  Area# = 3.14159 * r# * r#",
    b"END FUNCTION",
    b"SUB Beep1: BEEP: END SUB",
    b"PRINT Area#(2)",
])

BROKEN = b"".join(line + b"\r\n" for line in [
    b"PRINT 1",
    b"$IF VERSION > 2 THEN",
    b"SUB Later",
    b"END SUB",
    b"SUB Earlier",
    b"END SUB",
])


class NeovimLanguageClientTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="bastidy-nvim-")
        self.addCleanup(shutil.rmtree, self.dir)
        self.fixture = os.path.join(self.dir, "prog.bas")
        self.broken = os.path.join(self.dir, "broken.bas")
        with open(os.path.join(self.dir, ".bastidy.toml"), "w") as config:
            config.write("dividers = true\nbackup = false\n")
        for name, text in ((self.fixture, FIXTURE), (self.broken, BROKEN)):
            with open(name, "wb") as file:
                file.write(text)
        self.expected = subprocess.run([BASTIDY, "--stdout", self.fixture], check=True,
                                       capture_output=True).stdout
        self.listed = json.loads(subprocess.run(
            [BASTIDY, "--list", "--output-format=json", self.fixture], check=True,
            capture_output=True).stdout)
        result = os.path.join(self.dir, "result.json")
        env = dict(os.environ, BASTIDY=BASTIDY, FIXTURE=self.fixture, BROKEN=self.broken,
                   RESULT=result, XDG_CONFIG_HOME=self.dir, XDG_DATA_HOME=self.dir,
                   XDG_STATE_HOME=self.dir, XDG_CACHE_HOME=self.dir)
        run = subprocess.run(
            ["nvim", "--headless", "--clean", "-n", "-i", "NONE", "-c", "luafile " + SCRIPT],
            env=env, cwd=self.dir, capture_output=True, timeout=120)
        self.assertTrue(os.path.exists(result), run.stderr.decode(errors="replace"))
        with open(result) as file:
            self.result = json.load(file)
        self.assertEqual(self.result["errors"], [])

    def test_formatting_writes_what_stdout_gives(self):
        with open(self.fixture, "rb") as file:
            written = file.read()
        self.assertNotEqual(written, FIXTURE)
        self.assertEqual(written, self.expected)
        self.assertEqual(self.result["edits_after"], 0)
        self.assertFalse(os.path.exists(os.path.join(self.dir, "prog.BAK")))

    def test_symbols_are_the_list(self):
        symbols = self.result["symbols"]
        self.assertEqual([(s["name"], s["selectionRange"]["start"]["line"] + 1,
                           s["range"]["end"]["line"] - s["range"]["start"]["line"] + 1)
                          for s in symbols],
                         [(p["name"], p["line"], p["lines"]) for p in self.listed["procedures"]])
        self.assertTrue(all(s["kind"] == 12 for s in symbols))
        self.assertEqual(len(symbols), 4)

    def test_an_unclosed_block_is_shown_at_its_line_and_not_formatted(self):
        self.assertEqual(self.result["diagnostics"],
                         [{"line": 1, "message": "$IF without $END IF", "severity": 1}])
        self.assertTrue(self.result["broken_unchanged"])
        self.assertTrue(any("$IF without $END IF" in m for m in self.result["shown"]),
                        self.result["shown"])
        with open(self.broken, "rb") as file:
            self.assertEqual(file.read(), BROKEN)
        self.assertTrue(self.result["stopped"])


if __name__ == "__main__":
    if shutil.which("nvim") is None:
        print("nvim is not installed; skipped")
        sys.exit(77)
    unittest.main(argv=sys.argv[:1])
