// Chooses and builds the translation back-end from a copy of the settings.
#pragma once
#include <memory>

#include "base/clock.h"
#include "base/json.h"
#include "translation/translator.h"

namespace qm {

// settings: the settings record plus the clear-text claude_key, openai_key, cloud_code and
// app_version. "translator" picks "ollama", "claude", "openai", "cloud" or "demo" (exact match);
// anything else, absent included, switches translation off. A value of the wrong type (a
// hand-edited file) counts as absent. Never throws for any settings content. clock times the
// demo waits and the OpenAI retries (default: the system clock).
std::shared_ptr<Translator> make_translator(const Json& settings, std::shared_ptr<Clock> clock = nullptr);

}  // namespace qm
