/*
 * Turns the visible messages into a flat list of text runs with Tk tag names, plus the colours
 * those tags need and the range of runs each message covers. layout_view hands each message to a
 * Writer, which picks the full or compact form and appends to the shared ViewLayout. Text with
 * item links passes through split_links, so each link becomes a run of its own. Nothing here talks
 * to a widget; message_tag_id goes the other way and reads a message id back out of a tag.
 */
#include "ui/view/layout.h"

#include <algorithm>
#include <charconv>

#include "app/labels.h"
#include "base/pytext.h"
#include "settings/languages.h"
#include "settings/tables.h"
#include "tk/tk.h"

namespace qm {

namespace {

std::string_view without_hashes(std::string_view color) {
  while (!color.empty() && color.front() == '#') color.remove_prefix(1);
  return color;
}

// Keeps the first colour seen for a tag and the order of first use, so each tag is listed once
// however many messages share it.
void remember(std::vector<ColorTag>& seen, std::string tag, std::string_view color) {
  for (const ColorTag& t : seen)
    if (t.tag == tag) return;
  seen.push_back({std::move(tag), std::string(color)});
}

// Builds the runs of one redraw; keeps the UI texts worded once instead of once per message.
class Writer {
 public:
  // Holds references to in and out, so both must outlive the writer. The worded texts are built
  // with tr_, which works because tr_ is declared before them: members are initialised in order of
  // declaration. Missing settings are replaced by one shared empty object.
  Writer(const LayoutInput& in, ViewLayout& out)
      : in_(in),
        tr_(*in.tr),
        settings_(in.settings ? *in.settings : no_settings()),
        out_(out),
        translating_(tr_("translating") + "\n"),
        paused_(std::string("\u23F8 ") + tr_("tr_paused_click") + "\n"),
        later_(std::string("\u203A ") + tr_("tr_later_click") + "\n") {}

  void message(const Msg& m) {
    const std::string id = std::to_string(m.id);
    // Set before any run is added, since with() starts every tag list from it: message 12 gives
    // "m12", or "m12 selected" as the target.
    mtags_ = "m" + id;
    // Compared by address, so the target must be the very object in the visible list; an equal
    // copy would not be marked.
    if (&m == in_.target) mtags_ += " selected";

    const std::string color = type_color(settings_, m.code, m.chan_index);
    const std::string ch = color_tag_name(color);
    remember(out_.color_tags, ch, color);

    // The translation takes the main place only when the state is done and a text is really there;
    // otherwise the original is shown.
    const bool done = m.state == MsgState::done && m.translation.has_value();
    const std::string& main = done ? *m.translation : m.text;
    const std::string who = who_label(m, tr_);
    const std::string badge = badge_label(m);
    // Must stay in step with full(), which writes a clickable note run for the same two states;
    // the compact form has only a mark in its line.
    const bool note = in_.full && (m.state == MsgState::paused || m.state == MsgState::later);

    // Remembered as an index because the vector may move while growing. With 7 runs before and 12
    // after, the message is recorded as starting at 7 with 5 runs.
    const std::size_t first = out_.runs.size();
    if (in_.full)
      full(m, id, ch, main, who, badge, done);
    else
      compact(m, ch, main, who, badge);
    out_.messages.push_back(
        {m.id, !NO_REPLY.contains(m.code), note, first, out_.runs.size() - first});
  }

 private:
  // Writes the heading, the main text, then at most one of original, progress note, error or click
  // note, and a closing gap line.
  void full(const Msg& m, const std::string& id, const std::string& ch,
            const std::string& main, const std::string& who, const std::string& badge,
            bool done) {
    add(m.time + "  ", "time");
    std::string label = chan_label(tr_, m);
    if (!who.empty()) label += " \u00B7 " + who;
    add(std::move(label), ch);
    if (!badge.empty()) add("  " + badge, "badge");
    add("\n", ch);
    add_linked(main + "\n", main_tags(m), m);

    // The original follows only when it differs from the translation after trimming, so a line
    // that came back unchanged is not shown twice.
    if (done && py_strip(*m.translation) != py_strip(m.text)) {
      add_linked(m.text + "\n", with("orig"), m);
    } else if (m.state == MsgState::pending) {
      add(translating_, "note");
    } else if (m.state == MsgState::error) {
      add("\u26A0 " + m.error + "\n", "err");
    } else if (m.state == MsgState::paused || m.state == MsgState::later) {
      // The note answers a click by translating; it is not part of the message's clickable body.
      out_.runs.push_back({m.state == MsgState::paused ? paused_ : later_, "p" + id + " paused"});
    }
    add("\n", "gap");
  }

