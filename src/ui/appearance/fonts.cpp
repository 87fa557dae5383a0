// Least working forms until the appearance subsystem is built: the program's own font files, the
// three named fonts of the window in the family of the setting font_family, and the chat view's
// text styles.
#include <algorithm>
#include <filesystem>

#include "settings/tables.h"
#include "ui/appearance/appearance.h"
#include "ui/window/colors.h"

namespace qm {

Appearance::Appearance(Tk& tk, ChatPipeline& pipeline, MainWindow& window, ChatView& view, ReplyComposer& reply,
                       Scheduler after)
    : tk_(tk), pipeline_(pipeline), window_(window), view_(view), reply_(reply), after_(std::move(after)) {}

void Appearance::load_bundled_fonts(Platform& platform, const ProgramPaths& paths) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(paths.fonts_dir, ec)) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".ttf" && ext != ".otf") continue;
    try {
      if (platform.add_private_font(entry.path().string())) ++FONTS_LOADED;
    } catch (...) {
      // A font that cannot be added leaves its family to the system's fonts.
    }
  }
}

void Appearance::_resolve_font() {}

void Appearance::_apply_fonts() {
  const Settings& s = pipeline_.s;
  const std::string family = setting_str(s, "font_family");
  const long long size = setting_font_size(s, "font_size");
  const long long small = std::max<long long>(8, size - 2);
  const std::vector<std::string> existing = tk_.call_list({"font", "names"});
  auto make = [&](const std::string& name, long long points, const char* weight) {
    const bool known = std::find(existing.begin(), existing.end(), name) != existing.end();
    tk_.call({"font", known ? "configure" : "create", name, "-family", family, "-size", points, "-weight", weight});
  };
  make("f_main", size, "normal");
  make("f_small", small, "normal");
  make("f_meta", small, "bold");

  auto exists = [&](const std::string& w) { return !w.empty() && tk_.call({"winfo", "exists", w}) == "1"; };
  auto font_of = [&](const std::string& w, const std::string& font) {
    if (exists(w)) tk_.call({w, "configure", "-font", font});
  };
  const WindowWidgets& w = window_.widgets();
  const ReplyWidgets& r = reply_.widgets();
  const std::string& text = w.text;
  const std::string bold10 = tcl_list({family, "10", "bold"});
  font_of(w.title, bold10);
  font_of(r.target_lbl, "f_small");
  font_of(r.lang_btn, "f_small");
  font_of(r.result_lbl, "f_small");
  font_of(r.entry, "f_main");
  font_of(r.copy_btn, bold10);
  font_of(w.status, tcl_list({family, "9"}));

  if (exists(text)) {
    auto tag = [&](const char* name, std::initializer_list<std::string> options) {
      std::vector<std::string> words{text, "tag", "configure", name};
      words.insert(words.end(), options);
      tk_.call(words);
    };
    tag("time", {"-font", "f_small", "-foreground", DIM});
    tag("main", {"-font", "f_main", "-foreground", TEXT});
    tag("orig", {"-font", "f_small", "-foreground", MUTED});
    tag("note", {"-font", "f_small", "-foreground", "#6f7682"});
    tag("err", {"-font", "f_small", "-foreground", BAD});
    tag("own", {});
    tag("paused", {"-font", "f_small", "-foreground", GOLD_DIM});
    tag("gap", {"-font", tcl_list({family, "4"})});
    tag("badge", {"-font", tcl_list({family, std::to_string(std::max<long long>(7, size - 3)), "bold"}),
                  "-foreground", GOLD_DIM});
    _apply_sel();
  }
  // Colour and link tags take f_meta when they are next used; the next redraw shows the fonts.
  view_.forget_tag_looks();
}

void Appearance::_apply_sel() {
  const Settings& s = pipeline_.s;
  const std::string& text = window_.widgets().text;
  if (text.empty() || tk_.call({"winfo", "exists", text}) != "1") return;
  static const Json none = Json::object();
  auto member = [](const Json* obj, std::string_view key) {
    const Json* v = obj ? json_member(*obj, key) : nullptr;
    return v ? v : &none;
  };
  const Json* sel = member(&s, "sel");
  const std::string color = json_str(*sel, "color", SEL);
  const double op = json_num(*sel, "op", 100);
  std::string background;
  if (op > 0) {
    const std::string feed = json_str(*member(member(&s, "look"), "feed"), "color", BG);
    try {
      background = blend(color, feed, op / 100.0);
    } catch (const std::invalid_argument&) {
      background = blend(SEL, BG, 1.0);  // a hand-edited colour that is none
    }
  }
  tk_.call({text, "tag", "configure", "selected", "-background", background});
}

}  // namespace qm
