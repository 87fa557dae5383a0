// The settings window: every setting in one window of two columns (language, view and look at the
// left; translation, its rules, reply and window options at the right). The look rows preview at
// once, since a colour or opacity is judged by seeing it; the rest waits for Save and goes to the
// host as one update, so that a half-filled form never reaches the program. Cancel and the close
// box take the preview back.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/dialog.h"
#include "dialogs/settings_form.h"
#include "dialogs/tr_channels_dialog.h"
#include "ui/window/widgets.h"

namespace qm {

// The widgets of one settings window.
struct SettingsWidgets {
  std::string columns, left, right, message;
  // The columns lie in area (a canvas) in body; on a screen too short for the whole window the
  // area scrolls, with area_bar beside it.
  std::string body, area, area_bar;
  std::string ui_menu, my_menu, font_menu;  // menubuttons; their menus are <path>.m
  std::string ui_var, ui_name_var, my_var, mode_var, font_var;
  std::map<std::string, std::string> checks;  // settings key -> its check box's variable
  std::map<std::string, std::string> look_sw;  // region key -> swatch label
  std::string look_reset;
  std::string trk_var, cloud_code, cloud_note, adv_lbl, adv, ollama_block, cloud_url, model, key, cmodel, key_note;
  std::string oa_key, oa_model, oa_url, oa_note;
  std::string pub_cap_var, cap_spin, channels_btn, mon;
};

class SettingsDialog : public Dialog {
 public:
  // A new settings window on the settings as they are now; every call opens another one.
  static std::weak_ptr<SettingsDialog> open(DialogHost& host);

  // What the rows hold now, and what they held when the window opened.
  SettingsForm read_form() const;
  const SettingsForm& opened() const { return opened_; }

  // Builds the settings update, hands it to the host and closes the window. When a typed key cannot
  // be protected, or applying fails, the window stays open and says so.
  void save();
  // Takes the look preview back and closes the window.
  void _cancel();
  // The colour chooser for region r ("panel", "feed" or "sel"); its Cancel changes nothing.
  void _pick_look_color(const std::string& r);
  void _reset_look_colors();
  void _look_changed(const std::string& r, int v);
  // Shows or hides the advanced block under its toggle.
  void set_adv(bool opened);

  Slider& font_size_slider() { return *fs_; }
  Slider& look_scale(const std::string& r) { return look_scales_.at(r); }
  Slider& ctx_chan_slider() { return *ctx_chan_; }
  Slider& ctx_dm_slider() { return *ctx_dm_; }
  const Json& working_look() const { return look_; }
  bool adv_opened() const { return adv_opened_; }
  bool saved() const { return saved_; }
  // True while the columns are taller than the room for them, and scroll.
  bool area_scrolls() const { return area_scrolls_; }
  // The message the window shows under its columns; empty when none.
  std::string message() const;
  // The working list of chats that are not translated automatically.
  const std::shared_ptr<TrOffList>& tr_off() const { return tr_off_; }

 private:
  friend class Dialog;
  friend struct SettingsDialogTestAccess;
  explicit SettingsDialog(DialogHost& host);
  void build() override;

  void build_language();
  void build_view();
  void build_look();
  void build_translation();
  void build_rules();

  std::string row(const std::string& pady = "");
  std::string row_label(const std::string& parent, const std::string& text, std::optional<int> width = std::nullopt);
  // The width of a column of row labels holding texts, measured in the window's font.
  int label_width(const std::vector<std::string>& texts, LabelColumn column);
  std::string option_menu(const std::string& parent, const std::string& var, const std::vector<std::string>& labels,
                          bool menu_font, std::function<void(const std::string&)> picked = {});
  std::string entry_row(const std::string& parent, const std::string& label, int width, bool masked,
                        const std::string& value);
  std::string small_note(const std::string& parent, const std::string& text);
  // The check box of a settings key with its UI text, packed into d (or placed by the caller in
  // parent).
  std::string check_row(const char* key, const char* text, const std::string& parent = "");
  void _preview();
  void show_message(const std::string& text);
  // Sizes the area to the columns, or to the room the screen leaves for it, and lifts a shown
  // window whose bottom went past that room.
  void fit_area();
  void fit_later();
  std::string _area_wheel(const Args& e);
  // For the sliders: whether one takes the wheel now, that is, while the area does not scroll.
  std::function<bool()> slider_takes_wheel();
  // Scrolls the row that took the focus into view.
  void _area_focus(const std::string& w);
  bool in_area(const std::string& w) const;

  SettingsForm opened_;
  SettingsWidgets w_;
  std::optional<Slider> fs_, ctx_chan_, ctx_dm_;
  std::map<std::string, Slider> look_scales_;
  Json look_ = Json::object();  // the working look: "panel", "feed" and "sel"
  std::shared_ptr<TrOffList> tr_off_ = std::make_shared<TrOffList>();
  bool adv_opened_ = false;
  bool saved_ = false;
  bool saving_ = false;
  bool fit_pending_ = false;
  bool area_scrolls_ = false;
  std::pair<long long, long long> fitted_{-1, -1};  // the columns' width and height at the last fit
};

}  // namespace qm