  void compact(const Msg& m, const std::string& ch, const std::string& main,
               const std::string& who, const std::string& badge) {
    // The badge stands in front of a name and is dropped when there is none. A pending message
    // reads like "[EN] Anna: hi …", all on one line.
    if (!who.empty() && !badge.empty()) add("[" + badge + "] ", "badge");
    if (!who.empty()) add(who + ": ", ch);
    std::string line = main;
    // The state mark goes before the line break, so it stays on the message's own line.
    line += mark(m.state);
    line += '\n';
    add_linked(std::move(line), main_tags(m), m);
  }

  static std::string_view mark(MsgState state) {
    if (state == MsgState::pending) return " \u2026";
    if (state == MsgState::error) return " \u26A0";
    if (state == MsgState::paused) return " \u23F8";
    if (state == MsgState::later) return " \u203A";
    return "";
  }

  // Every run carries its message's tags, so a click anywhere in the message finds it.
  std::string with(std::string_view own) const {
    std::string tags = mtags_;
    append_tag(tags, own);
    return tags;
  }

  std::string main_tags(const Msg& m) const {
    std::string tags = with("main");
    if (m.own) tags += " own";
    return tags;
  }

  void add(std::string text, std::string_view own) {
    out_.runs.push_back({std::move(text), with(own)});
  }

  // Unlike add(), this takes the finished tag list, because every piece of the text needs the same
  // base tags with perhaps a link tag on top.
  void add_linked(std::string text, std::string tags, const Msg& m) {
    if (m.links.empty()) {
      out_.runs.push_back({std::move(text), std::move(tags)});
      return;
    }
    // The pieces are views into text and m.links; both live through the loop, and each piece is
    // copied into its run below.
    for (const LinkPiece& piece : split_links(text, m.links)) {
      std::string piece_tags = tags;
      if (piece.color) {
        std::string ltag = link_tag_name(*piece.color);
        append_tag(piece_tags, ltag);
        remember(out_.link_tags, std::move(ltag), *piece.color);
      }
      out_.runs.push_back({std::string(piece.text), std::move(piece_tags)});
    }
  }

  const LayoutInput& in_;
  static const Settings& no_settings() {
    static const Settings empty = Json::object();
    return empty;
  }

