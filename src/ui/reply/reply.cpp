// Stand-ins until the reply composer is built. No reply job is queued before it exists, so no
// result reaches _reply_done but one of a job queued by hand; its text is kept as the last line.
#include "app/app.h"

namespace qm {

std::optional<std::string> App::_sent_original(const std::string&) const { return std::nullopt; }

void App::_tr_request(const std::string&, const std::string&) {}

void App::_reply_done(const std::string& value, bool ok, bool) {
  if (ok) _last_clip = value;
}

}  // namespace qm
