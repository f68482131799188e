// The documents an editor has open, by URI: their text as UTF-8 bytes, and
// the file each stands for.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace bastidy {

struct Document {
  std::string uri;
  std::string path;  // the file of a file: URI, "" for any other
  std::string text;
  int64_t version = 0;
};

// The local path of a file: URI, percent-escapes decoded («file:///C:/x»
// gives «C:/x» on Windows); nullopt for any other URI.
std::optional<std::string> PathOfUri(std::string_view uri);

// The file: URI of an absolute path.
std::string UriOfPath(std::string_view path);

class DocumentStore {
 public:
  Document& Open(const std::string& uri, std::string text, int64_t version);
  // Null for a URI that is not open.
  Document* Find(const std::string& uri);
  // False for a URI that is not open.
  bool Close(const std::string& uri);

 private:
  std::map<std::string, Document> documents_;
};

}  // namespace bastidy
