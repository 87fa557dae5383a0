// The addon's control lines applied to the application's state.
#include <map>

#include "app/chat_pipeline.h"
#include "settings/tables.h"
#include "app/control_lines.h"
#include "app/hold_rules.h"

namespace qm {
namespace {

// The stored colours as a plain map, or nullopt when the setting is absent or not a map of texts.
std::optional<std::map<std::string, std::string>> stored_colours(const Settings& s) {
  const auto it = s.find("game_colors");
  if (it == s.end() || !it->is_object()) return std::nullopt;
  std::map<std::string, std::string> out;
  for (const auto& [key, value] : it->items()) {
    if (!value.is_string()) return std::nullopt;
    out[key] = value.get<std::string>();
  }
  return out;
}

}  // namespace

bool ChatPipeline::_meta(const std::string& text, PollChanges& changes) {
  MetaLine line = parse_meta(text);
  switch (line.kind) {
    case MetaLine::Kind::overlay_hide:
      changes.events.push_back({PipelineEvent::Kind::overlay_hide});
      return false;
    case MetaLine::Kind::overlay_show:
      changes.events.push_back({PipelineEvent::Kind::overlay_show});
      return false;
    case MetaLine::Kind::ready:
      own_name_ = std::move(line.value);
      return false;
    case MetaLine::Kind::line: {
      PipelineEvent game_line{PipelineEvent::Kind::game_line};
      game_line.text = std::move(line.value);
      changes.events.push_back(std::move(game_line));
      return false;
    }
    case MetaLine::Kind::afk: {
      if (line.away == afk_) return false;
      afk_ = line.away;
      notify_pause_changed();
      if (afk_ || !translator()->enabled()) return false;
      std::vector<MsgPtr> held;
      for (const MsgPtr& m : msgs_)
        if (m->state == MsgState::paused && GUILD_CODES.contains(m->code)) held.push_back(m);
      held = newest(held, LATER_ON_SWITCH);
      if (held.empty()) return false;
      _release(held);
      return true;
    }
    case MetaLine::Kind::colors: {
      if (line.colors.empty()) return false;
      Json colours = Json::object();
      std::map<std::string, std::string> plain;
      for (const auto& [key, colour] : line.colors) {
        colours[key] = colour;  // a later pair replaces an earlier one in place
        plain[key] = colour;
      }
      if (stored_colours(s_) == plain) return false;
      s_["game_colors"] = std::move(colours);
      save_settings();
      return true;
    }
    case MetaLine::Kind::channels: {
      const auto it = s_.find("known_channels");
      Json known = it != s_.end() && it->is_object() ? *it : Json::object();
      for (const auto& [name, index] : line.channels) known[name] = index;
      if (it == s_.end() || *it != known) {
        s_["known_channels"] = std::move(known);
        save_settings();
      }
      return false;
    }
    case MetaLine::Kind::none:
      break;
  }
  return false;
}

}  // namespace qm
