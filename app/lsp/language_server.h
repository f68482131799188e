// bastidy --lsp: a language server on standard input and output, JSON-RPC
// 2.0 in the protocol's framing (message_framing.h). It keeps the text of
// every open document (full sync), and answers formatting (the organized
// text), document symbols (the procedures) and, after every change, the
// diagnostics of what would stop organizing. Requests are answered one
// after another, in memory (a large scan shares its work out among the
// cores as on the command line); only the backup of a formatted document
// (when its settings keep one) is written.
//
// Malformed input gets an error response and the server goes on; it ends
// with `exit` or at the end of its input. Standard output carries nothing
// but protocol messages; what the server has to say besides goes to
// standard error.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "app/cli/command_line.h"
#include "app/lsp/document_store.h"
#include "app/lsp/lsp_methods.h"
#include "app/lsp/message_framing.h"

namespace bastidy {

class LanguageServer {
 public:
  // `send` writes one message body (framing is its part).
  using Send = std::function<void(const std::string& body)>;

  LanguageServer(const CommandLine& command, Send send) : command_(command), send_(send) {}

  // Handles one frame of the input; false once the server is to end.
  bool Handle(const MessageReader::Frame& frame);
  // 0 when `exit` came after `shutdown`, 1 otherwise.
  int ExitStatus() const { return shutDown_ ? 0 : 1; }

 private:
  void HandleMessage(const nlohmann::json& message);
  // A request's result as JSON text, or raises RequestError.
  std::string Answer(const std::string& method, const nlohmann::json& params);
  void Notified(const std::string& method, const nlohmann::json& params);

  nlohmann::json Initialize(const nlohmann::json& params);
  Document& DocumentOf(const nlohmann::json& params);
  DocumentSettings SettingsOf(const Document& document);
  void PublishDiagnostics(const Document& document);
  void ClearDiagnostics(const std::string& uri);

  void Respond(const nlohmann::json& id, const std::string& result);
  void RespondError(const nlohmann::json& id, int code, const std::string& message);
  void Notify(const std::string& method, nlohmann::json params);
  void Log(const std::string& text);

  const CommandLine& command_;
  Send send_;
  DocumentStore documents_;
  // Settings given by the editor, over those of the files and the command.
  std::optional<bool> dividers_;
  std::optional<bool> keepComments_;
  std::optional<bool> backup_;
  bool initialized_ = false;
  bool shutDown_ = false;
  bool ended_ = false;
};

// Serves `read`'s messages, writing the framed answers with `write`; returns
// the exit status.
int ServeLanguage(const CommandLine& command, MessageReader::Source read,
                  const std::function<void(std::string_view)>& write);

// ServeLanguage on standard input and output.
int RunLanguageServer(const CommandLine& command);

}  // namespace bastidy
