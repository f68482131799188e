#include "engine/sort/ordering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "engine/rules/line_rules.h"
#include "tests/support/sort_reference.h"

namespace bastidy {
namespace {

Procedure ProcedureOf(std::string_view header) {
  return {header, static_cast<uint32_t>(header.size()), true};
}

// Header lines in the order the sort leaves them.
std::vector<std::string> SortedHeaders(const std::vector<std::string>& headers) {
  std::vector<Procedure> procedures;
  for (const std::string& header : headers) procedures.push_back(ProcedureOf(header));
  std::vector<std::string> keys;
  for (const std::string& header : headers) keys.push_back(SortKeyOf(header));
  SortProcedures(keys, procedures);
  std::vector<std::string> sorted;
  for (size_t i = 0; i < procedures.size(); ++i) {
    EXPECT_EQ(keys[i], SortKeyOf(procedures[i].HeaderLine())) << "keys and headers parted";
    sorted.emplace_back(procedures[i].HeaderLine());
  }
  return sorted;
}

TEST(KeyOrderTest, FoldsLettersAndComparesBytesUnsigned) {
  EXPECT_EQ(KeyOrder("abc", "abd"), Order::kBefore);
  EXPECT_EQ(KeyOrder("abd", "abc"), Order::kAfter);
  EXPECT_EQ(KeyOrder("ab", "abc"), Order::kBefore);
  EXPECT_EQ(KeyOrder("abc", "ab"), Order::kAfter);
  EXPECT_EQ(KeyOrder("abc", "abc"), Order::kEqual);
  EXPECT_EQ(KeyOrder("", ""), Order::kEqual);
  EXPECT_EQ(KeyOrder("a", "A"), Order::kEqual);
  EXPECT_EQ(KeyOrder("foo (x)", "foo(x)"), Order::kBefore);
  // Folded letters compare as capitals: below "[" ... "`", above digits.
  EXPECT_EQ(KeyOrder("z", "_"), Order::kBefore);
  EXPECT_EQ(KeyOrder("9", "a"), Order::kBefore);
  EXPECT_EQ(KeyOrder("`", "{"), Order::kBefore);
  EXPECT_EQ(KeyOrder("{", "\x84"), Order::kBefore);
}

TEST(KeyOrderTest, TheDocumentedKeysAreAlreadyAscending) {
  std::vector<std::string> keys{" main", "a b", "a(x)", "a1",      "ab",
                                "abc",   "a_b", "zeta", "\x84pfel"};
  for (size_t i = 0; i + 1 < keys.size(); ++i) {
    EXPECT_EQ(KeyOrder(keys[i], keys[i + 1]), Order::kBefore) << keys[i] << " / " << keys[i + 1];
  }
}

TEST(SortProceduresTest, SortsEqualKeysInShellOrder) {
  EXPECT_EQ(SortedHeaders({"SUB Foo", "FUNCTION foo", "sub foo", "SUB bar"}),
            (std::vector<std::string>{"SUB bar", "SUB Foo", "sub foo", "FUNCTION foo"}));
}

TEST(SortProceduresTest, OrdersSmallAndLargeLists) {
  EXPECT_EQ(SortedHeaders({"SUB x"}), (std::vector<std::string>{"SUB x"}));
  EXPECT_EQ(SortedHeaders({"SUB b", "SUB a"}), (std::vector<std::string>{"SUB a", "SUB b"}));
  EXPECT_EQ(SortedHeaders({"SUB a", "SUB b"}), (std::vector<std::string>{"SUB a", "SUB b"}));
  std::vector<std::string> many;
  for (int i = 0; i < 500; ++i) many.push_back("SUB p" + std::to_string((i * 7919) % 1000));
  std::vector<std::string> sorted = SortedHeaders(many);
  for (size_t i = 0; i + 1 < sorted.size(); ++i) {
    ASSERT_NE(KeyOrder(SortKeyOf(sorted[i]), SortKeyOf(sorted[i + 1])), Order::kAfter) << i;
  }
}

// The Shell sort as a plain loop over the key strings, to check the sort by.
std::vector<size_t> ReferenceShellSort(std::vector<std::string> keys) {
  std::vector<size_t> positions(keys.size());
  for (size_t i = 0; i < positions.size(); ++i) positions[i] = i;
  const size_t n = keys.size();
  for (size_t gap = n / 2; gap > 0; gap /= 2) {
    for (size_t i = 0; i + gap < n; ++i) {
      for (size_t j = i;; j -= gap) {
        if (KeyOrder(keys[j], keys[j + gap]) != Order::kAfter) break;
        std::swap(keys[j], keys[j + gap]);
        std::swap(positions[j], positions[j + gap]);
        if (j < gap) break;
      }
    }
  }
  return positions;
}

TEST(SortProceduresTest, MatchesThePlainShellSortOnManyEqualKeys) {
  unsigned seed = 7;
  for (int round = 0; round < 200; ++round) {
    seed = seed * 1103515245u + 12345u;
    const size_t n = 1 + (seed >> 16) % 300;
    const unsigned distinct = 1 + (seed >> 8) % 12;
    std::vector<std::string> headers;
    for (size_t i = 0; i < n; ++i) {
      seed = seed * 1103515245u + 12345u;
      // Equal keys in different letter case and keyword, as real files have.
      std::string name = "name" + std::to_string((seed >> 16) % distinct);
      if (seed & 1) name[0] = 'N';
      headers.push_back((seed & 2 ? "SUB " : "FUNCTION ") + name + " #" + std::to_string(i));
    }
    std::vector<std::string> keys;
    std::vector<Procedure> withKeys;
    for (const std::string& header : headers) {
      // Keys without the "#i" tag, which only tells the entries apart.
      keys.push_back(SortKeyOf(header.substr(0, header.find(" #"))));
      withKeys.push_back(ProcedureOf(header));
    }
    std::vector<size_t> expected = ReferenceShellSort(keys);
    std::vector<std::string> sortedKeys = keys;
    SortProcedures(sortedKeys, withKeys);
    for (size_t p = 0; p < n; ++p) {
      ASSERT_EQ(withKeys[p].HeaderLine(), headers[expected[p]]) << "round " << round << " at " << p;
      ASSERT_EQ(sortedKeys[p], keys[expected[p]]);
    }
  }
}

// Random header lines whose keys share `shared` leading bytes and differ
// after them in a few ways only, so that equal keys (in other letter case
// or keyword) abound. Each header stands alone, or starts a procedure with
// more lines after it, as in a source.
struct KeyFamily {
  std::string name;
  std::string shared;
  std::vector<std::string> endings;
};

void PrintTo(const KeyFamily& family, std::ostream* out) {
  *out << family.name;
}

class SortedProceduresTest : public ::testing::TestWithParam<KeyFamily> {};

TEST_P(SortedProceduresTest, MatchesThePlainShellSortAndKeepsTheList) {
  const KeyFamily& family = GetParam();
  unsigned seed = 11;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (int round = 0; round < 60; ++round) {
    const size_t n = 1 + next() % 400;
    std::vector<std::string> texts;
    for (size_t i = 0; i < n; ++i) {
      std::string key = family.shared + family.endings[next() % family.endings.size()];
      for (char& c : key) {
        if (next() % 2 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (next() % 2 && c == '\x84') c = '\x8E';  // ä and Ä are the same letter
      }
      std::string text = (next() % 2 ? "SUB " : "function ") + key;
      if (next() % 2) text += "\r\n  x = 1\r\nEND SUB\r\n";
      texts.push_back(text);
    }
    std::vector<Procedure> inFileOrder;
    std::vector<std::string> keys;
    for (const std::string& text : texts) {
      const size_t headerLength = std::min(text.find('\r'), text.size());
      inFileOrder.push_back({text, static_cast<uint32_t>(headerLength), true});
      keys.push_back(SortKeyOf(text.substr(0, headerLength)));
    }
    const std::vector<size_t> expected = ReferenceShellSort(keys);
    const std::vector<Procedure> kept = inFileOrder;
    const std::vector<Procedure> sorted = SortedProcedures(inFileOrder);
    std::vector<Procedure> inPlace = inFileOrder;
    SortProcedures(inPlace);
    // With the heads of the keys worked out beforehand, as a split scan
    // does, only as much of each header line as it holds may be read.
    std::vector<SortKeyHead> heads;
    for (const Procedure& procedure : inFileOrder) {
      heads.push_back(SortKeyHeadOf(procedure.HeaderLine(), procedure.headerLength));
    }
    const std::vector<Procedure> sortedByHeads = SortedProcedures(inFileOrder, heads);
    ASSERT_EQ(sorted.size(), n);
    ASSERT_EQ(sortedByHeads.size(), n);
    for (size_t p = 0; p < n; ++p) {
      const char* wanted = texts[expected[p]].data();
      ASSERT_EQ(sorted[p].lines.data(), wanted) << family.name << " round " << round << " at " << p;
      ASSERT_EQ(inPlace[p].lines.data(), wanted)
          << family.name << " round " << round << " at " << p;
      ASSERT_EQ(sortedByHeads[p].lines.data(), wanted)
          << family.name << " round " << round << " at " << p;
      ASSERT_EQ(inFileOrder[p].lines.data(), kept[p].lines.data()) << "the list was reordered";
    }
    // A list is found in order exactly when the sort would leave it as it
    // stands, and the sorted list always is.
    bool unmoved = true;
    for (size_t p = 0; p < n; ++p) unmoved = unmoved && expected[p] == p;
    EXPECT_EQ(InSortedOrder(inFileOrder, heads), unmoved) << family.name << " round " << round;
    EXPECT_EQ(InSortedOrder(inFileOrder), unmoved) << family.name << " round " << round;
    std::vector<SortKeyHead> sortedHeads;
    for (size_t p = 0; p < n; ++p) sortedHeads.push_back(heads[expected[p]]);
    EXPECT_TRUE(InSortedOrder(sortedByHeads, sortedHeads)) << family.name << " round " << round;
    EXPECT_TRUE(InSortedOrder(sorted)) << family.name << " round " << round;
  }
}

// Keys of every length up to past both runs of bytes compared first,
// each also with a tab after it, a byte below the CR that follows a header
// line: a prefix that took in a byte past its key would misplace those.
KeyFamily EveryLength() {
  KeyFamily family{"EveryLength", "", {}};
  const std::string letters = "procedurenamesofeverylength";
  for (size_t length = 1; length <= letters.size(); ++length) {
    family.endings.push_back(letters.substr(0, length));
    family.endings.push_back(letters.substr(0, length) + "\t");
  }
  return family;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SortedProceduresTest,
    ::testing::Values(EveryLength(),
                      KeyFamily{"Short", "", {"a", "b", "ab", "a b", "b(x)", "z", "_", ""}},
                      // Past the bytes the ordinary sort compares first.
                      KeyFamily{"LongShared", "drawwindow", {"", "1", "12", "a", "b (x%)", "\x84"}},
                      // Past the bytes kept beside them as well.
                      KeyFamily{"LongerShared",
                                "readconfigurationfilesfromdisk",
                                {"", "x", "y (a$)", "\x84", "\x84\x84"}},
                      KeyFamily{"Accented", "\x84", {"", "a", "\x84", "\x94", "\x81 x"}}),
    [](const ::testing::TestParamInfo<KeyFamily>& info) { return info.param.name; });

TEST(SortProceduresTest, KeysFromTheHeadersGiveTheSameOrder) {
  std::vector<std::string> headers{"SUB Foo",  "FUNCTION foo", "sub foo", "SUB bar",  "SUB \x8E",
                                   "SUB \x84", "SUB Zed",      "sub zed", "SUB a(x)", "SUB a (x)"};
  std::vector<Procedure> fromHeaders;
  for (const std::string& header : headers) fromHeaders.push_back(ProcedureOf(header));
  SortProcedures(fromHeaders);
  std::vector<std::string> sorted;
  for (const Procedure& procedure : fromHeaders) sorted.emplace_back(procedure.HeaderLine());
  EXPECT_EQ(sorted, SortedHeaders(headers));
}

// Every pair of keys that part in the first bytes the sort compares, in
// the bytes kept beside them, or only after both, or not at all: the pair
// is found in order exactly when the sort leaves it so.
TEST(InSortedOrderTest, AgreesWithTheSortOnEveryPair) {
  const std::string twelve = "abcdefghijkl";
  const std::string twenty = twelve + "mnopqrst";
  const std::vector<std::string> headers{"SUB a",
                                         "SUB b",
                                         "sub A",
                                         "FUNCTION a",
                                         "SUB " + twelve,
                                         "SUB " + twelve + "a",
                                         "SUB " + twelve + "b",
                                         "SUB " + twenty,
                                         "SUB " + twenty + "a",
                                         "SUB " + twenty + "B",
                                         "SUB " + twenty + "ab",
                                         "SUB " + twenty + "b\x84",
                                         "SUB " + twenty + "b\x8E"};
  for (const std::string& first : headers) {
    for (const std::string& second : headers) {
      const std::vector<std::string> pair{first, second};
      std::vector<Procedure> lines{ProcedureOf(first), ProcedureOf(second)};
      std::vector<SortKeyHead> heads;
      for (const Procedure& line : lines) {
        heads.push_back(SortKeyHeadOf(line.HeaderLine(), line.headerLength));
      }
      const bool unmoved = SortedHeaders(pair) == pair;
      EXPECT_EQ(InSortedOrder(lines, heads), unmoved) << first << " | " << second;
      EXPECT_EQ(InSortedOrder(lines), unmoved) << first << " | " << second;
    }
  }
}

TEST(SortProceduresTest, LeavesAnOrderedListAlone) {
  std::vector<std::string> ordered{"SUB a", "sub A", "FUNCTION a", "SUB b", "SUB b", "SUB c"};
  EXPECT_EQ(SortedHeaders(ordered), ordered);
}

}  // namespace
}  // namespace bastidy
