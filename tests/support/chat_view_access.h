// What tests reach of the chat view beyond what the other parts call: its widgets, the menus its
// bindings open, what it drew, and the follow state its scrolling recomputes.
#pragma once
#include <map>
#include <string>

#include "ui/view/chat_view.h"
#include "ui/view/view_state.h"

namespace qm {

struct ChatViewTestAccess {
  static const auto& widgets(const ChatView& v) { return v.w_; }
  // The right-click menus at the screen position xy (x_root, y_root).
  static void message_menu(ChatView& v, const Args& xy, long long id) { v.message_menu(xy, id); }
  static void tab_menu(ChatView& v, const Args& xy, long long index) { v._tab_menu(xy, index); }
  static const std::string& message_menu_path(const ChatView& v) { return v.msg_menu_; }
  static const std::string& tab_menu_path(const ChatView& v) { return v.tab_menu_path_; }

  // What is drawn; the next render after forget_drawn writes the view and the tab bar afresh.
  static const ViewState& view_state(const ChatView& v) { return *v.view_; }
  static void forget_drawn(ChatView& v) { v.forget_drawn(); }
  static const std::map<std::string, std::string>& color_tags(const ChatView& v) { return v.color_tags_; }
  static const std::string& link_key(const ChatView& v) { return v.link_key_; }
  // Whether new lines scroll the view to the end; worked out again a moment after a scroll.
  static bool follow(const ChatView& v) { return v.follow_; }
  static void set_follow(ChatView& v, bool on) { v.follow_ = on; }
  static void _upd_follow(ChatView& v) { v._upd_follow(); }
};

// The part's widgets, for the tests that look at them or act on them.
inline const auto& widgets_of(const ChatView& v) { return ChatViewTestAccess::widgets(v); }

// Plain lines straight into the chat text, scrolled to the middle, for tests of scrolling that
// need more text than a window shows.
inline void fill_chat(Tk& tk, const ChatView& v, int lines) {
  const std::string& text = widgets_of(v).text;
  // The chat view is read-only between redraws.
  tk.call({text, "configure", "-state", "normal"});
  for (int i = 1; i <= lines; ++i) tk.call({text, "insert", "end", "line " + std::to_string(i) + "\n"});
  tk.call({text, "configure", "-state", "disabled"});
  tk.call({text, "yview", "moveto", 0.5});
  tk.update();
}

}  // namespace qm
