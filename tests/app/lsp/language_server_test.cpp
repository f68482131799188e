// The language server fed raw framed messages, malformed ones among them:
// lifecycle, error responses, diagnostics, formatting and symbols.
#include "app/lsp/language_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "app/lsp/document_store.h"
#include "tests/support/organizer_test_support.h"

namespace bastidy {
namespace {

using nlohmann::json;
using testing::Exists;
using testing::OrganizedTextOf;
using testing::ReadFile;
using testing::ScratchDir;
using testing::Text;
using testing::WriteFile;

// Well-formed messages go through here, which adds the header to the serialized JSON. Tests that
// need a broken body call FramedMessage with raw text, since a json value could not hold one.
std::string Framed(const json& message) {
  return FramedMessage(message.dump());
}

// The id is what makes this a request: the server owes it exactly one response, which
// Session::Response finds by that id.
std::string Request(int id, const std::string& method, json params = json::object()) {
  return Framed({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
}

std::string Notification(const std::string& method, json params = json::object()) {
  return Framed({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
}

// Takes id 1, so the tests number their own requests from 2. The options are left out altogether
// when null, and the initialized notification follows at once, as a client would send it.
std::string Initialize(json options = nullptr) {
  json params = {{"processId", nullptr}, {"rootUri", nullptr}, {"capabilities", json::object()}};
  if (!options.is_null()) params["initializationOptions"] = options;
  return Request(1, "initialize", params) + Notification("initialized");
}

// Opens the document at version 1, which is why the changes in the tests carry version 2. The text
// comes with the message; no file has to exist under the URI.
std::string Open(const std::string& uri, const std::string& text) {
  return Notification(
      "textDocument/didOpen",
      {{"textDocument", {{"uri", uri}, {"languageId", "basic"}, {"version", 1}, {"text", text}}}});
}

// The params that formatting, documentSymbol and didClose have in common: they name a document and
// carry nothing else.
json Document(const std::string& uri) {
  return {{"textDocument", {{"uri", uri}}}};
}

// What came out of one run of the server: the messages in the order written, and the exit status,
// which stays -1 until ServeLanguage has returned.
struct Session {
  std::vector<json> messages;
  int status = -1;

  // The response to request `id`.
  json Response(int id) const {
    // Notifications have no id, and reading a missing key of a const json is undefined, so
    // contains comes first. Errors answered with id null do not match a number. When nothing
    // matches, the result is null, which the tests use to show that no answer was sent.
    for (const json& message : messages) {
      if (message.contains("id") && message["id"] == id) return message;
    }
    return nullptr;
  }
  // The params of the last notification `method`, about `uri` when given.
  json Last(const std::string& method, const std::string& uri = "") const {
    // Goes through the whole list so that a later match replaces an earlier one; found stays null
    // if there was none. Responses have no method, and the default \"\" keeps them from matching.
    json found;
    for (const json& message : messages) {
      if (message.value("method", "") == method &&
          (uri.empty() || message["params"].value("uri", "") == uri)) {
        found = message["params"];
      }
    }
    return found;
  }
};

// Serves `input`, read a few bytes at a time, and reads back every message
// written.
Session Serve(const std::string& input, const CommandLine& command = {}) {
  size_t at = 0;
  std::string output;
  Session session;
  session.status = ServeLanguage(
      command,
      [&](char* buffer, size_t size) -> ssize_t {
        // Hands over the smallest of the size asked for, 4093 and what is left. The pieces need
        // not end where messages end, so the server has to join them itself. Once the input is
        // used up the count is 0, which means end of input.
        const size_t count = std::min({size, size_t{4093}, input.size() - at});
        std::memcpy(buffer, input.data() + at, count);
        at += count;
        return static_cast<ssize_t>(count);
      },
      [&](std::string_view bytes) { output += bytes; });
  size_t read = 0;
  // The server's own reader takes its output apart again, so a wrong length in a written header
  // shows up as a frame that is no message.
  MessageReader reader([&](char* buffer, size_t size) -> ssize_t {
    const size_t count = std::min(size, output.size() - read);
    std::memcpy(buffer, output.data() + read, count);
    read += count;
    return static_cast<ssize_t>(count);
  });
  while (true) {
    MessageReader::Frame frame = reader.Next();
    if (frame.status == MessageReader::Status::kEnd) break;
    EXPECT_EQ(frame.status, MessageReader::Status::kMessage) << output;
    // parse throws on a body that is not JSON, which fails the test without a further check.
    session.messages.push_back(json::parse(frame.body));
  }
  return session;
}

TEST(LanguageServerTest, Lifecycle) {
  // Request 3 comes after exit, so it must stay unanswered, although the shutdown before it was an
  // orderly one.
  Session session =
      Serve(Initialize() + Request(2, "shutdown") + Notification("exit") + Request(3, "shutdown"));
  const json initialized = session.Response(1);
  EXPECT_EQ(initialized["result"]["serverInfo"]["name"], "bastidy");
  EXPECT_EQ(initialized["result"]["serverInfo"]["version"], BASTIDY_VERSION);
  const json& capabilities = initialized["result"]["capabilities"];
  // 1 is full synchronization in the protocol: the client is asked to send the whole text at each
  // change. Changes with a range are handled as well, as a test further down shows.
  EXPECT_EQ(capabilities["textDocumentSync"]["change"], 1);
  EXPECT_EQ(capabilities["documentFormattingProvider"], true);
  EXPECT_EQ(capabilities["documentRangeFormattingProvider"], false);
  EXPECT_EQ(capabilities["documentSymbolProvider"], true);
  // Both checks are needed. Response returns a modifiable copy, and [] on that adds a missing key
  // as null, so is_null alone would also pass for an answer without a result.
  EXPECT_TRUE(session.Response(2).contains("result"));
  EXPECT_TRUE(session.Response(2)["result"].is_null());
  // Nothing is read after exit.
  EXPECT_TRUE(session.Response(3).is_null());
  EXPECT_EQ(session.status, 0);

  // exit without shutdown, or input that ends, ends the server with 1.
  EXPECT_EQ(Serve(Initialize() + Notification("exit")).status, 1);
  EXPECT_EQ(Serve(Initialize()).status, 1);
  // Shutdown alone is enough for status 0, even if the input ends before exit arrives.
  EXPECT_EQ(Serve(Initialize() + Request(2, "shutdown")).status, 0);
}

TEST(LanguageServerTest, MalformedInputGetsErrorsAndTheServerGoesOn) {
  struct Case {
    std::string input;
    int code;  // of the error answered, with id null unless `id`
    // -1 stands for an answer whose id is null, because no usable id could be read from the input.
    int id = -1;
  };
  const std::string uri = "file:///nowhere/never-opened.bas";
  // The codes are those of JSON-RPC: -32700 for a header or body that cannot be read, -32600 for
  // JSON that is no valid request and for a second initialize, -32601 for a method the server does
  // not offer, -32602 for params that name no open document. An id that can be read is sent back
  // even when the method is missing.
  const std::vector<Case> cases = {
      {FramedMessage("{\"jsonrpc\":\"2.0\",\"id\":7,\"method\""), -32700},
      {"Content-Type: x\r\n\r\n{}", -32700},
      {"Content-Length: 999999999999\r\n\r\n{}", -32700},
      {"Content-Length: nine\r\n\r\n{}", -32700},
      {FramedMessage("[1,2]"), -32600},
      {FramedMessage("{\"jsonrpc\":\"2.0\",\"id\":7}"), -32600, 7},
      {FramedMessage("{\"jsonrpc\":\"2.0\",\"id\":{},\"method\":\"shutdown\"}"), -32600},
      {Request(7, "textDocument/rangeFormatting", Document(uri)), -32601, 7},
      {Request(7, "bastidy/unknown"), -32601, 7},
      {Request(7, "textDocument/formatting", Document(uri)), -32602, 7},
      {Request(7, "textDocument/documentSymbol", Document(uri)), -32602, 7},
      {Request(7, "textDocument/documentSymbol", {{"textDocument", {{"uri", 5}}}}), -32602, 7},
      {Request(7, "initialize"), -32600, 7},
  };
  for (const Case& c : cases) {
    // Unknown notifications, and notifications about documents never
    // opened, get no answer at all.
    Session session = Serve(Initialize() + Notification("bastidy/unknown") +
                            Notification("textDocument/didClose", Document(uri)) + c.input +
                            Request(2, "shutdown") + Notification("exit"));
    // Exactly three messages: the initialize response, one error and the shutdown response. One
    // bad input may not set off a row of errors, and the headers with no usable length must not
    // swallow the shutdown request behind them.
    ASSERT_EQ(session.messages.size(), 3u) << c.input;
    const json& error = session.messages[1];
    EXPECT_EQ(error["error"]["code"], c.code) << c.input;
    EXPECT_EQ(error["id"], c.id < 0 ? json(nullptr) : json(c.id)) << c.input;
    EXPECT_TRUE(session.Response(2).contains("result")) << c.input;
    EXPECT_EQ(session.status, 0) << c.input;
  }
}

TEST(LanguageServerTest, RequestsBeforeInitializeOrAfterShutdownAreRefused) {
  Session session = Serve(Request(5, "textDocument/documentSymbol", Document("file:///a.bas")) +
                          Open("file:///a.bas", "SUB A\nEND SUB\n") + Initialize() +
                          Request(6, "textDocument/documentSymbol", Document("file:///a.bas")) +
                          Request(2, "shutdown") + Request(8, "shutdown"));
  // -32002 is the protocol's code for a server that is not initialized yet. The same request gets
  // another code after initialize, where the unknown document is the reason.
  EXPECT_EQ(session.Response(5)["error"]["code"], -32002);
  // The document opened before initialize was not kept.
  EXPECT_EQ(session.Response(6)["error"]["code"], -32602);
  // The first shutdown, id 2, is accepted; after it even a second shutdown is an invalid request.
  EXPECT_EQ(session.Response(8)["error"]["code"], -32600);
}

// The diagnostics published for `text`: each one's first line and message.
std::vector<std::pair<int, std::string>> DiagnosticsFor(const std::string& text) {
  const std::string uri = "untitled:Untitled-1";
  // Opening the document is enough to get diagnostics; no request is sent for them.
  Session session = Serve(Initialize() + Open(uri, text));
  std::vector<std::pair<int, std::string>> found;
  // published is const, so [] on a null value throws. A server that published nothing therefore
  // fails the test, while an empty list counts as a text without problems.
  const json published = session.Last("textDocument/publishDiagnostics", uri);
  for (const json& diagnostic : published["diagnostics"]) {
    // Severity 1 is an error in the protocol.
    EXPECT_EQ(diagnostic["severity"], 1);
    EXPECT_EQ(diagnostic["source"], "bastidy");
    found.emplace_back(diagnostic["range"]["start"]["line"].get<int>(),
                       diagnostic["message"].get<std::string>());
  }
  return found;
}

TEST(LanguageServerTest, DiagnosticsSayWhatWouldStopOrganizing) {
  using Found = std::vector<std::pair<int, std::string>>;
  // Procedures out of order are no problem to report, only something that formatting would change.
  EXPECT_EQ(DiagnosticsFor(Text({"PRINT 1", "SUB B", "END SUB", "SUB A", "END SUB"}, "\n")),
            Found{});
  // Lines count from 0 in the protocol, so the $IF on the second line is reported at 1. The
  // message does not repeat the line number, as the range holds it already.
  EXPECT_EQ(DiagnosticsFor(Text({"CLS", "$IF WIN THEN", "SUB W", "END SUB"})),
            (Found{{1, "$IF without $END IF"}}));
  EXPECT_EQ(DiagnosticsFor(Text({"SUB A", "END SUB", "FUNCTION F (x)", "  F = x"})),
            (Found{{2, "FUNCTION without END FUNCTION"}}));
  // The reason is the same one that makes the organizer refuse the file: DEFSTR would move above
  // SUB B. It is reported at the DEFSTR line, index 2, and not at the procedure concerned.
  const Found refused =
      DiagnosticsFor(Text({"SUB B", "END SUB", "DEFSTR A-Z", "SUB A", "END SUB"}, "\n"));
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].first, 2);
  EXPECT_NE(refused[0].second.find("DEFSTR A-Z would also apply to SUB B"), std::string::npos)
      << refused[0].second;
  EXPECT_EQ(DiagnosticsFor(Text({"SUB A", std::string(kMaxLineLength + 1, 'x'), "END SUB"})),
            (Found{{1, "line 2 is longer than 32750 bytes"}}));
  // A lone LF inside a DOS file's line is a line of its own for the editor.
  EXPECT_EQ(DiagnosticsFor("X = 1\nY = 2\r\n#IF 1\r\nSUB A\r\nEND SUB\r\n"),
            (Found{{2, "#IF without #ENDIF"}}));
  // Header lines in a library declaration block open nothing; one never
  // closed is the problem, at its opening line, whatever the line ends.
  EXPECT_EQ(DiagnosticsFor(Text({"DECLARE LIBRARY", "SUB A (BYVAL x AS LONG)", "END DECLARE",
                                 "FASTPROC F", "END FASTPROC"})),
            Found{});
  EXPECT_EQ(DiagnosticsFor("SUB B\rEND SUB\nDECLARE DYNAMIC LIBRARY\r\nSUB A\r\n"),
            (Found{{2, "DECLARE DYNAMIC LIBRARY without END DECLARE"}}));
}

TEST(LanguageServerTest, DiagnosticsFollowEveryChangeAndClose) {
  const std::string uri = "untitled:x";
  // The $IF is never closed here, and the change adds the missing $END IF. So the open gives one
  // problem and the change gives none.
  const std::string broken = Text({"$IF A THEN", "SUB A", "END SUB"});
  // The change has no range and therefore replaces the whole text.
  Session session = Serve(Initialize() + Open(uri, broken) +
                          Notification("textDocument/didChange",
                                       {{"textDocument", {{"uri", uri}, {"version", 2}}},
                                        {"contentChanges", {{{"text", broken + "$END IF\r\n"}}}}}) +
                          Request(3, "textDocument/documentSymbol", Document(uri)) +
                          Notification("textDocument/didClose", Document(uri)));
  std::vector<json> published;
  for (const json& message : session.messages) {
    if (message.value("method", "") == "textDocument/publishDiagnostics") {
      published.push_back(message["params"]);
    }
  }
  // One publication each for open, change and close. The symbol request in between publishes
  // nothing.
  ASSERT_EQ(published.size(), 3u);
  EXPECT_EQ(published[0]["diagnostics"].size(), 1u);
  EXPECT_EQ(published[1]["version"], 2);
  EXPECT_EQ(published[1]["diagnostics"], json::array());
  // Closing publishes an empty list, because an editor keeps showing the last diagnostics it got
  // until they are replaced.
  EXPECT_EQ(published[2]["diagnostics"], json::array());
  // The answer comes from the text as changed. SUB A counts as a symbol although it stands inside
  // the conditional block.
  EXPECT_EQ(session.Response(3)["result"].size(), 1u);
}

TEST(LanguageServerTest, AChangeOfPartOfTheTextIsPutInItsPlace) {
  const std::string uri = "untitled:x";
  // «ä» is one UTF-16 unit: the change starts after «SUB ä».
  const json change = {
      {"range",
       {{"start", {{"line", 0}, {"character", 5}}}, {"end", {{"line", 0}, {"character", 6}}}}},
      {"text", "bc"}};
  // In «SUB äx» the x is unit 5 but byte 6, as ä takes two bytes in UTF-8. Counting bytes would
  // cut ä in half; counting units replaces the x alone and gives «SUB äbc».
  Session session = Serve(
      Initialize() + Open(uri, "SUB \xC3\xA4x\nEND SUB\n") +
      Notification("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 2}}},
                                              {"contentChanges", {change}}}) +
      Request(3, "textDocument/documentSymbol", Document(uri)));
  // The literal is split because a hex escape takes in the hex digits that follow it, and b and c
  // are such digits.
  EXPECT_EQ(session.Response(3)["result"][0]["name"],
            "\xC3\xA4"
            "bc");
}

TEST(LanguageServerTest, FormattingGivesTheOrganizedTextAsOneEdit) {
  ScratchDir dir;
  const std::string source =
      Text({"DECLARE SUB Zeta ()", "CLS", "SUB Zeta ()", "  PRINT \"\xC3\xA4\"", "END SUB",
            "FUNCTION Alpha% (x%)", "END FUNCTION", "PRINT 1"});
  // The config file is looked up from the document's path. The document itself is not written to
  // disk: the server formats the text it was sent.
  WriteFile(dir.Path(".bastidy.toml"), "dividers = true\nbackup = false\n");
  const std::string uri = UriOfPath(dir.Path("prog.bas"));
  const std::string organized = OrganizedTextOf(source, true);
  Session session = Serve(Initialize() + Open(uri, source) +
                          Request(3, "textDocument/formatting", Document(uri)));
  const json edits = session.Response(3)["result"];
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(edits[0]["newText"], organized);
  EXPECT_EQ(edits[0]["range"],
            json::parse(R"({"start":{"line":0,"character":0},"end":{"line":8,"character":0}})"));
  // The config file says backup = false, and formatting must not leave one.
  EXPECT_FALSE(Exists(dir.Path("prog.BAK")));

  // The editor's settings win over the file's; a text organized already
  // gets no edits.
  session = Serve(Initialize({{"dividers", false}}) + Open(uri, source) +
                  Request(3, "textDocument/formatting", Document(uri)) +
                  Open(uri + "2", OrganizedTextOf(source)) +
                  Request(4, "textDocument/formatting", Document(uri + "2")));
  // The editor's dividers = false replaces the config file's true, so the expected text is the one
  // without dividers.
  EXPECT_EQ(session.Response(3)["result"][0]["newText"], OrganizedTextOf(source));
  // An empty list and not null: the request succeeded and there is nothing to change.
  EXPECT_EQ(session.Response(4)["result"], json::array());
}

TEST(LanguageServerTest, FormattingKeepsTheBackupTheSettingsAskFor) {
  ScratchDir dir;
  const std::string source = testing::kTwoProcedures;
  const std::string uri = UriOfPath(dir.Path("prog.bas"));
  // No config file exists yet, so the default settings apply, and they ask for a backup. It is
  // made from the text the editor sent.
  Session session = Serve(Initialize() + Open(uri, source) +
                          Request(3, "textDocument/formatting", Document(uri)));
  EXPECT_EQ(session.Response(3)["result"].size(), 1u);
  EXPECT_EQ(ReadFile(dir.Path("prog.BAK")), source);
  // No file but the backup was written, and no work file is left.
  EXPECT_FALSE(Exists(dir.Path("prog.bas")));
  EXPECT_TRUE(testing::RunFilesIn(dir.Path()).empty());

  // An old backup is replaced whole; the config file's backup style names it.
  WriteFile(dir.Path("prog.BAK"), std::string(100000, 'x'));
  session = Serve(Initialize() + Open(uri, source) +
                  Request(3, "textDocument/formatting", Document(uri)));
  // The old backup of 100000 bytes is longer than the source. If it were overwritten in place
  // without being cut, its tail would remain and the comparison would fail.
  EXPECT_EQ(ReadFile(dir.Path("prog.BAK")), source);
  WriteFile(dir.Path(".bastidy.toml"), "backup = \"append\"\n");
  session = Serve(Initialize() + Open(uri, source) +
                  Request(3, "textDocument/formatting", Document(uri)));
  // The append style adds .BAK to the full name, giving prog.bas.BAK, where the default style
  // replaces the extension and gives prog.BAK.
  EXPECT_EQ(ReadFile(dir.Path("prog.bas.BAK")), source);
  EXPECT_TRUE(testing::RunFilesIn(dir.Path()).empty());
  // Without the config file the default style is back. Under it old.bak would be saved as old.BAK,
  // a name that differs in letter case alone; with append there would be no clash.
  std::filesystem::remove(dir.Path(".bastidy.toml"));

  // A document that would be its own backup is not formatted.
  const std::string own = UriOfPath(dir.Path("old.bak"));
  session = Serve(Initialize() + Open(own, source) +
                  Request(3, "textDocument/formatting", Document(own)));
  // The edits are withheld and the reason goes out as a message, since an empty list by itself
  // would look like a text already organized.
  EXPECT_EQ(session.Response(3)["result"], json::array());
  EXPECT_NE(session.Last("window/showMessage")["message"].get<std::string>().find("own backup"),
            std::string::npos);
}

TEST(LanguageServerTest, AnExcludedFileIsLeftAlone) {
  ScratchDir dir;
  // Backups are off so that the formatting of x.bas leaves no further file in the directory.
  WriteFile(dir.Path(".bastidy.toml"), "exclude = [\"*_gen.bas\"]\nbackup = false\n");
  const std::string excluded = UriOfPath(dir.Path("x_gen.bas"));
  const std::string other = UriOfPath(dir.Path("x.bas"));
  const std::string broken = Text({"$IF A THEN", "SUB B", "END SUB", "SUB A", "END SUB"});
  Session session = Serve(Initialize() + Open(excluded, testing::kTwoProcedures) +
                          Request(3, "textDocument/formatting", Document(excluded)) +
                          Open(excluded + "2", broken) + Open(other, testing::kTwoProcedures) +
                          Request(4, "textDocument/formatting", Document(other)));
  EXPECT_EQ(session.Response(3)["result"], json::array());
  // Leaving an excluded file alone is what the settings ask for, so it happens without a message,
  // unlike a refusal.
  EXPECT_TRUE(session.Last("window/showMessage").is_null());
  // The other document in the same directory is formatted, so the exclusion goes by name and not
  // by directory.
  EXPECT_EQ(session.Response(4)["result"].size(), 1u);
  // Open(excluded + "2") names «x_gen.bas2», which no pattern matches.
  EXPECT_EQ(session.Last("textDocument/publishDiagnostics", excluded + "2")["diagnostics"].size(),
            1u);
  // The same text under the excluded name has none.
  session = Serve(Initialize() + Open(excluded, broken));
  // The $IF without $END IF is still in the text; the exclusion alone keeps the problem from being
  // reported.
  EXPECT_EQ(session.Last("textDocument/publishDiagnostics", excluded)["diagnostics"],
            json::array());
  // --exclude given to the server counts too.
  CommandLine command;
  // The pattern is a bare file name, and it matches although the document's path has directories
  // in front of it.
  command.excludes = {"x.bas"};
  session = Serve(Initialize() + Open(other, testing::kTwoProcedures) +
                      Request(3, "textDocument/formatting", Document(other)),
                  command);
  EXPECT_EQ(session.Response(3)["result"], json::array());
}

TEST(LanguageServerTest, ARefusedDocumentGetsNoEditsAndAMessage) {
  struct Case {
    std::string source;
    std::string reason;
  };
  // Two wordings: a text whose meaning would change or whose block is open is \"refused\", while a
  // procedure without its end \"cannot be organized\". Both give the line, counted from 1.
  const std::vector<Case> cases = {
      {Text({"SUB B", "END SUB", "DEFSTR A-Z", "SUB A", "END SUB"}), "refused: line 3: DEFSTR"},
      {Text({"#IFDEF X", "SUB K", "END SUB"}), "refused: line 1: #IFDEF without #ENDIF"},
      {Text({"SUB K"}), "cannot be organized: line 1: SUB without END SUB"},
  };
  for (const Case& c : cases) {
    Session session = Serve(Initialize() + Open("untitled:x", c.source) +
                            Request(3, "textDocument/formatting", Document("untitled:x")));
    EXPECT_EQ(session.Response(3)["result"], json::array());
    const json shown = session.Last("window/showMessage");
    // Type 1 is an error message in the protocol.
    EXPECT_EQ(shown["type"], 1);
    EXPECT_NE(shown["message"].get<std::string>().find(c.reason), std::string::npos)
        << shown["message"];
  }
  // A .bastidy.toml that cannot be used: no edits either.
  ScratchDir dir;
  // The key should read dividers. An unknown key makes the whole file unusable, and formatting
  // stops instead of going on with default settings. The message names the key.
  WriteFile(dir.Path(".bastidy.toml"), "divider = true\n");
  const std::string uri = UriOfPath(dir.Path("p.bas"));
  Session session = Serve(Initialize() + Open(uri, testing::kTwoProcedures) +
                          Request(3, "textDocument/formatting", Document(uri)));
  EXPECT_EQ(session.Response(3)["result"], json::array());
  EXPECT_NE(session.Last("window/showMessage")["message"].get<std::string>().find("divider"),
            std::string::npos);
  // The text has no problem of its own, so the config file's problem is published on the document,
  // as severity 2, a warning, and not as an error.
  EXPECT_EQ(session.Last("textDocument/publishDiagnostics", uri)["diagnostics"][0]["severity"], 2);
}

TEST(LanguageServerTest, SymbolsAreTheProcedures) {
  // The literal is split after escapes that are followed by C or e, which would otherwise be read
  // as further hex digits.
  const std::string source =
      "\xEF\xBB\xBF"
      "CLS\r\nSUB Gr\xC3\xBC\xC3\x9F"
      "e (a$)\r\n  PRINT a$\r\n"
      "END SUB\r\n$IF A THEN\r\nFUNCTION F%: F% = 1: END FUNCTION\r\n"
      "$END IF\r\n";
  Session session = Serve(Initialize() + Open("untitled:x", source) +
                          Request(3, "textDocument/documentSymbol", Document("untitled:x")));
  const json symbols = session.Response(3)["result"];
  ASSERT_EQ(symbols.size(), 2u);
  EXPECT_EQ(symbols[0]["name"],
            "Gr\xC3\xBC\xC3\x9F"
            "e");
  // 12 is the protocol's kind for a function; SUBs get it as well.
  EXPECT_EQ(symbols[0]["kind"], 12);
  // The three lines run from the SUB line to END SUB, both included.
  EXPECT_EQ(symbols[0]["detail"], "SUB, 3 lines");
  // The byte-order mark is one UTF-16 unit of the first line; «ü» and «ß»
  // are one each.
  EXPECT_EQ(symbols[0]["selectionRange"],
            json::parse(R"({"start":{"line":1,"character":0},"end":{"line":1,"character":14}})"));
  EXPECT_EQ(symbols[0]["range"],
            json::parse(R"({"start":{"line":1,"character":0},"end":{"line":3,"character":7}})"));
  EXPECT_EQ(symbols[1]["name"], "F%");
  EXPECT_EQ(symbols[1]["detail"], "FUNCTION, 1 lines, left in place inside a conditional block");
  // The whole function stands on one line, separated by colons, so its opening line is also its
  // full extent.
  EXPECT_EQ(symbols[1]["range"], symbols[1]["selectionRange"]);
}

// Sessions garbled byte by byte: the server reads them to the end,
// everything it writes is a well-formed JSON-RPC message, and it still
// answers a request that follows the garbage.
TEST(LanguageServerTest, GarbledInputGetsWellFormedAnswersToTheEnd) {
  const std::string uri = "untitled:garbled";
  // A valid session that touches opening, formatting, symbols and a ranged change, so that damage
  // at a random place can reach the handling of each. It has no shutdown: the server has to stop
  // at the end of the input.
  const std::string session =
      Initialize({{"dividers", true}}) +
      Open(uri, Text({"$IF A THEN", "SUB K", "END SUB", "$END IF", "SUB B", "END SUB", "SUB A"}) +
                    "END SUB") +
      Request(3, "textDocument/formatting", Document(uri)) +
      Request(4, "textDocument/documentSymbol", Document(uri)) +
      Notification("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 2}}},
                                              {"contentChanges",
                                               {{{"range",
                                                  {{"start", {{"line", 1}, {"character", 2}}},
                                                   {"end", {{"line", 3}, {"character", 0}}}}},
                                                 {"text", "x\r\n"}}}}}) +
      Request(5, "textDocument/formatting", Document(uri));
  // The fixed seed lets a failing round come up again when the test is rerun.
  std::mt19937 random(26);
  int answeredAfter = 0;
  constexpr int kRounds = 300;
  for (int round = 0; round < kRounds; ++round) {
    std::string input = session;
    const int changes = 1 + static_cast<int>(random() % 8);
    for (int change = 0; change < changes; ++change) {
      // The input must not be empty here, as the remainder by its size would divide by zero. The
      // check at the end of the loop body sees to that.
      const size_t at = random() % input.size();
      // One of four kinds of damage: a byte overwritten, 1 to 16 bytes removed, one byte inserted
      // 1 to 4 times, or up to 63 bytes of the input copied to another place. The copies can bring
      // whole headers into the middle of a body.
      switch (random() % 4) {
        case 0:
          input[at] = static_cast<char>(random());
          break;
        case 1:
          input.erase(at, 1 + random() % 16);
          break;
        case 2:
          input.insert(at, std::string(1 + random() % 4, static_cast<char>(random())));
          break;
        default:
          input.insert(at, input.substr(random() % input.size(), random() % 64));
      }
      // Removing bytes can use up a short input; the next change then starts from the full session
      // again.
      if (input.empty()) input = session;
    }
    // A request after the garbage, answered unless the garbage claimed it
    // as part of a message.
    input += "\r\n\r\n" + Request(99, "textDocument/documentSymbol", Document(uri));
    const Session served = Serve(input);
    for (const json& message : served.messages) {
      ASSERT_EQ(message.value("jsonrpc", ""), "2.0") << message;
      // A response has an id and either a result or an error; != on the two flags is true when
      // exactly one of them is there. What is no response must have a method.
      const bool response =
          message.contains("id") && (message.contains("result") != message.contains("error"));
      ASSERT_TRUE(response || message.contains("method")) << message;
    }
    // Adds 1 when request 99 was answered and 0 when it was not.
    answeredAfter += !served.Response(99).is_null();
  }
  // 280 of the 300 with this seed: the others' garbage holds a length that
  // takes the request in.
  EXPECT_GT(answeredAfter, kRounds * 3 / 4) << answeredAfter << " of " << kRounds;
}

// The built program on its standard input and output: only protocol
// messages come out.
TEST(LanguageServerTest, TheProgramSpeaksOnlyTheProtocolOnStandardOutput) {
  // The body {] is exactly the 2 bytes its header announces. The framing stays intact and the JSON
  // alone is wrong, so the request after it must be read normally.
  const std::string input = Initialize() + Open("untitled:x", Text({"SUB K"})) +
                            "Content-Length: 2\r\n\r\n{]" +
                            Request(3, "textDocument/formatting", Document("untitled:x")) +
                            Request(2, "shutdown") + Notification("exit");
  testing::ProgramRun run = testing::RunBastidy({"--lsp"}, input);
  EXPECT_EQ(run.status, 0) << run.err;
  size_t at = 0;
  std::vector<json> messages;
  MessageReader reader([&](char* buffer, size_t size) -> ssize_t {
    const size_t count = std::min(size, run.out.size() - at);
    std::memcpy(buffer, run.out.data() + at, count);
    at += count;
    return static_cast<ssize_t>(count);
  });
  for (MessageReader::Frame frame = reader.Next(); frame.status != MessageReader::Status::kEnd;
       frame = reader.Next()) {
    // A log line on standard output would stand between two messages and break the reading of the
    // next header here.
    ASSERT_EQ(frame.status, MessageReader::Status::kMessage) << run.out;
    messages.push_back(json::parse(frame.body));
  }
  // initialize, diagnostics, the parse error, the message, formatting,
  // shutdown.
  ASSERT_EQ(messages.size(), 6u) << run.out;
  EXPECT_EQ(messages[2]["error"]["code"], -32700);
  // The message about the missing END SUB is written before the empty formatting result, so the
  // result is at 4 and not at 3.
  EXPECT_EQ(messages[4]["result"], json::array());
  // The program's own remark about the bad body goes to standard error, where it cannot disturb
  // the protocol.
  EXPECT_NE(run.err.find("not JSON"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace bastidy
