// The settings window without a window: what its rows show for a settings record (hand-edited
// ones included), the settings update its Save builds, and what applying an update must redo.
#include <gtest/gtest.h>

#include "dialogs/settings_form.h"
#include "settings/tables.h"
#include "support/json_text.h"

namespace qm {
namespace {

using test::J;

// The function-local static is built on the first call and then lives until the program ends, so
// the reference handed out stays valid in every test that uses it.
const Tr& EN() {
  static const Tr tr("en");
  return tr;
}

// The own-language menu as the window builds it in English, with plain labels.
LangOptions options() {
  // The result has four entries, not three: my_lang_options puts "same as interface", which has no
  // code, ahead of these pairs. Tests that set my_label must spell a label exactly as written
  // here, since labels are mapped back to codes by their text.
  return my_lang_options(EN(), {{"en", "EN English"}, {"de", "DE German"}, {"ru", "RU Russian"}});
}

// An empty stored_translator means "take the back-end from the record", so a test passes a text
// only when the stored back-end is to differ from the one in s.
SettingsForm form_of(const Settings& s, std::string_view stored_translator = "") {
  return settings_form(s, EN(), stored_translator.empty() ? setting_str(s, "translator") : stored_translator,
                       options());
}

// A protection that shows what it was given, and one that fails.
std::vector<std::string> sealed;
// Each call appends the text it received to the shared list above before it answers. The list
// outlives a test, so one that checks it has to clear it first. The prefix leaves the text
// readable, so an expected value can spell out what was typed after trimming and case changes.
std::string seal(std::string_view text) {
  sealed.emplace_back(text);
  return "dpapi:" + std::string(text);
}
// An empty result is how a protection reports failure to settings_update, which then keeps the
// stored value and names the field.
std::string fail(std::string_view) { return ""; }

// The opened form is built afresh from s, so whatever the caller changed in form counts as the
// user's edit. The same s also supplies the stored keys that empty fields fall back to. A test
// where the opened form and the stored record must differ calls settings_update directly.
SettingsUpdateResult update_of(const SettingsForm& form, const Settings& s = DEFAULTS(),
                               const std::function<std::string(std::string_view)>& protect = seal) {
  return settings_update(form, form_of(s), s, protect);
}

// ---- what the rows show ----

TEST(SettingsFormOpens, DefaultsShowAsTheyAre) {
  // This is the baseline for the table test below, which starts its expected forms from the same
  // defaults and would not notice if a default itself changed.
  const SettingsForm f = form_of(DEFAULTS());
  EXPECT_EQ(f.ui_lang, "en");
  EXPECT_EQ(f.my_label, "same as interface");
  EXPECT_EQ(f.mode, "full");
  EXPECT_EQ(f.font_family, "Roboto Condensed");
  EXPECT_EQ(f.look, J(R"({"panel": {"color": "#17140f", "op": 100}, "feed": {"color": "#0c0b0a", "op": 60}})"));
  EXPECT_EQ(f.sel, J(R"({"color": "#2b2417", "op": 100})"));
  EXPECT_EQ(f.font_size, 11);
  EXPECT_FALSE(f.locked);
  EXPECT_EQ(f.translator, "none");
  EXPECT_EQ(f.cloud_code, "");
  EXPECT_EQ(f.claude_key, "");
  EXPECT_EQ(f.openai_key, "");
  EXPECT_EQ(f.cloud_url, CLOUD_URL);
  EXPECT_EQ(f.ollama_model, "gemma4:31b-cloud");
  EXPECT_EQ(f.claude_model, "claude-haiku-5-5");
  EXPECT_EQ(f.openai_model, "gpt-6-luna");
  EXPECT_EQ(f.openai_url, "https://api.openai.com/v1");
  // One check covers six switches: the chain is true only if every one is on, so a failure does
  // not say which is off. The joined checks further down work the same way.
  EXPECT_TRUE(f.skip_mine && f.afk_pause && f.always_whisper && f.always_group && f.always_guild && f.afk_guild);
  EXPECT_FALSE(f.pub_click);
  // The cap row holds the text of a menu entry, not a number, which is why the record's 300 is
  // compared as "300".
  EXPECT_EQ(f.pub_cap, "300");
  EXPECT_TRUE(f.tr_off.empty());
  EXPECT_EQ(f.ctx_chan, 5);
  EXPECT_EQ(f.ctx_dm, 15);
  EXPECT_FALSE(f.suggest || f.show_entry || f.frame || f.exclude_capture);
  EXPECT_TRUE(f.reply_prefix && f.no_focus && f.beep);
  EXPECT_EQ(f.monitor, "1");
}

// One hand-edited (or unusual) value each, and the field it shows in.
struct OpensCase {
  const char* name;
  const char* settings;  // laid over the defaults
  // An empty function here claims that the edited value is ignored and the row falls back to its
  // default.
  std::function<void(SettingsForm&)> expect;  // the defaults' form changed as it should show
  std::string_view stored_translator = "";
};

TEST(SettingsFormOpens, EveryRowFromHandEditedSettings) {
  // Bad values are not all treated alike. A font size of 500 falls back to the default 11, while
  // an opacity of 150 is clamped to 100. A cap of 250 has no menu entry and shows 300, while the
  // text "100" is read as a number and accepted. A monitor of 6 and a context of 3 are shown as
  // stored, although ctx_snap would turn that 3 into 5.
  const std::vector<OpensCase> cases = {
      {"unknown interface language", R"({"ui_lang": "xx"})", [](SettingsForm&) {}},
      {"interface language", R"({"ui_lang": "de"})", [](SettingsForm& f) { f.ui_lang = "de"; }},
      {"own language", R"({"my_lang": "de"})", [](SettingsForm& f) { f.my_label = "DE German"; }},
      {"own language no menu has", R"({"my_lang": "xx"})", [](SettingsForm&) {}},
      {"own language of the wrong type", R"({"my_lang": 7})", [](SettingsForm&) {}},
      {"mode", R"({"mode": "compact"})", [](SettingsForm& f) { f.mode = "compact"; }},
      {"mode no button has", R"({"mode": "tiny"})", [](SettingsForm&) {}},
      {"empty font family", R"({"font_family": ""})", [](SettingsForm&) {}},
      {"font family", R"({"font_family": "Arial"})", [](SettingsForm& f) { f.font_family = "Arial"; }},
      {"font size as text", R"({"font_size": "big"})", [](SettingsForm&) {}},
      {"font size far out", R"({"font_size": 500})", [](SettingsForm&) {}},
      {"font size", R"({"font_size": 14})", [](SettingsForm& f) { f.font_size = 14; }},
      {"locked of the wrong type", R"({"locked": "yes"})", [](SettingsForm&) {}},
      {"look colour no colour", R"({"look": {"panel": {"color": "red", "op": 40}, "feed": {"color": "#112233", "op": "70"}}})",
       [](SettingsForm& f) {
         // Colour and opacity are judged separately within one area: "red" is refused and the
         // panel keeps its default colour, yet the 40 beside it is used. In the feed, the opacity
         // text "70" is read as the number 70.
         f.look["panel"]["op"] = 40;
         f.look["feed"] = J(R"({"color": "#112233", "op": 70})");
       }},
      {"look of the wrong type", R"({"look": [1, 2], "sel": "blue"})", [](SettingsForm&) {}},
      {"opacity beyond 100", R"({"sel": {"color": "#445566", "op": 150}})",
       [](SettingsForm& f) { f.sel = J(R"({"color": "#445566", "op": 100})"); }},
      {"demo shows none", R"({"translator": "demo"})", [](SettingsForm&) {}},
      {"the file's back-end", R"({"translator": "demo"})", [](SettingsForm& f) { f.translator = "cloud"; }, "cloud"},
      {"an unknown back-end", R"({"translator": "gpt"})", [](SettingsForm& f) { f.translator = "gpt"; }},
      {"empty relay address", R"({"cloud_url": ""})", [](SettingsForm&) {}},
      {"empty model stays empty", R"({"openai_model": "", "claude_model": ""})",
       [](SettingsForm& f) { f.openai_model = f.claude_model = ""; }},
      {"stored keys never show", R"({"claude_key_enc": "dpapi:QUJD", "cloud_code_enc": "dpapi:QUJD"})",
       [](SettingsForm&) {}},
      {"cap 600", R"({"pub_cap": 600})", [](SettingsForm& f) { f.pub_cap = "600"; }},
      {"cap 0", R"({"pub_cap": 0})", [](SettingsForm& f) { f.pub_cap = "off"; }},
      {"cap none", R"({"pub_cap": null})", [](SettingsForm& f) { f.pub_cap = "off"; }},
      {"cap that is no entry", R"({"pub_cap": 250})", [](SettingsForm&) {}},
      {"cap as text", R"({"pub_cap": "lots"})", [](SettingsForm&) {}},
      {"cap as a number text", R"({"pub_cap": "100"})", [](SettingsForm& f) { f.pub_cap = "100"; }},
      {"context below the snap", R"({"ctx_chan": 3})", [](SettingsForm& f) { f.ctx_chan = 3; }},
      {"context as text", R"({"ctx_chan": "many", "ctx_dm": [1]})", [](SettingsForm&) {}},
      {"tr_off keeps its texts", R"({"tr_off": ["c:Trade", 5, "t:2"]})",
       [](SettingsForm& f) { f.tr_off = {"c:Trade", "t:2"}; }},
      {"tr_off of the wrong type", R"({"tr_off": "c:Trade"})", [](SettingsForm&) {}},
      {"monitor 0", R"({"monitor": 0})", [](SettingsForm& f) { f.monitor = "0"; }},
      {"monitor beyond the arrows", R"({"monitor": 6})", [](SettingsForm& f) { f.monitor = "6"; }},
      {"monitor as text", R"({"monitor": "two"})", [](SettingsForm&) {}},
      {"booleans of the wrong type", R"({"no_focus": 0, "beep": "no", "frame": null})", [](SettingsForm&) {}},
      {"booleans", R"({"suggest": true, "frame": true, "afk_guild": false})", [](SettingsForm& f) {
         f.suggest = f.frame = true;
         f.afk_guild = false;
       }},
  };
  for (const OpensCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case edits its own copy of the defaults, so no edit reaches the next case.
    Settings s = DEFAULTS();
    // The parsed edits need a name because items() refers to the object it walks; a temporary
    // could be gone before the loop body runs.
    const Json edits = J(c.settings);
    // A key is replaced as a whole, not merged, so a case that edits "look" also loses the default
    // parts it does not repeat.
    for (const auto& [key, value] : edits.items()) s[key] = value;
    SettingsForm expected = form_of(DEFAULTS());
    c.expect(expected);
    // Comparing whole forms also catches an edit that leaks into a row the case does not mention.
    EXPECT_EQ(form_of(s, c.stored_translator), expected);
  }
}

// A missing key differs from a null one: without pub_cap the row shows 300, whereas a stored null
// shows "off" in the table above.
TEST(SettingsFormOpens, MissingCountsShowTheirDefaults) {
  Settings s = DEFAULTS();
  s.erase("pub_cap");
  s.erase("ctx_chan");
  s.erase("ctx_dm");
  const SettingsForm f = form_of(s);
  EXPECT_EQ(f.pub_cap, "300");
  EXPECT_EQ(f.ctx_chan, 5);
  EXPECT_EQ(f.ctx_dm, 15);
}

// The label for a cap of 0 must be the same text as the menu's last entry in that language, or the
// row would show a choice its own menu does not list.
TEST(SettingsFormOpens, TheCapOffEntryFollowsTheWindowsLanguage) {
  Settings s = DEFAULTS();
  s["pub_cap"] = 0;
  const Tr de("de");
  EXPECT_EQ(cap_labels(de), (std::vector<std::string>{"100", "300", "600", de("pub_cap_off")}));
  EXPECT_EQ(cap_label(s, de), de("pub_cap_off"));
}

TEST(SettingsFormOpens, OwnLanguageMenuMapsLabelsBackToCodes) {
  const LangOptions o = options();
  // This has to stop the test on failure, because front() below must not be called on an empty
  // list.
  ASSERT_EQ(o.size(), 4u);
  EXPECT_EQ(o.front(), (std::pair<std::optional<std::string>, std::string>{std::nullopt, "same as interface"}));
  EXPECT_EQ(my_lang_of("DE German", o), "de");
  EXPECT_EQ(my_lang_of("same as interface", o), std::nullopt);
  // An unknown label gives the same empty result as "same as interface", so a caller cannot tell
  // the two apart and Save stores null for both.
  EXPECT_EQ(my_lang_of("Klingon", o), std::nullopt);
}

// The installed names are in lower case, so the fixed choices are matched without regard to case
// but listed in their own spelling. "dejavu sans" is installed yet not offered, because it is none
// of those choices. A current family is listed even when it is not installed, and "ARIAL" takes
// the place of "Arial" instead of standing beside it.
TEST(SettingsFormOpens, FontMenuListsTheCurrentFamilyFirstAndOnlyInstalledChoices) {
  const std::vector<std::string> installed{"roboto condensed", "arial", "noto sans", "dejavu sans"};
  EXPECT_EQ(font_choices("", installed), (std::vector<std::string>{"Roboto Condensed", "Arial", "Noto Sans"}));
  EXPECT_EQ(font_choices("ARIAL", installed), (std::vector<std::string>{"ARIAL", "Roboto Condensed", "Noto Sans"}));
  EXPECT_EQ(font_choices("Fancy Script", installed),
            (std::vector<std::string>{"Fancy Script", "Roboto Condensed", "Arial", "Noto Sans"}));
  EXPECT_EQ(font_choices("Tahoma", {}), (std::vector<std::string>{"Tahoma"})) << "no families could be listed";
}

TEST(SettingsFormOpens, ContextSlidersSnapAndLabel) {
  // Values from 1 to 4 go to the nearer of 0 and 5, so 2 becomes 0 and 3 becomes 5. From 5 upwards
  // the value stays as it is.
  const std::vector<std::pair<int, int>> snaps{{0, 0}, {1, 0}, {2, 0}, {3, 5}, {4, 5}, {5, 5}, {7, 7}, {50, 50}};
  for (const auto& [v, want] : snaps) EXPECT_EQ(ctx_snap(v), want) << v;
  EXPECT_EQ(ctx_label(0, EN()), "off");
  EXPECT_EQ(ctx_label(7, EN()), "7 msgs");
}

TEST(SettingsFormOpens, StoredAccessCodeNeverShowsMostOfIt) {
  // Up to eight characters, nothing of the code is shown; from nine on, the first four are. The
  // number of dots is fixed and so does not give away the length. The last case has nine
  // characters of two bytes each: a cut by bytes would show only "ÄÖ".
  const std::vector<std::pair<std::string, std::string>> cases{
      {"AB12", "••••"},
      {"ABCDEFGH", "••••"},
      {"ABCDEFGHI", "ABCD••••"},
      {"QM-ABCD-EFGH-IJKL-MNOP", "QM-A••••"},
      {"ÄÖÜßÄÖÜßÄ", "ÄÖÜß••••"},
  };
  for (const auto& [code, shown] : cases) EXPECT_EQ(masked_code(code), shown) << code;
}

TEST(SettingsFormOpens, LocalModelRowsAndTheAdvancedBlock) {
  Settings s = DEFAULTS();
  // Any one of three things shows the rows: the chosen back-end is "ollama", the last argument is
  // true, or the record's show_ollama counts as true. The checks switch them on one at a time.
  EXPECT_FALSE(shows_ollama(s, "claude", false));
  EXPECT_TRUE(shows_ollama(s, "ollama", false));
  EXPECT_TRUE(shows_ollama(s, "none", true));
  s["show_ollama"] = 1;
  EXPECT_TRUE(shows_ollama(s, "none", false)) << "any true value";
  s["show_ollama"] = "";
  EXPECT_FALSE(shows_ollama(s, "none", false));
  for (const char* t : {"openai", "claude", "ollama"}) EXPECT_TRUE(advanced_open(t)) << t;
  // "cloud" is a real back-end but still leaves the block closed; only the three names in the line
  // above open it.
  for (const char* t : {"none", "cloud", "demo", ""}) EXPECT_FALSE(advanced_open(t)) << t;
}

TEST(SettingsFormOpens, LookLabelsShareOneWidthOfAtLeast21) {
  // With 7 pixels for each byte, the pixel width divided by the width of "0" is simply the length
  // of the text, which keeps the expected numbers easy to follow.
  auto px = [](const std::string& t) { return static_cast<int>(t.size()) * 7; };  // "0" is 7 pixels
  // The longest label needs 2 digits plus 2 spare, which is 4, so the minimum of 21 applies. The
  // next check has 30 plus 2, which is above the minimum and is used as it is.
  EXPECT_EQ(label_column_width({"a", "bb"}, LOOK_LABELS, px), 21);
  EXPECT_EQ(label_column_width({"a", std::string(30, 'x')}, LOOK_LABELS, px), 32);
  auto odd = [](const std::string& t) { return t == "0" ? 7 : 150; };
  EXPECT_EQ(label_column_width({"x"}, LOOK_LABELS, odd), 24) << "150 / 7 rounded up, plus 2";
  auto zero = [](const std::string& t) { return t == "0" ? 0 : 100; };
  EXPECT_EQ(label_column_width({"x"}, LOOK_LABELS, zero), 102) << "a zero-width digit counts as 1";
  // A measurement that throws must not reach the caller; this kind of label then gets 26, which is
  // more than its usual minimum. The lambda names its return type because a body that only throws
  // would otherwise be deduced as void.
  EXPECT_EQ(label_column_width({"x"}, LOOK_LABELS, [](const std::string&) -> int { throw std::runtime_error("no font"); }),
            26);
}

// These two kinds add one digit of space instead of two and have their own minimums, 16 and 18.
// "Context in channels:" has 20 characters and so gives 21. Unlike the look labels, they fall back
// to that same minimum when measuring fails.
TEST(SettingsFormOpens, ViewAndContextLabelsAreNeverNarrowerThanTheirTextNorThanTheirFixedWidth) {
  auto px = [](const std::string& t) { return static_cast<int>(t.size()) * 7; };
  auto fails = [](const std::string&) -> int { throw std::runtime_error("no font"); };
  EXPECT_EQ(label_column_width({"Font:", "Font size"}, VIEW_LABELS, px), 16);
  EXPECT_EQ(label_column_width({"Carattere:", "Dimensione del carattere"}, VIEW_LABELS, px), 25) << "24 and a blank";
  EXPECT_EQ(label_column_width({"x"}, VIEW_LABELS, fails), 16);
  EXPECT_EQ(label_column_width({"Context in channels:", "Context in whispers:"}, CONTEXT_LABELS, px), 21);
  EXPECT_EQ(label_column_width({"ab"}, CONTEXT_LABELS, px), 18);
  EXPECT_EQ(label_column_width({"x"}, CONTEXT_LABELS, fails), 18);
}

// ---- Save ----

TEST(SettingsUpdate, HoldsTheThirtySixKeysInOrderAndLeavesTheOthers) {
  const SettingsUpdateResult r = update_of(form_of(DEFAULTS()));
  EXPECT_TRUE(r.unprotected.empty());
  // The keys are gathered in the order the update yields them, so the comparison below checks
  // their order as well as their presence.
  std::vector<std::string> keys;
  for (const auto& [key, value] : r.update.items()) keys.push_back(key);
  // A new row in the window needs its key here, at the place where settings_update writes it. The
  // order also decides when secrets are protected: cloud_code_enc comes before openai_key_enc,
  // which later tests rely on.
  const std::vector<std::string> expected{
      "ui_lang",        "my_lang",        "mode",         "font_family",   "look",           "sel",
      "font_size",      "locked",         "translator",   "ollama_model",  "claude_model",   "claude_key_enc",
      "cloud_url",      "cloud_code_enc", "openai_model", "openai_url",    "openai_key_enc", "skip_mine",
      "afk_pause",      "pub_cap",        "pub_click",    "always_whisper", "always_group",  "always_guild",
      "afk_guild",      "tr_off",         "ctx_chan",     "ctx_dm",        "suggest",        "reply_prefix",
      "show_entry",     "frame",          "exclude_capture", "no_focus",   "beep",           "monitor"};
  EXPECT_EQ(keys, expected);
  // An unchanged window gives back what the defaults hold, for every key it carries.
  for (const std::string& key : keys) EXPECT_EQ(r.update[key], DEFAULTS()[key]) << key;
  // None of these has a row in the form. If the update carried one, applying it would write that
  // key too, though the user had no way to change it here.
  for (const char* kept : {"alpha", "tabs", "active_tab", "ollama_url", "onboarded", "geometry", "clear_bg",
                           "game_colors", "known_channels"})
    EXPECT_FALSE(r.update.contains(kept)) << kept;
}

TEST(SettingsUpdate, MonitorText) {
  struct Case {
    const char* text;
    // The text the field held when the window opened matters only for a 0.
    const char* opened;
    long long monitor;
  };
  // Blanks around the text are dropped and a leading plus is accepted. Anything that is not a
  // whole number of at least 1 becomes 1, so "1.5" and "-3" both give 1. The one exception is 0,
  // which is kept if the field also opened with 0. A -1 that opened as -1 gets no such treatment.
  const std::vector<Case> cases{
      {"2", "1", 2},   {" 7 ", "1", 7}, {"0", "1", 1},   {"-3", "1", 1},  {"abc", "1", 1}, {"1.5", "1", 1},
      {"", "1", 1},    {"+4", "1", 4},  {"0", "0", 0},   {" 0 ", "0", 0}, {"1", "0", 1},   {"3", "0", 3},
      {"", "0", 1},    {"-1", "-1", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(monitor_value(c.text, c.opened), c.monitor) << "[" << c.text << "] opened as [" << c.opened << "]";
    SettingsForm f = form_of(DEFAULTS());
    f.monitor = c.text;
    // The opened form is a copy that differs in the monitor text alone, so this checks that
    // settings_update passes both texts on to the same rule.
    SettingsForm opened = f;
    opened.monitor = c.opened;
    EXPECT_EQ(settings_update(f, opened, DEFAULTS(), seal).update["monitor"], c.monitor) << c.text;
  }
}

// Without the exception for 0, saving any other change would silently turn a stored 0 into 1.
TEST(SettingsUpdate, StoredMonitorZeroSurvivesAnUntouchedField) {
  Settings s = DEFAULTS();
  s["monitor"] = 0;
  EXPECT_EQ(update_of(form_of(s), s).update["monitor"], 0);
}

TEST(SettingsUpdate, ModelsAndAddresses) {
  struct Case {
    const char* name;
    // Stands for the user's typing: it changes the form after it was filled from the defaults.
    std::function<void(SettingsForm&)> type;
    const char* key;
    Json value;
  };
  // Texts are trimmed first, and what is then empty becomes the default; so a model that shows as
  // empty when the window opens is saved as the default one. The relay address also loses its
  // trailing slashes before the test for emptiness: " // " becomes "//", then nothing, then
  // CLOUD_URL. The OpenAI address is only trimmed and keeps its slash. A nullptr stands for JSON
  // null, meaning no own language.
  const std::vector<Case> cases{
      {"empty local model", [](SettingsForm& f) { f.ollama_model = ""; }, "ollama_model", "gemma4:31b-cloud"},
      {"blank Anthropic model", [](SettingsForm& f) { f.claude_model = "  \t"; }, "claude_model", "claude-haiku-5-5"},
      {"empty OpenAI model", [](SettingsForm& f) { f.openai_model = ""; }, "openai_model", "gpt-6-luna"},
      {"typed model", [](SettingsForm& f) { f.openai_model = "  gpt-x  "; }, "openai_model", "gpt-x"},
      {"relay with slashes", [](SettingsForm& f) { f.cloud_url = " https://r.example/api/// "; }, "cloud_url",
       "https://r.example/api"},
      {"relay of slashes only", [](SettingsForm& f) { f.cloud_url = " // "; }, "cloud_url", CLOUD_URL},
      {"empty relay", [](SettingsForm& f) { f.cloud_url = ""; }, "cloud_url", CLOUD_URL},
      {"OpenAI address keeps its slash", [](SettingsForm& f) { f.openai_url = " http://127.0.0.1:8080/v1/ "; },
       "openai_url", "http://127.0.0.1:8080/v1/"},
      {"empty OpenAI address", [](SettingsForm& f) { f.openai_url = " "; }, "openai_url", "https://api.openai.com/v1"},
      {"cap off", [](SettingsForm& f) { f.pub_cap = "off"; }, "pub_cap", 0},
      {"cap 600", [](SettingsForm& f) { f.pub_cap = "600"; }, "pub_cap", 600},
      {"own language", [](SettingsForm& f) { f.my_label = "RU Russian"; }, "my_lang", "ru"},
      {"same as interface", [](SettingsForm& f) { f.my_label = "same as interface"; }, "my_lang", nullptr},
      {"a label no entry has", [](SettingsForm& f) { f.my_label = "Klingon"; }, "my_lang", nullptr},
      {"working list", [](SettingsForm& f) { f.tr_off = {"t:2", "c:Trade"}; }, "tr_off", J(R"(["t:2", "c:Trade"])")},
      {"look from the rows", [](SettingsForm& f) { f.look["feed"] = J(R"({"op": 20, "color": "#336699"})"); },
       "look", J(R"({"panel": {"color": "#17140f", "op": 100}, "feed": {"color": "#336699", "op": 20}})")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsForm f = form_of(DEFAULTS());
    c.type(f);
    EXPECT_EQ(update_of(f).update[c.key], c.value);
  }
}

TEST(SettingsUpdate, KeysAndCodesTypedAreProtectedAndEmptyFieldsKeepTheStoredOnes) {
  Settings s = DEFAULTS();
  s["claude_key_enc"] = "dpapi:OLD-CLAUDE";
  s["cloud_code_enc"] = "dpapi:OLD-CODE";
  SettingsForm f = form_of(s);
  // The three fields cover the three outcomes: a key that is trimmed only, a code that is trimmed
  // and put in upper case, and blanks that count as nothing typed.
  f.openai_key = "  sk-MiXeD-case ";
  f.cloud_code = " qm-ab12cd ";
  f.claude_key = " \t ";
  // Drops what earlier calls of seal left in the shared list, so the check below sees this update
  // alone.
  sealed.clear();
  const SettingsUpdateResult r = update_of(f, s);
  EXPECT_TRUE(r.unprotected.empty());
  EXPECT_EQ(r.update["openai_key_enc"], "dpapi:sk-MiXeD-case") << "keys keep their case";
  EXPECT_EQ(r.update["cloud_code_enc"], "dpapi:QM-AB12CD") << "codes are stored in upper case";
  EXPECT_EQ(r.update["claude_key_enc"], "dpapi:OLD-CLAUDE") << "white space alone keeps the stored key";
  // The list holds two texts, which also shows that the blank Claude field was not sent to the
  // protection at all.
  EXPECT_EQ(sealed, (std::vector<std::string>{"QM-AB12CD", "sk-MiXeD-case"})) << "in update order";

  const SettingsUpdateResult empty = update_of(form_of(DEFAULTS()));
  EXPECT_EQ(empty.update["claude_key_enc"], "") << "nothing stored, nothing typed";
  EXPECT_EQ(empty.update["openai_key_enc"], "");
  EXPECT_EQ(empty.update["cloud_code_enc"], "");
}

// Both typed secrets fail here, but only the OpenAI key has an older value to fall back on, so the
// code stays empty. The Claude field is not named because nothing was typed into it: the list
// holds failed attempts, not empty fields.
TEST(SettingsUpdate, AFailedProtectionNamesTheFieldAndKeepsTheStoredValue) {
  Settings s = DEFAULTS();
  s["openai_key_enc"] = "dpapi:OLD";
  SettingsForm f = form_of(s);
  f.openai_key = "sk-new";
  f.cloud_code = "code";
  const SettingsUpdateResult r = settings_update(f, form_of(s), s, fail);
  EXPECT_EQ(r.unprotected, (std::vector<std::string>{"cloud_code_enc", "openai_key_enc"}));
  EXPECT_EQ(r.update["openai_key_enc"], "dpapi:OLD") << "never erased";
  EXPECT_EQ(r.update["cloud_code_enc"], "");
}

// Falling back on the record as it was when the window opened would overwrite a key stored in the
// meantime, so the record passed at Save is the one that counts.
TEST(SettingsUpdate, TheStoredValueIsTheOneOfTheMomentOfSave) {
  Settings opened = DEFAULTS();
  const SettingsForm f = form_of(opened);
  Settings now = opened;
  now["claude_key_enc"] = "dpapi:SAVED-BY-ANOTHER-WINDOW";
  // The same form serves as edited and as opened, so nothing was typed and the key can only come
  // from now.
  EXPECT_EQ(settings_update(f, f, now, seal).update["claude_key_enc"], "dpapi:SAVED-BY-ANOTHER-WINDOW");
}

// ---- applying ----

TEST(SettingsChange, WhatAnUpdateRedoes) {
  const Settings s = DEFAULTS();
  // The starting point is a complete update that changes nothing, so each flag a case expects
  // comes from that case's own edit.
  const Json unchanged = update_of(form_of(s)).update;
  struct Case {
    const char* name;
    // Takes the stored record as well as the update, since some cases are about odd stored values
    // rather than about something the user changed.
    std::function<void(Json& update, Settings& s)> edit;
    // The four flags in order, as the cases set them: monitor, frame, then what the look, font
    // family, reply entry or interface language changes, and last the own language in effect.
    SettingsChange change;
    // The own language in effect before the update, which is what the last flag is measured
    // against. With no own language stored, the interface language counts: changing it to "de"
    // moves "en" to "de" and sets the flag, while choosing "en" explicitly changes nothing.
    std::string my_now = "en";
  };
  const std::vector<Case> cases{
      {"nothing", [](Json&, Settings&) {}, {}},
      {"sel, mode, font size and lock", [](Json& u, Settings&) {
         u["sel"]["op"] = 10;
         u["mode"] = "compact";
         u["font_size"] = 15;
         u["locked"] = true;
       }, {}},
      {"reply entry", [](Json& u, Settings&) { u["show_entry"] = true; }, {false, false, true, false}},
      {"font family", [](Json& u, Settings&) { u["font_family"] = "Arial"; }, {false, false, true, false}},
      {"look", [](Json& u, Settings&) { u["look"]["feed"]["op"] = 10; }, {false, false, true, false}},
      {"a look stored in another key order", [](Json&, Settings& st) {
         // Looks are compared by value: neither the order of the keys nor 100.0 in place of 100
         // may count as a change.
         st["look"] = J(R"({"feed": {"op": 60, "color": "#0c0b0a"}, "panel": {"op": 100.0, "color": "#17140f"}})");
       }, {}},
      {"a key missing on one side", [](Json&, Settings& st) { st.erase("show_entry"); }, {false, false, true, false}},
      {"interface language with no own language", [](Json& u, Settings&) { u["ui_lang"] = "de"; },
       {false, false, true, true}},
      {"own language set to the interface one", [](Json& u, Settings&) { u["my_lang"] = "en"; }, {}},
      {"own language kept over a new interface", [](Json& u, Settings& st) {
         // The own language is "en" before and after, so only the interface part is redone,
         // although the interface itself moves to "ru".
         st["my_lang"] = "en";
         u["my_lang"] = "en";
         u["ui_lang"] = "ru";
       }, {false, false, true, false}},
      {"own language", [](Json& u, Settings&) { u["my_lang"] = "fr"; }, {false, false, false, true}},
      {"frame", [](Json& u, Settings&) { u["frame"] = true; }, {false, true, false, false}},
      {"monitor", [](Json& u, Settings&) { u["monitor"] = 2; }, {true, false, false, false}},
      {"monitor stored as a number text", [](Json& u, Settings& st) {
         // The stored text "2" is read as a number before it is compared. In the case after this
         // one "two" cannot be read and counts as the default 1, which equals the update's 1.
         st["monitor"] = "2";
         u["monitor"] = 2;
       }, {}},
      {"monitor stored as no number", [](Json&, Settings& st) { st["monitor"] = "two"; }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both sides are copied for each case, since edit changes them in place.
    Json u = unchanged;
    Settings st = s;
    c.edit(u, st);
    EXPECT_EQ(settings_change(u, st, c.my_now), c.change);
  }
}

}  // namespace
}  // namespace qm
