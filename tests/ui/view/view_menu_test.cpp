/*
 * Checks the item models behind the context menus of a chat line and of a tab, with no window
 * involved. The message cases build a Msg with msg(), hand it to message_menu_items with two
 * switches and a chat name, and compare the resulting action sequence. Wording is checked apart
 * from that, by passing items through menu_label with an English Tr, so a changed label does not
 * disturb the table of cases.
 */
#include "ui/view/menu_items.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm {
namespace {

using A = MenuAction;

std::vector<A> actions(const std::vector<MenuItem>& items) {
  std::vector<A> out;
  for (const MenuItem& i : items) out.push_back(i.action);
  return out;
}

// The text is fixed to "hola amigo", so a case that needs a translation equal to or different from
// the text can spell it out against that. The state is set after construction because the
// constructor call does not take it.
Msg msg(int code, std::string sender, MsgState state, bool own = false) {
  Msg m(code, std::move(sender), "hola amigo", own, std::nullopt, "", 0.0, "12:34");
  m.state = state;
  return m;
}

TEST(MessageMenu, ItemsPerKind) {
  struct Case {
    const char* name;
    Msg m;
    bool enabled;
    bool can_switch;
    std::vector<A> expected;
  };
  // The three finished messages differ in the translation alone. Copying it is expected just for
  // done_diff: surrounding blanks do not make a translation different, and an empty one leaves
  // nothing to copy.
  Msg done_same = msg(7, "Ana", MsgState::done);
  done_same.translation = " hola amigo\n";
  Msg done_diff = msg(7, "Ana", MsgState::done);
  done_diff.translation = "hello friend";
  Msg done_empty = msg(7, "Ana", MsgState::done);
  done_empty.translation = "";
  // The rows with code 1 have no sender and so get no reply items. That leaves the state to decide
  // the list: pending drops translate, while skip, later, paused and error keep it.
  const std::vector<Case> cases = {
      {"guild line", msg(7, "Ana", MsgState::none), true, true,
       {A::reply_chan, A::reply_whisper, A::separator, A::translate, A::copy_text}},
      {"incoming whisper", msg(3, "Ana", MsgState::none), true, false,
       {A::reply_whisper, A::separator, A::translate, A::copy_text}},
      {"own line", msg(7, "Bram", MsgState::none, true), true, true, {A::translate, A::copy_text}},
      {"outgoing whisper", msg(4, "Ana", MsgState::skip, true), true, true, {A::translate, A::copy_text}},
      {"system line", msg(20, "", MsgState::none), true, true, {A::translate, A::copy_text}},
      {"creature with a name", msg(21, "Hogger", MsgState::none), true, true,
       {A::translate, A::copy_text}},
      {"no sender", msg(1, "", MsgState::none), true, true, {A::translate, A::copy_text}},
      {"emote", msg(11, "Ana", MsgState::none), true, true,
       {A::reply_chan, A::reply_whisper, A::separator, A::copy_text}},
      {"text emote", msg(27, "Ana", MsgState::none), true, true, {A::copy_text}},
      {"translator off", msg(7, "Ana", MsgState::none), false, true,
       {A::reply_chan, A::reply_whisper, A::separator, A::copy_text}},
      {"pending", msg(1, "", MsgState::pending), true, true, {A::copy_text}},
      {"skip", msg(1, "", MsgState::skip), true, true, {A::translate, A::copy_text}},
      {"later", msg(1, "", MsgState::later), true, true, {A::translate, A::copy_text}},
      {"paused", msg(1, "", MsgState::paused), true, true, {A::translate, A::copy_text}},
      {"error", msg(1, "", MsgState::error), true, true, {A::translate, A::copy_text}},
      {"done, different", done_diff, true, true,
       {A::reply_chan, A::reply_whisper, A::separator, A::copy_text, A::copy_translation}},
      {"done, same but for blanks", done_same, true, true,
       {A::reply_chan, A::reply_whisper, A::separator, A::copy_text}},
      {"done, empty", done_empty, true, true,
       {A::reply_chan, A::reply_whisper, A::separator, A::copy_text}},
  };
  for (const Case& c : cases) {
    const auto items = message_menu_items(c.m, c.enabled, c.can_switch, "Guild");
    EXPECT_EQ(actions(items), c.expected) << c.name;
    // Never empty, and "Copy text" is the last item or the one before it.
    ASSERT_FALSE(items.empty()) << c.name;
    // With one item, as for "pending", the first operand is already true and size() - 2, which
    // would wrap around, is not evaluated.
    EXPECT_TRUE(items.back().action == A::copy_text ||
                items[items.size() - 2].action == A::copy_text)
        << c.name;
  }
}

TEST(MessageMenu, LabelsNameTheChatAndTheSender) {
  const Tr en("en");
  Msg m = msg(9, "Ana-Realm", MsgState::done);
  m.translation = "hello";
  const auto items = message_menu_items(m, true, true, "2. Trade");
  std::vector<std::string> labels;
  for (const MenuItem& i : items) labels.push_back(menu_label(en, i));
  // The empty third label belongs to the separator, which keeps its place in the list.
  EXPECT_EQ(labels, (std::vector<std::string>{"Reply in “2. Trade”", "Whisper Ana-Realm", "",
                                              "Copy text", "Copy translation"}));
  // Names are values, never templates.
  m.sender = "{chan}";
  // With can_switch false the chat reply is left out, so index 0 is the whisper item. Filling the
  // sender's text in again would give "Whisper x".
  EXPECT_EQ(menu_label(en, message_menu_items(m, true, false, "x")[0]), "Whisper {chan}");
}

TEST(TabMenu, DeleteOnlyWithMoreThanOneTab) {
  // The argument is the number of tabs: with 1 the last tab cannot be deleted.
  EXPECT_EQ(actions(tab_menu_items(1)), (std::vector<A>{A::tab_edit}));
  EXPECT_EQ(actions(tab_menu_items(3)), (std::vector<A>{A::tab_edit, A::tab_delete}));
  const Tr en("en");
  EXPECT_EQ(menu_label(en, tab_menu_items(2)[0]), "Edit…");
  EXPECT_EQ(menu_label(en, tab_menu_items(2)[1]), "Delete tab");
}

}  // namespace
}  // namespace qm
