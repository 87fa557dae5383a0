// The settings window without its widgets: what its rows show when it opens, the settings update
// its Save builds from what the user left in them, and what applying that update must redo.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"
#include "settings/i18n.h"
#include "settings/settings_file.h"

namespace qm {

// The entries of the own-language menu: (code, label), "same as interface" paired with none.
using LangOptions = std::vector<std::pair<std::optional<std::string>, std::string>>;

// What the settings window's rows hold, as plain values: when it opens, and when Save reads them.
// The key and access-code fields hold what was typed, in clear text: a form is never stored,
// logged or shown.
struct SettingsForm {
  std::string ui_lang = "en";  // one of the thirteen interface languages
  LangOptions my_options;      // the own-language menu's entries
  std::string my_label;        // the label it shows
  std::string mode = "full";
  std::string font_family;
  Json look = Json::object();  // "panel" and "feed": {"color", "op"}
  Json sel = Json::object();   // {"color", "op"}
  long long font_size = 11;
  bool locked = false;

  std::string translator = "none";  // the chosen back-end radio button
  std::string cloud_code;           // typed; empty keeps the stored one
  std::string cloud_url;
  std::string ollama_model;
  std::string claude_key;  // typed; empty keeps the stored one
  std::string claude_model;
  std::string openai_key;  // typed; empty keeps the stored one
  std::string openai_model;
  std::string openai_url;

  bool skip_mine = true, afk_pause = true;
  std::string pub_cap = "300";  // the cap spin box's text
  bool pub_click = false, always_whisper = true, always_group = true, always_guild = true, afk_guild = true;
  std::vector<std::string> tr_off;
  long long ctx_chan = 5, ctx_dm = 15;
  bool suggest = false, reply_prefix = true, show_entry = false;
  bool frame = false, exclude_capture = false, no_focus = true, beep = true;
  std::string monitor = "1";  // the monitor spin box's text

  bool operator==(const SettingsForm&) const = default;
};

// The settings window's check boxes: the form's field and the settings key of each.
struct CheckKey {
  bool SettingsForm::*field;
  const char* key;
};
inline constexpr CheckKey CHECK_KEYS[] = {
    {&SettingsForm::locked, "locked"},
    {&SettingsForm::skip_mine, "skip_mine"},
    {&SettingsForm::afk_pause, "afk_pause"},
    {&SettingsForm::pub_click, "pub_click"},
    {&SettingsForm::always_whisper, "always_whisper"},
    {&SettingsForm::always_group, "always_group"},
    {&SettingsForm::always_guild, "always_guild"},
    {&SettingsForm::afk_guild, "afk_guild"},
    {&SettingsForm::suggest, "suggest"},
    {&SettingsForm::reply_prefix, "reply_prefix"},
    {&SettingsForm::show_entry, "show_entry"},
    {&SettingsForm::frame, "frame"},
    {&SettingsForm::exclude_capture, "exclude_capture"},
    {&SettingsForm::no_focus, "no_focus"},
    {&SettingsForm::beep, "beep"},
};

// ---- what the rows show ----

// The settings window's rows as they open on s. stored_translator is the back-end the settings
// file holds ("demo" shows as "none"); my_options the own-language menu's entries. A value of the
// wrong type (a hand-edited file) shows as its key's default.
SettingsForm settings_form(const Settings& s, const Tr& T, std::string_view stored_translator,
                           const LangOptions& my_options);

// The own-language menu: "same as interface" first, then each code with its label.
LangOptions my_lang_options(const Tr& T, const std::vector<std::pair<std::string, std::string>>& labels);
// The code of the first entry whose label is label; none for "same as interface" and for a label
// no entry has.
std::optional<std::string> my_lang_of(const std::string& label, const LangOptions& options);

// The font menu: the current family first ("Roboto Condensed" when unset), then the installed
// FONT_CHOICES (installed_lower: lower-cased names). One that differs from the current family only
// in case would be the same font twice and is left out.
std::vector<std::string> font_choices(const std::string& current, const std::vector<std::string>& installed_lower);

// The hourly cap's spin box: its four labels in order, and the one a stored cap shows ("300" for a
// cap that is none of them).
std::vector<std::string> cap_labels(const Tr& T);
std::string cap_label(const Settings& s, const Tr& T);

// The context sliders: 1 and 2 snap to 0, 3 and 4 to 5; 0 reads "off", n "n msgs".
int ctx_snap(int v);
std::string ctx_label(int v, const Tr& T);

// The stored access code as the window shows it: never most of it. Longer than 8 characters: its
// first 4 and four bullets; otherwise the bullets alone.
std::string masked_code(std::string_view code);

// The local model server's rows are shown: show_ollama is true, the stored back-end is "ollama",
// or the program was started with the switch. The advanced block opens at start for "openai",
// "claude" and "ollama".
bool shows_ollama(const Settings& s, std::string_view stored_translator, bool ollama_switch);
bool advanced_open(std::string_view stored_translator);

// A column of row labels that share one width, in characters (a Tk label counts its width in
// widths of "0"): wide enough for the widest of its texts in the window's language and font, plus
// margin, and never narrower than min_width; fallback when measuring fails.
struct LabelColumn {
  int min_width;
  int margin;
  int fallback;
};
inline constexpr LabelColumn LOOK_LABELS{21, 2, 26};  // the look rows
inline constexpr LabelColumn VIEW_LABELS{16, 1, 16};  // font family and font size
inline constexpr LabelColumn CONTEXT_LABELS{18, 1, 18};  // the two context sliders
// The width of column for texts; measure gives a text's width in pixels and may throw.
int label_column_width(const std::vector<std::string>& texts, LabelColumn column,
                       const std::function<int(const std::string&)>& measure);

// ---- Save ----

// The monitor of the spin box's text: a whole number, at least 1; 1 for anything else. A 0 left as
// the window opened it stays 0: "all monitors together" survives a Save that did not touch it.
long long monitor_value(std::string_view text, std::string_view opened_text);

struct SettingsUpdateResult {
  Json update = Json::object();  // the SettingsUpdate: its 36 keys in order
  // The keys of the typed keys and codes that could not be protected; when any, the update must
  // not be applied (it would carry no key for them).
  std::vector<std::string> unprotected;
};

// The settings update of a Save: form is what the rows hold now, opened what they held when the
// window opened, s the settings record now (its stored protected values are kept for key fields
// left empty). protect gives the protected form of a typed key, empty when protection fails.
SettingsUpdateResult settings_update(const SettingsForm& form, const SettingsForm& opened, const Settings& s,
                                     const std::function<std::string(std::string_view)>& protect);

// ---- applying ----

// What applying an update changes beyond the record, decided before the merge: my_now is the
// user's own language before it.
struct SettingsChange {
  bool restart_capture = false;  // the monitor, as a whole number
  bool frame_changed = false;
  bool ui_changed = false;  // interface language, look, font family or reply entry
  bool my_changed = false;  // the user's own language
  bool operator==(const SettingsChange&) const = default;
};
SettingsChange settings_change(const Json& update, const Settings& s, const std::string& my_now);

}  // namespace qm
