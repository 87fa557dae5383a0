// The settings and tab dialogs, and applying a saved settings change to the running program.
#pragma once
#include <optional>

#include "app/chat_pipeline.h"
#include "tk/tk.h"
#include "ui/appearance/appearance.h"
#include "ui/reply/reply_composer.h"
#include "ui/view/chat_view.h"
#include "ui/window/main_window.h"

namespace qm {

class Dialogs {
 public:
  Dialogs(Tk& tk, ChatPipeline& pipeline, MainWindow& window, ChatView& view)
      : tk_(tk), pipeline_(pipeline), window_(window), view_(view) {}

  void open_settings();
  // The tab editor on tab index, or on a new tab.
  void open_tab_editor(std::optional<long long> index);
  void apply_settings(const Json& update);

 private:
  Tk& tk_;
  ChatPipeline& pipeline_;
  MainWindow& window_;
  ChatView& view_;
};

}  // namespace qm
