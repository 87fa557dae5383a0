// Anthropic's Messages API as one more transport for the shared model operations: only the
// exchange, its error answers and the readiness probe are its own.
#pragma once
#include <optional>
#include <string>

#include "base/json.h"
#include "translation/ollama.h"

namespace qm {

inline constexpr char CLAUDE_MODEL[] = "claude-haiku-5-5";

class ClaudeTranslator : public OllamaTranslator {
 public:
  static constexpr char API[] = "https://api.anthropic.com/v1";
  static constexpr double CHAT_TIMEOUT = 30.0;
  static constexpr double CHECK_TIMEOUT = 8.0;

  // A key pasted with blanks around it still works; an empty model means CLAUDE_MODEL. base
  // replaces API only in tests.
  explicit ClaudeTranslator(const OptText& api_key, const std::string& model = CLAUDE_MODEL,
                            std::string base = API);

  // One exchange with API + path: POST with a body, GET without. Returns the answer's JSON.
  Json _request(const std::string& path, const std::optional<Json>& body = std::nullopt,
                double timeout = CHAT_TIMEOUT) const;
  Json _chat(const std::string& system, const std::string& user, bool as_json = false,
             std::optional<double> timeout = std::nullopt, int max_out = 800) override;
  TranslatorStatus check() override;

 private:
  std::string key_;  // never put into a text that leaves this object
};

}  // namespace qm
