// Conversation keys and the context windows sent with a request.
#include <gtest/gtest.h>

#include "app/context.h"

namespace qm {
namespace {

struct Chat : ::testing::Test {
  MsgList msgs;
  Settings s = DEFAULTS();
  double t = 1'700'000'000.0;

  MsgPtr add(int code, std::string sender, std::string text, bool own = false, std::string chan = "",
             std::optional<long long> index = std::nullopt, double dt = 1.0) {
    t += dt;
    auto m = std::make_shared<Msg>(code, std::move(sender), std::move(text), own, index, std::move(chan), t, "12:00");
    msgs.push_back(m);
    return m;
  }
  OptContext ctx(const MsgPtr& m, bool for_reply = false, bool include_self = false) {
    return context_for(msgs, s, m.get(), for_reply, include_self);
  }
};

TEST_F(Chat, ConversationKeys) {
  const struct {
    Msg m;
    ConvKey key;
  } cases[] = {
      {Msg(3, "Kira-Realm", "x", false, std::nullopt, "", 0, ""), {"w", "Kira"}},
      {Msg(4, "Kira-Other", "x", true, std::nullopt, "", 0, ""), {"w", "Kira"}},
      {Msg(12, "Kira#1234", "x", false, std::nullopt, "", 0, ""), {"b", "Kira#1234"}},
      {Msg(13, "Kira-Realm", "x", true, std::nullopt, "", 0, ""), {"b", "Kira-Realm"}},
      {Msg(9, "A", "x", false, 2, "Trade", 0, ""), {"c", "Trade"}},
      {Msg(9, "A", "x", false, 4, "", 0, ""), {"c", "4"}},
      {Msg(9, "A", "x", false, 0, "", 0, ""), {"c", ""}},
      {Msg(9, "A", "x", false, std::nullopt, "", 0, ""), {"c", ""}},
      {Msg(14, "A", "x", false, std::nullopt, "", 0, ""), {"g", "5"}},
      {Msg(16, "A", "x", false, std::nullopt, "", 0, ""), {"g", "6"}},
      {Msg(29, "A", "x", false, std::nullopt, "", 0, ""), {"g", "10"}},
      {Msg(19, "A", "x", false, std::nullopt, "", 0, ""), {"g", "18"}},
      {Msg(7, "A", "x", false, std::nullopt, "", 0, ""), {"g", "7"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(conv_key(c.m), c.key) << c.m.code << " " << c.m.sender;
  }
  EXPECT_EQ(ConvKey::group(15), (ConvKey{"g", "6"}));
  EXPECT_EQ(ConvKey::channel("", 3), (ConvKey{"c", "3"}));
}

TEST_F(Chat, ContextSizes) {
  const struct {
    Json chan, dm;
    bool is_dm, reply;
    long long n;
  } cases[] = {
      {5, 15, true, false, 5},  {5, 15, true, true, 15}, {5, 15, false, true, 5}, {8, 15, false, false, 5},
      {8, 15, false, true, 8},  {0, 15, false, true, 0}, {5, 0, true, true, 0},   {5, -3, true, true, 0},
      {nullptr, 15, false, true, 0}, {false, 2, true, false, 2},
  };
  for (const auto& c : cases) {
    s["ctx_chan"] = c.chan;
    s["ctx_dm"] = c.dm;
    EXPECT_EQ(ctx_size(s, c.is_dm, c.reply), c.n) << c.chan.dump() << " " << c.dm.dump();
  }
}

TEST_F(Chat, WhisperContextAcrossRealmsWithOwnLinesAsMe) {
  add(3, "Kira-Realm", "hi");
  add(4, "Kira-Other", "hello", true);
  add(3, "Bob", "other conversation");
  add(20, "", "system line");
  auto last = add(3, "Kira-Realm", "how are you?");
  EXPECT_EQ(ctx(last), (ChatContext{"Kira-Realm: hi", "Me: hello"}));
  EXPECT_EQ(ctx(last, true, true), (ChatContext{"Kira-Realm: hi", "Me: hello", "Kira-Realm: how are you?"}))
      << "include_self: the target is the last line";
  EXPECT_EQ(ctx(msgs.front()), std::nullopt) << "the first message of a conversation has none";
}

TEST_F(Chat, IncomingGetsAtMostFiveLinesAReplyUpToCtxDm) {
  for (int i = 0; i < 20; ++i) add(3, "Kira", "line " + std::to_string(i));
  auto last = add(3, "Kira", "newest");
  const OptContext in = ctx(last);
  ASSERT_TRUE(in);
  EXPECT_EQ(in->size(), 5u);
  EXPECT_EQ(in->front(), "Kira: line 15");
  EXPECT_EQ(in->back(), "Kira: line 19");
  EXPECT_EQ(ctx(last, true)->size(), 15u);
  s["ctx_dm"] = 0;
  EXPECT_EQ(ctx(last), std::nullopt);
}

TEST_F(Chat, GroupLinesFoldedAndNoReplyLinesLeftOut) {
  add(5, "A", "party");
  add(14, "B", "leader");
  add(6, "C", "raid");
  add(21, "NPC", "creature");
  auto m = add(5, "D", "now");
  EXPECT_EQ(ctx(m), (ChatContext{"A: party", "B: leader"}));
  s["ctx_chan"] = 0;
  EXPECT_EQ(ctx(m), std::nullopt);
  auto sys = add(20, "", "translated system line");
  s["ctx_chan"] = 5;
  EXPECT_EQ(ctx(sys), std::nullopt) << "a system line gets no context";
}

TEST_F(Chat, PublicWindowOnlyTheSameSpeakerWithinSixtySeconds) {
  add(1, "Kira-Realm", "too old", false, "", std::nullopt, 0.0);
  add(1, "Kira-Other", "within", false, "", std::nullopt, 2.0);  // 59 s before the last
  add(1, "Bob", "someone else", false, "", std::nullopt, 10.0);
  add(1, "Me", "my own", true, "", std::nullopt, 10.0);
  auto m = add(1, "Kira-Realm", "last", false, "", std::nullopt, 39.0);
  EXPECT_EQ(ctx(m), (ChatContext{"Kira-Other: within"})) << "the 61 s old line is out, others are passed over";
  EXPECT_EQ(ctx(m, true), (ChatContext{"Kira-Realm: too old", "Kira-Other: within", "Me: my own"}))
      << "a reply looks back 120 s and takes the user's own lines";
  s["ctx_chan"] = 0;
  EXPECT_EQ(ctx(m), std::nullopt);
}

TEST_F(Chat, PublicLimitsCountOnlyTakenLinesAndStopAtTheFirstTooOld) {
  add(9, "Kira", "a", false, "Trade", 2);
  add(9, "Kira", "b", false, "Trade", 2);
  add(9, "Bob", "x", false, "Trade", 2);
  add(9, "Kira", "other channel", false, "General", 1);
  add(9, "Kira", "c", false, "Trade", 2);
  auto m = add(9, "Kira", "d", false, "Trade", 2);
  EXPECT_EQ(ctx(m), (ChatContext{"Kira: b", "Kira: c"}));
  EXPECT_EQ(ctx(m, true), (ChatContext{"Kira: a", "Kira: b", "Kira: c"}));
  EXPECT_EQ(ctx(m, true, true), (ChatContext{"Kira: a", "Kira: b", "Kira: c", "Kira: d"}));

  // A line older than the window ends the walk even when newer lines of the chat lie behind it
  // in the list order (the list is in arrival order).
  add(1, "Bob", "gap", false, "", std::nullopt, 100.0);
  auto late = add(9, "Kira", "e", false, "Trade", 2, 1.0);
  EXPECT_EQ(ctx(late), std::nullopt);
}

TEST_F(Chat, TrimmedMessageGetsNoContextAndLongTextsAreCut) {
  add(3, "Kira", std::string(150, 'a') + std::string(100, 'b'));
  auto m = add(3, "Kira", "x");
  const OptContext c = ctx(m);
  ASSERT_TRUE(c);
  EXPECT_EQ((*c)[0], "Kira: " + std::string(150, 'a') + std::string(50, 'b'));

  auto gone = std::make_shared<Msg>(3, "Kira", "gone", false, std::nullopt, "", t, "12:00");
  EXPECT_EQ(ctx(gone), std::nullopt);
  EXPECT_EQ(ctx_lines(msgs, {"w", "Kira"}, 5, gone.get()), std::nullopt);
  auto pub = std::make_shared<Msg>(1, "Kira", "gone", false, std::nullopt, "", t, "12:00");
  EXPECT_EQ(ctx(pub), std::nullopt);
}

TEST_F(Chat, CutCountsCodePoints) {
  std::string text;
  for (int i = 0; i < 210; ++i) text += "ж";
  auto m = add(3, "Kira", text);
  EXPECT_EQ(ctx_line(*m), "Kira: " + text.substr(0, 400));
}

TEST_F(Chat, LinesCountedBackFromTheNewestWithoutBefore) {
  add(3, "Kira", "one");
  add(4, "Kira", "two", true);
  add(7, "G", "guild");
  EXPECT_EQ(ctx_lines(msgs, {"w", "Kira"}, 15), (ChatContext{"Kira: one", "Me: two"}));
  EXPECT_EQ(ctx_lines(msgs, {"w", "Kira"}, 1), (ChatContext{"Me: two"}));
  EXPECT_EQ(ctx_lines(msgs, {"w", "Kira"}, 0), std::nullopt);
  EXPECT_EQ(ctx_lines(msgs, ConvKey::group(7), 5), (ChatContext{"G: guild"}));
  EXPECT_EQ(context_for(msgs, s, nullptr), std::nullopt);
}

}  // namespace
}  // namespace qm
