// Where the main window without frame goes among the root's children: over other programs'
// windows, under its own dialogs, its back windows right under it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/x11/x11_stacking.h"

namespace qm::x11 {
namespace {

constexpr unsigned long kMain = 10, kBack1 = 11, kBack2 = 12, kDialog = 20, kDialog2 = 21, kGame = 30,
                        kUnmapped = 31, kElsewhere = 32, kDialogElsewhere = 22;

// The main window at 100,100 480x400; windows over it or far from it.
const std::map<unsigned long, StackedWindow> kWindows = {
    {kMain, {true, {100, 100, 480, 400}}},       {kBack1, {true, {102, 130, 476, 300}}},
    {kBack2, {true, {102, 102, 476, 26}}},       {kDialog, {true, {140, 120, 500, 600}}},
    {kDialog2, {true, {300, 300, 200, 100}}},    {kGame, {true, {0, 0, 1280, 800}}},
    {kUnmapped, {false, {0, 0, 1280, 800}}},     {kElsewhere, {true, {900, 100, 300, 300}}},
    {kDialogElsewhere, {true, {900, 500, 300, 200}}},
};

TEST(OnTopRestacks, OverOthersUnderOwnDialogsWithTheBackWindowsRightBelow) {
  const struct {
    const char* what;
    std::vector<unsigned long> order;  // bottom to top
    std::vector<Restack> expected;
  } cases[] = {
      {"on top already", {kGame, kMain}, {}},
      {"a window of another program over it", {kMain, kGame}, {{kMain, 0}}},
      {"directly below its dialog", {kGame, kMain, kDialog}, {}},
      // A new dialog: the window manager stacks its frame under the main window.
      {"its dialog under it", {kGame, kDialog, kUnmapped, kMain}, {{kMain, kDialog}}},
      {"under the lowest of two dialogs", {kGame, kDialog, kMain, kDialog2}, {{kMain, kDialog}}},
      {"two dialogs over it", {kGame, kMain, kDialog, kElsewhere, kDialog2}, {}},
      {"the back windows follow", {kGame, kDialog, kBack2, kBack1, kMain}, {{kMain, kDialog}, {kBack1, kMain}, {kBack2, kBack1}}},
      {"back windows right below it", {kGame, kBack2, kBack1, kMain}, {}},
      {"a back window out of place", {kBack1, kGame, kMain}, {{kMain, 0}, {kBack1, kMain}}},
      // A game raised over the dialog covers it anyway: the main window stays over the game.
      {"another program over its dialog", {kMain, kDialog, kGame}, {{kMain, 0}}},
      {"a window that does not show", {kGame, kMain, kDialog, kUnmapped}, {}},
      {"a window that does not overlap it", {kGame, kMain, kDialog, kElsewhere}, {}},
      {"a dialog that does not overlap it", {kGame, kMain, kDialogElsewhere}, {{kMain, 0}}},
      {"a dialog far away, main on top", {kGame, kDialogElsewhere, kMain}, {}},
      {"no main window", {kGame, kDialog}, {}},
  };
  for (const auto& c : cases) {
    std::vector<unsigned long> described;
    const auto describe = [&](unsigned long w) {
      described.push_back(w);
      return kWindows.at(w);
    };
    EXPECT_EQ(on_top_restacks(c.order, kMain, {kDialog, kDialog2, kDialogElsewhere}, {kBack1, kBack2}, describe),
              c.expected)
        << c.what;
  }
}

TEST(OnTopRestacks, AsksOnlyAboutTheWindowsDownToTheFirstOneThatCoversIt) {
  std::vector<unsigned long> described;
  const auto describe = [&](unsigned long w) {
    described.push_back(w);
    return kWindows.at(w);
  };
  // Many windows lie below the game; none of them is asked about.
  on_top_restacks({kElsewhere, kUnmapped, kMain, kGame}, kMain, {}, {}, describe);
  EXPECT_EQ(described, (std::vector<unsigned long>{kMain, kGame}));
}

}  // namespace
}  // namespace qm::x11
