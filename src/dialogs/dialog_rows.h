// What the dialogs work out without a window (placement, how a grid of boxes fills, the hourly cap,
// the channel rows, the untranslated chats), kept apart so that it is tested without Tk.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"
#include "settings/i18n.h"

namespace qm {

struct ScreenPos {
  int x = 0, y = 0;
  bool operator==(const ScreenPos&) const = default;
};

// What a dialog leaves free under it, for the desktop's panel and the window frame.
inline constexpr int kDialogScreenMargin = 60;

// Left of the main window with a 12-pixel gap, or overlapping it 40 pixels in from its left edge
// when there is no room; moved left where that would pass the screen's right edge, as far as the
// dialog fits; top-aligned with the main window, but lifted so that 60 pixels stay free under the
// dialog, and never above the top of the screen.
ScreenPos dialog_position(int main_x, int main_y, int width, int height, int screen_width, int screen_height);
// The top edge of a dialog of that height wanted at y, lifted as dialog_position lifts it.
int dialog_top(int y, int height, int screen_height);

// The smallest scrolling area a dialog is given, however small the screen.
inline constexpr int kMinScrollArea = 120;

// The height of a dialog's scrolling area: the whole content while the dialog (content, then
// footer pixels under it) leaves kDialogScreenMargin free on a screen of that height; else what
// room there is, at least kMinScrollArea, and it scrolls.
struct AreaFit {
  int height = 0;
  bool scrolls = false;
  bool operator==(const AreaFit&) const = default;
};
AreaFit scroll_area_fit(int content, int footer, int screen_height);

// Where an area of view pixels, scrolled to view_top over content pixels, moves to show a row at
// row_top of row_height, with up to pad pixels beside it: the yview fraction of its new top, or
// nullopt when the row is in view already. A row as tall as the view or taller shows its top.
std::optional<double> scroll_to_show(int row_top, int row_height, int view_top, int view, int content, int pad);

struct GridCell {
  std::size_t row = 0, column = 0;
  bool operator==(const GridCell&) const = default;
};

// The cells of count check boxes in two columns, filled column by column; the first column takes
// the extra one of an odd count.
std::vector<GridCell> grid_cells(std::size_t count);

// The hourly cap a spin box text stands for: the number when the text (white space around it
// left out) is all decimal digits, else 0 (the "off" entry, or anything typed by hand).
long long cap_value(std::string_view text);

// One numbered channel of the setting known_channels.
struct ChannelRow {
  std::string name;
  long long number = 0;  // 0: the game did not say
  std::string label;     // "2. Trade", or the name alone without a number
  bool operator==(const ChannelRow&) const = default;
};

// The channels of known_channels (name -> number; 0, null or a value that is no whole number
// meaning unknown), numbered ones first in number order, then the others by name; names compare
// code point by code point.
std::vector<ChannelRow> channel_rows(const Json& known_channels);

// ---- chats translated automatically ----

// The chat items of the translation choice, in table order: those never translated are left out.
std::vector<ChatItem> tr_chat_items();
// The tr_off key of a chat item ("t:" and its head code) and of a numbered channel ("c:" and name).
std::string tr_item_key(const ChatItem& item);
std::string tr_channel_key(const std::string& name);

// One row of the dialog: its tr_off key and whether its box is checked (translated automatically).
struct TrChoice {
  std::string key;
  bool translated = true;
};
// The working list after a save: the entries that no row stands for stay as they were, in their
// order; then the key of every unchecked row follows, in row order, once.
std::vector<std::string> merge_tr_off(const std::vector<std::string>& current, const std::vector<TrChoice>& rows);

// The note shown in place of the channel rows while the addon has reported no channel.
std::string channels_none_note(const Tr& T);

}  // namespace qm
