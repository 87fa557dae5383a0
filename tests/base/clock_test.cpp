#include "base/clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <tuple>

namespace qm {
namespace {

// The program's local time under a zone set for the test (and put back after it).
class LocalTimeIn : public ::testing::Test {
 protected:
  void zone(const char* tz) {
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  void TearDown() override {
    if (old_)
      ::setenv("TZ", old_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::optional<std::string> old_ = [] {
    const char* tz = std::getenv("TZ");
    return tz ? std::optional<std::string>(tz) : std::nullopt;
  }();
};

TEST_F(LocalTimeIn, ZoneDateAndTimeWithWholeMicroseconds) {
  struct Case {
    const char* tz;
    double t;
    LocalTime expected;
  };
  const Case cases[] = {
      {"UTC0", 0.0, {1970, 1, 1, 0, 0, 0, 0}},
      {"UTC0", 1'700'000'000.25, {2023, 11, 14, 22, 13, 20, 250000}},
      {"UTC0", 951'782'400.0, {2000, 2, 29, 0, 0, 0, 0}},           // leap day
      {"UTC0", 1'700'000'000.9999996, {2023, 11, 14, 22, 13, 21, 0}},  // rounds up into the next second
      {"UTC0", -0.5, {1969, 12, 31, 23, 59, 59, 500000}},
      {"QMT-3", 1'700'000'000.25, {2023, 11, 15, 1, 13, 20, 250000}},  // three hours east of UTC
  };
  SystemClock clock;
  for (const auto& c : cases) {
    zone(c.tz);
    const LocalTime t = clock.local(c.t);
    EXPECT_EQ(std::tie(t.year, t.month, t.day, t.hour, t.minute, t.second, t.microsecond),
              std::tie(c.expected.year, c.expected.month, c.expected.day, c.expected.hour, c.expected.minute,
                       c.expected.second, c.expected.microsecond))
        << c.tz << " " << c.t;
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
