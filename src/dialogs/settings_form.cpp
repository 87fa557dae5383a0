/*
 * Turns a settings record into the plain values the window's rows show, and turns those values
 * back into one update record. settings_form reads the record and puts a fallback where a stored
 * value does not fit its row; settings_update later takes the edited form together with the one
 * from the opening. Typed secrets travel one way: the form opens with them blank, and a blank one
 * makes the update carry the stored protected value again. settings_change compares the update
 * with the record, so it has to run while the record still holds the old values. The record itself
 * is only read here.
 */
#include "dialogs/settings_form.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "app/setting_values.h"
#include "base/pytext.h"
#include "base/utf8.h"
#include "dialogs/dialog_rows.h"
#include "settings/languages.h"
#include "settings/tables.h"

namespace qm {

namespace {

// The order is shared: cap_labels turns each value into the label at the same index, and cap_label
// relies on that to find the label of a stored cap. 0 is the value shown as "off".
constexpr long long CAP_VALUES[] = {100, 300, 600, 0};
constexpr char BULLETS[] = "••••";

const Json& default_of(std::string_view key) { return DEFAULTS()[std::string(key)]; }

std::string default_str(std::string_view key) { return default_of(key).get<std::string>(); }

// A count as the settings hold it; a missing key reads as its default.
long long count_of(const Settings& s, std::string_view key) {
  // Absence is tested first, so that a missing key gives the default's number and setting_count
  // sees only keys that exist.
  if (!json_member(s, key)) return whole_number(default_of(key)).value_or(0);
  return setting_count(s, key);
}

// One look record as the window shows it: a colour that is no "#rrggbb" and an opacity that is no
// whole number (both only in a hand-edited file) show as the default's.
Json shown_look(const Json* stored, const Json& dflt) {
  Json r = Json::object();
  const Json* color = stored ? json_member(*stored, "color") : nullptr;
  r["color"] = color && color->is_string() && is_hex_color(color->get<std::string>()) ? *color : dflt["color"];
  const Json* op = stored ? json_member(*stored, "op") : nullptr;
  const std::optional<long long> n = op ? whole_number(*op) : std::nullopt;
  // An out-of-range opacity is pulled to the nearest end rather than replaced: 140 shows as 100
  // and -5 as 0. Only a value that is no whole number falls back to the default.
  r["op"] = n ? std::clamp<long long>(*n, 0, 100) : dflt["op"].get<long long>();
  return r;
}

// Copies just the two known members, so anything else in a look record stays out of the update.
Json look_record(const Json& rec) {
  Json r = Json::object();
  r["color"] = json_str(rec, "color");
  r["op"] = json_int(rec, "op");
  return r;
}

std::string without_trailing_slashes(std::string text) {
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

// Blank or whitespace-only text means the key's default, so clearing a model or address field
// resets it.
std::string or_default(const std::string& typed, std::string_view key) {
  const std::string t = py_strip(typed);
  return t.empty() ? default_str(key) : t;
}

// Python's equality of decoded JSON: maps compare without regard to the order of their keys.
bool same_value(const Json& a, const Json& b) {
  if (a.is_object() && b.is_object()) {
    if (a.size() != b.size()) return false;
    for (const auto& [key, value] : a.items()) {
      // With equal sizes, finding every key of a in b is enough to prove that both hold the same
      // keys.
      const Json* other = json_member(b, key);
      if (!other || !same_value(value, *other)) return false;
    }
    return true;
  }
  if (a.is_array() && b.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!same_value(a[i], b[i])) return false;
    return true;
  }
  return a == b;
}

// A missing key reads as null, so an update with my_lang null equals a record without my_lang. It
// also means that a key left out of the update counts as changed when the record holds a value for
// it.
bool differs(const Json& update, const Settings& s, std::string_view key) {
  static const Json none;
  const Json* a = json_member(update, key);
  const Json* b = json_member(s, key);
  return !same_value(a ? *a : none, b ? *b : none);
}

long long monitor_of(const Json& record) {
  const Json* v = json_member(record, "monitor");
  const std::optional<long long> n = v ? whole_number(*v) : std::nullopt;
  return n.value_or(whole_number(default_of("monitor")).value_or(1));
}

// The language in effect: my_lang when it is a non-empty string, otherwise the interface language.
// A null my_lang therefore follows ui_lang.
std::string own_language(const Json& record) {
  if (const Json* m = json_member(record, "my_lang"); m && m->is_string() && !m->get<std::string>().empty())
    return m->get<std::string>();
  return json_str(record, "ui_lang");
}

}  // namespace

// ---- what the rows show ----

LangOptions my_lang_options(const Tr& T, const std::vector<std::pair<std::string, std::string>>& labels) {
  LangOptions out;
  // This entry has to stay first: settings_form takes the front label as its fallback.
  out.emplace_back(std::nullopt, T("my_lang_same"));
  for (const auto& [code, label] : labels) out.emplace_back(code, label);
  return out;
}

std::optional<std::string> my_lang_of(const std::string& label, const LangOptions& options) {
  for (const auto& [code, shown] : options)
    if (shown == label) return code;
  return std::nullopt;
}

std::vector<std::string> font_choices(const std::string& current, const std::vector<std::string>& installed_lower) {
  const std::string first = current.empty() ? "Roboto Condensed" : current;
  const std::set<std::string> installed(installed_lower.begin(), installed_lower.end());
  // The current family is listed even when it is not installed, so the menu can show what the
  // settings hold.
  std::vector<std::string> out{first};
  for (std::string_view family : FONT_CHOICES) {
    const std::string lower = py_lower(family);
    if (installed.count(lower) && lower != py_lower(first)) out.emplace_back(family);
  }
  return out;
}

std::vector<std::string> cap_labels(const Tr& T) {
  std::vector<std::string> out;
  for (long long v : CAP_VALUES) out.push_back(v == 0 ? T("pub_cap_off") : std::to_string(v));
  return out;
}

std::string cap_label(const Settings& s, const Tr& T) {
  const long long cap = count_of(s, "pub_cap");
  const std::vector<std::string> labels = cap_labels(T);
  for (std::size_t i = 0; i < std::size(CAP_VALUES); ++i)
    if (CAP_VALUES[i] == cap) return labels[i];
  return "300";
}

// Negative values also give 0, and 5 and above pass unchanged; there is no upper limit here.
int ctx_snap(int v) { return v < 3 ? 0 : std::max(5, v); }

std::string ctx_label(int v, const Tr& T) { return v == 0 ? T("ctx_off") : T("ctx_n", {{"n", v}}); }

// Length and cut are taken with the UTF-8 helpers, not in bytes. "ABCDEFGHI" gives "ABCD••••",
// while the eight of "ABCDEFGH" give bullets alone; the fixed number of bullets does not tell the
// length.
std::string masked_code(std::string_view code) {
  if (utf8_length(code) <= 8) return BULLETS;
  return utf8_cut(code, 4) + BULLETS;
}

bool shows_ollama(const Settings& s, std::string_view stored_translator, bool ollama_switch) {
  return py_truthy_member(s, "show_ollama") || stored_translator == "ollama" || ollama_switch;
}

bool advanced_open(std::string_view stored_translator) {
  return stored_translator == "openai" || stored_translator == "claude" || stored_translator == "ollama";
}

int label_column_width(const std::vector<std::string>& texts, LabelColumn column,
                       const std::function<int(const std::string&)>& measure) {
  try {
    // At least 1, because the measured width is the divisor below.
    const int zero = std::max(1, measure("0"));
    int w = column.min_width;
    for (const std::string& t : texts) {
      // Rounded up so that the text's last part still fits. With a "0" of 7 pixels, a text of 150
      // needs 21.4, so 22, and a margin of 2 makes 24; a text of 100 comes to 17 and leaves a
      // min_width of 21 in force.
      const int chars = static_cast<int>(std::ceil(static_cast<double>(measure(t)) / zero)) + column.margin;
      w = std::max(w, chars);
    }
    return w;
  } catch (...) {
    return column.fallback;
  }
}

SettingsForm settings_form(const Settings& s, const Tr& T, std::string_view stored_translator,
                           const LangOptions& my_options) {
  SettingsForm f;
  const std::string ui = setting_str(s, "ui_lang");
  f.ui_lang = is_ui_lang(ui) ? ui : "en";
  f.my_options = my_options;
  const std::optional<std::string> my = setting_opt_str(s, "my_lang");
  // The first label stands unless a code matches, so a stored code that the menu does not offer
  // shows as the first entry.
  f.my_label = my_options.empty() ? std::string() : my_options.front().second;
  for (const auto& [code, label] : my_options)
    if (code == my) {
      f.my_label = label;
      break;
    }
  const std::string mode = setting_str(s, "mode");
  f.mode = mode == "compact" ? "compact" : "full";
  f.font_family = setting_str(s, "font_family");
  if (f.font_family.empty()) f.font_family = "Roboto Condensed";
  const Json& look = setting_map(s, "look");
  for (std::string_view key : LOOK_KEYS)
    f.look[std::string(key)] = shown_look(json_member(look, key), default_of("look")[std::string(key)]);
  f.sel = shown_look(json_member(s, "sel"), default_of("sel"));
  f.font_size = setting_font_size(s, "font_size");

  f.translator = stored_translator == "demo" ? std::string("none") : std::string(stored_translator);
  f.cloud_url = setting_str(s, "cloud_url");
  if (f.cloud_url.empty()) f.cloud_url = CLOUD_URL;
  f.ollama_model = setting_str(s, "ollama_model");
  f.claude_model = setting_str(s, "claude_model");
  f.openai_model = setting_str(s, "openai_model");
  f.openai_url = setting_str(s, "openai_url");

  f.pub_cap = cap_label(s, T);
  // Entries that are not strings are dropped here, and since Save writes the form's list back,
  // they leave the settings then.
  for (const Json& entry : setting_list(s, "tr_off"))
    if (entry.is_string()) f.tr_off.push_back(entry.get<std::string>());
  f.ctx_chan = count_of(s, "ctx_chan");
  f.ctx_dm = count_of(s, "ctx_dm");
  // Not raised to 1 here: a stored 0 has to show as "0" for monitor_value to recognise it as
  // untouched.
  f.monitor = std::to_string(setting_int(s, "monitor"));
  for (const auto& [field, key] : CHECK_KEYS) f.*field = setting_bool(s, key);
  return f;
}

// ---- Save ----

long long monitor_value(std::string_view text, std::string_view opened_text) {
  const std::optional<long long> n = py_int(text);
  // Opened on "0" and still "0" gives 0; opened on "2" and changed to "0" gives 1, as do "-3" and
  // "abc".
  if (n && *n == 0 && py_strip(text) == py_strip(opened_text)) return 0;
  return std::max<long long>(1, n.value_or(1));
}

SettingsUpdateResult settings_update(const SettingsForm& form, const SettingsForm& opened, const Settings& s,
                                     const std::function<std::string(std::string_view)>& protect) {
  SettingsUpdateResult r;
  Json& u = r.update;
  // A typed key replaces the stored one only in its protected form; an empty field keeps it.
  auto secret = [&](const char* key, const std::string& typed, bool upper) -> Json {
    const std::string t = py_strip(typed);
    if (!t.empty()) {
      // Upper-casing happens before protection, since the protected form can no longer be changed;
      // only the access code asks for it.
      std::string sealed = protect(upper ? py_upper(t) : t);
      if (!sealed.empty()) return sealed;
      r.unprotected.emplace_back(key);
    }
    // Reached for an empty field and after a failed protection alike. In the second case the
    // update carries the old stored value, so r.unprotected is the only sign that the typed key
    // was lost.
    return setting_str(s, key);
  };

  u["ui_lang"] = form.ui_lang;
  const std::optional<std::string> my = my_lang_of(form.my_label, form.my_options);
  // Null is written out for "same as interface", so that the update replaces a code stored
  // earlier.
  u["my_lang"] = my ? Json(*my) : Json();
  u["mode"] = form.mode;
  u["font_family"] = form.font_family;
  Json look = Json::object();
  for (std::string_view key : LOOK_KEYS) {
    const Json* rec = json_member(form.look, key);
    look[std::string(key)] = look_record(rec ? *rec : Json::object());
  }
  u["look"] = look;
  u["sel"] = look_record(form.sel);
  u["font_size"] = form.font_size;
  u["locked"] = form.locked;
  u["translator"] = form.translator;
  u["ollama_model"] = or_default(form.ollama_model, "ollama_model");
  u["claude_model"] = or_default(form.claude_model, "claude_model");
  u["claude_key_enc"] = secret("claude_key_enc", form.claude_key, false);
  // Spaces go first, because one after the last slash would keep the slashes from being removed.
  // Text of nothing but slashes ends up empty and takes the default address.
  const std::string relay = without_trailing_slashes(py_strip(form.cloud_url));
  u["cloud_url"] = relay.empty() ? std::string(CLOUD_URL) : relay;
  u["cloud_code_enc"] = secret("cloud_code_enc", form.cloud_code, true);
  u["openai_model"] = or_default(form.openai_model, "openai_model");
  u["openai_url"] = or_default(form.openai_url, "openai_url");
  u["openai_key_enc"] = secret("openai_key_enc", form.openai_key, false);
  u["skip_mine"] = form.skip_mine;
  u["afk_pause"] = form.afk_pause;
  u["pub_cap"] = cap_value(form.pub_cap);
  u["pub_click"] = form.pub_click;
  u["always_whisper"] = form.always_whisper;
  u["always_group"] = form.always_group;
  u["always_guild"] = form.always_guild;
  u["afk_guild"] = form.afk_guild;
  u["tr_off"] = form.tr_off;
  u["ctx_chan"] = form.ctx_chan;
  u["ctx_dm"] = form.ctx_dm;
  u["suggest"] = form.suggest;
  u["reply_prefix"] = form.reply_prefix;
  u["show_entry"] = form.show_entry;
  u["frame"] = form.frame;
  u["exclude_capture"] = form.exclude_capture;
  u["no_focus"] = form.no_focus;
  u["beep"] = form.beep;
  // The one place that needs the form from the opening: it tells a 0 that was left alone from one
  // typed now.
  u["monitor"] = monitor_value(form.monitor, opened.monitor);
  return r;
}

// ---- applying ----

SettingsChange settings_change(const Json& update, const Settings& s, const std::string& my_now) {
  SettingsChange c;
  // Compared as resolved numbers instead of through differs, so a record without a monitor key
  // does not restart the capture when the update holds the default.
  c.restart_capture = monitor_of(update) != monitor_of(s);
  c.frame_changed = differs(update, s, "frame");
  // The raw records are compared, so a stored opacity of 140 that the form showed as 100 counts as
  // a change at the next Save, even if no row was touched.
  c.ui_changed = differs(update, s, "ui_lang") || differs(update, s, "look") || differs(update, s, "font_family") ||
                 differs(update, s, "show_entry");
  // With my_lang null, switching the interface language changes this one too, and both flags are
  // set.
  c.my_changed = own_language(update) != my_now;
  return c;
}

}  // namespace qm