  const Tr& tr_;
  const Settings& settings_;
  ViewLayout& out_;
  const std::string translating_, paused_, later_;
  std::string mtags_;
};

}  // namespace

// Expects in.tr and every pointer in in.visible to be set, as they are dereferenced unchecked.
// With nothing visible, the result is a single note and no message entries.
ViewLayout layout_view(const LayoutInput& in) {
  ViewLayout out;
  const Tr& tr = *in.tr;
  if (in.visible.empty()) {
    out.runs.push_back({tr(in.any_messages ? "tab_empty" : "waiting"), "note"});
    return out;
  }
  // Only an estimate to save reallocations: a full message with badge, original and no links makes
  // 7 runs, a compact one with badge and name makes 3. Links can add more.
  out.runs.reserve(in.visible.size() * (in.full ? 7 : 3));
  out.messages.reserve(in.visible.size());
  Writer writer(in, out);
  for (const Msg* m : in.visible) writer.message(*m);
  return out;
}

// For outgoing codes the sender field is worded as the person written to, not as the author.
std::string who_label(const Msg& m, const Tr& tr) {
  if (OUTGOING.contains(m.code)) return tr("you_to", {{"name", m.sender}});
  return m.sender;
}

std::string badge_label(const Msg& m) {
  if (m.own || !m.lang || m.lang->empty()) return "";
  return lang_short(*m.lang);
}

// Cuts text into plain and link pieces that, joined, give the text again. In "a Sword of Dawn b"
// with links "Sword" and "Sword of Dawn", both match at 2; the longer is sorted first and wins,
// giving "a ", "Sword of Dawn" and " b". The pieces are views, so text and links must outlive
// them.
std::vector<LinkPiece> split_links(std::string_view text, const LinkColors& links) {
  // Candidate names, longest first; equal lengths keep their order (they can never both match at
  // one position, so the order among them only has to be fixed).
  std::vector<const std::pair<std::string, std::string>*> names;
  names.reserve(links.size());
  // An empty name would match everywhere with length zero, and the scan below would never advance.
  for (const auto& link : links)
    if (!link.first.empty()) names.push_back(&link);
  std::stable_sort(names.begin(), names.end(),
                   [](auto* a, auto* b) { return a->first.size() > b->first.size(); });

  // Next occurrence of each name at or after the scan position.
  std::vector<std::size_t> next(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) next[i] = text.find(names[i]->first);

  std::vector<LinkPiece> pieces;
  std::size_t pos = 0;
  for (;;) {
    std::size_t best = names.size();
    // The earliest match wins; the strict comparison leaves a tie to the lower index, which is the
    // longer name.
    for (std::size_t i = 0; i < names.size(); ++i)
      if (next[i] != std::string_view::npos && (best == names.size() || next[i] < next[best]))
        best = i;
    if (best == names.size()) break;
    const std::size_t start = next[best];
    const std::size_t end = start + names[best]->first.size();
    if (start > pos) pieces.push_back({text.substr(pos, start - pos), std::nullopt});
    pieces.push_back({text.substr(start, end - start), std::string_view(names[best]->second)});
    pos = end;
    // Only matches that start inside the part just consumed are searched again. Later ones are
    // still right, and a name once not found cannot turn up further on.
    for (std::size_t i = 0; i < names.size(); ++i)
      if (next[i] != std::string_view::npos && next[i] < pos) next[i] = text.find(names[i]->first, pos);
  }
  // Empty text still gives one empty piece, while text that ends in a link gets no empty tail.
  if (pos < text.size() || pieces.empty()) pieces.push_back({text.substr(pos), std::nullopt});
  return pieces;
}

// Appends one element to a Tcl list of tags. Plain names of letters, digits and underscores go in
// as they are; everything else, the empty name included, is quoted by tcl_list so that a blank
// cannot split it in two.
void append_tag(std::string& tags, std::string_view tag) {
  if (!tags.empty()) tags.push_back(' ');
  const bool bare = !tag.empty() && std::all_of(tag.begin(), tag.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
  if (bare)
    tags += tag;
  else
    tags += tcl_list({std::string(tag)});
}

// The name comes from the colour, so equal colours share a tag: "#ff8000" gives "cff8000" here and
// "lkff8000" from link_tag_name. The prefixes keep the two kinds apart.
std::string color_tag_name(std::string_view color) {
  return "c" + std::string(without_hashes(color));
}

std::string link_tag_name(std::string_view color) {
  return "lk" + std::string(without_hashes(color));
}

// Reads "m12" as 12. Other tags of a run can begin with m too: "main" fails the digit check, and a
// lone "m" is too short.
std::optional<long long> message_tag_id(std::string_view tag) {
  if (tag.size() < 2 || tag.front() != 'm') return std::nullopt;
  const std::string_view digits = tag.substr(1);
  // Needed besides from_chars, which would accept a minus sign and read "m-5" as a number.
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  long long id = 0;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  // Digits that do not fit into a long long end here as nullopt instead of a wrong id.
  if (ec != std::errc() || ptr != digits.data() + digits.size()) return std::nullopt;
  return id;
}

}  // namespace qm
