/*
 * Turns framed JSON-RPC messages into document changes and replies. ServeLanguage passes each
 * frame to Handle, which parses it; HandleMessage then sends a message with an "id" to Answer, for
 * one response, and one without to Notified, which sends no response. Both work on the shared
 * document store and on the editor's settings, which SettingsOf lays over those of the command and
 * the configuration file each time it is called. Requests are accepted only between "initialize"
 * and "shutdown", and "exit" ends the loop. Protocol output leaves through send_, and log lines go
 * to standard error.
 */
#include "app/lsp/language_server.h"

#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "app/lsp/text_positions.h"
#include "engine/tree/config_file.h"
#include "engine/tree/exclude_rules.h"
#include "platform/file_service.h"

namespace bastidy {

namespace {

using nlohmann::json;

// JSON-RPC's error codes, and those the protocol adds.
enum ErrorCode : int {
  kParseError = -32700,
  kInvalidRequest = -32600,
  kMethodNotFound = -32601,
  kInvalidParams = -32602,
  kInternalError = -32603,
  kServerNotInitialized = -32002,
};

constexpr int kMessageError = 1;  // MessageType.Error
constexpr int kFullSync = 1;      // TextDocumentSyncKind.Full

// Compact JSON. Bytes that are not valid UTF-8 are replaced, because dump would otherwise throw on
// them and the reply would be lost.
std::string Serialized(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Not a std::exception, so it needs a catch clause of its own. HandleMessage turns it into an
// error response for a request and into a log line for a notification.
struct RequestError {
  int code;
  std::string message;
};

// A setting the editor gives: a boolean under one of its names.
void ReadSetting(const json& settings, std::initializer_list<const char*> names,
                 std::optional<bool>& setting) {
  // A value that is not a boolean leaves the setting as it was. When several of the names are
  // present, the last one in the list wins.
  for (const char* name : names) {
    auto found = settings.find(name);
    if (found != settings.end() && found->is_boolean()) setting = found->get<bool>();
  }
}

// Gives a JSON null for a missing member or for an `object` that is no object, so lookups can be
// chained without checks between them. The result refers into `object` or to the shared null; it
// must not outlive `object`.
const json& Member(const json& object, const char* name) {
  static const json kNone;
  if (!object.is_object()) return kNone;
  auto found = object.find(name);
  return found == object.end() ? kNone : *found;
}

// Raises kInvalidParams for a missing member too, since Member hands back null for it.
std::string StringMember(const json& object, const char* name) {
  const json& value = Member(object, name);
  if (!value.is_string()) {
    throw RequestError{kInvalidParams, std::string("\"") + name + "\" must be a string"};
  }
  return value.get<std::string>();
}

}  // namespace

bool LanguageServer::Handle(const MessageReader::Frame& frame) {
  if (frame.status == MessageReader::Status::kBadHeader) {
    // The message's id cannot be known here, so the response carries a null id. Returning true
    // keeps the server reading.
    Log(frame.problem);
    RespondError(nullptr, kParseError, frame.problem);
    return true;
  }
  if (frame.status != MessageReader::Status::kMessage) return false;
  // With exceptions turned off, bad JSON comes back as a discarded value rather than as a throw.
  const json message = json::parse(frame.body, nullptr, false);
  if (message.is_discarded()) {
    Log("a message that is not JSON");
    RespondError(nullptr, kParseError, "the message is not JSON");
    return true;
  }
  HandleMessage(message);
  return !ended_;
}

void LanguageServer::HandleMessage(const json& message) {
  const json& id = Member(message, "id");
  // An array fails here as well, so batches are turned down with a single error. A missing id
  // reads as null and passes; whether the member exists is asked further down.
  if (!message.is_object() || !(id.is_null() || id.is_string() || id.is_number_integer())) {
    return RespondError(nullptr, kInvalidRequest, "a message must be a JSON-RPC object");
  }
  const json& method = Member(message, "method");
  if (!method.is_string()) {
    // An answer to a request the server never makes.
    if (message.contains("result") || message.contains("error")) return;
    return RespondError(id, kInvalidRequest, "a request needs a method");
  }
  const std::string name = method.get<std::string>();
  const json& params = Member(message, "params");
  // The presence of "id" decides, not its value: a message with "id": null is still a request and
  // gets a response.
  if (!message.contains("id")) {
    // Looked at before initialized_, so "exit" ends the server even when the client never
    // initialized it. Other notifications that come too early are dropped without a word.
    if (name == "exit") {
      ended_ = true;
    } else if (initialized_) {
      // A notification must not be answered, so its errors can only be logged. They are caught
      // here so that one bad message does not end the server.
      try {
        Notified(name, params);
      } catch (const RequestError& error) {
        Log(name + ": " + error.message);
      } catch (const std::exception& error) {
        Log(name + ": " + error.what());
      }
    }
    return;
  }
  if (!initialized_ && name != "initialize") {
    return RespondError(id, kServerNotInitialized, "the server is not initialized yet");
  }
  // Tested before Answer, so after "shutdown" even a second "shutdown" is an error. Notifications
  // are still handled, which lets "exit" through.
  if (shutDown_) return RespondError(id, kInvalidRequest, "the server is shutting down");
  try {
    Respond(id, Answer(name, params));
  } catch (const RequestError& error) {
    RespondError(id, error.code, error.message);
  } catch (const json::exception& error) {
    // A JSON value of the wrong type counts as the client's mistake. This clause must stand before
    // the one for std::exception, the base class of json::exception, or such errors would be
    // reported as internal.
    RespondError(id, kInvalidParams, error.what());
  } catch (const std::exception& error) {
    RespondError(id, kInternalError, error.what());
  }
}

// Returns JSON text rather than a json value, because the formatting edits are already text and
// can go out without being parsed and written again.
std::string LanguageServer::Answer(const std::string& method, const json& params) {
  if (method == "initialize") {
    if (initialized_) throw RequestError{kInvalidRequest, "the server is initialized already"};
    return Serialized(Initialize(params));
  }
  if (method == "shutdown") {
    // Only recorded here: the loop goes on until "exit" or the end of the input, and ExitStatus
    // reads the flag afterwards.
    shutDown_ = true;
    return "null";
  }
  if (method == "textDocument/formatting") {
    const Document& document = DocumentOf(params);
    FormattingAnswer answer = FormattingOf(document, SettingsOf(document));
    // A refusal is shown to the user in a message of its own, sent ahead of the response. The
    // request itself still succeeds, with the answer's edits as they stand.
    if (!answer.refusal.empty()) {
      Log(answer.refusal);
      Notify("window/showMessage", {{"type", kMessageError}, {"message", answer.refusal}});
    }
    return answer.edits;
  }
  if (method == "textDocument/documentSymbol") return Serialized(SymbolsOf(DocumentOf(params)));
  throw RequestError{kMethodNotFound, "bastidy does not offer " + method};
}

json LanguageServer::Initialize(const json& params) {
  const json& options = Member(params, "initializationOptions");
  if (options.is_object()) {
    ReadSetting(options, {"dividers"}, dividers_);
    ReadSetting(options, {"keep-comments", "keepComments"}, keepComments_);
    ReadSetting(options, {"backup"}, backup_);
  }
  // Set only once the options are read. From here on HandleMessage lets other requests and
  // notifications through.
  initialized_ = true;
  return {{"capabilities",
           {{"positionEncoding", "utf-16"},
            {"textDocumentSync", {{"openClose", true}, {"change", kFullSync}}},
            {"documentFormattingProvider", true},
            {"documentRangeFormattingProvider", false},
            {"documentSymbolProvider", true}}},
          {"serverInfo", {{"name", "bastidy"}, {"version", BASTIDY_VERSION}}}};
}

void LanguageServer::Notified(const std::string& method, const json& params) {
  if (method == "textDocument/didOpen") {
    const json& item = Member(params, "textDocument");
    const json& version = Member(item, "version");
    Document& document = documents_.Open(StringMember(item, "uri"), StringMember(item, "text"),
                                         version.is_number_integer() ? version.get<int64_t>() : 0);
    PublishDiagnostics(document);
  } else if (method == "textDocument/didChange") {
    Document& document = DocumentOf(params);
    const json& changes = Member(params, "contentChanges");
    if (!changes.is_array()) throw RequestError{kInvalidParams, "no contentChanges"};
    // Changes apply in order, each to the text the one before it left. That is why the line index
    // is built again for each ranged change.
    for (const json& change : changes) {
      std::string text = StringMember(change, "text");
      const json& range = Member(change, "range");
      if (range.is_object()) {
        // A client that sends a part anyway: put it in its place.
        const LineIndex index(document.text);
        // A missing or non-integer "line" or "character" reads as null or another type; for null,
        // get throws and Notified's caller logs it.
        auto offset = [&](const char* end) {
          const json& at = Member(range, end);
          return index.OffsetOf(
              {Member(at, "line").get<int64_t>(), Member(at, "character").get<int64_t>()});
        };
        const size_t from = offset("start");
        // An end before the start is moved up to the start, so the length cannot wrap below zero:
        // from 10 and end 4 give to 10, a plain insertion.
        const size_t to = std::max(from, offset("end"));
        document.text.replace(from, to - from, text);
      } else {
        // Without a range the change carries the whole document.
        document.text = std::move(text);
      }
    }
    const json& version = Member(Member(params, "textDocument"), "version");
    if (version.is_number_integer()) document.version = version.get<int64_t>();
    PublishDiagnostics(document);
  } else if (method == "textDocument/didClose") {
    const std::string uri = StringMember(Member(params, "textDocument"), "uri");
    if (!documents_.Close(uri)) throw RequestError{kInvalidParams, uri + " is not open"};
    ClearDiagnostics(uri);
  } else if (method == "workspace/didChangeConfiguration") {
    // A copy, since it may be narrowed to its "bastidy" section on the next line. Settings sent
    // without that section are read directly.
    json settings = Member(params, "settings");
    if (Member(settings, "bastidy").is_object()) settings = Member(settings, "bastidy");
    if (settings.is_object()) {
      ReadSetting(settings, {"dividers"}, dividers_);
      ReadSetting(settings, {"keep-comments", "keepComments"}, keepComments_);
      ReadSetting(settings, {"backup"}, backup_);
    }
  } else if (!method.starts_with("$/") && method != "initialized" &&
             method != "textDocument/didSave") {
    Log("left alone: " + method);
  }
}

Document& LanguageServer::DocumentOf(const json& params) {
  const std::string uri = StringMember(Member(params, "textDocument"), "uri");
  Document* document = documents_.Find(uri);
  if (document == nullptr) throw RequestError{kInvalidParams, uri + " is not open"};
  return *document;
}

// For a document without a path no configuration file is looked up and no exclude rule applies. A
// file that raises ConfigError leaves `config` null and its text in `problem`, which DiagnosticsOf
// shows as a warning and FormattingOf as a refusal.
DocumentSettings LanguageServer::SettingsOf(const Document& document) {
  DocumentSettings settings;
  std::shared_ptr<const ConfigFile> config;
  if (!document.path.empty()) {
    // Looked up anew each time: the file may have been edited meanwhile.
    try {
      ConfigFinder finder;
      config = finder.ForFile(document.path);
    } catch (const ConfigError& error) {
      settings.problem = error.what();
    }
    // Either list is enough to exclude the document: the command's patterns are taken from ".",
    // the file's from its own directory.
    settings.excluded =
        ExcludeRules(".", command_.excludes).Excludes(document.path) ||
        (config && ExcludeRules(config->directory, config->exclude).Excludes(document.path));
  }
  settings.options = OptionsFor(command_, config.get());
  // The editor's value, when it gave one, replaces what OptionsFor chose; an unset optional keeps
  // that choice. With dividers_ holding false, dividers are off whatever the file says.
  settings.options.useDividers = dividers_.value_or(settings.options.useDividers);
  settings.options.keepComments = keepComments_.value_or(settings.options.keepComments);
  settings.options.keepBackup = backup_.value_or(settings.options.keepBackup);
  return settings;
}

void LanguageServer::PublishDiagnostics(const Document& document) {
  Notify("textDocument/publishDiagnostics",
         {{"uri", document.uri},
          {"version", document.version},
          {"diagnostics", DiagnosticsOf(document, SettingsOf(document))}});
}

void LanguageServer::ClearDiagnostics(const std::string& uri) {
  // An empty list takes away the marks the editor still shows for the closed document.
  Notify("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", json::array()}});
}

