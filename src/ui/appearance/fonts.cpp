// The fonts are decided here and handed to each part, so a change of family or size reaches
// every widget and chat style in one pass.
#include <algorithm>
#include <filesystem>

#include "base/pytext.h"
#include "settings/tables.h"
#include "ui/appearance/appearance.h"
#include "ui/window/interface_font.h"

namespace qm {

Appearance::Appearance(Tk& tk, ChatPipeline& pipeline, MainWindow& window, ChatView& view, ReplyComposer& reply,
                       RenderRequests& renders, Scheduler after)
    : tk_(tk),
      pipeline_(pipeline),
      window_(window),
      view_(view),
      reply_(reply),
      renders_(renders),
      after_(std::move(after)),
      overlay_(pipeline.clock()) {
  // Every start draws with FONT until the setting is resolved.
  set_interface_font(FONT);
  make_layers();
  // The "all" tag covers ordinary widgets as well as toplevels, so _toplevel_mapped is called with
  // the paths of both.
  tk_.bind("all", "<Map>", [this](const Args& a) {
    if (!a.empty()) _toplevel_mapped(a[0]);
  }, {"%W"}, true);
}

Appearance::~Appearance() = default;

// Runs before _resolve_font, whose message about a missing family reports the count gathered here.
// A folder that is missing or can't be read sets ec, which ends the loop without an exception;
// fonts loaded up to then stay counted.
void Appearance::load_bundled_fonts(Platform& platform, const ProgramPaths& paths) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(paths.fonts_dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!is_font_file_name(it->path().filename().string())) continue;
    try {
      if (platform.add_private_font(it->path().string())) ++FONTS_LOADED;
    } catch (...) {
      // A broken font file must not stop the start; it just goes uncounted.
    }
  }
}

// Changes only the stored family name; widgets keep their old fonts until _apply_fonts runs. The
// family in use is passed as the fallback, so off Windows a later miss keeps the last family that
// was resolved, not FONT.
void Appearance::_resolve_font() {
  std::vector<std::string> families;
  try {
    families = tk_.call_list({"font", "families"});
  } catch (const TclError&) {
    families.clear();  // no table: the fallback, and the miss is logged
  }
  const FontChoice choice = resolve_font_family(pipeline_.settings(), families, interface_font());
  set_interface_font(choice.family);
  if (!choice.found)
    pipeline_._log_error(font_fallback_message(choice.wanted, FONTS_LOADED, pipeline_.options().paths.fonts_dir));
}

// Computed afresh from the current family and settings on each call, so there is no cached copy to
// update when either changes.
WindowFonts Appearance::fonts() const {
  return window_fonts(interface_font(), static_cast<int>(setting_font_size(pipeline_.settings(), "font_size")));
}

// The named fonts come first because the widgets below are given "f_main" and "f_small" by name,
// and Tk would take an unknown name for a font family.
void Appearance::_apply_fonts() {
  Tk& tk = tk_;
  const WindowFonts f = fonts();

  // Tk refuses to create a font name that exists and to configure one that doesn't, so the list
  // decides which command each name gets.
  const std::vector<std::string> existing = tk.call_list({"font", "names"});
  for (TagFont which : {TagFont::main, TagFont::small, TagFont::meta}) {
    const std::string name(named_font(which));
    const FontDesc& d = *tag_font(f, which);
    const bool known = std::find(existing.begin(), existing.end(), name) != existing.end();
    tk.call({"font", known ? "configure" : "create", name, "-family", d.family, "-size", d.size, "-weight",
             d.bold ? "bold" : "normal"});
  }

  // tcl_list keeps a family with spaces as one word: Roboto Condensed at 10 bold becomes {Roboto
  // Condensed} 10 bold.
  window_.set_title_font(tcl_list(font_words(f.title)));
  reply_.set_fonts(ReplyFonts{"f_small", "f_main", tcl_list(font_words(f.copy))});
  ViewFonts view_fonts{tcl_list(font_words(f.status)), {}};
  for (const ChatTagStyle& style : chat_tag_styles()) {
    ChatTagLook look{std::string(style.tag), "", std::string(style.foreground)};
    // Three outcomes: "time" gets the name f_small, "badge" at size 12 gets a written-out list
    // with 9 and bold, and "own" has no font, so look.font stays empty.
    if (const FontDesc* d = tag_font(f, style.font)) {
      const std::string_view named = named_font(style.font);
      look.font = named.empty() ? tcl_list(font_words(*d)) : std::string(named);
    }
    view_fonts.tags.push_back(std::move(look));
  }
  view_.set_fonts(view_fonts);
  _apply_sel();
  view_.forget_tag_looks();
  renders_.request_render();
  reply_.render_suggestions();
}

}  // namespace qm
