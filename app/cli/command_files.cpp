#include "app/cli/command_files.h"

#include "engine/job/file_names.h"
#include "platform/file_service.h"

namespace bastidy {

namespace {

// The full path of `name` through its real directory; the name itself
// unchanged when that directory cannot be resolved.
std::string FullPath(const std::string& name) {
  std::string directory;
  if (!FullDirectoryPath(DirectoryOf(name), directory)) return name;
  return directory + "/" + FileNameOf(name);
}

// The file a job on `chosenName` works on; empty when the name stands for
// no single file (the job reports why).
std::string TargetOfChosen(const std::string& chosenName) {
  std::string sourceName = FindSource(chosenName).name;
  return sourceName.empty() ? sourceName : TargetOf(sourceName);
}

std::string IdentityKey(const FileStatus& status) {
  return "#" + std::to_string(status.identity.volume) + ":" + std::to_string(status.identity.index);
}

}  // namespace

CommandFiles::Verdict CommandFiles::Admit(const std::string& chosenName,
                                          const OrganizeOptions& options, std::string& earlier) {
  const std::string target = TargetOfChosen(chosenName);
  FileStatus status;
  if (target.empty() || !StatusOfName(target, status, true)) return Verdict::kOrganize;
  // A link to a file organized before now leads to its new text, another
  // inode: its path tells. A hard link to it still names the old inode.
  const std::string path = FullPath(target);
  for (const std::string& key : {IdentityKey(status), path}) {
    if (auto seen = files_.find({key, ""}); seen != files_.end()) {
      earlier = seen->chosenName;
      return Verdict::kSameFile;
    }
  }
  if (options.keepBackup) {
    const std::string backup = FullPath(BackupNameOf(target, options.backupStyle));
    if (auto seen = backups_.find({backup, ""}); seen != backups_.end()) {
      earlier = seen->chosenName;
      return Verdict::kBackupTaken;
    }
  }
  files_.insert({IdentityKey(status), chosenName});
  files_.insert({path, chosenName});
  return Verdict::kOrganize;
}

void CommandFiles::Organized(const std::string& chosenName, const OrganizeOptions& options) {
  const std::string target = TargetOfChosen(chosenName);
  if (options.keepBackup && !target.empty()) {
    backups_.insert({FullPath(BackupNameOf(target, options.backupStyle)), chosenName});
  }
}

}  // namespace bastidy