void LanguageServer::Respond(const json& id, const std::string& result) {
  // `result` is pasted in unquoted, so it must already be valid JSON text; a bare word other than
  // a JSON literal would spoil the whole message.
  send_("{\"jsonrpc\":\"2.0\",\"id\":" + Serialized(id) + ",\"result\":" + result + "}");
}

void LanguageServer::RespondError(const json& id, int code, const std::string& message) {
  send_(
      json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}}.dump(
          -1, ' ', false, json::error_handler_t::replace));
}

void LanguageServer::Notify(const std::string& method, json params) {
  send_(Serialized({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}}));
}

void LanguageServer::Log(const std::string& text) {
  std::cerr << "bastidy --lsp: " << text << '\n';
}

int ServeLanguage(const CommandLine& command, MessageReader::Source read,
                  const std::function<void(std::string_view)>& write) {
  LanguageServer server(command, [&](const std::string& body) { write(FramedMessage(body)); });
  MessageReader reader(std::move(read));
  while (true) {
    const MessageReader::Frame frame = reader.Next();
    // The end of the input stops the loop before Handle sees it; the exit status then depends on
    // whether "shutdown" came first.
    if (frame.status == MessageReader::Status::kEnd || !server.Handle(frame)) break;
  }
  return server.ExitStatus();
}

int RunLanguageServer(const CommandLine& command) {
  // Once set, later writes are dropped, so no message follows one that was cut short. It also
  // overrides the server's own exit status at the end.
  bool outputFailed = false;
  auto write = [&](std::string_view bytes) {
    // One call may write only part of the bytes: of 100 with 60 written, remove_prefix leaves 40
    // for the next turn. A call interrupted by a signal is simply repeated.
    while (!bytes.empty() && !outputFailed) {
      WritePiece piece{};
      piece.iov_base = const_cast<char*>(bytes.data());
      piece.iov_len = bytes.size();
      const ssize_t wrote = WritePieces(STDOUT_FILENO, &piece, 1);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) {
        outputFailed = true;
        std::cerr << "bastidy --lsp: cannot write standard output\n";
        return;
      }
      bytes.remove_prefix(static_cast<size_t>(wrote));
    }
  };
  const int status = ServeLanguage(
      command, [](char* buffer, size_t size) { return ReadFromFile(STDIN_FILENO, buffer, size); },
      write);
  return outputFailed ? kExitFileFailed : status;
}

}  // namespace bastidy
