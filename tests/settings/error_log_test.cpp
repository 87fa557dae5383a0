// The error log: entries with their times, and a fault that keeps coming back written once.
#include "settings/error_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "base/clock.h"
#include "support/temp_dir.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;

TEST(ErrorLog, TimeLeavesOutMicrosecondsWhenZero) {
  EXPECT_EQ(format_log_time({2024, 5, 6, 7, 8, 9, 0}), "2024-05-06 07:08:09");
  EXPECT_EQ(format_log_time({2024, 12, 31, 23, 59, 59, 123}), "2024-12-31 23:59:59.000123");
  EXPECT_EQ(format_log_time({987, 1, 2, 0, 0, 0, 999999}), "0987-01-02 00:00:00.999999");
}

TEST(ErrorLog, EntriesAreAppendedWithTheClocksTime) {
  TempDir tmp;
  const fs::path log = tmp / "errors.log";
  FakeClock clock(1700000000.0);  // 2023-11-14 22:13:20 UTC
  ASSERT_TRUE(append_error_log(log, "Caught in main:\nstd::runtime_error: boom\n", &clock));
  clock.set(1700000001.5);
  ASSERT_TRUE(append_error_log(log, "one line without an end", &clock));
  EXPECT_EQ(read_file(log),
            "\n--- 2023-11-14 22:13:20 ---\nCaught in main:\nstd::runtime_error: boom\n"
            "\n--- 2023-11-14 22:13:21.500000 ---\none line without an end\n");
}

TEST(ErrorLog, ANewLogIsReadableByTheUserAlone) {
  TempDir tmp;
  test::ScopedUmask umask(022);
  FakeClock clock;
  ASSERT_TRUE(append_error_log(tmp / "errors.log", "trace\n", &clock));
  EXPECT_EQ(test::mode_of(tmp / "errors.log"), 0600u);
}

TEST(ErrorLog, BadBytesAreReplacedAndFailuresReported) {
  TempDir tmp;
  FakeClock clock;
  ASSERT_TRUE(append_error_log(tmp / "errors.log", "bad \xff byte\n", &clock));
  EXPECT_NE(read_file(tmp / "errors.log").find("bad \xEF\xBF\xBD byte\n"), std::string::npos);
  EXPECT_FALSE(append_error_log(tmp / "no" / "errors.log", "x\n", &clock));
  EXPECT_FALSE(append_error_log(tmp.path(), "a folder\n", &clock));
}

// ---- a fault that keeps coming back ----

class RepeatedErrors : public ::testing::Test {
 protected:
  std::string text() const { return read_file(tmp / "errors.log"); }
  TempDir tmp;
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(1700000000.0);  // 22:13:20 UTC
  std::unique_ptr<ErrorLog> log = std::make_unique<ErrorLog>(tmp / "errors.log", clock);
};

const std::string X_ERROR = "X error on Tk's display\nXError: BadDrawable (code 9), request 62.0, resource 0x4000ac, serial ";

TEST_F(RepeatedErrors, AFaultOnEveryTickIsWrittenOnceAndCountedWhenItStops) {
  // Five minutes of the same failure every 62.5 ms, its window id and serial changing each time.
  for (int i = 0; i < 5000; ++i) {
    log->append(X_ERROR + std::to_string(2000 + i) + "\n");
    clock->advance(0.0625);
  }
  EXPECT_EQ(text(), "\n--- 2023-11-14 22:13:20 ---\n" + X_ERROR + "2000\n") << "no count while it goes on";
  clock->advance(59.0);
  log->flush_repeats();
  EXPECT_EQ(text().find("came"), std::string::npos) << "quiet for less than a minute";
  clock->advance(1.0);
  log->flush_repeats();
  EXPECT_EQ(text(), "\n--- 2023-11-14 22:13:20 ---\n" + X_ERROR + "2000\n"
                    "\n--- 2023-11-14 22:19:32.500000 ---\nThe entry of 2023-11-14 22:13:20 came 4999 more times (its "
                    "numbers may differ), the last time at 2023-11-14 22:18:32.437500.\n");
}

TEST_F(RepeatedErrors, OtherEntriesAreWrittenBetweenAndAnOldFaultIsWrittenAgain) {
  log->append("KeyError: 'tabs'\n");
  clock->advance(1);
  log->append("TclError: bad window path name \".x\"\n");
  clock->advance(1);
  log->append("KeyError: 'tabs'\n");
  clock->advance(61);
  log->append("KeyError: 'tabs'\n");  // a minute after its last time: a new entry, after the count
  EXPECT_EQ(text(),
            "\n--- 2023-11-14 22:13:20 ---\nKeyError: 'tabs'\n"
            "\n--- 2023-11-14 22:13:21 ---\nTclError: bad window path name \".x\"\n"
            "\n--- 2023-11-14 22:14:23 ---\nThe entry of 2023-11-14 22:13:20 came once more (its numbers may "
            "differ), the last time at 2023-11-14 22:13:22.\n"
            "\n--- 2023-11-14 22:14:23 ---\nKeyError: 'tabs'\n");
}

TEST_F(RepeatedErrors, TheCountIsWrittenWhenTheLogCloses) {
  log->append("boom 1\n");
  log->append("boom 2\n");
  log->append("boom 3\n");
  log.reset();
  EXPECT_EQ(text(), "\n--- 2023-11-14 22:13:20 ---\nboom 1\n"
                    "\n--- 2023-11-14 22:13:20 ---\nThe entry of 2023-11-14 22:13:20 came 2 more times (its numbers "
                    "may differ), the last time at 2023-11-14 22:13:20.\n");
}

TEST_F(RepeatedErrors, ManyDifferentFaultsAtOnceStayBoundedAndLoseNoCount) {
  // Each fault differs in its words, not only its numbers, so each is written once.
  std::string words;
  for (int i = 0; i < 200; ++i) {
    words += "x";
    log->append("fault " + words + "\n");
    log->append("fault " + words + "\n");
  }
  log.reset();
  const std::string t = text();
  std::size_t entries = 0, counts = 0;
  for (std::size_t at = t.find("\n--- "); at != std::string::npos; at = t.find("\n--- ", at + 1)) ++entries;
  for (std::size_t at = t.find("came once more"); at != std::string::npos; at = t.find("came once more", at + 1))
    ++counts;
  EXPECT_EQ(entries, 400u) << "each fault once, and one count for each";
  EXPECT_EQ(counts, 200u);
}

}  // namespace
}  // namespace qm
