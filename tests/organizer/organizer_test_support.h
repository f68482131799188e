// Shared fixtures of the organizer tests: scratch directories, whole-file
// reads and writes, organizing a text, and running the built program.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "organizer/organize.h"
#include "platform/file_service.h"

#ifdef _WIN32
#include "platform/windows/wide_text.h"
using uid_t = int;  // there are no user ids to switch to on Windows
#endif

namespace bastidy::testing {

// A fresh directory under /tmp, removed with everything in it. It is open to
// every user so that a test can work in it as an unprivileged one.
class TempDir {
 public:
#ifdef _WIN32
  TempDir() {
    auto base = std::filesystem::temp_directory_path();
    for (unsigned n = GetCurrentProcessId() * 7919u + GetTickCount();; ++n) {
      auto candidate = base / ("bastidy-test." + std::to_string(n));
      if (std::filesystem::create_directory(candidate)) {
        path_ = candidate.string();
        break;
      }
    }
  }
  ~TempDir() {
    std::error_code ignored;
    for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
      SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    std::filesystem::remove_all(path_, ignored);
  }
#else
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
#endif
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string Path(const std::string& name = "") const {
    return name.empty() ? path_ : path_ + "/" + name;
  }

 private:
  std::string path_;
};

// Names are UTF-8, on Windows too.
inline std::filesystem::path PathOf(const std::string& name) {
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

inline void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream(PathOf(name), std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string ReadFile(const std::string& name) {
  std::ifstream in(PathOf(name), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline bool Exists(const std::string& name) {
  FileStatus status;
  return StatusOfName(name, status, false);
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
  int fd = CreateFileForWriting(dir.Path("out"), 0600);
  WriteOrganizedText(dir.Path("in.bas"), useDividers, fd, "out");
  CloseFile(fd);
  return ReadFile(dir.Path("out"));
}

struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the built bastidy with `arguments`, `input` on its standard input;
// as user `uid` when one is given (the caller must be root then).
#ifdef _WIN32
// The command line that gives the program exactly these arguments.
inline std::wstring QuotedArgument(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  int backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

inline HANDLE InheritedFile(const std::string& name, bool write) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileW(WideFromUtf8(name).c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     write ? CREATE_ALWAYS : OPEN_EXISTING, 0, nullptr);
}

inline ProgramRun RunBastidy(const std::vector<std::string>& arguments,
                             const std::string& input = "", uid_t = -1) {
  TempDir io;
  WriteFile(io.Path("in"), input);
  std::wstring commandLine = QuotedArgument(WideFromUtf8(BASTIDY_BINARY));
  for (const std::string& argument : arguments) {
    commandLine += L" " + QuotedArgument(WideFromUtf8(argument));
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = InheritedFile(io.Path("in"), false);
  startup.hStdOutput = InheritedFile(io.Path("out"), true);
  startup.hStdError = InheritedFile(io.Path("err"), true);
  PROCESS_INFORMATION process{};
  ProgramRun run;
  if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                     &startup, &process)) {
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    run.status = static_cast<int>(status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(startup.hStdInput);
  CloseHandle(startup.hStdOutput);
  CloseHandle(startup.hStdError);
  run.out = ReadFile(io.Path("out"));
  run.err = ReadFile(io.Path("err"));
  return run;
}
#else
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
#endif

}  // namespace bastidy::testing
