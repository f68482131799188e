#include "ui/mouse/press_tracker.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/memory_console.h"
#include "ui/mouse/mouse.h"

namespace bastidy {
namespace {

struct Move {
  int row;
  int column;
  int buttons;
};

struct PressCase {
  const char* label;
  std::vector<Move> moves;  // the pointer after the press, one per reading
  bool released;
  int readings;  // how many mouse readings the press takes
};

class FollowPressTest : public ::testing::TestWithParam<PressCase> {};

TEST_P(FollowPressTest, ActsOnlyOnReleaseOverTheArea) {
  const PressCase& c = GetParam();
  ScopedMemoryConsole console;
  const ScreenArea area{5, 10, 14};
  console->Mouse(5, 12, 1);
  for (const Move& move : c.moves) console->Mouse(move.row, move.column, move.buttons);
  MouseStatus();  // the press that began it
  ASSERT_TRUE(PointerOn(area));
  const int before = console->MouseReads();
  EXPECT_EQ(FollowPress(area), c.released);
  EXPECT_EQ(console->MouseReads() - before, c.readings);
}

INSTANTIATE_TEST_SUITE_P(
    Presses, FollowPressTest,
    ::testing::Values(PressCase{"ReleasedInPlace", {{5, 12, 0}}, true, 1},
                      PressCase{"HeldWhileMovingInsideThenReleased",
                                {{5, 10, 1}, {5, 14, 1}, {5, 14, 0}},
                                true,
                                3},
                      // The release is read before the position: letting go
                      // as the pointer leaves still counts.
                      PressCase{"ReleasedAsItLeaves", {{5, 15, 0}}, true, 1},
                      PressCase{"DraggedOffTheEnd", {{5, 15, 1}, {5, 12, 0}}, false, 1},
                      PressCase{"DraggedToAnotherRow", {{6, 12, 1}}, false, 1}),
    [](const ::testing::TestParamInfo<PressCase>& info) { return std::string(info.param.label); });

TEST(PressTrackerTest, PointerOffTheAreaReadsNothing) {
  ScopedMemoryConsole console;
  console->Mouse(4, 12, 1);
  MouseStatus();
  const int before = console->MouseReads();
  EXPECT_FALSE(FollowPress({5, 10, 14}));
  EXPECT_EQ(console->MouseReads(), before);
}

}  // namespace
}  // namespace bastidy
