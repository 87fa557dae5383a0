// The chat view: the messages of the active tab drawn into the window's text widget in the full
// or compact layout, the tab bar with its unread counts, the message and tab menus, and the
// status line with the addon link state and the translator status.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/chat_pipeline.h"
#include "app/timers.h"
#include "settings/tables.h"
#include "tk/tk.h"
#include "ui/view/reply_target.h"
#include "ui/window/main_window.h"

namespace qm {

struct TabView;
struct ViewState;

class ChatView {
 public:
  ChatView(Tk& tk, ChatPipeline& pipeline, MainWindow& window, Scheduler after);
  ~ChatView();
  ChatView(const ChatView&) = delete;
  ChatView& operator=(const ChatView&) = delete;

  void set_reply(ReplyTarget* reply) { reply_ = reply; }
  // The tab editor on a tab index, or on a new tab.
  void set_tab_editor(std::function<void(std::optional<long long>)> open) { open_tab_editor_ = std::move(open); }

  // Brings the text widget to the layout of the active tab.
  void render();
  void rebuild_tabs();
  // Another tab became the active one: the view follows its newest line and draws it.
  void tab_selected();
  // Colour and link tags are configured again when they are next used (the fonts changed).
  void forget_tag_looks();

  // ---- status line ----
  void start_status_tick();
  void _render_status();
  // Asked of the status tick besides the link state (the banner check, the update link).
  void set_tick_extra(std::function<void()> extra) { tick_extra_ = std::move(extra); }

 private:
  friend struct ChatViewTestAccess;

  std::string _feed_bg() const { return window_.region_bg("feed"); }
  // x_root, y_root of the right click.
  void message_menu(const Args& xy, long long id);
  void _tab_menu(const Args& xy, long long index);
  void _status_tick();
  // The next render writes the view and the tab bar afresh.
  void forget_drawn();
  std::string _tab_widget(const std::string& parent, const TabView& tab);
  // Pops menu up at the screen position and leaves the pointer grab to Tk (see message_menu).
  void _popup(const std::string& menu, const Args& xy);

  Tk& tk_;
  ChatPipeline& pipeline_;
  MainWindow& window_;
  Scheduler after_;
  ReplyTarget* reply_ = nullptr;
  std::function<void(std::optional<long long>)> open_tab_editor_;
  std::function<void()> tick_extra_;
  // What the chat view and the tab bar show now, and which message tags carry their bindings;
  // redraws compare against it instead of starting afresh.
  std::unique_ptr<ViewState> view_;
  // Colour and link tags configured in the chat view: tag name -> its colour.
  std::map<std::string, std::string> color_tags_, link_tags_;
  std::string msg_menu_, tab_menu_path_;
  std::string link_key_ = "st_wait";
  std::string link_col_ = MUTED;
  double seen_addon_ = 0.0;
};

}  // namespace qm
