// Directory arguments: every BASIC source below a directory, in path order.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace bastidy {

// A source a tree walk picks up: a name ending in .bas, .bi, .bm or .inc in
// any letter case. Backups (.BAK) and work files are none of these.
bool IsSourceName(std::string_view fileName);

// Asked for every file and directory met; true leaves it out (a directory
// with everything below it).
using SkipPath = std::function<bool(const std::string& path)>;

// A symbolic link with a source's name that a walk leaves out: one that
// leads to a file outside the walked directory (a tree must not reach out
// through a link to a file elsewhere), or one that leads nowhere.
struct LeftOutLink {
  enum class Reason { kLeadsOut, kLeadsNowhere };
  std::string path;
  Reason reason;
};

// Every source below `directory`, sorted by path. Hidden directories (a
// name starting with ".") are not entered, nor symbolic links to
// directories. A symbolic link to a file is listed when the file, every
// link on the way followed, lies within `directory`; the links left out go
// to `leftOut`, sorted by path, when it is given. The paths start with
// `directory` as given, except that "." adds nothing. Raises the numbered
// error of a directory that cannot be read.
std::vector<std::string> SourcesUnder(const std::string& directory, const SkipPath& skip,
                                      std::vector<LeftOutLink>* leftOut = nullptr);

}  // namespace bastidy
