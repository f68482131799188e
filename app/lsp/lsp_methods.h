// What the language server answers about one document: its diagnostics,
// its procedures as document symbols, and its formatting, as the JSON the
// protocol sends.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "app/lsp/document_store.h"
#include "engine/job/organize.h"

namespace bastidy {

// The settings of one document, or why there are none (a .bastidy.toml
// that cannot be used).
struct DocumentSettings {
  OrganizeOptions options;
  std::string problem;
};

// The Diagnostic[] of what would stop organizing the document: a line too
// long, a procedure without its end line, a conditional block never
// closed (each at its line), and a refusal at the line it names.
nlohmann::json DiagnosticsOf(const Document& document, const DocumentSettings& settings);

// The DocumentSymbol[] of its procedures, in file order: each spans the
// procedure, its header line the selection.
nlohmann::json SymbolsOf(const Document& document);

struct FormattingAnswer {
  nlohmann::json edits = nlohmann::json::array();  // TextEdit[]
  std::string refusal;  // why there are no edits, for the user; "" when fine
};

// The organized text as one edit of the whole document, or no edits when it
// is organized already. With the backup setting, the document's text before
// the edit is first kept in its file's backup (NAME.BAK).
FormattingAnswer FormattingOf(const Document& document, const DocumentSettings& settings);

}  // namespace bastidy
