// The chat view's Tk writer: turns the layout of the active tab into edits of the text widget.
//
// Rewriting 500 tagged messages costs Tk tens of milliseconds, and the poll may ask for a redraw
// 16 times a second; so the widget is edited line-wise from the layout it shows now to the new
// one (plan_view_update), and tags are put on with one `tag add` per tag over merged ranges. The
// widget ends up exactly as a rewrite would leave it.
#include <algorithm>
#include <span>
#include <unordered_map>

#include "ui/view/chat_view.h"
#include "settings/tables.h"
#include "ui/view/layout.h"
#include "ui/view/tag_ranges.h"
#include "ui/view/view_state.h"
#include "ui/view/view_update.h"

namespace qm {

ChatView::ChatView(Tk& tk, ChatPipeline& pipeline, MainWindow& window, ReplyTarget& reply, RenderRequests& renders,
                   Scheduler after)
    : tk_(tk),
      pipeline_(pipeline),
      window_(window),
      reply_(reply),
      renders_(renders),
      after_(std::move(after)),
      view_(std::make_unique<ViewState>()) {
  wheel_ok_ = wheel_hover_enabled();
}

ChatView::~ChatView() = default;

void ChatView::forget_drawn() { *view_ = ViewState{}; }

void ChatView::forget_tag_looks() {
  color_tags_.clear();
  link_tags_.clear();
}

namespace {

bool font_exists(Tk& tk, const std::string& name) {
  const std::vector<std::string> names = tk.call_list({"font", "names"});
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Ranges of every tag over all inserts of one redraw, so each tag is added with one call.
class RangeSet {
 public:
  void add(std::span<const ViewRun> runs, long long line, int wide) {
    for (TagRanges& r : tag_ranges(runs, line, wide)) {
      auto [it, fresh] = slot_.try_emplace(r.tag, all_.size());
      if (fresh) {
        all_.push_back(std::move(r));
        continue;
      }
      std::vector<std::string>& idx = all_[it->second].indices;
      for (std::size_t k = 0; k + 1 < r.indices.size(); k += 2) {
        if (!idx.empty() && idx.back() == r.indices[k])
          idx.back() = r.indices[k + 1];
        else {
          idx.push_back(r.indices[k]);
          idx.push_back(r.indices[k + 1]);
        }
      }
    }
  }
  void apply(Tk& tk, const std::string& text) const {
    for (const TagRanges& r : all_) {
      if (r.indices.empty()) continue;
      Words w{text, "tag", "add", r.tag};
      w.reserve(4 + r.indices.size());
      for (const std::string& i : r.indices) w.emplace_back(i);
      tk.call(w);
    }
  }

 private:
  std::vector<TagRanges> all_;
  std::unordered_map<std::string, std::size_t> slot_;
};

// Configures the tags whose look is one colour the first time a name is used. A colour Tk does
// not take (a hand-edited game colour) leaves the tag with the font alone.
bool configure_color_tags(Tk& tk, const std::string& text, const std::vector<ColorTag>& tags,
                          std::map<std::string, std::string>& seen, bool meta_font) {
  bool made = false;
  for (const ColorTag& c : tags) {
    if (seen.contains(c.tag)) continue;
    try {
      if (meta_font)
        tk.call({text, "tag", "configure", c.tag, "-foreground", c.color, "-font", "f_meta"});
      else
        tk.call({text, "tag", "configure", c.tag, "-foreground", c.color});
    } catch (const TclError&) {
      if (meta_font) tk.call({text, "tag", "configure", c.tag, "-font", "f_meta"});
    }
    seen.emplace(c.tag, c.color);
    made = true;
  }
  return made;
}

}  // namespace

void ChatView::render() {
  const std::string& text = w_.text;
  if (!exists(text) || !font_exists(tk_, "f_main")) return;
  Tk& tk = tk_;
  ViewState& v = *view_;
  const Settings& s = pipeline_.settings();
  if (v.text_widget != text) {
    // A rebuilt window: its widget is empty and its tags are new.
    v.text_widget = text;
    v.drawn = ViewLayout{};
    v.drawn_any = false;
    v.bound_m.clear();
    v.bound_p.clear();
    color_tags_.clear();
    link_tags_.clear();
  }
  if (v.wide_chars == 0) v.wide_chars = static_cast<int>(tk.call_int({"string", "length", "\U0001F600"}));

  const bool at_bottom = follow_;
  const std::vector<std::string> yview = tk.call_list({text, "yview"});
  const std::string top = yview.empty() ? "0.0" : yview[0];

  LayoutInput in;
  for (const MsgPtr& m : pipeline_.msgs())
    if (pipeline_.tab_shows(*m)) in.visible.push_back(m.get());
  in.any_messages = !pipeline_.msgs().empty();
  in.target = reply_.target();
  in.full = setting_str(s, "mode") == "full";
  const TrPtr tr = pipeline_.T();
  in.tr = tr.get();
  in.settings = &s;
  ViewLayout next = layout_view(in);
  ViewUpdate up = plan_view_update(v.drawn, next);
  if (!v.drawn_any) up.rewrite = true;

  tk.call({text, "configure", "-state", "normal"});
  configure_color_tags(tk, text, next.color_tags, color_tags_, true);
  configure_color_tags(tk, text, next.link_tags, link_tags_, false);
  // Raised, so that a link shows as a link even inside text of another colour.
  for (const auto& [tag, color] : link_tags_) tk.call({text, "tag", "raise", tag});

  RangeSet ranges;
  // The explicit empty tag list keeps inserted text from taking the tags around it.
  if (up.rewrite) {
    tk.call({text, "delete", "1.0", "end"});
    tk.call({text, "insert", "end", joined_text(next.runs), ""});
    ranges.add(next.runs, 1, v.wide_chars);
  } else {
    for (const ViewEdit& e : up.edits) {
      if (e.kind == ViewEdit::Kind::remove) {
        tk.call({text, "delete", std::to_string(e.line) + ".0", std::to_string(e.line + e.lines) + ".0"});
      } else {
        const auto runs = std::span<const ViewRun>(next.runs).subspan(e.first_run, e.run_count);
        tk.call({text, "insert", std::to_string(e.line) + ".0", joined_text(runs), ""});
        ranges.add(runs, e.line, v.wide_chars);
      }
    }
  }
  ranges.apply(tk, text);

  // A message's bindings are made once and hold only its id: looked up at the click, a message
  // dropped meanwhile is simply not found.
  std::set<long long> shown;
  for (const ViewMessage& vm : next.messages) {
    const long long id = vm.id;
    shown.insert(id);
    if (v.bound_m.insert(id).second) {
      const std::string tag = "m" + std::to_string(id);
      if (vm.clicks) {
        tk.tag_bind(text, tag, "<Button-1>", [this, id] {
          if (MsgPtr m = pipeline_._find_msg(id)) reply_.click_message(m);
        });
        tk.tag_bind(text, tag, "<Double-Button-1>", [this, id] {
          if (MsgPtr m = pipeline_._find_msg(id)) reply_.reply_whisper(m);
        });
      }
      tk.tag_bind(text, tag, "<Button-3>", [this, id](const Args& xy) { message_menu(xy, id); }, {"%X", "%Y"});
    }
    if (vm.note && v.bound_p.insert(id).second) {
      tk.tag_bind(text, "p" + std::to_string(id), "<Button-1>", [this, id] {
        if (MsgPtr m = pipeline_._find_msg(id); m && pipeline_.translate_now(m)) renders_.request_render();
      });
    }
  }
  std::vector<std::string> gone;
  for (auto it = v.bound_m.begin(); it != v.bound_m.end();) {
    if (shown.contains(*it)) {
      ++it;
      continue;
    }
    gone.push_back("m" + std::to_string(*it));
    if (v.bound_p.erase(*it)) gone.push_back("p" + std::to_string(*it));
    it = v.bound_m.erase(it);
  }
  for (auto it = v.bound_p.begin(); it != v.bound_p.end();) {
    if (shown.contains(*it)) {
      ++it;
      continue;
    }
    gone.push_back("p" + std::to_string(*it));
    it = v.bound_p.erase(it);
  }
  if (!gone.empty()) tk.tag_delete(text, gone);

  tk.call({text, "configure", "-state", "disabled"});
  if (at_bottom)
    tk.call({text, "see", "end"});
  else
    tk.call({text, "yview", "moveto", top});
  v.drawn = std::move(next);
  v.drawn_any = true;
}

}  // namespace qm
