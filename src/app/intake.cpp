// Message intake: from one chat frame to one message record, its chat log line and its
// translation state.
#include "app/intake.h"

#include "app/chat_pipeline.h"
#include "settings/tables.h"
#include "app/hold_rules.h"
#include "app/labels.h"
#include "base/pytext.h"
#include "base/regex.h"
#include "base/utf8.h"
#include "translation/lang_guess.h"

namespace qm {
namespace {


std::string name_before_colon(std::string_view group) { return py_strip(group.substr(0, group.find(':'))); }

}  // namespace

std::optional<ChannelPrefix> split_channel_prefix(std::string_view text) {
  if (const auto m = ch_prefix().match(text)) {
    ChannelPrefix p;
    // An index beyond the integer type names no channel the addon sends: the line keeps the name.
    p.index = py_int(m->group(1));
    p.name = name_before_colon(m->group(2));
    p.text = std::string(m->group(3));
    return p;
  }
  if (const auto m = ch_prefix_old().match(text)) {
    ChannelPrefix p;
    p.name = name_before_colon(m->group(1));
    p.text = std::string(m->group(2));
    return p;
  }
  return std::nullopt;
}

bool is_me(std::string_view own_name, std::string_view sender) {
  const std::string me = py_strip(own_name);
  if (me.empty() || sender.empty()) return false;
  const std::string s = py_strip(sender);
  const std::string base = py_strip(sender.substr(0, sender.find('-')));
  if (s == me || base == me) return true;
  const std::string_view first_s = std::string_view(s).substr(0, s.find(' '));
  const std::string_view first_me = std::string_view(me).substr(0, me.find(' '));
  if (first_s != first_me) return false;
  return starts_with(s, me) || starts_with(me, base);
}

std::string chat_log_line(std::string_view datetime, std::string_view label, std::string_view sender,
                          std::string_view text) {
  // Names and texts come from the strip as sent: a line break in them must not start a line of its
  // own, and raw control bytes have no place in a text file.
  std::string line(datetime);
  line.append(" [").append(utf8_one_line(label)).append("] ").append(utf8_one_line(sender)).append(": ");
  line.append(utf8_one_line(text)).push_back('\n');
  return line;
}

bool ChatPipeline::_is_me(const std::string& sender) const { return is_me(own_name_, sender); }

void ChatPipeline::_log(const Msg& msg) noexcept {
  try {
    const std::string line =
        chat_log_line(format_datetime(clock_->local(clock_->now())), chan_label(msg), msg.sender, msg.text);
    append_private_file(options_.paths.log_path, line);
  } catch (...) {
    // A full disk or a locked log file must not cost the user the message itself.
  }
}

bool ChatPipeline::_accept(const ChatFrame& m, PollChanges& changes) {
  const int code = m.code;
  const std::string& sender = m.sender;
  std::string text = clean(m.text);
  if (code == 0) return _meta(text, changes);

  std::optional<long long> chan_index;
  std::string chan_name;
  if (code == CHANNEL) {
    if (std::optional<ChannelPrefix> p = split_channel_prefix(text)) {
      chan_index = p->index;
      chan_name = std::move(p->name);
      text = std::move(p->text);
    }
    if (!chan_name.empty()) {
      Json& known = s_["known_channels"];
      if (!known.is_object()) known = Json::object();  // a hand-edited value reads as none known
      if (!known.contains(chan_name)) {
        known[chan_name] = chan_index.value_or(0);
        save_settings();
      }
    }
  }
  if (code == TR_REQUEST) {
    PipelineEvent request{PipelineEvent::Kind::tr_request};
    request.sender = sender;
    request.text = std::move(text);
    changes.events.push_back(std::move(request));
    return false;
  }
  if (!is_chat_type(code)) return false;

  const bool own = OUTGOING.contains(code) ? true : NO_REPLY.contains(code) ? false : _is_me(sender);
  const double ts = clock_->now();
  const LocalTime lt = clock_->local(ts);
  char hhmm[8];
  std::snprintf(hhmm, sizeof hhmm, "%02d:%02d", lt.hour % 100, lt.minute % 100);
  auto msg = std::make_shared<Msg>(code, sender, text, own, chan_index, chan_name, ts, hhmm);
  if (m.text.find("|H") != std::string::npos) msg->links = link_colors(m.text);
  msg->lang = guess_lang(text);

  msgs_.push_back(msg);
  while (msgs_.size() > MAX_MSGS) msgs_.pop_front();
  _log(*msg);

  std::optional<std::string> original =
      own && hooks_.sent_original ? hooks_.sent_original(text) : std::nullopt;
  if (own && original && !original->empty()) {
    msg->translation = std::move(original);
    msg->state = MsgState::done;
  } else if (NO_TRANSLATE.contains(code) || (own && OUTGOING.contains(code)) || !has_letters(text)) {
    msg->state = MsgState::skip;
  } else if (const std::string mine = my(); setting_bool(s_, "skip_mine") && surely_mine(text, mine)) {
    msg->state = MsgState::skip;
    msg->lang = mine;
  } else if (translator()->enabled() && should_translate(*msg) && any_tab_shows(s_, *msg)) {
    if (std::optional<MsgState> hold = _hold_state(*msg)) {
      msg->state = *hold;
    } else {
      msg->state = MsgState::pending;
      _queue_in(*msg);
    }
  }

  if (!own) {
    const long long n_tabs = static_cast<long long>(setting_list(s_, "tabs").size());
    const long long active = setting_int(s_, "active_tab");
    for (long long i = 0; i < n_tabs; ++i)
      if (i != active && tab_shows(*msg, i)) ++unread_[i];
  }

  if (!own && WHISPER_IN.contains(code)) changes.events.push_back({PipelineEvent::Kind::whisper_in, msg});
  return true;
}

std::string ChatPipeline::type_color(int code, std::optional<long long> chan_index) const {
  return qm::type_color(s_, code, chan_index);
}

std::string ChatPipeline::tab_title(const Json& tab) const { return qm::tab_title(*T(), tab); }

std::string ChatPipeline::chan_label(const Msg& m) const { return qm::chan_label(*T(), m); }

}  // namespace qm
