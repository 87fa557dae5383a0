/*
 * Works out numbers, strings and lists for the dialogs: positions, the height and scrolling of a
 * tall area, check box cells, the hourly cap, channel rows and the chats left untranslated. No
 * state is kept between calls, so a result follows from the arguments and the constant tables.
 * Placing and sizing share one margin: scroll_area_fit leaves kDialogScreenMargin free and
 * dialog_top lifts by the same amount, so a dialog sized by the first still fits where the second
 * puts it.
 */
#include "dialogs/dialog_rows.h"

#include <algorithm>
#include <array>
#include <set>

#include "base/pytext.h"
#include "base/utf8.h"
#include "settings/settings_file.h"
#include "settings/tables.h"

namespace qm {

ScreenPos dialog_position(int main_x, int main_y, int width, int height, int screen_width, int screen_height) {
  ScreenPos p;
  p.x = main_x - width - 12;
  // With main_x 300 and width 400 the left side gives -112, so x becomes 340; on a screen 700 wide
  // 340 + 400 passes the edge and x ends at 300.
  if (p.x < 0) p.x = main_x + 40;
  // Save and Cancel sit at the right end: a dialog past the right edge would hide them.
  if (p.x + width > screen_width) p.x = std::max(0, screen_width - width);
  p.y = dialog_top(main_y, height, screen_height);
  return p;
}

int dialog_top(int y, int height, int screen_height) {
  // For y 500, height 700 and screen 1080 this gives 320. The outer max wins when the dialog is
  // too tall, so its title stays reachable.
  return std::max(0, std::min(y, screen_height - height - kDialogScreenMargin));
}

AreaFit scroll_area_fit(int content, int footer, int screen_height) {
  const int room = screen_height - kDialogScreenMargin - footer;
  if (content <= room) return {content, false};
  // Screen 600 and footer 450 leave 90 of room, yet the area gets 120: the minimum takes
  // precedence over the free margin.
  return {std::max(room, kMinScrollArea), true};
}

std::optional<double> scroll_to_show(int row_top, int row_height, int view_top, int view, int content, int pad) {
  if (content <= 0 || view <= 0) return std::nullopt;
  const int row_bottom = row_top + row_height;
  if (row_top >= view_top && row_bottom <= view_top + view) return std::nullopt;
  int top = row_top;
  if (row_height < view) {
    // The pad is at most half the spare height, so it cannot push the row out on the other side:
    // view 100, row 80, pad 20 gives 10.
    const int p = std::min(pad, (view - row_height) / 2);
    top = row_top < view_top ? row_top - p : row_bottom + p - view;
  }
  // A fraction of the whole content, which is what yview moveto expects, not of the scrollable
  // distance.
  top = std::clamp(top, 0, std::max(0, content - view));
  return static_cast<double>(top) / content;
}

std::vector<GridCell> grid_cells(std::size_t count) {
  std::vector<GridCell> cells;
  const std::size_t rows = (count + 1) / 2;
  // Five boxes make three rows, so n = 3 lands in row 0, column 1. With count 0 the loop does not
  // run, which keeps the division by zero rows from happening.
  for (std::size_t n = 0; n < count; ++n) cells.push_back({n % rows, n / rows});
  return cells;
}

long long cap_value(std::string_view text) {
  const std::string t = py_strip(text);
  if (t.empty()) return 0;
  std::size_t pos = 0;
  char32_t cp = 0;
  while (utf8_next(t, pos, cp))
    if (!py_isdigit(cp)) return 0;
  // Digits that int() does not read (superscripts) or a number beyond the range count as off too.
  return py_int(t).value_or(0);
}

std::vector<ChannelRow> channel_rows(const Json& known_channels) {
  std::vector<ChannelRow> rows;
  if (!known_channels.is_object()) return rows;
  for (auto it = known_channels.begin(); it != known_channels.end(); ++it) {
    ChannelRow r;
    r.name = it.key();
    r.number = whole_number(it.value()).value_or(0);
    r.label = r.number != 0 ? std::to_string(r.number) + ". " + r.name : r.name;
    rows.push_back(std::move(r));
  }
  // Used for sorting alone; the row keeps number 0. Channels 1 to 98 thus come before the
  // unnumbered ones.
  auto order = [](const ChannelRow& r) { return r.number != 0 ? r.number : 99; };
  // UTF-8 compared byte by byte orders as the code points do.
  std::stable_sort(rows.begin(), rows.end(), [&](const ChannelRow& a, const ChannelRow& b) {
    if (order(a) != order(b)) return order(a) < order(b);
    return a.name < b.name;
  });
  return rows;
}

std::vector<ChatItem> tr_chat_items() {
  std::vector<ChatItem> items;
  for (const ChatItem& item : CHAT_ITEMS)
    if (!NO_TRANSLATE.contains(item.head)) items.push_back(item);
  return items;
}

std::string tr_item_key(const ChatItem& item) { return "t:" + std::to_string(item.head); }
std::string tr_channel_key(const std::string& name) { return "c:" + name; }

std::vector<std::string> merge_tr_off(const std::vector<std::string>& current, const std::vector<TrChoice>& rows) {
  std::set<std::string> shown;
  for (const TrChoice& r : rows) shown.insert(r.key);
  std::vector<std::string> out;
  for (const std::string& key : current)
    if (!shown.count(key)) out.push_back(key);
  std::set<std::string> added;
  // With current {c:A, t:5}, c:A checked and c:B unchecked, the result is {t:5, c:B}.
  for (const TrChoice& r : rows)
    if (!r.translated && added.insert(r.key).second) out.push_back(r.key);
  return out;
}

namespace {

// The first entry is the fallback for an interface language not listed, so English has to stay
// first. A new language needs the array size raised with it.
constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kChannelsNone{{
    {"en", "The list appears once the addon sends your channels from the game."},
    {"ru", "Список появится, когда аддон передаст ваши каналы из игры."},
    {"de", "Die Liste erscheint, sobald das Addon deine Kanäle aus dem Spiel sendet."},
    {"es", "La lista aparecerá cuando el addon envíe tus canales desde el juego."},
    {"fr", "La liste apparaîtra dès que l’addon enverra vos canaux depuis le jeu."},
    {"it", "L’elenco apparirà quando l’addon invierà i tuoi canali dal gioco."},
    {"pt", "A lista aparece quando o addon enviar seus canais do jogo."},
    {"pl", "Lista pojawi się, gdy dodatek prześle Twoje kanały z gry."},
    {"tr", "Liste, eklenti kanallarınızı oyundan gönderdiğinde görünür."},
    {"uk", "Список з’явиться, коли аддон передасть ваші канали з гри."},
    {"ko", "애드온이 게임에서 채널 목록을 보내면 여기에 표시됩니다."},
    {"ja", "アドオンがゲームからチャンネルを送信すると、ここに一覧が表示されます。"},
    {"zh", "插件从游戏发送你的频道后，列表就会显示在这里。"},
}};

}  // namespace

std::string channels_none_note(const Tr& T) {
  for (const auto& [code, text] : kChannelsNone)
    if (code == T.ui()) return std::string(text);
  return std::string(kChannelsNone[0].second);
}

}  // namespace qm
