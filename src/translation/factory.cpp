#include "translation/factory.h"

#include "base/json.h"
#include "translation/claude.h"
#include "translation/cloud.h"
#include "translation/demo.h"
#include "translation/ollama.h"
#include "translation/openai.h"

namespace qm {

std::shared_ptr<Translator> make_translator(const Json& settings, std::shared_ptr<Clock> clock) {
  const std::string kind = json_str(settings, "translator", "none");
  if (kind == "ollama")
    return std::make_shared<OllamaTranslator>(json_str(settings, "ollama_model", OLLAMA_MODEL),
                                              json_str(settings, "ollama_url", OLLAMA_URL));
  if (kind == "claude")
    return std::make_shared<ClaudeTranslator>(json_str(settings, "claude_key", ""),
                                              json_str(settings, "claude_model", CLAUDE_MODEL));
  if (kind == "openai")
    return std::make_shared<OpenAITranslator>(
        json_str(settings, "openai_key", ""), json_str(settings, "openai_model", OPENAI_MODEL),
        json_str(settings, "openai_url", OpenAITranslator::API), std::move(clock));
  if (kind == "cloud")
    return std::make_shared<CloudTranslator>(json_str(settings, "cloud_url", ""),
                                             json_str(settings, "cloud_code", ""),
                                             json_str(settings, "app_version", ""));
  if (kind == "demo") return std::make_shared<DemoTranslator>(std::move(clock));
  return std::make_shared<NoTranslator>();
}

}  // namespace qm
