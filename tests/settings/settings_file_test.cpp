#include "settings/settings_file.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "settings/tables.h"
#include "support/temp_dir.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

Json J(const char* text) { return Json::parse(text); }

std::vector<std::string> keys_of(const Json& obj) {
  std::vector<std::string> out;
  for (auto it = obj.begin(); it != obj.end(); ++it) out.push_back(it.key());
  return out;
}

std::vector<std::string> files_in(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

class SettingsFileTest : public ::testing::Test {
 protected:
  SettingsFileTest() { platform.locale = "de_DE.UTF-8"; }

  fs::path path() const { return dir / "settings.json"; }
  // Loads the record from a settings file holding text.
  Settings load_text(const std::string& text) {
    write_file(path(), text);
    return load_settings(path(), platform);
  }
  Settings load_json(const char* json) { return load_text(json); }

  TempDir dir;
  FakePlatform platform;
};

// ---- defaults ----

TEST_F(SettingsFileTest, WithoutFileOrWithEmptyObjectTheRecordIsTheDefaultsAndNothingIsWritten) {
  for (const char* content : {static_cast<const char*>(nullptr), "{}", "  {}\n"}) {
    SCOPED_TRACE(content ? content : "(no file)");
    std::error_code ec;
    fs::remove(path(), ec);
    if (content) write_file(path(), content);
    Settings s = load_settings(path(), platform);

    Settings expected = DEFAULTS();
    expected["ui_lang"] = "de";  // the system's language
    expected["emotes_v08"] = true;
    EXPECT_EQ(s, expected);
    EXPECT_EQ(s["look"]["feed"]["op"], 60);
    EXPECT_EQ(s["tabs"].size(), 2u);
    EXPECT_EQ(s["active_tab"], 0);
    EXPECT_EQ(keys_of(s).back(), "emotes_v08");
    // Loading never writes: the folder holds exactly what the test put there.
    EXPECT_EQ(files_in(dir.path()), content ? std::vector<std::string>{"settings.json"}
                                            : std::vector<std::string>{});
  }
}

TEST_F(SettingsFileTest, DefaultsHoldTheFortyFiveKeysInFileOrder) {
  const std::vector<std::string> expected = {
      "ui_lang", "my_lang", "mode", "alpha", "font_size", "tabs", "active_tab", "locked",
      "translator", "ollama_model", "ollama_url", "claude_key_enc", "claude_model",
      "cloud_code_enc", "cloud_url", "openai_key_enc", "openai_model", "openai_url", "monitor",
      "skip_mine", "reply_prefix", "suggest", "onboarded", "show_entry", "frame",
      "exclude_capture", "geometry", "clear_bg", "no_focus", "beep", "game_colors",
      "known_channels", "font_family", "look", "sel", "tr_off", "ctx_chan", "ctx_dm", "afk_pause",
      "pub_cap", "pub_click", "always_whisper", "always_group", "always_guild", "afk_guild"};
  EXPECT_EQ(keys_of(DEFAULTS()), expected);
  EXPECT_EQ(DEFAULTS()["look"], J(R"({"panel": {"color": "#17140f", "op": 100},
                                      "feed": {"color": "#0c0b0a", "op": 60}})"));
  EXPECT_EQ(DEFAULTS()["cloud_url"], CLOUD_URL);
  EXPECT_EQ(DEFAULT_TABS()[0]["types"],
            J("[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,27,28,29]"));
  EXPECT_EQ(DEFAULT_TABS()[1], J(R"({"name": "", "preset": "tab_whisper", "color": null,
                                     "types": [3,4,12,13,18,19], "hidden_channels": []})"));
}

TEST_F(SettingsFileTest, ARecordNeverSharesItsTabsWithTheDefaults) {
  Settings s = load_settings(path(), platform);
  s["tabs"][0]["types"].push_back(20);
  s["look"]["feed"]["op"] = 5;
  EXPECT_EQ(DEFAULT_TABS()[0]["types"].size(), 22u);
  EXPECT_EQ(DEFAULTS()["look"]["feed"]["op"], 60);
  EXPECT_EQ(load_settings(path(), platform)["tabs"], DEFAULT_TABS());
}

// ---- the file over the defaults ----

TEST_F(SettingsFileTest, FileMembersReplaceDefaultsInPlaceAndFurtherKeysFollowInFileOrder) {
  Settings s = load_json(R"({"zeta": 1, "font_size": 14, "ui_lang": "ru",
                             "alpha_custom": {"x": [1, 2]}, "n_tr": 7})");
  EXPECT_EQ(s["font_size"], 14);
  std::vector<std::string> keys = keys_of(s);
  ASSERT_EQ(keys.size(), 45u + 4u);
  EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 45), keys_of(DEFAULTS()));
  EXPECT_EQ(std::vector<std::string>(keys.begin() + 45, keys.end()),
            (std::vector<std::string>{"zeta", "alpha_custom", "n_tr", "emotes_v08"}));
}

