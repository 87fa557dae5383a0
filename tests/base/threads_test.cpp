// test-labels: threads
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "base/queue.h"
#include "base/regex.h"
#include "support/waits.h"

namespace qm {
namespace {

TEST(Queue, KeepsOrderAndDrains) {
  Queue<std::string> q;
  EXPECT_TRUE(q.empty());
  EXPECT_FALSE(q.try_get());
  EXPECT_FALSE(q.get_for(0.0));
  for (const char* s : {"a", "b", "c", "d"}) q.put(s);
  EXPECT_EQ(q.size(), 4u);
  EXPECT_EQ(q.get(), "a");
  EXPECT_EQ(q.try_get(), "b");
  EXPECT_EQ(q.get_for(0.0), "c");
  q.put("e");
  EXPECT_EQ(q.drain(), (std::vector<std::string>{"d", "e"}));
  EXPECT_TRUE(q.empty());
}

TEST(Queue, BlockingGetIsWokenByPut) {
  Queue<int> q;
  Queue<int> started;
  test::Thread consumer([&] {
    started.put(1);
    const int v = q.get();  // blocks until the main thread puts
    started.put(v * 10);
  });
  EXPECT_EQ(test::next_of(started, "the consumer to start"), 1);
  q.put(7);
  EXPECT_EQ(test::next_of(started, "the consumer to get what was put"), 70);
  consumer.join("the consumer to end");
}

TEST(Queue, HugeTimeoutStillWaits) {
  // A timeout too large for the clock arithmetic used to return at once with nothing.
  Queue<int> q;
  Queue<int> started;
  std::optional<int> got;
  test::Thread consumer([&] {
    started.put(1);
    got = q.get_for(1e300);
  });
  test::next_of(started, "the consumer to start");
  q.put(5);
  consumer.join("the consumer to get what was put");
  EXPECT_EQ(got, 5);
}

TEST(Queue, ManyProducersLoseNothingAndKeepEachOnesOrder) {
  Queue<std::pair<int, int>> q;
  constexpr int kProducers = 4, kItems = 2000;
  std::vector<test::Thread> producers;
  for (int p = 0; p < kProducers; ++p)
    producers.emplace_back([&, p] {
      for (int i = 0; i < kItems; ++i) q.put({p, i});
    });
  std::vector<int> next(kProducers, 0);
  for (int n = 0; n < kProducers * kItems; ++n) {
    const auto [p, i] = test::next_of(q, "the producers' next item");
    EXPECT_EQ(i, next[static_cast<std::size_t>(p)]++);
  }
  for (auto& t : producers) t.join("a producer to end");
  EXPECT_TRUE(q.empty());
}

TEST(Event, WaitIsWokenBySetFromAnotherThread) {
  Event e;
  Queue<int> ready;
  std::atomic<bool> woke{false};
  test::Thread waiter([&] {
    ready.put(1);
    woke = e.wait_for(1e300);
  });
  test::next_of(ready, "the waiter to start");
  e.set();
  waiter.join("set() to wake the waiter");
  EXPECT_TRUE(woke);
}

TEST(Regex, OneObjectServesSeveralThreads) {
  const Regex r("(\\w+)@(\\w+)\\s", Regex::IGNORECASE);
  std::atomic<int> bad{0};
  std::vector<test::Thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      const std::string text = "user" + std::to_string(t) + "@host ";
      for (int i = 0; i < 500; ++i) {
        const auto m = r.search(text);
        if (!m || m->group(1) != "user" + std::to_string(t) || r.sub("\\2", text) != "host") ++bad;
      }
    });
  for (auto& t : threads) t.join("a searching thread to end");
  EXPECT_EQ(bad, 0);
}

}  // namespace
}  // namespace qm
