#!/usr/bin/env python3
"""The man page renders without warnings, has the sections a user looks
for, and names the options --help names.

    man_page_check.py BASTIDY MAN_PAGE

Exit 77 (skipped) when man is not installed.
"""
import os
import re
import shutil
import subprocess
import sys
import unittest

BASTIDY, MAN_PAGE = sys.argv[1], sys.argv[2]
OPTION = re.compile(r"(?<![\w-])(--?[A-Za-z][A-Za-z-]*)")


def options_in(text):
    return set(OPTION.findall(text))


class ManPageTest(unittest.TestCase):
    def test_renders_without_warnings(self):
        run = subprocess.run(
            ["man", "--warnings", "-E", "UTF-8", "-l", MAN_PAGE],
            env=dict(os.environ, MANWIDTH="80", MAN_KEEP_STDERR="1"),
            capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stderr, "")
        for section in ("OPTIONS", "OUTPUT", "CONFIGURATION", "FILES", "EXIT STATUS",
                        "DIAGNOSTICS"):
            self.assertRegex(run.stdout, r"(?m)^" + section + "$")

    def test_says_the_default_of_each_pair(self):
        with open(MAN_PAGE, encoding="utf-8") as page:
            source = page.read().replace("\\-", "-")
        for default in ("--no-dividers", "--no-keep-comments", "--backup"):
            entry = source.split("\n.B " + default + "\n", 1)
            if len(entry) == 1:
                entry = source.split("\n.BR " + default + " ", 1)
            self.assertEqual(len(entry), 2, default)
            self.assertIn("(the default)", entry[1].split(".TP")[0], default)

    def test_options_match_help(self):
        help_text = subprocess.run([BASTIDY, "--help"], capture_output=True, text=True,
                                   check=True).stdout
        with open(MAN_PAGE, encoding="utf-8") as page:
            # In the roff source a dash is written \- .
            source = page.read().replace("\\-", "-")
        options = ""
        in_options = False
        for line in source.splitlines():
            if line.startswith(".SH"):
                in_options = line.strip() == ".SH OPTIONS"
            elif in_options and line.startswith((".B", ".TP")):
                options += line + "\n"
        help_options = re.split(r"\nOptions[^\n]*:\n", help_text)[1]
        self.assertEqual(options_in(options), options_in(help_options))

    def test_version_matches(self):
        version = subprocess.run([BASTIDY, "--version"], capture_output=True, text=True,
                                 check=True).stdout.split()[-1]
        with open(MAN_PAGE, encoding="utf-8") as page:
            self.assertIn('"bastidy %s"' % version, page.readline())


if __name__ == "__main__":
    if shutil.which("man") is None:
        print("man is not installed; skipped")
        sys.exit(77)
    unittest.main(argv=sys.argv[:1])
