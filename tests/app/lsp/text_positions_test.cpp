// Byte offsets and protocol positions: lines end at CR LF, CR or LF, and
// characters are UTF-16 code units. Also the file: URIs of documents.
#include "app/lsp/text_positions.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/lsp/document_store.h"
#include "app/lsp/lsp_methods.h"

namespace bastidy {
namespace {

TEST(TextPositionsTest, CountsUtf16CodeUnits) {
  EXPECT_EQ(Utf16Length(""), 0);
  EXPECT_EQ(Utf16Length("abc"), 3);
  EXPECT_EQ(Utf16Length("\xC3\xA4pfel"), 5);       // ä: two bytes, one unit
  EXPECT_EQ(Utf16Length("\xE2\x82\xAC"), 1);       // €: three bytes, one unit
  EXPECT_EQ(Utf16Length("\xF0\x9F\x98\x80x"), 3);  // an emoji: a surrogate pair
  EXPECT_EQ(Utf16Length("\x84\x81"), 0);           // bytes that continue a sequence only
}

TEST(TextPositionsTest, EveryKindOfLineEndEndsALine) {
  const std::string text = "ab\r\ncd\ref\ngh";
  const LineIndex index(text);
  struct Case {
    size_t offset;
    TextPosition position;
  };
  const std::vector<Case> cases = {
      {0, {0, 0}}, {2, {0, 2}},  {4, {1, 0}},  {6, {1, 2}},
      {7, {2, 0}}, {10, {3, 0}}, {12, {3, 2}}, {99, {3, 2}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(index.PositionOf(c.offset), c.position) << c.offset;
  }
  EXPECT_EQ(index.End(), (TextPosition{3, 2}));
  // A text that ends with a line end has an empty last line.
  EXPECT_EQ(LineIndex("a\r\n").End(), (TextPosition{1, 0}));
  EXPECT_EQ(LineIndex("").End(), (TextPosition{0, 0}));
  for (std::string_view sample : {"", "a", "a\r\n", "a\r", "a\n\r", "\r\r\n\n",
                                  "x\ry\r\nz\n\xC3\xA4\xF0\x9F\x98\x80", "ab\r\ncd\ref\ngh"}) {
    EXPECT_EQ(EndOf(sample), LineIndex(sample).End()) << sample;
  }
}

TEST(TextPositionsTest, PositionsAndOffsetsMeetInsideMultibyteLines) {
  // «ä€😀z» then a second line.
  const std::string text = "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80z\nx";
  const LineIndex index(text);
  EXPECT_EQ(index.PositionOf(2), (TextPosition{0, 1}));
  EXPECT_EQ(index.PositionOf(5), (TextPosition{0, 2}));
  EXPECT_EQ(index.PositionOf(9), (TextPosition{0, 4}));
  EXPECT_EQ(index.PositionOf(11), (TextPosition{1, 0}));
  for (size_t offset : {0u, 2u, 5u, 9u, 10u, 11u, 12u}) {
    EXPECT_EQ(index.OffsetOf(index.PositionOf(offset)), offset) << offset;
  }
  // Inside the surrogate pair: the pair's start; past the line: its end,
  // before the line end; past the last line: the text's end.
  EXPECT_EQ(index.OffsetOf({0, 3}), 5u);
  EXPECT_EQ(index.OffsetOf({0, 40}), 10u);
  EXPECT_EQ(index.OffsetOf({7, 0}), text.size());
}

TEST(JsonTextTest, EveryTextComesBackAsItWas) {
  std::string every;
  for (int c = 0; c < 0x80; ++c) every += static_cast<char>(c);
  for (const std::string& text : {std::string(), every, std::string("PRINT \"\xC3\xA4\"\r\n"),
                                  std::string("\\\\\"\t\x1A\x7F\xF0\x9F\x98\x80")}) {
    EXPECT_EQ(nlohmann::json::parse(JsonText(text)).get<std::string>(), text);
  }
  EXPECT_EQ(JsonText("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\n\\u0001\"");
}

TEST(DocumentUriTest, FileUrisAreLocalPaths) {
  EXPECT_EQ(PathOfUri("file:///home/me/a%20b.bas"), "/home/me/a b.bas");
  EXPECT_EQ(PathOfUri("file://localhost/x/%C3%A4.bas"), "/x/\xC3\xA4.bas");
  EXPECT_EQ(PathOfUri("FILE:///x.bas"), "/x.bas");
  EXPECT_EQ(PathOfUri("untitled:Untitled-1"), std::nullopt);
  EXPECT_EQ(PathOfUri("file://server/share/x.bas"), std::nullopt);
#ifdef _WIN32
  EXPECT_EQ(PathOfUri("file:///c%3A/Work/P.BAS"), "c:/Work/P.BAS");
  EXPECT_EQ(UriOfPath("C:\\Work\\a b.bas"), "file:///C:/Work/a%20b.bas");
#else
  EXPECT_EQ(UriOfPath("/home/me/a b#1.bas"), "file:///home/me/a%20b%231.bas");
  EXPECT_EQ(PathOfUri(UriOfPath("/tmp/\xC3\xA4 %.bas")), "/tmp/\xC3\xA4 %.bas");
#endif
}

}  // namespace
}  // namespace bastidy
