// The one place that maps the "translator" setting to a back-end. A settings change builds a new
// one rather than reconfiguring the old, which may still be in the middle of a call.
#pragma once
#include <memory>

#include "base/clock.h"
#include "base/json.h"
#include "translation/translator.h"

namespace qm {

// settings: the settings record with the secrets in clear (claude_key, openai_key, cloud_code) and
// app_version added, a copy that is never saved. A "translator" value that is missing, misspelt
// (case counts) or not a text means translation off; no settings content makes this throw. clock
// paces the demo's pauses and the OpenAI retries (default: the system clock).
std::shared_ptr<Translator> make_translator(const Json& settings, std::shared_ptr<Clock> clock = nullptr);

}  // namespace qm
