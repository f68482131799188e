// A scratch directory tree under /tmp for tests that need real directories.
// It is made fresh, becomes the current directory, and on destruction the
// previous current directory comes back and the tree is removed.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace bastidy {

#ifdef _WIN32
// On Windows the tree lies in the user's directory for temporary files.
class TempTree {
 public:
  TempTree() {
    saved_ = std::filesystem::current_path();
    auto base = std::filesystem::temp_directory_path();
    for (unsigned n = GetCurrentProcessId() * 7919u + GetTickCount();; ++n) {
      auto candidate = base / ("bastidy-chooser-" + std::to_string(n));
      if (std::filesystem::create_directory(candidate)) {
        root_ = candidate.string();
        break;
      }
    }
    std::filesystem::current_path(root_);
  }
  ~TempTree() {
    std::error_code ignored;
    std::filesystem::current_path(saved_, ignored);
    std::filesystem::remove_all(root_, ignored);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  // The tree's root, an absolute path without a trailing "\".
  const std::string& Root() const { return root_; }
  // The root is in DOS form already: "C:\users\ann\Temp\bastidy-chooser-N".
  std::string DosRoot() const { return root_; }

  void File(const std::string& path, const std::string& content = "") const {
    std::ofstream(Full(path), std::ios::binary) << content;
  }
  void Dir(const std::string& path) const { std::filesystem::create_directories(Full(path)); }
  std::string Full(const std::string& path) const {
    return path.empty() ? root_ : root_ + "\\" + path;
  }

 private:
  std::filesystem::path saved_;
  std::string root_;
};
#else
class TempTree {
 public:
  TempTree() {
    saved_ = open(".", O_RDONLY | O_DIRECTORY);
    char pattern[] = "/tmp/bastidy-chooser-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    // Open to everyone, so that a child without privileges can work in it.
    chmod(root_.c_str(), 0755);
    if (chdir(root_.c_str()) != 0) throw std::runtime_error("cannot enter " + root_);
  }
  ~TempTree() {
    if (saved_ >= 0) {
      if (fchdir(saved_) != 0) chdir("/");
      close(saved_);
    }
    for (const std::string& path : restricted_) chmod(path.c_str(), 0755);
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  // The tree's root, an absolute path without a trailing "/".
  const std::string& Root() const { return root_; }
  // The root in DOS form: "C:\tmp\bastidy-chooser-XXXXXX".
  std::string DosRoot() const {
    std::string dos = "C:";
    for (char c : root_) dos += c == '/' ? '\\' : c;
    return dos;
  }

  // Paths below are relative to the root.
  void File(const std::string& path, const std::string& content = "") const {
    std::ofstream(Full(path), std::ios::binary) << content;
  }
  void Dir(const std::string& path) const { std::filesystem::create_directories(Full(path)); }
  void Link(const std::string& target, const std::string& path) const {
    if (symlink(target.c_str(), Full(path).c_str()) != 0) throw std::runtime_error("symlink");
  }
  void Fifo(const std::string& path) const {
    if (mkfifo(Full(path).c_str(), 0644) != 0) throw std::runtime_error("mkfifo");
  }
  // Changes a directory's permission bits; the destructor opens it again.
  void Restrict(const std::string& path, mode_t mode) {
    restricted_.push_back(Full(path));
    chmod(restricted_.back().c_str(), mode);
  }
  std::string Full(const std::string& path) const {
    return path.empty() ? root_ : root_ + "/" + path;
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
