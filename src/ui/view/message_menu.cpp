// The right-click menu of a message, and the popup rule both menus of the chat view follow.
#include "ui/view/chat_view.h"
#include "settings/tables.h"
#include "ui/view/menu_items.h"
#include "ui/window/widgets.h"

namespace qm {

void ChatView::_popup(const std::string& menu, const Args& xy) {
  Tk& tk = tk_;
  // On X11 the posted menu holds the pointer grab until it unposts: that grab is what closes it on
  // a click outside and keeps that click from reaching the window underneath. Releasing it after
  // tk_popup would leave the menu open and pass outside clicks through.
  try {
    tk.call({"tk_popup", menu, xy.size() > 0 ? xy[0] : "0", xy.size() > 1 ? xy[1] : "0"});
  } catch (...) {
    try {
      tk.call({"grab", "release", menu});
    } catch (...) {
      // The failure of the popup is the one to report.
    }
    throw;
  }
}

void ChatView::message_menu(const Args& xy, long long id) {
  const MsgPtr m = pipeline_._find_msg(id);
  if (!m) return;
  Tk& tk = tk_;
  if (exists(msg_menu_)) tk.call({"destroy", msg_menu_});
  msg_menu_ = new_child(tk, ".", "msgmenu");
  const std::string menu = msg_menu_;
  tk.call({"menu", menu, "-tearoff", 0, "-bg", PANEL, "-fg", TEXT, "-activebackground", LINE, "-activeforeground", TEXT,
           "-bd", 0});
  const TranslatorPtr tr = pipeline_.translator();
  const TrPtr words = pipeline_.T();
  for (const MenuItem& item : message_menu_items(*m, tr && tr->enabled(), reply_._can_switch(m.get()), pipeline_.chan_label(*m))) {
    if (item.action == MenuAction::separator) {
      tk.call({menu, "add", "separator"});
      continue;
    }
    // Looked up again at the choice, so that a copy takes a translation that came in while the
    // menu was open.
    const MenuAction action = item.action;
    Callback cmd = [this, id, action] {
      const MsgPtr msg = pipeline_._find_msg(id);
      if (!msg) return;
      switch (action) {
        case MenuAction::translate:
          if (pipeline_.translate_now(msg)) renders_.request_render();
          return;
        default: break;
      }
      switch (action) {
        case MenuAction::reply_chan: reply_.set_target(msg, true, ReplyMode::chan); break;
        case MenuAction::reply_whisper: reply_.set_target(msg, true, ReplyMode::whisper); break;
        case MenuAction::copy_text: reply_._to_clipboard(msg->text); break;
        case MenuAction::copy_translation: reply_._to_clipboard(msg->translation.value_or("")); break;
        default: break;
      }
    };
    tk.call({menu, "add", "command", "-label", menu_label(*words, item), "-command",
             tk.command(std::move(cmd), menu, "message menu")});
  }
  _popup(menu, xy);
}

}  // namespace qm
