// The right-click menu of a message, and the popup rule both menus of the chat view follow.
#include "app/app.h"
#include "settings/tables.h"
#include "ui/view/menu_items.h"
#include "ui/window/widgets.h"

namespace qm {

void App::_popup(const std::string& menu, const Args& xy) {
  Tk& tk = *root;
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

void App::message_menu(const Args& xy, long long id) {
  const MsgPtr m = _find_msg(id);
  if (!m) return;
  Tk& tk = *root;
  if (!_msg_menu.empty() && tk.call_int({"winfo", "exists", _msg_menu}) != 0) tk.call({"destroy", _msg_menu});
  _msg_menu = new_child(tk, ".", "msgmenu");
  const std::string menu = _msg_menu;
  tk.call({"menu", menu, "-tearoff", 0, "-bg", PANEL, "-fg", TEXT, "-activebackground", LINE, "-activeforeground", TEXT,
           "-bd", 0});
  const TranslatorPtr tr = translator();
  const TrPtr words = T();
  for (const MenuItem& item : message_menu_items(*m, tr && tr->enabled(), _can_switch(m.get()), chan_label(*m))) {
    if (item.action == MenuAction::separator) {
      tk.call({menu, "add", "separator"});
      continue;
    }
    // The record is looked up when the item is chosen: the copies read its fields as they are then.
    const MenuAction action = item.action;
    Callback cmd = [this, id, action] {
      const MsgPtr msg = _find_msg(id);
      if (!msg) return;
      switch (action) {
        case MenuAction::reply_chan: set_target(msg, true, "chan"); break;
        case MenuAction::reply_whisper: set_target(msg, true, "whisper"); break;
        case MenuAction::translate: translate_now(msg); break;
        case MenuAction::copy_text: _to_clipboard(msg->text); break;
        case MenuAction::copy_translation: _to_clipboard(msg->translation.value_or("")); break;
        default: break;
      }
    };
    tk.call({menu, "add", "command", "-label", menu_label(*words, item), "-command",
             tk.command(std::move(cmd), menu, "message menu")});
  }
  _popup(menu, xy);
}

// ---- least working forms of the reply composer's calls ----

void App::click_message(const MsgPtr& m) {
  if (m && m == target)
    set_target(nullptr);
  else
    set_target(m);
}

void App::reply_whisper(const MsgPtr& m) {
  if (!m || m->own || NO_REPLY.contains(m->code)) return;
  set_target(m, true, "whisper");
}

bool App::_can_switch(const Msg* m) const {
  if (!m || m->sender.empty()) return false;
  constexpr int kChannel = 9;  // numbered channels are answered with "/" + their number
  if (m->code == kChannel) return m->chan_index.has_value() && *m->chan_index > 0;
  const std::optional<std::string_view> command = reply_prefix_of(m->code);
  return command && !command->starts_with("/w ");
}

void App::_to_clipboard(const std::string& text) {
  root->call({"clipboard", "clear"});
  root->call({"clipboard", "append", "--", text});
}

}  // namespace qm
