// The members of App defined outside src/app, referred to once so that every program that uses
// App links them (see app.h).
#include <tuple>

#include "app/app.h"

namespace qm {

void link_app_parts() {
  [[gnu::used]] static constexpr auto parts = std::make_tuple(
      // main window
      &App::_place_window, &App::build_all, &App::_build_ui, &App::set_window_icon, &App::dark_title_bar,
      &App::wheel_hover_enabled, &App::_check_update,
      // chat view, tabs, status line
      &App::render, &App::rebuild_tabs, &App::_status_tick, &App::_render_status, &App::open_tab_editor,
      // reply composer
      &App::set_target, &App::_sent_original, &App::_tr_request, &App::_game_line, &App::_reply_done,
      &App::_maybe_suggest, &App::render_suggestions, &App::_update_target_label, &App::_refocus_check,
      // appearance
      &App::load_bundled_fonts, &App::_resolve_font, &App::_apply_fonts, &App::_overlay_hide, &App::_overlay_show,
      &App::_set_noactivate, &App::_exclude_from_capture, &App::quit,
      // dialogs
      &App::apply_settings);
}

}  // namespace qm
