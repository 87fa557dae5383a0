// The chat view worked out as plain data (tagged runs of text, bindings, colour and link tags),
// so the drawing rules can be tested without Tk; the writer only turns the runs into inserts and
// tag ranges, configures each colour or link tag and binds each message id once.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/records.h"
#include "settings/i18n.h"
#include "settings/settings_file.h"

namespace qm {

// One piece of text and its tags, kept as a Tcl list ("m12 selected main") so that names with
// blanks or braces survive; tag_ranges reads the names back.
struct ViewRun {
  std::string text;
  std::string tags;
  bool operator==(const ViewRun&) const = default;
};

// One drawn message: what to bind for it, and which runs hold it. A message's runs always end
// with a line end, so every message starts on a line of its own.
struct ViewMessage {
  long long id = 0;
  bool clicks = false;  // "m"+id: click selects, double click whispers (not for NO_REPLY codes)
  bool note = false;    // "p"+id was drawn: its click asks for the translation now
  std::size_t first_run = 0, run_count = 0;
  bool operator==(const ViewMessage&) const = default;
};

// A tag whose only look is a foreground colour ("#rrggbb").
struct ColorTag {
  std::string tag;
  std::string color;
  bool operator==(const ColorTag&) const = default;
};

struct ViewLayout {
  std::vector<ViewRun> runs;
  std::vector<ViewMessage> messages;  // in drawing order
  // Distinct tags in first-use order. Chat colour tags take the meta font as well.
  std::vector<ColorTag> color_tags;
  std::vector<ColorTag> link_tags;
};

struct LayoutInput {
  // The messages the active tab shows, oldest first.
  std::vector<const Msg*> visible;
  // Whether the message list holds anything at all (picks the empty text).
  bool any_messages = false;
  // The reply target, compared by identity.
  const Msg* target = nullptr;
  bool full = true;  // the "mode" setting is "full"
  const Tr* tr = nullptr;
  // For the chats' colours (game_colors).
  const Settings* settings = nullptr;
};

ViewLayout layout_view(const LayoutInput& in);

// The sender label: "You → name" for outgoing whispers, else the sender as it came (may be empty).
std::string who_label(const Msg& m, const Tr& tr);
// The language badge ("DE"), or "" for the user's own lines and lines without a language.
std::string badge_label(const Msg& m);

// text cut at the link names it holds: the longest name that starts at a position wins there,
// matches never overlap, and a name is only ever compared literally. Each piece carries the
// colour of its link, or nullopt for text between links. Empty names are ignored.
struct LinkPiece {
  std::string_view text;
  std::optional<std::string_view> color;
  bool operator==(const LinkPiece&) const = default;
};
std::vector<LinkPiece> split_links(std::string_view text, const LinkColors& links);

// Appends one tag name to a Tcl list of tags, quoted when it is no bare word.
void append_tag(std::string& tags, std::string_view tag);

// Tag names built from a colour: "c" / "lk" + the colour without its leading "#" characters.
std::string color_tag_name(std::string_view color);
std::string link_tag_name(std::string_view color);

// Recognises the per-message tag "m" + decimal id (the back window finds a message this way).
std::optional<long long> message_tag_id(std::string_view tag);

}  // namespace qm
