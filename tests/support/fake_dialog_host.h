// A dialog host over a real Tk root for tests: settings in memory, saved to a file in a temporary
// folder, tabs kept as the application keeps them, and a record of what the dialogs asked for.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <string>
#include <vector>

#include "app/labels.h"
#include "app/tab_keys.h"
#include "app/tabs.h"
#include "dialogs/dialog.h"
#include "platform/fake/fake_platform.h"
#include "settings/secret.h"
#include "settings/settings_file.h"
#include "settings/tables.h"
#include "support/temp_dir.h"

namespace qm::test {

class FakeDialogHost : public DialogHost {
 public:
  explicit FakeDialogHost(Settings settings = DEFAULTS(), std::string ui = "en")
      : s(std::move(settings)), tr(make_tr(ui)) {
    TkOptions o;
    o.error_sink = [this](const std::string& trace) { errors.push_back(trace); };
    tk_ = std::make_unique<Tk>(std::move(o));
    tk_->call({"wm", "geometry", ".", "320x400+700+100"});
    tk_->update();
  }

  Tk& tk() override { return *tk_; }
  TrPtr T() const override { return tr; }
  std::string font_family() const override { return family; }
  const Settings& settings() const override { return s; }
  std::string type_color(int code, std::optional<long long> chan_index) const override {
    return qm::type_color(s, code, chan_index);
  }
  std::string tab_title(const Json& tab) const override { return qm::tab_title(*tr, tab); }
  std::optional<TabKey> tab_key(std::size_t index) override { return keys.key_at(index, tabs().size()); }
  std::optional<std::size_t> tab_index(TabKey key) override { return keys.index_of(key, tabs().size()); }
  // As the application stores a tab: appended or in place, then active and saved.
  void save_tab(std::optional<std::size_t> index, Json tab) override {
    Json& list = tabs();
    if (!index || *index >= list.size()) {
      list.push_back(std::move(tab));
      keys.appended(list.size());
      index = list.size() - 1;
    } else {
      list[*index] = std::move(tab);
    }
    s["active_tab"] = *index;
    ++tab_saves;
    save_settings(s, settings_path());
  }
  // As the tab menu deletes a tab.
  void delete_tab(std::size_t index) {
    Json& list = tabs();
    if (list.size() <= 1 || index >= list.size()) return;
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    keys.erased(index, list.size());
    s["active_tab"] = active_after_delete(setting_int(s, "active_tab"), list.size());
    save_settings(s, settings_path());
  }
  bool open_link(const std::string& url) override {
    links.push_back(url);
    return true;
  }
  std::string donate_url() const override { return std::string(DONATE_URL) + donate_currency; }
  void dark_title_bar(const std::string& window) override { dark.push_back(window); }
  DialogSet& dialogs() override { return set; }
  std::string stored_translator() const override {
    return file_translator ? *file_translator : setting_str(s, "translator");
  }
  bool ollama_switch() const override { return ollama; }
  std::string protect(std::string_view text) override { return qm::protect(platform, text); }
  std::string unprotect(std::string_view stored) override { return qm::unprotect(platform, stored); }
  // As the application shows a preview: into the record, never into the file.
  void preview_look(const Json& look, const Json& sel) override {
    if (!saved_look) saved_look = Json{{"look", s["look"]}, {"sel", s["sel"]}};
    s["look"] = look;
    s["sel"] = sel;
    previews.push_back({look, sel});
  }
  void restore_look() override {
    ++restores;
    if (!saved_look) return;
    s["look"] = (*saved_look)["look"];
    s["sel"] = (*saved_look)["sel"];
    saved_look.reset();
  }
  // Merges and saves as the application does; apply_error makes it fail after the merge.
  void apply_settings(const Json& update) override {
    updates.push_back(update);
    for (const auto& [key, value] : update.items()) s[key] = value;
    saved_look.reset();
    save_settings(s, settings_path());
    if (on_apply) on_apply();
    if (apply_error) throw std::runtime_error(*apply_error);
  }
  void log_error(const std::string& trace) override { logged.push_back(trace); }
  // Ends the Tk object now, before the dialogs it holds are let go of.
  void end_tk() { tk_.reset(); }

  Json& tabs() {
    if (!s.contains("tabs") || !s["tabs"].is_array()) s["tabs"] = Json::array();
    return s["tabs"];
  }
  std::filesystem::path settings_path() const { return dir / "settings.json"; }
  // The settings file as the last save left it; nullopt when nothing was saved.
  std::optional<Json> saved() const {
    if (!std::filesystem::exists(settings_path())) return std::nullopt;
    return json_load(read_file(settings_path()));
  }

  TempDir dir;
  Settings s;
  TrPtr tr;
  std::string family = "Roboto Condensed";  // the interface font the dialogs are made in
  TabKeys keys;
  std::string donate_currency = "EUR";
  int tab_saves = 0;
  std::vector<std::string> links, dark, errors;
  // The settings window's side.
  FakePlatform platform;
  std::optional<std::string> file_translator;  // what the file holds, when the record says otherwise
  bool ollama = false;
  std::optional<Json> saved_look;  // the look of the last save while a preview is shown
  std::vector<std::pair<Json, Json>> previews;
  int restores = 0;
  std::vector<Json> updates;
  std::optional<std::string> apply_error;
  std::function<void()> on_apply;  // runs inside apply_settings, as a rebuild of the main window would
  std::vector<std::string> logged;

 private:
  std::unique_ptr<Tk> tk_;
  DialogSet set;  // after the Tk object: the dialogs go first
};

}  // namespace qm::test
