// bastidy --help.
#include "app/cli/command_line.h"
#include "engine/tree/git_ignore.h"

namespace bastidy {

namespace {

// What a DIRECTORY argument stands for, as this build walks it.
std::string DirectoryText() {
  // Both wordings are set into the middle of a paragraph in UsageText: they follow the words about
  // \".bas\" on the same line, and the sentence about settings continues on their last line. So
  // neither ends in a line break, and a longer wording must bring its own breaks to keep the lines
  // within the width of the rest.
  if (GitIgnoreRulesApply()) {
    return "A DIRECTORY stands for every .bas, .bi, .bm and .inc file\n"
           "below it that git does not ignore.";
  }
  // Where ignore rules do not apply, a walk also takes in files that git would skip, so this
  // wording names the two ways to leave them out by hand.
  return "A DIRECTORY stands for every .bas, .bi, .bm and .inc file\n"
         "below it; this build reads no .gitignore rules, so leave files out with\n"
         "--exclude or the exclude key of .bastidy.toml.";
}

}  // namespace

// Builds the whole help text anew at each call. It is plain text that nothing ties to the code
// that reads the options, so an option that is added, renamed or given another default has to be
// changed here as well. The exit statuses at the end are also written out as digits and not taken
// from the constants that RunFileTask returns, so both places must agree.
std::string UsageText() {
  // The literals on either side of DirectoryText() are each joined into one by the compiler, and
  // the std::string it returns is what makes the two + signs work. Descriptions start after 24
  // characters, which leaves 21 for an option behind its two spaces; \"--stdin-filename NAME\"
  // fills that exactly, so a longer one needs a line to itself. Quotes inside the text are
  // escaped, and each line carries its own line break, except around the inserted directory text.
  return "Usage: bastidy [options] FILE|DIRECTORY...\n"
         "       bastidy --lsp [options] (a language server for editors)\n"
         "       bastidy [--keep-comments] (no FILE: the full-screen program)\n"
         "\n"
         "Puts the code outside SUBs and FUNCTIONs first, then every procedure sorted\n"
         "by its header. The old text is kept as NAME.BAK; a FILE without \".\" gets\n"
         "\".bas\" appended. " +
         DirectoryText() +
         " Settings come from the nearest\n"
         ".bastidy.toml; options given here win.\n"
         "\n"
         "Options (of each pair, the first named is the default):\n"
         "  --no-dividers         no divider lines\n"
         "  --dividers            write a divider comment line before each procedure\n"
         "  --no-keep-comments    leave comment lines where they are\n"
         "  --keep-comments       move the comment lines directly above each procedure\n"
         "                        with it; without FILE, start the full-screen program\n"
         "                        with this\n"
         "  --backup[=NAMES]      keep a backup: replace-ext (the default) names it\n"
         "                        NAME.BAK, append NAME.EXT.BAK (FOO.BI and FOO.BM then\n"
         "                        keep backups of their own)\n"
         "  --no-backup           replace the files without keeping a backup\n"
         "  --stdout              write the organized text to standard output, change\n"
         "                        no file; FILE - reads standard input\n"
         "  --check               change nothing; name each file that is not organized\n"
         "  --diff                change nothing; print a patch of what would change\n"
         "                        (for patch -p1 or git apply)\n"
         "  --list                change nothing; list each file's procedures (line,\n"
         "                        kind, name, lines) and what would stop organizing\n"
         "  --output-format FMT   text (the default), github (workflow commands) or\n"
         "                        json (one object a file, and the counts; --list: one\n"
         "                        JSON object a file)\n"
         "  --lsp                 be a language server on standard input and output\n"
         "                        (formatting, diagnostics, the procedure outline)\n"
         "  --exclude GLOB        leave out files and directories that match\n"
         "  --stdin-filename NAME the name of standard input, for messages and for\n"
         "                        finding .bastidy.toml\n"
         "  --color WHEN          colour the diff: auto, always or never\n"
         "  -j, --jobs N          organize N files at once (default: one per core)\n"
         "  -q, --quiet           print nothing but errors\n"
         "  -v, --verbose         print both lines of every file, changed or not, and\n"
         "                        name the symbolic links a DIRECTORY's walk leaves out\n"
         "                        (those that lead out of it or nowhere)\n"
         "  -h, --help            show this text\n"
         "  -V, --version         show the version\n"
         "\n"
         "Exit status: 0 all fine, 1 --check or --diff found files to change,\n"
         "2 usage error, 3 some file failed. The error numbers are in the man page.\n";
}

}  // namespace bastidy
