// Shared fixtures of the organizer tests: texts of lines, organizing a text,
// and running the built program.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/job/organize.h"
#include "platform/file_service.h"
#include "tests/support/files.h"
#include "tests/support/scratch_dir.h"

#ifdef _WIN32
#include "platform/windows/wide_text.h"
using uid_t = int;  // there are no user ids to switch to on Windows
#endif

namespace bastidy::testing {

// The shared scratch directory and file helpers, under the names these
// tests use them by.
using bastidy::Exists;
using bastidy::ReadFile;
using bastidy::ScratchDir;
using bastidy::WriteFile;

// The files of runs in `directory`: work files and the original texts'
// second names, «temp-4711-k3x9qz.$$$» and «temp-4711-k3x9qz.BAK».
inline std::vector<std::string> RunFilesIn(const std::string& directory) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(directory, ignored)) {
    std::string name = entry.path().filename().string();
    if (name.starts_with("temp-")) names.push_back(name);
  }
  return names;
}

// Lines joined with a line end after each one.
inline std::string Text(const std::vector<std::string>& lines,
                        const std::string& lineEnd = "\r\n") {
  std::string text;
  for (const std::string& line : lines) text += line + lineEnd;
  return text;
}

// A main-section line and two procedures out of order, and what organizing
// makes of it: the small file the replacement tests work on.
// How the command line reports an explanation that starts with its line
// («line 3: DEFSTR A-Z ...»): «PATH:3: error 13: DEFSTR A-Z ...».
inline std::string CommandLineDiagnostic(const std::string& path, int error,
                                         const std::string& explanation) {
  std::string rest = explanation;
  std::string line;
  if (rest.starts_with("line ")) {
    const size_t colon = rest.find(": ");
    line = ":" + rest.substr(5, colon - 5);
    rest = rest.substr(colon + 2);
  }
  return path + line + ": error " + std::to_string(error) + ": " + rest;
}

inline const std::string kTwoProcedures = Text({"PRINT 1", "SUB B", "END SUB", "SUB A", "END SUB"});
inline const std::string kTwoProceduresOrganized =
    Text({"PRINT 1", "", "SUB A", "END SUB", "", "SUB B", "END SUB"});

// The organized text of `source`, as --stdout would write it.
inline std::string OrganizedTextOf(const std::string& source, bool useDividers = false) {
  ScratchDir dir;
  WriteFile(dir.Path("in.bas"), source);
  int fd = CreateFileForWriting(dir.Path("out"), 0600);
  WriteOrganizedText(dir.Path("in.bas"), {.useDividers = useDividers}, fd, "out");
  CloseFile(fd);
  return ReadFile(dir.Path("out"));
}

// The organized text as --stdout would write it, or the error's number,
// whether it is a refusal, and its explanation.
struct Outcome {
  std::string text;
  int error = 0;
  bool refusal = false;
  std::string explanation;
};

inline Outcome Organize(const std::string& source, const OrganizeOptions& options = {}) {
  ScratchDir dir;
  WriteFile(dir.Path("in.bas"), source);
  int fd = CreateFileForWriting(dir.Path("out"), 0600);
  Outcome outcome;
  try {
    WriteOrganizedText(dir.Path("in.bas"), options, fd, "out");
  } catch (const BasicError& error) {
    outcome.error = error.Number();
    outcome.refusal = error.IsRefusal();
    outcome.explanation = error.Explanation();
  }
  CloseFile(fd);
  outcome.text = ReadFile(dir.Path("out"));
  return outcome;
}

// A source whose meaning organizing would change: organizing refuses it with
// 13 and `explanation`, writing nothing, and so does --check's comparison,
// though the main section may differ before anything is sorted.
inline void ExpectMeaningChangeRefused(const std::string& source, const std::string& explanation) {
  Outcome outcome = Organize(source);
  EXPECT_EQ(outcome.error, kTypeMismatch);
  EXPECT_TRUE(outcome.refusal);
  EXPECT_EQ(outcome.explanation, explanation);
  EXPECT_EQ(outcome.text, "");
  ScratchDir dir;
  WriteFile(dir.Path("s.bas"), source);
  try {
    SourceIsOrganized(dir.Path("s.bas"), OrganizeOptions{});
    ADD_FAILURE() << "--check did not refuse " << explanation;
  } catch (const BasicError& error) {
    EXPECT_EQ(error.Number(), kTypeMismatch);
    EXPECT_EQ(error.Explanation(), explanation);
  }
}

struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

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

// Starts the built bastidy with `arguments` and the given standard handles,
// which it inherits, and waits for it; its exit status, 0 when it could not
// start. The handles stay open.
inline int RunWithHandles(const std::vector<std::string>& arguments, HANDLE input, HANDLE output,
                          HANDLE error) {
  std::wstring commandLine = QuotedArgument(WideFromUtf8(BASTIDY_BINARY));
  for (const std::string& argument : arguments) {
    commandLine += L" " + QuotedArgument(WideFromUtf8(argument));
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = error;
  PROCESS_INFORMATION process{};
  DWORD status = 0;
  if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                     &startup, &process)) {
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  return static_cast<int>(status);
}

// Runs the built bastidy with `arguments`, `input` on its standard input.
inline ProgramRun RunBastidy(const std::vector<std::string>& arguments,
                             const std::string& input = "", uid_t = -1) {
  ScratchDir io;
  WriteFile(io.Path("in"), input);
  const HANDLE in = InheritedFile(io.Path("in"), false);
  const HANDLE out = InheritedFile(io.Path("out"), true);
  const HANDLE err = InheritedFile(io.Path("err"), true);
  ProgramRun run;
  run.status = RunWithHandles(arguments, in, out, err);
  CloseHandle(in);
  CloseHandle(out);
  CloseHandle(err);
  run.out = ReadFile(io.Path("out"));
  run.err = ReadFile(io.Path("err"));
  return run;
}
#else
// Runs the built bastidy with `arguments`, `input` on its standard input,
// in a session of its own; as user `uid` when one is given (the caller must
// be root then), its group the one of the same number and no others.
// Standard output goes to `output` when one is given (such as /dev/full).
//
// The other user may be unable to reach the build, which lies wherever the
// project was checked out (under /root, or in a directory that mktemp -d
// made, only root may pass); so that user starts a copy of the program in
// the scratch directory of the run, which every user can enter.
inline ProgramRun RunBastidy(const std::vector<std::string>& arguments,
                             const std::string& input = "", uid_t uid = static_cast<uid_t>(-1),
                             const std::string& output = "") {
  ScratchDir io;
  WriteFile(io.Path("in"), input);
  std::string program = BASTIDY_BINARY;
  bool otherUser = uid != static_cast<uid_t>(-1);
  if (otherUser) {
    program = io.Path("bastidy");
    std::filesystem::copy_file(BASTIDY_BINARY, program);
    ::chmod(program.c_str(), 0755);
  }
  pid_t child = ::fork();
  if (child == 0) {
    // Without a controlling terminal, as under CI: run without arguments,
    // the full-screen program can never take over the test's terminal.
    ::setsid();
    if (otherUser && (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)) {
      ::_exit(126);
    }
    int in = ::open(io.Path("in").c_str(), O_RDONLY);
    int out = ::open(output.empty() ? io.Path("out").c_str() : output.c_str(),
                     O_WRONLY | O_CREAT | O_TRUNC, 0666);
    int err = ::open(io.Path("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    std::vector<char*> argv{program.data()};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    std::string why = "cannot start " + program + ": " + std::strerror(errno) + "\n";
    if (::write(2, why.data(), why.size()) < 0) {
    }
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
