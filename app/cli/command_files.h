// The files of one command that organizes in place: a file is organized
// once however many names it is given (the same name twice, a symbolic or a
// hard link), and a file whose backup name another file of the command has
// already taken is refused, so that no backup of the command replaces
// another.
#pragma once

#include <set>
#include <string>
#include <utility>

#include "engine/job/organize.h"

namespace bastidy {

class CommandFiles {
 public:
  enum class Verdict { kOrganize, kSameFile, kBackupTaken };
  // What to do with `chosenName`, organized with `options` (whether and how
  // it keeps a backup); for kSameFile and kBackupTaken, `earlier` is the
  // name of the file it meets. A file that does not exist is left to the
  // job, which reports it.
  Verdict Admit(const std::string& chosenName, const OrganizeOptions& options,
                std::string& earlier);
  // `chosenName` was organized: its backup name is taken from now on.
  void Organized(const std::string& chosenName, const OrganizeOptions& options);

 private:
  struct Seen {
    std::string key;
    std::string chosenName;
    bool operator<(const Seen& other) const { return key < other.key; }
  };

  std::set<Seen> files_;    // by device and inode, and by full path
  std::set<Seen> backups_;  // by full path
};

}  // namespace bastidy
