/*
 * Translates between file: URIs and local paths, and keeps open documents in a map keyed by the
 * URI exactly as given. Open derives a document's path through PathOfUri, so Find and Close need
 * the same URI spelling, even where two spellings decode to one path.
 */
#include "app/lsp/document_store.h"

namespace bastidy {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool Unreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~' || c == '/';
}

}  // namespace

std::optional<std::string> PathOfUri(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (uri.size() < kScheme.size()) return std::nullopt;
  // The first four characters, the scheme's letters, match in either case: 'F' (0x46) | 0x20 is
  // 'f' (0x66). The "://" must match exactly.
  for (size_t i = 0; i < kScheme.size(); ++i) {
    if ((uri[i] | (i < 4 ? 0x20 : 0)) != kScheme[i]) return std::nullopt;
  }
  std::string_view rest = uri.substr(kScheme.size());
  // «file://host/path»: only the local host has files here.
  const size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view host = rest.substr(0, slash);
  if (!host.empty() && host != "localhost") return std::nullopt;
  rest.remove_prefix(slash);
  std::string path;
  for (size_t i = 0; i < rest.size(); ++i) {
    // An escape needs two hex digits after the "%": "%20" gives 2 * 16 + 0 = 32, a blank. A
    // cut-off "%4" or a "%zz" is copied as it stands.
    if (rest[i] == '%' && i + 2 < rest.size() && HexValue(rest[i + 1]) >= 0 &&
        HexValue(rest[i + 2]) >= 0) {
      path += static_cast<char>(HexValue(rest[i + 1]) * 16 + HexValue(rest[i + 2]));
      i += 2;
    } else {
      path += rest[i];
    }
  }
#ifdef _WIN32
  // «/C:/x» is the drive's path «C:/x».
  if (path.size() >= 3 && path[0] == '/' && path[2] == ':') path.erase(0, 1);
#endif
  return path;
}

std::string UriOfPath(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  std::string slashed(path);
#ifdef _WIN32
  for (char& c : slashed) c = c == '\\' ? '/' : c;
  if (slashed.size() >= 2 && slashed[1] == ':') slashed.insert(0, "/");
#endif
  // Taken as unsigned so that c >> 4 stays within 0 to 15: the byte 0xC3 becomes "%C3".
  for (unsigned char c : slashed) {
    if (Unreserved(c) || c == ':') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

Document& DocumentStore::Open(const std::string& uri, std::string text, int64_t version) {
  // Opening a URI that is already open overwrites its entry.
  Document& document = documents_[uri];
  document.uri = uri;
  document.path = PathOfUri(uri).value_or("");
  document.text = std::move(text);
  document.version = version;
  return document;
}

Document* DocumentStore::Find(const std::string& uri) {
  auto found = documents_.find(uri);
  return found == documents_.end() ? nullptr : &found->second;
}

bool DocumentStore::Close(const std::string& uri) {
  return documents_.erase(uri) > 0;
}

}  // namespace bastidy