TEST_F(SettingsFileTest, RoundTripKeepsUnknownKeysValuesAndKeyOrder) {
  const std::string original = R"({"show_ollama": true, "zz_unknown": {"b": [1, "два", null], "a": 2.5},
    "ui_lang": "uk", "seen_notices": ["n1"], "look": {"panel": {"color": "#102030", "op": 70},
    "feed": {"color": "#405060", "op": 20}}, "emotes_v08": true, "aa_last": "Привет 👋"})";
  Settings first = load_text(original);
  ASSERT_TRUE(save_settings(first, path()));
  Settings second = load_settings(path(), platform);
  EXPECT_EQ(second, first);
  EXPECT_EQ(keys_of(second), keys_of(first));
  EXPECT_EQ(second["zz_unknown"], J(R"({"b": [1, "два", null], "a": 2.5})"));
  const std::string text = read_file(path());
  EXPECT_NE(text.find("\"aa_last\": \"Привет 👋\""), std::string::npos) << "written as UTF-8, unescaped";
  // A second save of the reloaded record gives the same bytes.
  ASSERT_TRUE(save_settings(second, path()));
  EXPECT_EQ(read_file(path()), text);
}

TEST_F(SettingsFileTest, GoldenFileHoldsTheExactBytesWrittenForTheDefaults) {
  const char* src = std::getenv("QM_SOURCE_DIR");
  ASSERT_NE(src, nullptr);
  const std::string golden = read_file(fs::path(src) / "tests/settings/golden/default_settings.json");
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(settings_text(DEFAULTS()), golden);
  ASSERT_TRUE(save_settings(DEFAULTS(), path()));
  EXPECT_EQ(read_file(path()), golden);
  EXPECT_NE(golden.back(), '\n');
}

// ---- unreadable files are kept aside ----

