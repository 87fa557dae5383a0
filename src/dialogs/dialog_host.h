// What the dialogs need from the rest of the program. The application implements it; the dialogs
// know nothing else of it, so they can be built and tested against a small fake over a real Tk root.
//
// Everything is called on the GUI thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/tab_keys.h"
#include "base/json.h"
#include "settings/i18n.h"
#include "settings/settings_file.h"
#include "tk/tk.h"

namespace qm {

class DialogSet;

class DialogHost {
 public:
  virtual ~DialogHost() = default;

  // The Tk object of the main window; dialogs are its children.
  virtual Tk& tk() = 0;
  // The path of the main window: dialogs are transient for it and placed beside it.
  virtual std::string main_window() const { return "."; }
  // Makes a new dialog window transient for the main window.
  virtual void make_transient(const std::string& window) { tk().call({"wm", "transient", window, main_window()}); }
  // The UI text object in use now. A dialog takes it when it opens and keeps it.
  virtual TrPtr T() const = 0;
  // The family of the interface fonts (resolved from the font_family setting). Dialogs use it with
  // their own fixed sizes and the fixed palette, never the user's look.
  virtual std::string font_family() const = 0;

  // The settings record, read when a dialog opens: "tabs" and "known_channels".
  virtual const Settings& settings() const = 0;
  // "#rrggbb" of a chat type, so the dialogs' swatches match the chat lines (for a numbered channel
  // the colour the game gives that channel).
  virtual std::string type_color(int code, std::optional<long long> chan_index = std::nullopt) const = 0;
  // The title the tab bar shows for a tab record, so the editor opens on the same words.
  virtual std::string tab_title(const Json& tab) const = 0;

  // The key of the tab at index of the setting "tabs"; nullopt when there is no such tab.
  virtual std::optional<TabKey> tab_key(std::size_t index) = 0;
  // Where the tab with key stands in "tabs" now; nullopt once it was deleted.
  virtual std::optional<std::size_t> tab_index(TabKey key) = 0;
  // Saves what the tab editor made: nullopt adds a tab at the end, an index replaces that tab and
  // keeps its key. The user wants to see the tab just edited, so it also becomes the active one;
  // then the host saves and redraws.
  virtual void save_tab(std::optional<std::size_t> index, Json tab) = 0;

  // Opens an http or https link through the platform's link opener (never a shell).
  virtual bool open_link(const std::string& url) = 0;
  // The donation page address for the interface language in use.
  virtual std::string donate_url() const = 0;
  // Gives a dialog window the system's dark title bar where there is one; failures are ignored.
  virtual void dark_title_bar(const std::string& window) = 0;

  // The open dialogs; the host closes them all when it rebuilds the main window.
  virtual DialogSet& dialogs() = 0;

  // ---- the settings window ----
  // The back-end the settings file holds (demo mode runs its own in place of "none").
  virtual std::string stored_translator() const { return setting_str(settings(), "translator"); }
  // The program was started with the switch that offers the local model server.
  virtual bool ollama_switch() const { return false; }
  // The stored form of a typed key or access code, empty when it cannot be protected; and the text
  // of a stored one, empty when it cannot be read.
  virtual std::string protect(std::string_view text) = 0;
  virtual std::string unprotect(std::string_view stored) = 0;
  // Shows look ("panel" and "feed") and sel on the main window at once and holds them in the
  // settings record, never in the file, until a settings change is applied or restore_look.
  virtual void preview_look(const Json& look, const Json& sel) = 0;
  // Puts the look of the last save back on the main window when a preview shows another.
  virtual void restore_look() = 0;
  // Merges a complete settings update into the settings, saves them and brings the running
  // program in line. Throws when a step fails; the steps before it stay done. It may rebuild the
  // main window, which closes every open dialog.
  virtual void apply_settings(const Json& update) = 0;
  // Appends an entry with a ready trace to errors.log.
  virtual void log_error(const std::string& trace) = 0;
};

}  // namespace qm
