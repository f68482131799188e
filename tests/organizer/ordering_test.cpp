/*
 * Checks the comparison of sort keys and the procedure sort built on it. The sort tests go through
 * one helper, which derives a key from each header, sorts keys and procedures together and returns
 * the headers in their new order. Where keys are equal, the exact resulting order is part of what
 * is tested.
 */
#include "organizer/ordering.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "organizer/line_rules.h"

namespace bastidy {
namespace {

// Header lines in the order the sort leaves them.
std::vector<std::string> SortedHeaders(const std::vector<std::string>& headers) {
  std::vector<Procedure> headerLines;
  for (const std::string& header : headers) headerLines.push_back({header, 0, 0, 0});
  std::vector<std::string> keys;
  for (const std::string& header : headers) keys.push_back(SortKeyOf(header));
  SortProcedures(keys, headerLines);
  std::vector<std::string> sorted;
  for (size_t i = 0; i < headerLines.size(); ++i) {
    // Keys and procedures are parallel lists, so every exchange has to move both; a key left
    // behind no longer matches its header here.
    EXPECT_EQ(keys[i], SortKeyOf(headerLines[i].headerLine)) << "keys and headers parted";
    sorted.push_back(headerLines[i].headerLine);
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
  // As a signed char, 84h would be negative and sort before "{".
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
  // Equal keys may change places: exchanging "FUNCTION foo" with "SUB bar" two places on carries
  // it past "sub foo", which a stable sort would not do.
  EXPECT_EQ(SortedHeaders({"SUB Foo", "FUNCTION foo", "sub foo", "SUB bar"}),
            (std::vector<std::string>{"SUB bar", "SUB Foo", "sub foo", "FUNCTION foo"}));
}

TEST(SortProceduresTest, OrdersSmallAndLargeLists) {
  EXPECT_EQ(SortedHeaders({"SUB x"}), (std::vector<std::string>{"SUB x"}));
  EXPECT_EQ(SortedHeaders({"SUB b", "SUB a"}), (std::vector<std::string>{"SUB a", "SUB b"}));
  EXPECT_EQ(SortedHeaders({"SUB a", "SUB b"}), (std::vector<std::string>{"SUB a", "SUB b"}));
  std::vector<std::string> many;
  // 7919 shares no factor with 1000, so the 500 numbers are all different and come scattered: 0,
  // 919, 838.
  for (int i = 0; i < 500; ++i) many.push_back("SUB p" + std::to_string((i * 7919) % 1000));
  std::vector<std::string> sorted = SortedHeaders(many);
  for (size_t i = 0; i + 1 < sorted.size(); ++i) {
    ASSERT_NE(KeyOrder(SortKeyOf(sorted[i]), SortKeyOf(sorted[i + 1])), Order::kAfter) << i;
  }
}

TEST(SortProceduresTest, LeavesAnOrderedListAlone) {
  // The first three keys compare equal, as do both "SUB b" keys; exchanging equal neighbours would
  // show up here.
  std::vector<std::string> ordered{"SUB a", "sub A", "FUNCTION a", "SUB b", "SUB b", "SUB c"};
  EXPECT_EQ(SortedHeaders(ordered), ordered);
}

}  // namespace
}  // namespace bastidy
