// Shared fixtures of the organizer tests: scratch directories, whole-file
// reads and writes, organizing a text, and running the built program.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "organizer/organize.h"

namespace bastidy::testing {

// A fresh directory under /tmp, removed with everything in it. It is open to
// every user so that a test can work in it as an unprivileged one.
class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/bastidy-test.XXXXXX";
    path_ = ::mkdtemp(pattern);
    ::chmod(path_.c_str(), 0777);
  }
  ~TempDir() {
    std::error_code ignored;
    for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
      if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) {
        ::chmod(entry.path().c_str(), 0777);
      }
    }
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string Path(const std::string& name = "") const {
    return name.empty() ? path_ : path_ + "/" + name;
  }

 private:
  std::string path_;
};

inline void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline bool Exists(const std::string& name) {
  struct stat status {};
  return ::lstat(name.c_str(), &status) == 0;
}

// Lines joined with a line end after each one.
inline std::string Text(const std::vector<std::string>& lines,
                        const std::string& lineEnd = "\r\n") {
  std::string text;
  for (const std::string& line : lines) text += line + lineEnd;
  return text;
}

// The organized text of `source`, as --stdout would write it.
inline std::string OrganizedTextOf(const std::string& source, bool useDividers = false) {
  TempDir dir;
  WriteFile(dir.Path("in.bas"), source);
  int fd = ::open(dir.Path("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  WriteOrganizedText(dir.Path("in.bas"), {.useDividers = useDividers}, fd, "out");
  ::close(fd);
  return ReadFile(dir.Path("out"));
}

struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the built bastidy with `arguments`, `input` on its standard input;
// as user `uid` when one is given (the caller must be root then).
inline ProgramRun RunBastidy(const std::vector<std::string>& arguments,
                             const std::string& input = "", uid_t uid = static_cast<uid_t>(-1)) {
  TempDir io;
  WriteFile(io.Path("in"), input);
  pid_t child = ::fork();
  if (child == 0) {
    if (uid != static_cast<uid_t>(-1) && (::setgid(uid) != 0 || ::setuid(uid) != 0)) ::_exit(126);
    int in = ::open(io.Path("in").c_str(), O_RDONLY);
    int out = ::open(io.Path("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    int err = ::open(io.Path("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    std::vector<char*> argv{const_cast<char*>(BASTIDY_BINARY)};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(BASTIDY_BINARY, argv.data());
    ::_exit(127);
  }
  int wait = 0;
  ::waitpid(child, &wait, 0);
  ProgramRun run;
  run.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
  run.out = ReadFile(io.Path("out"));
  run.err = ReadFile(io.Path("err"));
  return run;
}

}  // namespace bastidy::testing
