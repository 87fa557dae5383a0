#include "translation/factory.h"

#include "translation/claude.h"
#include "translation/cloud.h"
#include "translation/demo.h"
#include "translation/ollama.h"
#include "translation/openai.h"
#include "translation/service_http.h"

namespace qm {
namespace {

// A text setting; none when absent or not text.
OptText text_of(const Json& settings, const char* key) { return json_text_member(settings, key); }

std::string text_or(const Json& settings, const char* key, const std::string& fallback) {
  return text_of(settings, key).value_or(fallback);
}

}  // namespace

std::shared_ptr<Translator> make_translator(const Json& settings, std::shared_ptr<Clock> clock) {
  const std::string kind = text_or(settings, "translator", "none");
  if (kind == "ollama")
    return std::make_shared<OllamaTranslator>(text_or(settings, "ollama_model", OLLAMA_MODEL),
                                              text_or(settings, "ollama_url", OLLAMA_URL));
  if (kind == "claude")
    return std::make_shared<ClaudeTranslator>(text_or(settings, "claude_key", ""),
                                              text_or(settings, "claude_model", CLAUDE_MODEL));
  if (kind == "openai")
    return std::make_shared<OpenAITranslator>(
        text_or(settings, "openai_key", ""), text_or(settings, "openai_model", OPENAI_MODEL),
        text_or(settings, "openai_url", OpenAITranslator::API), std::move(clock));
  if (kind == "cloud")
    return std::make_shared<CloudTranslator>(text_or(settings, "cloud_url", ""),
                                             text_or(settings, "cloud_code", ""),
                                             text_or(settings, "app_version", ""));
  if (kind == "demo") return std::make_shared<DemoTranslator>(std::move(clock));
  return std::make_shared<NoTranslator>();
}

}  // namespace qm
