#include "base/clock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qm {
namespace {

TEST(FakeClock, SleepAdvancesAtOnce) {
  FakeClock clock(1000.0);
  EXPECT_EQ(clock.now(), 1000.0);
  EXPECT_EQ(clock.monotonic(), 1000.0);
  clock.sleep(2.5);
  EXPECT_EQ(clock.now(), 1002.5);
  clock.sleep(-1.0);  // a negative sleep is no sleep
  clock.sleep(0.0);
  EXPECT_EQ(clock.now(), 1002.5);
  clock.advance(0.5);
  EXPECT_EQ(clock.monotonic(), 1003.0);
  clock.set(50.0);
  EXPECT_EQ(clock.now(), 50.0);
  EXPECT_EQ(FakeClock().now(), 1'700'000'000.0);
}

TEST(FakeClock, LocalIsUtcWithMicroseconds) {
  FakeClock clock;
  struct Case {
    double t;
    LocalTime expected;
  };
  const Case cases[] = {
      {0.0, {1970, 1, 1, 0, 0, 0, 0}},
      {1'700'000'000.25, {2023, 11, 14, 22, 13, 20, 250000}},
      {951'782'400.0, {2000, 2, 29, 0, 0, 0, 0}},           // leap day
      {1'700'000'000.9999996, {2023, 11, 14, 22, 13, 21, 0}},  // rounds up into the next second
      {-0.5, {1969, 12, 31, 23, 59, 59, 500000}},
  };
  for (const auto& c : cases) {
    const LocalTime t = clock.local(c.t);
    EXPECT_EQ(std::tie(t.year, t.month, t.day, t.hour, t.minute, t.second, t.microsecond),
              std::tie(c.expected.year, c.expected.month, c.expected.day, c.expected.hour, c.expected.minute,
                       c.expected.second, c.expected.microsecond))
        << c.t;
  }
}

TEST(Clock, FormatDatetime) {
  EXPECT_EQ(format_datetime({2024, 3, 7, 9, 5, 1, 123456}), "2024-03-07 09:05:01");
  EXPECT_EQ(format_datetime(FakeClock().local(1'700'000'000.0)), "2023-11-14 22:13:20");
}

TEST(SystemClock, IsSharedAndMoves) {
  auto a = system_clock();
  auto b = system_clock();
  EXPECT_EQ(a.get(), b.get());
  const double m1 = a->monotonic();
  const double m2 = a->monotonic();
  EXPECT_LE(m1, m2);
  EXPECT_GT(a->now(), 1'600'000'000.0);  // after 2020
  a->sleep(-5.0);                         // returns at once
  const LocalTime t = a->local(a->now());
  EXPECT_GE(t.year, 2020);
  EXPECT_GE(t.microsecond, 0);
  EXPECT_LT(t.microsecond, 1'000'000);
}

TEST(Event, SetIsSeenWithoutWaiting) {
  Event e;
  EXPECT_FALSE(e.is_set());
  EXPECT_FALSE(e.wait_for(0.0));
  EXPECT_FALSE(e.wait_for(-1.0));
  EXPECT_FALSE(e.wait_for(std::nan("")));
  e.set();
  EXPECT_TRUE(e.is_set());
  EXPECT_TRUE(e.wait_for(0.0));
  EXPECT_TRUE(e.wait_for(1e300));  // an absurd timeout must not overflow
  e.set();
  EXPECT_TRUE(e.is_set());
}

}  // namespace
}  // namespace qm
