// The hand-run timer queue that tests drive against a fake clock.
#include <gtest/gtest.h>

#include "app/timers.h"

namespace qm {
namespace {

TEST(ManualTimers, RunDueInTimeOrderIncludingTimersArmedOnTheWay) {
  auto timers = std::make_shared<ManualTimers>();
  std::vector<std::string> ran;
  timers->add(0.5, [&] { ran.push_back("b"); });
  timers->add(0.3, [&] {
    ran.push_back("a");
    timers->add(0.4, [&] { ran.push_back("a+"); });  // due before b
    timers->add(2.0, [&] { ran.push_back("late"); });
  });
  timers->add(0.5, [&] { ran.push_back("b2"); });  // same time: arming order
  EXPECT_EQ(timers->run_due(0.2), 0);
  EXPECT_EQ(timers->run_due(1.0), 4);
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "a+", "b", "b2"}));
  EXPECT_EQ(timers->next_due(), 2.0);
}

TEST(ManualTimers, CancelThroughTheHandleAlsoAfterTheQueueIsGone) {
  auto timers = std::make_shared<ManualTimers>();
  bool ran = false;
  AppTimer t(timers, timers->add(1.0, [&] { ran = true; }));
  EXPECT_TRUE(t.pending());
  t.cancel();
  EXPECT_FALSE(t.pending());
  EXPECT_EQ(timers->run_due(5.0), 0);
  EXPECT_FALSE(ran);

  AppTimer fired(timers, timers->add(1.0, [] {}));
  timers->run_due(5.0);
  EXPECT_FALSE(fired.pending());
  fired.cancel();
  timers.reset();
  fired.cancel();
  AppTimer().cancel();
}

}  // namespace
}  // namespace qm
