// The face the dialogs show the rest of the program: how to open each, and how a saved settings
// change reaches the running window.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/chat_pipeline.h"
#include "dialogs/dialog.h"
#include "dialogs/dialog_host.h"
#include "tk/tk.h"
#include "ui/appearance/appearance.h"
#include "ui/reply/reply_composer.h"
#include "ui/view/render_requests.h"
#include "ui/window/main_window.h"

namespace qm {

// The dialogs' host: what they read of the running program and how they hand a change back.
class Dialogs : public DialogHost {
 public:
  // build_all destroys and builds the whole main window.
  Dialogs(Tk& tk, ChatPipeline& pipeline, MainWindow& window, ReplyComposer& reply, Appearance& appearance,
          RenderRequests& renders, std::function<void()> build_all, Scheduler after)
      : tk_(tk),
        pipeline_(pipeline),
        window_(window),
        reply_(reply),
        appearance_(appearance),
        renders_(renders),
        build_all_(std::move(build_all)),
        after_(std::move(after)) {}

  // A new settings window; every call opens another one.
  void open_settings();
  // The tab editor on tab index, or on a new tab.
  void open_tab_editor(std::optional<long long> index);
  // Merges a settings update, saves it and brings the running program in line with it.
  void apply_settings(const Json& update) override;

  // ---- DialogHost ----
  Tk& tk() override { return tk_; }
  void make_transient(const std::string& window) override;
  TrPtr T() const override { return pipeline_.T(); }
  std::string font_family() const override;
  const Settings& settings() const override { return pipeline_.settings(); }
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
  std::string stored_translator() const override { return pipeline_.stored_translator(); }
  bool ollama_switch() const override { return pipeline_.options().ollama; }
  std::string protect(std::string_view text) override;
  std::string unprotect(std::string_view stored) override;
  void preview_look(const Json& look, const Json& sel) override;
  void restore_look() override;
  void log_error(const std::string& trace) override { pipeline_._log_error(trace); }

 private:
  // Borderless when framed is false, with the window manager's frame when it is true.
  void switch_frame(bool framed);

  Tk& tk_;
  ChatPipeline& pipeline_;
  MainWindow& window_;
  ReplyComposer& reply_;
  Appearance& appearance_;
  RenderRequests& renders_;
  std::function<void()> build_all_;
  Scheduler after_;
  DialogSet open_;
};

}  // namespace qm
