// The settings and tab dialogs, and applying a saved settings change to the running program.
#pragma once
#include <optional>

#include "app/chat_pipeline.h"
#include "dialogs/dialog.h"
#include "dialogs/dialog_host.h"
#include "tk/tk.h"
#include "ui/appearance/appearance.h"
#include "ui/reply/reply_composer.h"
#include "ui/view/chat_view.h"
#include "ui/window/main_window.h"

namespace qm {

// The dialogs' host: what they read of the running program and how they hand a change back.
class Dialogs : public DialogHost {
 public:
  Dialogs(Tk& tk, ChatPipeline& pipeline, MainWindow& window, ChatView& view)
      : tk_(tk), pipeline_(pipeline), window_(window), view_(view) {}

  void open_settings();
  // The tab editor on tab index, or on a new tab.
  void open_tab_editor(std::optional<long long> index);
  void apply_settings(const Json& update);

  // ---- DialogHost ----
  Tk& tk() override { return tk_; }
  TrPtr T() const override { return pipeline_.T(); }
  std::string font_family() const override;
  const Settings& settings() const override { return pipeline_.s; }
  std::string type_color(int code, std::optional<long long> chan_index = std::nullopt) const override {
    return pipeline_.type_color(code, chan_index);
  }
  std::string tab_title(const Json& tab) const override { return pipeline_.tab_title(tab); }
  std::optional<TabKey> tab_key(std::size_t index) override;
  std::optional<std::size_t> tab_index(TabKey key) override;
  void save_tab(std::optional<std::size_t> index, Json tab) override;
  bool open_link(const std::string& url) override { return pipeline_.platform().open_link(url); }
  std::string donate_url() const override { return window_.donate_url(); }
  void dark_title_bar(const std::string& window) override { window_.dark_title_bar(window); }
  DialogSet& dialogs() override { return open_; }

 private:
  Tk& tk_;
  ChatPipeline& pipeline_;
  MainWindow& window_;
  ChatView& view_;
  DialogSet open_;
};

}  // namespace qm
