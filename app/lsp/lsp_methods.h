// What the language server answers about one document: its diagnostics,
// its procedures as document symbols, and its formatting, as the JSON the
// protocol sends.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "app/lsp/document_store.h"
#include "engine/job/organize.h"

namespace bastidy {

// The settings of one document, or why there are none (a .bastidy.toml
// that cannot be used).
struct DocumentSettings {
  OrganizeOptions options;
  std::string problem;
  // An exclude pattern (of .bastidy.toml or the command) leaves the file
  // out: it gets no diagnostics and no edits.
  bool excluded = false;
};

// The Diagnostic[] of what would stop organizing the document: a line too
// long, a procedure without its end line, a conditional block never
// closed (each at its line), and a refusal at the line it names.
nlohmann::json DiagnosticsOf(const Document& document, const DocumentSettings& settings);

// The DocumentSymbol[] of its procedures, in file order: each spans the
// procedure, its header line the selection.
nlohmann::json SymbolsOf(const Document& document);

struct FormattingAnswer {
  std::string edits = "[]";  // the TextEdit[] as JSON text
  std::string refusal;       // why there are no edits, for the user; "" when fine
};

// `text` as a JSON string, quotes included. The text must be UTF-8 (a
// document's text is: it came as JSON, and organizing moves whole lines);
// only quotes, backslashes and control characters are escaped, which is
// several times faster for a large text than a general serializer.
std::string JsonText(std::string_view text);

// The organized text as one edit of the whole document, or no edits when it
// is organized already. With the backup setting, the document's text before
// the edit is first kept in its file's backup (NAME.BAK).
FormattingAnswer FormattingOf(const Document& document, const DocumentSettings& settings);

}  // namespace bastidy
