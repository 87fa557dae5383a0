// A model server with Ollama's HTTP API, most often local. The Anthropic and OpenAI-compatible
// back-ends derive from it for its model and address; the operations all three share come from
// ModelTranslator.
#pragma once
#include <optional>
#include <string>

#include "base/json.h"
#include "translation/operations.h"

namespace qm {

inline constexpr char OLLAMA_MODEL[] = "gemma4:31b-cloud";
inline constexpr char OLLAMA_URL[] = "http://localhost:11434";

class OllamaTranslator : public ModelTranslator {
 public:
  static constexpr double CHAT_TIMEOUT = 60.0;
  static constexpr double CHECK_TIMEOUT = 3.0;

  // url loses every trailing "/"; model is sent as given.
  explicit OllamaTranslator(std::string model = OLLAMA_MODEL, std::string url = OLLAMA_URL);

  // POST /api/chat. Raises "tr_err_http" (code, detail) for an error status and "tr_err_conn"
  // (e) for everything else that leaves no readable answer.
  Json _chat(const std::string& system, const std::string& user, bool as_json = false,
             std::optional<double> timeout = std::nullopt, int max_out = 800) override;
  // GET /api/tags: "tr_ready", "tr_no_ollama" or "tr_no_model" (m).
  TranslatorStatus check() override;

  const std::string& model() const { return model_; }
  const std::string& url() const { return url_; }

 protected:
  struct FieldsAsGiven {};
  // For the derived back-ends, which work their fields out themselves.
  OllamaTranslator(FieldsAsGiven, std::string model, std::string url)
      : model_(std::move(model)), url_(std::move(url)) {}

  // Written only by the constructors, so the worker and the status check may read them at once.
  std::string model_;
  std::string url_;
};

}  // namespace qm
