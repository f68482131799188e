// A fresh scratch directory under /tmp for tests that need real files and
// directories. It is open to every user, so that a test can work in it as an
// unprivileged one; with kEnter it is the current directory until it is
// destroyed. On destruction the previous current directory comes back and
// the tree is removed, restricted directories included.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/files.h"

namespace bastidy {

#ifdef _WIN32
// On Windows the directory lies in the user's directory for temporary files;
// names below it are joined with "\\".
class ScratchDir {
 public:
  enum Current { kStay, kEnter };

  explicit ScratchDir(Current current = kStay) {
    namespace fs = std::filesystem;
    fs::path base = fs::temp_directory_path();
    for (unsigned n = GetCurrentProcessId() * 7919u + GetTickCount();; ++n) {
      fs::path candidate = base / ("bastidy-scratch-" + std::to_string(n % 1000000));
      if (fs::create_directory(candidate)) {
        root_ = candidate.string();
        break;
      }
    }
    if (current == kEnter) {
      saved_ = fs::current_path();
      fs::current_path(root_);
    }
  }
  ~ScratchDir() {
    namespace fs = std::filesystem;
    std::error_code ignored;
    if (!saved_.empty()) fs::current_path(saved_, ignored);
    // Read-only files would stay behind.
    for (fs::recursive_directory_iterator entry(root_, ignored), end; entry != end;
         entry.increment(ignored)) {
      SetFileAttributesW(entry->path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    fs::remove_all(root_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::string Path(const std::string& name = "") const {
    return name.empty() ? root_ : root_ + "\\" + name;
  }
  const std::string& Root() const { return root_; }
  // The root is in DOS form already: "C:\TEMP\bastidy-scratch-N".
  std::string DosRoot() const { return root_; }

  // Names are UTF-8 here as everywhere in the program.
  void File(const std::string& path, const std::string& content = "") const {
    WriteFile(Utf8Path(Path(path)), content);
  }
  void Dir(const std::string& path) const {
    std::filesystem::create_directories(Utf8Path(Path(path)));
  }

 private:
  static std::filesystem::path Utf8Path(const std::string& name) {
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
  }

  std::filesystem::path saved_;
  std::string root_;
};
#else
class ScratchDir {
 public:
  enum Current { kStay, kEnter };

  // The default pattern gives a root as long as the chooser tests' screen
  // layouts expect the path to be; a shorter one, a narrower chooser.
  explicit ScratchDir(Current current = kStay,
                      std::string pattern = "/tmp/bastidy-scratch-XXXXXX") {
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    ::chmod(root_.c_str(), 0777);
    if (current == kEnter) {
      saved_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (::chdir(root_.c_str()) != 0) throw std::runtime_error("cannot enter " + root_);
    }
  }
  ~ScratchDir() {
    if (saved_ >= 0) {
      if (::fchdir(saved_) != 0 && ::chdir("/") != 0) {
      }
      ::close(saved_);
    }
    for (const std::string& path : restricted_) ::chmod(path.c_str(), 0777);
    // A test may also have taken bits away without Restrict.
    std::error_code ignored;
    namespace fs = std::filesystem;
    for (fs::recursive_directory_iterator
             entry(root_, fs::directory_options::skip_permission_denied, ignored),
         end;
         entry != end; entry.increment(ignored)) {
      if (entry->is_directory(ignored) && !entry->is_symlink(ignored)) {
        ::chmod(entry->path().c_str(), 0777);
      }
    }
    fs::remove_all(root_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // The root, an absolute path without a trailing "/"; with a name, that
  // name below the root.
  std::string Path(const std::string& name = "") const {
    return name.empty() ? root_ : root_ + "/" + name;
  }
  const std::string& Root() const { return root_; }
  // The root in DOS form: "C:\tmp\bastidy-scratch-XXXXXX".
  std::string DosRoot() const {
    std::string dos = "C:";
    for (char c : root_) dos += c == '/' ? '\\' : c;
    return dos;
  }

  // Paths below are relative to the root.
  void File(const std::string& path, const std::string& content = "") const {
    WriteFile(Path(path), content);
  }
  void Dir(const std::string& path) const { std::filesystem::create_directories(Path(path)); }
  void Link(const std::string& target, const std::string& path) const {
    if (::symlink(target.c_str(), Path(path).c_str()) != 0) throw std::runtime_error("symlink");
  }
  void Fifo(const std::string& path) const {
    if (::mkfifo(Path(path).c_str(), 0644) != 0) throw std::runtime_error("mkfifo");
  }
  // Changes a directory's permission bits; the destructor opens it again.
  void Restrict(const std::string& path, mode_t mode) {
    restricted_.push_back(Path(path));
    ::chmod(restricted_.back().c_str(), mode);
  }

 private:
  int saved_ = -1;
  std::string root_;
  std::vector<std::string> restricted_;
};
#endif

// The current directory as the file system spells it.
inline std::string WorkingDirectory() {
  return std::filesystem::current_path().string();
}

}  // namespace bastidy