TEST_F(SettingsFileTest, UnreadableFileIsKeptAsideAndTheNextSaveLeavesItAlone) {
  struct Case {
    const char* what;
    std::string content;
  };
  const Case cases[] = {
      {"truncated", R"({"ui_lang": "ru", "tabs": [{"name": "x")"},
      {"not JSON", "ui_lang = ru\n"},
      {"top level is a list", R"([{"ui_lang": "ru"}])"},
      {"top level is a text", R"("settings")"},
      {"not UTF-8", "{\"ui_lang\": \"r\xff\"}"},
      {"empty file", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    const fs::path p = d / "settings.json";
    write_file(p, c.content);
    Settings s = load_settings(p, platform);
    Settings expected = DEFAULTS();
    expected["ui_lang"] = "de";
    expected["emotes_v08"] = true;
    EXPECT_EQ(s, expected);
    EXPECT_FALSE(fs::exists(p));
    EXPECT_EQ(read_file(d / "settings.json.bad"), c.content);

    s["font_size"] = 20;
    ASSERT_TRUE(save_settings(s, p));
    EXPECT_EQ(read_file(d / "settings.json.bad"), c.content);
    EXPECT_EQ(load_settings(p, platform)["font_size"], 20);
  }
}

TEST_F(SettingsFileTest, ASecondUnreadableFileDoesNotReplaceTheFirstKeptOne) {
  write_file(path(), "{broken one");
  load_settings(path(), platform);
  write_file(path(), "{broken two");
  load_settings(path(), platform);
  EXPECT_EQ(read_file(dir / "settings.json.bad"), "{broken one");
  EXPECT_EQ(read_file(dir / "settings.json.bad.1"), "{broken two");
  EXPECT_FALSE(fs::exists(path()));
}

TEST_F(SettingsFileTest, ByteOrderMarkIsSkipped) {
  Settings s = load_text("\xEF\xBB\xBF{\"font_size\": 13}");
  EXPECT_EQ(s["font_size"], 13);
  EXPECT_TRUE(fs::exists(path()));
  EXPECT_FALSE(fs::exists(dir / "settings.json.bad"));
}

// ---- migrations ----

TEST_F(SettingsFileTest, LooksAreNormalised) {
  struct Case {
    const char* file;
    const char* look;  // the expected "look"
  };
  const Case cases[] = {
      // files without looks: the feed opacity from the old "transparent feed" flag
      {R"({"clear_bg": true})", R"({"panel": {"color": "#17140f", "op": 100}, "feed": {"color": "#0c0b0a", "op": 55}})"},
      {R"({"clear_bg": false})", R"({"panel": {"color": "#17140f", "op": 100}, "feed": {"color": "#0c0b0a", "op": 100}})"},
      {R"({"mode": "full"})", R"({"panel": {"color": "#17140f", "op": 100}, "feed": {"color": "#0c0b0a", "op": 100}})"},
      // a look of null or of the wrong type, with "look" present, keeps the default opacity 60
      {R"({"look": null})", R"({"panel": {"color": "#17140f", "op": 100}, "feed": {"color": "#0c0b0a", "op": 60}})"},
      {R"({"look": [1, 2]})", R"({"panel": {"color": "#17140f", "op": 100}, "feed": {"color": "#0c0b0a", "op": 60}})"},
      // old theme colours, in any letter case; other colours keep theirs
      {R"({"look": {"panel": {"color": "#121A2B", "op": 90}, "feed": {"color": "#0D1424", "op": 40}}})",
       R"({"panel": {"color": "#17140f", "op": 90}, "feed": {"color": "#0c0b0a", "op": 40}})"},
      {R"({"look": {"panel": {"color": "#ABCDEF"}, "feed": {"op": 30}}})",
       R"({"panel": {"color": "#ABCDEF", "op": 100}, "feed": {"color": "#0c0b0a", "op": 30}})"},
      // opacities made whole numbers and clamped
      {R"({"look": {"feed": {"op": 250}, "panel": {"op": -10}}})",
       R"({"panel": {"color": "#17140f", "op": 0}, "feed": {"color": "#0c0b0a", "op": 100}})"},
      {R"({"look": {"feed": {"op": 37.9}, "panel": {"op": "80"}}})",
       R"({"panel": {"color": "#17140f", "op": 80}, "feed": {"color": "#0c0b0a", "op": 37}})"},
      {R"({"look": {"feed": {"op": -0.5}, "panel": {"op": " 42 "}}})",
       R"({"panel": {"color": "#17140f", "op": 42}, "feed": {"color": "#0c0b0a", "op": 0}})"},
      // values of the wrong type read as the default of their look
      {R"({"look": {"feed": {"op": "much", "color": 7}, "panel": {"op": true, "color": null}}})",
       R"({"panel": {"color": "#17140f", "op": 100}, "feed": {"color": "#0c0b0a", "op": 60}})"},
      {R"({"look": {"feed": "dark", "panel": 3}})",
       R"({"panel": {"color": "#17140f", "op": 100}, "feed": {"color": "#0c0b0a", "op": 60}})"},
      // "head" of earlier files becomes "panel" and disappears with every other extra key
      {R"({"look": {"head": {"color": "#111111", "op": 40}, "foot": {"op": 1}, "feed": {"op": 50}}})",
       R"({"panel": {"color": "#111111", "op": 40}, "feed": {"color": "#0c0b0a", "op": 50}})"},
      {R"({"look": {"head": {"color": "#111111"}, "panel": {"color": "#222222"}}})",
       R"({"panel": {"color": "#222222", "op": 100}, "feed": {"color": "#0c0b0a", "op": 60}})"},
      {R"({"look": {"head": "#111111"}})",
       R"({"panel": {"color": "#17140f", "op": 100}, "feed": {"color": "#0c0b0a", "op": 60}})"},
      // members of a look keep the order color, op
      {R"({"look": {"feed": {"op": 10, "color": "#010101", "extra": 1}}})",
       R"({"panel": {"color": "#17140f", "op": 100}, "feed": {"color": "#010101", "op": 10}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Settings s = load_json(c.file);
    EXPECT_EQ(s["look"], J(c.look));
    EXPECT_EQ(s["look"].dump(), J(c.look).dump());  // the same key order
  }
}

TEST_F(SettingsFileTest, SelectionFillIsNormalised) {
  struct Case {
    const char* file;
    const char* sel;
  };
  const Case cases[] = {
      {R"({})", R"({"color": "#2b2417", "op": 100})"},
      {R"({"sel": {"color": "#1C2840"}})", R"({"color": "#2b2417", "op": 100})"},
      {R"({"sel": {"color": "#FFEEDD", "op": 0}})", R"({"color": "#FFEEDD", "op": 0})"},
      {R"({"sel": {"op": 150.2}})", R"({"color": "#2b2417", "op": 100})"},
      {R"({"sel": {"op": "12"}})", R"({"color": "#2b2417", "op": 12})"},
      {R"({"sel": "#ff0000"})", R"({"color": "#2b2417", "op": 100})"},
      {R"({"sel": null})", R"({"color": "#2b2417", "op": 100})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(load_json(c.file)["sel"].dump(), J(c.sel).dump());
  }
}

TEST_F(SettingsFileTest, RelayAddressOfEarlierVersionsIsReplaced) {
  const std::string old_http(OLD_CLOUD_URLS[0]), old_https(OLD_CLOUD_URLS[1]);
  struct Case {
    std::optional<Json> stored;  // nullopt: the key is missing from the file
    std::string expected;
  };
  const Case cases[] = {
      {std::nullopt, CLOUD_URL},
      {Json(nullptr), CLOUD_URL},
      {Json(""), CLOUD_URL},
      {Json(old_http), CLOUD_URL},
      {Json(old_https + "/"), CLOUD_URL},
      {Json(old_https + "///"), CLOUD_URL},
      {Json("https://my.relay.example/"), "https://my.relay.example/"},
      {Json("https://my.relay.example"), "https://my.relay.example"},
      {Json(old_https + "/v2"), old_https + "/v2"},
      {Json(42), CLOUD_URL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored->dump() : "(missing)");
    Json file = Json::object();
    file["mode"] = "full";
    if (c.stored) file["cloud_url"] = *c.stored;
    EXPECT_EQ(load_text(file.dump())["cloud_url"], c.expected);
  }
}

TEST_F(SettingsFileTest, InterfaceLanguageComesFromTheSystemOnlyWhenTheFileHasNone) {
  struct Case {
    const char* file;
    std::optional<std::string> locale;
    const char* expected;
  };
  const Case cases[] = {
      {R"({})", "de_DE.UTF-8", "de"},
      {R"({"ui_lang": ""})", "uk_UA.UTF-8", "uk"},
      {R"({"ui_lang": null})", "ja_JP", "ja"},
      {R"({"ui_lang": 5})", "fr_FR", "fr"},
      {R"({"ui_lang": ""})", std::nullopt, "en"},
      {R"({"ui_lang": ""})", "C", "en"},
      {R"({"ui_lang": "ru"})", "de_DE.UTF-8", "ru"},
      {R"({"ui_lang": "xx"})", "de_DE.UTF-8", "xx"},  // a stored code stays without a test
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    platform.locale = c.locale;
    EXPECT_EQ(load_json(c.file)["ui_lang"], c.expected);
  }
}

TEST_F(SettingsFileTest, ChannelsKeyOfEarlierFilesIsRemoved) {
  Settings s = load_json(R"({"channels": [1, 2, 3], "mode": "compact"})");
  EXPECT_FALSE(s.contains("channels"));
  EXPECT_EQ(s["mode"], "compact");
}

TEST_F(SettingsFileTest, TabsAreMigratedAndNeverEmpty) {
  struct Case {
    const char* file;
    const char* tabs;  // nullptr: the default tabs
  };
  const Case cases[] = {
      {R"({})", nullptr},
      {R"({"tabs": []})", nullptr},
      {R"({"tabs": null})", nullptr},
      {R"({"tabs": "all"})", nullptr},
      {R"({"tabs": {"name": "x"}})", nullptr},
      {R"({"tabs": [1, "x", null]})", nullptr},
      {R"({"tabs": [{"name": "Party", "channels": [5, 3]}]})",
       R"([{"name": "Party", "color": null, "types": [3, 4, 5, 14, 18, 19], "hidden_channels": []}])"},
      // a tab with "types" stays exactly as stored, extra keys and all
      {R"({"tabs": [{"types": [2, 1], "name": "Mine", "color": "#ff0000", "own": true}]})",
       R"([{"types": [2, 1], "name": "Mine", "color": "#ff0000", "own": true}])"},
      // entries that are no tab record are dropped, the others kept in order
      {R"({"tabs": [7, {"name": "A", "types": [1]}, "x", {"name": "B", "channels": [12]}]})",
       R"([{"name": "A", "types": [1]},
           {"name": "B", "color": null, "types": [12, 13], "hidden_channels": []}])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Settings s = load_json(c.file);
    EXPECT_EQ(s["tabs"].dump(), c.tabs ? J(c.tabs).dump() : DEFAULT_TABS().dump());
  }
}

TEST(MigrateTab, ChannelsOfEarlierFilesBecomeTypes) {
  struct Case {
    const char* tab;
    const char* expected;
  };
  const Case cases[] = {
      {R"({"name": "Party", "channels": [5, 3]})",
       R"({"name": "Party", "color": null, "types": [3, 4, 5, 14, 18, 19], "hidden_channels": []})"},
      {R"({"name": "W", "channels": [12]})",
       R"({"name": "W", "color": null, "types": [12, 13], "hidden_channels": []})"},
      {R"({"name": "R", "channels": [6, 6]})",
       R"({"name": "R", "color": null, "types": [6, 15, 16], "hidden_channels": []})"},
      {R"({"name": "I", "channels": [10, 1]})",
       R"({"name": "I", "color": null, "types": [1, 10, 17, 28, 29], "hidden_channels": []})"},
      {R"({"name": "G", "channels": [8, 7], "color": "#123456", "preset": "tab_all"})",
       R"({"name": "G", "color": null, "types": [7, 8], "hidden_channels": []})"},
      {R"({"channels": [2]})", R"({"name": "", "color": null, "types": [2], "hidden_channels": []})"},
      {R"({"name": "E"})", R"({"name": "E", "color": null, "types": [], "hidden_channels": []})"},
      {R"({"name": 5, "channels": "all"})",
       R"({"name": "", "color": null, "types": [], "hidden_channels": []})"},
      {R"({"name": "T", "types": "odd", "channels": [3]})", R"({"name": "T", "types": "odd", "channels": [3]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tab);
    EXPECT_EQ(migrate_tab(J(c.tab)).dump(), J(c.expected).dump());
  }
}

TEST_F(SettingsFileTest, TextEmotesAreAddedOnceToTabsShowingEmotes) {
  Settings s = load_json(R"({"tabs": [{"name": "E", "types": [11, 1, 11]}, {"name": "N", "types": [1]},
                                      {"name": "B", "types": [27, 11]}]})");
  EXPECT_EQ(s["tabs"][0]["types"], J("[1, 11, 27]"));
  EXPECT_EQ(s["tabs"][1]["types"], J("[1]"));
  EXPECT_EQ(s["tabs"][2]["types"], J("[27, 11]"));
  EXPECT_EQ(s["emotes_v08"], true);

  // The user removes 27 again: later loads leave it removed.
  s["tabs"][0]["types"] = J("[1, 11]");
  ASSERT_TRUE(save_settings(s, path()));
  EXPECT_EQ(load_settings(path(), platform)["tabs"][0]["types"], J("[1, 11]"));
}

TEST_F(SettingsFileTest, EmoteStepRunsWhileTheFlagIsNotTrueAndKeepsTheFlagInPlace) {
  Settings s = load_json(R"({"emotes_v08": false, "tabs": [{"name": "E", "types": [11]}], "zz": 1})");
  EXPECT_EQ(s["tabs"][0]["types"], J("[11, 27]"));
  std::vector<std::string> keys = keys_of(s);
  EXPECT_EQ(std::vector<std::string>(keys.end() - 2, keys.end()),
            (std::vector<std::string>{"emotes_v08", "zz"}));
  EXPECT_EQ(s["emotes_v08"], true);

  Settings done = load_json(R"({"emotes_v08": true, "tabs": [{"name": "E", "types": [11]}]})");
  EXPECT_EQ(done["tabs"][0]["types"], J("[11]"));
}

TEST_F(SettingsFileTest, ActiveTabIsMadeWholeAndClamped) {
  struct Case {
    const char* value;  // nullptr: missing
    int expected;
  };
  const Case cases[] = {{nullptr, 0}, {"0", 0},   {"1", 1},     {"5", 1},      {"-2", 0},
                        {"1.7", 1},   {"\"1\"", 1}, {"\"x\"", 0}, {"null", 0}, {"[1]", 0},
                        {"1e300", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(missing)");
    std::string file = R"({"tabs": [{"name": "A", "types": [1]}, {"name": "B", "types": [2]}]})";
    if (c.value) file = file.substr(0, file.size() - 1) + R"(, "active_tab": )" + c.value + "}";
    EXPECT_EQ(load_text(file)["active_tab"], c.expected);
  }
}

TEST_F(SettingsFileTest, LoadingNeverChangesTheFile) {
  const std::string text = R"({"channels": [1], "look": {"head": {"color": "#0D1424"}}, "ui_lang": ""})";
  load_text(text);
  EXPECT_EQ(read_file(path()), text);
  EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"settings.json"});
}

// ---- saving ----

TEST_F(SettingsFileTest, SaveReplacesTheWholeFileAndLeavesNoTemporaryFile) {
  write_file(path(), std::string(5000, ' ') + "{}");
  Settings s = load_settings(path(), platform);
  s["font_size"] = 12;
  ASSERT_TRUE(save_settings(s, path()));
  EXPECT_EQ(read_file(path()), settings_text(s));
  EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"settings.json"});
}

TEST_F(SettingsFileTest, SaveIntoAMissingFolderFailsQuietly) {
  EXPECT_FALSE(save_settings(DEFAULTS(), dir / "no" / "such" / "settings.json"));
}

// ---- a settings file that is a link ----

// What a symbolic link holds, as written; empty when p is no link.
std::string link_text(const fs::path& p) {
  std::error_code ec;
  return fs::is_symlink(fs::symlink_status(p, ec)) ? fs::read_symlink(p, ec).string() : std::string();
}

// A dotfile manager keeps settings.json in its own folder and links it into the data folder.
TEST_F(SettingsFileTest, ASaveThroughALinkWritesTheLinkedFileAndKeepsTheLink) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // link (under the test folder) -> what it holds
    std::string target;                                      // the file at the end, under the test folder
    bool target_exists = true;
  };
  const Case cases[] = {
      {"absolute link into another folder", {{"data/settings.json", "@/dotfiles/quillmot.json"}}, "dotfiles/quillmot.json"},
      {"relative link", {{"data/settings.json", "../dotfiles/quillmot.json"}}, "dotfiles/quillmot.json"},
      {"chain through two folders",
       {{"data/settings.json", "../stow/settings.json"}, {"stow/settings.json", "@/dotfiles/quillmot.json"}},
       "dotfiles/quillmot.json"},
      {"relative link inside a linked folder", {{"data/settings.json", "sub/settings.json"},
                                                {"data/sub", "@/dotfiles"}, {"dotfiles/settings.json", "real.json"}},
       "dotfiles/real.json"},
      {"link to a file not made yet", {{"data/settings.json", "../dotfiles/new.json"}}, "dotfiles/new.json", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    for (const char* folder : {"data", "dotfiles", "stow"}) fs::create_directory(d / folder);
    const fs::path target = d / c.target;
    if (c.target_exists) write_file(target, R"({"font_size": 13, "zz_mine": [1]})");
    for (const auto& [link, to] : c.links)
      fs::create_symlink(to[0] == '@' ? (d.path() / to.substr(2)).string() : to, d / link);
    const fs::path p = d / "data" / "settings.json";
    const std::string held = link_text(p);

    Settings s = load_settings(p, platform);
    EXPECT_EQ(s["font_size"], c.target_exists ? 13 : 11) << "read through the link";
    s["font_size"] = 17;
    ASSERT_TRUE(save_settings(s, p));
    EXPECT_EQ(link_text(p), held) << "the link is still a link, holding what it held";
    for (const auto& [link, to] : c.links) EXPECT_FALSE(link_text(d / link).empty()) << link;
    EXPECT_EQ(read_file(target), settings_text(s)) << "the linked file holds the save";
    EXPECT_EQ(load_settings(p, platform)["zz_mine"], c.target_exists ? Json{1} : Json());
    // No temporary file is left in any folder.
    for (const char* folder : {"data", "dotfiles", "stow"})
      for (const std::string& name : files_in(d / folder))
        EXPECT_EQ(name.find(".tmp-"), std::string::npos) << folder << "/" << name;
  }
}

TEST_F(SettingsFileTest, ALinkThatCannotBeWrittenThroughStaysAsItIs) {
  fs::create_directory(dir / "data");
  const fs::path p = dir / "data" / "settings.json";
  // Into a folder that does not exist: nothing is written, and the link is not replaced.
  fs::create_symlink("../gone/settings.json", p);
  EXPECT_FALSE(save_settings(DEFAULTS(), p));
  EXPECT_EQ(link_text(p), "../gone/settings.json");
  EXPECT_FALSE(fs::exists(dir / "gone"));
  // A loop of links.
  fs::remove(p);
  fs::create_symlink("other.json", p);
  fs::create_symlink("settings.json", dir / "data" / "other.json");
  EXPECT_FALSE(save_settings(DEFAULTS(), p));
  EXPECT_EQ(link_text(p), "other.json");
  EXPECT_EQ(link_text(dir / "data" / "other.json"), "settings.json");
  EXPECT_EQ(files_in(dir / "data"), (std::vector<std::string>{"other.json", "settings.json"}));
}

TEST_F(SettingsFileTest, AnUnreadableLinkedFileIsKeptAsideBesideItselfAndTheLinkStays) {
  for (const char* folder : {"data", "dotfiles"}) fs::create_directory(dir / folder);
  const fs::path p = dir / "data" / "settings.json";
  write_file(dir / "dotfiles" / "quillmot.json", "{broken");
  fs::create_symlink("../dotfiles/quillmot.json", p);
  Settings s = load_settings(p, platform);
  EXPECT_EQ(s["font_size"], 11);
  EXPECT_EQ(link_text(p), "../dotfiles/quillmot.json");
  EXPECT_EQ(read_file(dir / "dotfiles" / "quillmot.json.bad"), "{broken");
  EXPECT_FALSE(fs::exists(dir / "dotfiles" / "quillmot.json"));
  s["font_size"] = 18;
  ASSERT_TRUE(save_settings(s, p));
  EXPECT_EQ(link_text(p), "../dotfiles/quillmot.json");
  EXPECT_EQ(read_file(dir / "dotfiles" / "quillmot.json"), settings_text(s));
  EXPECT_EQ(read_file(dir / "dotfiles" / "quillmot.json.bad"), "{broken");
}

// Files named as a save names its temporary file; old enough that no save can be under way.
void write_old_file(const fs::path& p) {
  write_file(p, "{\"half\": ");
  fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::hours(1));
}

TEST_F(SettingsFileTest, LeftoversOfAKilledSaveGoWhenTheSettingsAreNextLoadedOrSaved) {
  // Named like ours but not ours, or ours but possibly a save under way elsewhere: they stay.
  const std::vector<std::string> kept = {
      ".settings.json.tmp-Ab12C",         // five characters, mkstemp always fills six
      ".settings.json.tmp-Ab12Cd7",       // seven
      ".settings.json.tmp-Ab_2Cd",        // a character mkstemp never uses
      ".settings.json.tmp-Ab12Cd.keep",
      "settings.json.tmp-Ab12Cd",         // no leading dot
      ".other.json.tmp-Ab12Cd",           // another file's
      ".settings.json.bak-Ab12Cd",
      "settings.json.bad",
  };
  for (const std::string& name : kept) write_old_file(dir / name);
  fs::create_directory(dir / ".settings.json.tmp-Folder");  // not a file
  fs::last_write_time(dir / ".settings.json.tmp-Folder", fs::file_time_type::clock::now() - std::chrono::hours(1));
  write_file(dir / ".settings.json.tmp-Young1", "{");  // just written: maybe a save under way
  write_file(path(), R"({"font_size": 14})");

  write_old_file(dir / ".settings.json.tmp-Ab12Cd");
  write_old_file(dir / ".settings.json.tmp-zZ09xy");
  EXPECT_EQ(load_settings(path(), platform)["font_size"], 14);
  std::vector<std::string> expected = kept;
  for (const char* name : {".settings.json.tmp-Folder", ".settings.json.tmp-Young1", "settings.json"})
    expected.push_back(name);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(files_in(dir.path()), expected) << "loading removed our leftovers only";

  write_old_file(dir / ".settings.json.tmp-QQ77qq");
  ASSERT_TRUE(save_settings(DEFAULTS(), path()));
  EXPECT_EQ(files_in(dir.path()), expected) << "saving removed our leftover only";
  EXPECT_EQ(read_file(path()), settings_text(DEFAULTS()));
}

TEST(PrivateFiles, ANewFileIsTheUsersAloneAndAnOldOneIsAppendedTo) {
  TempDir tmp;
  test::ScopedUmask umask(022);
  const fs::path fresh = tmp / "fresh.log";
  ASSERT_TRUE(append_private_file(fresh, "one\n"));
  ASSERT_TRUE(append_private_file(fresh, "two\n"));
  EXPECT_EQ(read_file(fresh), "one\ntwo\n");
  EXPECT_EQ(test::mode_of(fresh), 0600u);

  const fs::path old = tmp / "old.log";
  write_file(old, "earlier line\n");
  ASSERT_TRUE(append_private_file(old, "later line\n"));
  EXPECT_EQ(read_file(old), "earlier line\nlater line\n");

  EXPECT_FALSE(append_private_file(tmp / "no" / "such.log", "x"));
  EXPECT_FALSE(append_private_file(tmp.path(), "a folder"));
}

TEST_F(SettingsFileTest, DemoTranslatorStaysInMemory) {
  Settings s = load_json(R"({"translator": "none"})");
  ASSERT_TRUE(use_demo_translator(s));
  EXPECT_EQ(s["translator"], "demo");
  const SaveOptions demo{.demo_translator = true};

  ASSERT_TRUE(save_settings(s, path(), demo));
  EXPECT_EQ(load_settings(path(), platform)["translator"], "none");
  EXPECT_EQ(s["translator"], "demo") << "the record in memory is unchanged";
  EXPECT_EQ(keys_of(J(read_file(path()).c_str())), keys_of(s)) << "the value keeps its place";

  // A back-end the user picks while in demo mode is saved as picked.
  s["translator"] = "claude";
  ASSERT_TRUE(save_settings(s, path(), demo));
  EXPECT_EQ(load_settings(path(), platform)["translator"], "claude");
}

TEST_F(SettingsFileTest, DemoModeLeavesAChosenTranslatorAlone) {
  for (const char* chosen : {"ollama", "cloud", "demo"}) {
    Settings s = load_text(std::string(R"({"translator": ")") + chosen + "\"}");
    EXPECT_FALSE(use_demo_translator(s));
    EXPECT_EQ(s["translator"], chosen);
  }
}

TEST_F(SettingsFileTest, ClearTextKeysAreNeverWritten) {
  Settings s = DEFAULTS();
  s["claude_key"] = "sk-ant-secret-1";
  s["openai_key"] = "sk-secret-2";
  s["cloud_code"] = "code-secret-3";
  ASSERT_TRUE(save_settings(s, path()));
  const std::string text = read_file(path());
  for (const char* secret : {"sk-ant-secret-1", "sk-secret-2", "code-secret-3", "\"claude_key\""})
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  EXPECT_EQ(text, settings_text(DEFAULTS()));
}

// The data folder is read-only: run as a user the folder refuses (root ignores permissions, so a
// root test drops to "nobody" in a child process).
void expect_read_only_folder_keeps_everything(const fs::path& dir) {
  const fs::path p = dir / "settings.json";
  const std::string good = read_file(p);
  FakePlatform platform;
  Settings s = load_settings(p, platform);
  if (s["font_size"] != 17) std::_Exit(3);
  s["font_size"] = 18;
  if (save_settings(s, p)) std::_Exit(4);
  if (read_file(p) != good) std::_Exit(5);
  if (files_in(dir) != std::vector<std::string>{"broken", "settings.json"}) std::_Exit(6);
  // An unreadable file cannot be moved aside here either; it stays as it is.
  const fs::path broken = dir / "broken" / "settings.json";
  Settings d = load_settings(broken, platform);
  if (d["font_size"] != 11) std::_Exit(7);
  if (read_file(broken) != "{oops" || fs::exists(dir / "broken" / "settings.json.bad")) std::_Exit(8);
  std::_Exit(0);
}

TEST(SettingsReadOnlyFolder, NothingIsLostAndNothingThrows) {
  TempDir tmp;
  const fs::path dir = tmp / "data";
  fs::create_directories(dir / "broken");
  write_file(dir / "settings.json", R"({"font_size": 17, "zz": "keep"})");
  write_file(dir / "broken" / "settings.json", "{oops");
  ::chmod(dir.c_str(), 0555);
  ::chmod((dir / "broken").c_str(), 0555);
  if (::geteuid() == 0) {
    // "nobody" must be able to reach the folder.
    ::chmod(tmp.path().c_str(), 0755);
    ::chmod((dir / "settings.json").c_str(), 0644);
    ::chmod((dir / "broken" / "settings.json").c_str(), 0644);
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) GTEST_SKIP() << "no user to drop to";
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    EXPECT_EXIT(
        {
          if (::setgid(gid) != 0 || ::setuid(uid) != 0) std::_Exit(2);
          expect_read_only_folder_keeps_everything(dir);
        },
        ::testing::ExitedWithCode(0), "");
  } else {
    EXPECT_EXIT(expect_read_only_folder_keeps_everything(dir), ::testing::ExitedWithCode(0), "");
  }
  ::chmod(dir.c_str(), 0755);
  ::chmod((dir / "broken").c_str(), 0755);
}

// ---- typed reads ----

TEST(SettingsTypedReads, ValuesOfTheWrongTypeReadAsTheirDefault) {
  Settings s = DEFAULTS();
  s["font_size"] = "12";
  s["monitor"] = 2.9;
  s["locked"] = "yes";
  s["beep"] = false;
  s["mode"] = 3;
  s["my_lang"] = 5;
  s["geometry"] = "300x200+1+2";
  s["tabs"] = "all";
  s["game_colors"] = J("[1]");
  s["alpha"] = "x";
  s["n_tr"] = "many";
  EXPECT_EQ(setting_int(s, "font_size"), 11);
  EXPECT_EQ(setting_int(s, "monitor"), 2);
  EXPECT_FALSE(setting_bool(s, "locked"));
  EXPECT_FALSE(setting_bool(s, "beep"));
  EXPECT_TRUE(setting_bool(s, "no_focus"));
  EXPECT_EQ(setting_str(s, "mode"), "full");
  EXPECT_EQ(setting_opt_str(s, "my_lang"), std::nullopt);
  EXPECT_EQ(setting_opt_str(s, "geometry"), "300x200+1+2");
  EXPECT_EQ(setting_list(s, "tabs"), DEFAULT_TABS());
  EXPECT_EQ(setting_map(s, "game_colors"), Json::object());
  EXPECT_DOUBLE_EQ(setting_num(s, "alpha"), 0.93);
  EXPECT_EQ(setting_int(s, "n_tr", 0), 0);
  EXPECT_EQ(setting_int(s, "no_such_key"), 0);
  EXPECT_EQ(setting_str(s, "no_such_key", "fallback"), "fallback");
  EXPECT_TRUE(setting_bool(s, "show_ollama", true));
  EXPECT_EQ(setting_list(s, "no_such_key"), Json::array());
  EXPECT_EQ(setting_str(Json("not an object"), "mode"), "full");
}

// Two callers once read one key with different fallbacks and drew two families in one window.
TEST_F(SettingsFileTest, AValueOfTheWrongTypeReadsAsItsDefaultWhateverFallbackTheCallerGives) {
  const Settings s = load_json(R"({"font_family": 5, "monitor": "2", "locked": "yes", "mode": null})");
  const std::string family = DEFAULTS()["font_family"].get<std::string>();
  EXPECT_EQ(setting_str(s, "font_family"), family);
  EXPECT_EQ(setting_str(s, "font_family", FONT), family);
  EXPECT_EQ(setting_str(s, "font_family", ""), family);
  EXPECT_EQ(setting_opt_str(s, "font_family"), family);
  EXPECT_EQ(setting_str(s, "mode", "compact"), "full");
  EXPECT_EQ(setting_int(s, "monitor"), 1);
  EXPECT_EQ(setting_int(s, "monitor", 7), 1);
  EXPECT_FALSE(setting_bool(s, "locked"));
  EXPECT_FALSE(setting_bool(s, "locked", true));
  // A value of the right type is read whatever the fallback.
  const Settings t = load_json(R"({"font_family": "Noto Sans", "monitor": 3, "locked": true})");
  EXPECT_EQ(setting_str(t, "font_family", FONT), "Noto Sans");
  EXPECT_EQ(setting_int(t, "monitor", 7), 3);
  EXPECT_TRUE(setting_bool(t, "locked", false));
}

TEST(SettingsTypedReads, FontSizesTkCannotUseReadAsTheDefault) {
  struct Case {
    const char* json;
    long long expected;
  };
  const Case cases[] = {
      {"400", 11},  {"-1000000", 11}, {"4294967296", 11}, {"1e12", 11}, {"\"big\"", 11}, {"\"20\"", 20},
      {"true", 11}, {"null", 11},     {"[20]", 11},       {"5", 11},    {"73", 11},       {"-11", 11},
      {"11", 11},   {"20", 20},       {"6", 6},           {"72", 72},   {"12.7", 12},     {"9.0", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    Settings s = DEFAULTS();
    s["font_size"] = J(c.json);
    EXPECT_EQ(setting_font_size(s, "font_size"), c.expected);
  }
  Settings missing = DEFAULTS();
  missing.erase("font_size");
  EXPECT_EQ(setting_font_size(missing, "font_size"), 11);
}

TEST(SettingsTypedReads, TabTypesSkipWhatIsNoCode) {
  EXPECT_EQ(tab_types(J(R"({"types": [1, "2", 3.5, null, 27, -1]})")), (std::vector<int>{1, 27}));
  EXPECT_EQ(tab_types(J(R"({"types": "all"})")), std::vector<int>{});
  EXPECT_EQ(tab_types(J(R"({"name": "x"})")), std::vector<int>{});
  EXPECT_EQ(tab_types(J("[1]")), std::vector<int>{});
}

TEST(SettingsTypedReads, WholeNumbers) {
  struct Case {
    const char* json;
    std::optional<long long> expected;
  };
  const Case cases[] = {{"37", 37},          {"37.9", 37},   {"-37.9", -37},       {"\"80\"", 80},
                        {"\" 80 \"", 80},    {"\"8.5\"", std::nullopt},            {"\"\"", std::nullopt},
                        {"true", std::nullopt}, {"null", std::nullopt},            {"[]", std::nullopt},
                        {"18446744073709551615", 9223372036854775807LL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(whole_number(J(c.json)), c.expected);
  }
}

}  // namespace
}  // namespace qm
