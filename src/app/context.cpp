#include "app/context.h"

#include <algorithm>

#include "app/setting_values.h"
#include "base/utf8.h"
#include "settings/tables.h"

namespace qm {
namespace {

std::string before_dash(const std::string& s) { return s.substr(0, s.find('-')); }

struct PublicLimits {
  std::size_t lines;
  double window;
};

// The position of m in msgs (by identity), counted from the newest; nullopt when it is gone.
std::optional<std::size_t> position_from_newest(const MsgList& msgs, const Msg* m) {
  for (std::size_t i = msgs.size(); i-- > 0;)
    if (msgs[i].get() == m) return msgs.size() - 1 - i;
  return std::nullopt;
}

OptContext oldest_first(std::vector<std::string> taken) {
  if (taken.empty()) return std::nullopt;
  std::reverse(taken.begin(), taken.end());
  return taken;
}

}  // namespace

ConvKey ConvKey::group(int code) { return {"g", std::to_string(ctx_group(code))}; }

ConvKey ConvKey::channel(const std::string& name, std::optional<long long> index) {
  if (!name.empty()) return {"c", name};
  if (index && *index != 0) return {"c", std::to_string(*index)};
  return {"c", ""};
}

ConvKey conv_key(const Msg& m) {
  if (m.code == 3 || m.code == 4) return {"w", before_dash(m.sender)};
  if (m.code == 12 || m.code == 13) return {"b", m.sender};
  if (m.code == CHANNEL) return ConvKey::channel(m.chan_name, m.chan_index);
  return ConvKey::group(m.code);
}

std::string ctx_line(const Msg& m) {
  return (m.own ? std::string("Me") : m.sender) + ": " + utf8_cut(m.text, CTX_TEXT_MAX);
}

long long ctx_size(const Settings& s, bool dm, bool for_reply) {
  const long long n = setting_count(s, dm ? "ctx_dm" : "ctx_chan");
  if (n <= 0) return 0;
  return for_reply ? n : std::min<long long>(n, CTX_IN);
}

OptContext ctx_lines(const MsgList& msgs, const ConvKey& key, long long n, const Msg* before, bool include_self) {
  if (n <= 0) return std::nullopt;
  std::size_t skip = 0;  // messages newer than the starting point
  if (before) {
    const std::optional<std::size_t> at = position_from_newest(msgs, before);
    if (!at) return std::nullopt;
    skip = *at + (include_self ? 0 : 1);
  }
  std::vector<std::string> taken;
  for (std::size_t i = msgs.size() - std::min(skip, msgs.size()); i-- > 0;) {
    const Msg& x = *msgs[i];
    if (NO_REPLY.contains(x.code) || !(conv_key(x) == key)) continue;
    taken.push_back(ctx_line(x));
    if (static_cast<long long>(taken.size()) >= n) break;
  }
  return oldest_first(std::move(taken));
}

OptContext public_ctx(const MsgList& msgs, const Msg& m, bool for_reply, bool include_self) {
  const PublicLimits lim = for_reply ? PublicLimits{4, 120.0} : PublicLimits{2, 60.0};
  const ConvKey key = conv_key(m);
  const std::string base = before_dash(m.sender);
  const std::optional<std::size_t> at = position_from_newest(msgs, &m);
  if (!at) return std::nullopt;
  std::vector<std::string> taken;
  const std::size_t skip = *at + (include_self ? 0 : 1);
  for (std::size_t i = msgs.size() - std::min(skip, msgs.size()); i-- > 0;) {
    const Msg& x = *msgs[i];
    if (m.ts - x.ts > lim.window) break;
    if (NO_REPLY.contains(x.code) || !(conv_key(x) == key)) continue;
    if (x.own) {
      if (!for_reply) continue;
    } else if (before_dash(x.sender) != base) {
      continue;
    }
    taken.push_back(ctx_line(x));
    if (taken.size() >= lim.lines) break;
  }
  return oldest_first(std::move(taken));
}

OptContext context_for(const MsgList& msgs, const Settings& s, const Msg* m, bool for_reply, bool include_self) {
  if (!m) return std::nullopt;
  if (PUBLIC_CODES.contains(m->code)) {
    if (setting_count(s, "ctx_chan") == 0) return std::nullopt;
    return public_ctx(msgs, *m, for_reply, include_self);
  }
  const ConvKey key = conv_key(*m);
  const long long n = ctx_size(s, key.kind == "w" || key.kind == "b", for_reply);
  return ctx_lines(msgs, key, n, m, include_self);
}

}  // namespace qm
