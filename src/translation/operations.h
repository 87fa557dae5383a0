// The translation operations of the model back-ends, written once over the chat call _chat. The
// local model server, Anthropic and OpenAI-compatible back-ends derive from ModelTranslator and
// supply only their transport (_chat) and readiness check (check).
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "translation/translator.h"

namespace qm {

class ModelTranslator : public Translator {
 public:
  TranslateInResult translate_in(const std::string& text, const std::string& my,
                                 const OptContext& context = std::nullopt) override;
  std::string translate_reply(const std::string& text, const OptText& lang, const OptText& sample,
                              const std::string& my,
                              const OptContext& context = std::nullopt) override;
  std::vector<Suggestion> suggest(const std::string& text, const OptText& lang,
                                  const std::string& my, const OptContext& context = std::nullopt,
                                  const OptList& avoid = std::nullopt,
                                  const OptText& tone = std::nullopt) override;

  // Sends one system text and one user text and waits for the answer. With as_json the result is
  // parse_json's object of the answer (the {"_raw": text} marker when it holds none), otherwise
  // clean_text's text of it (chat_answer does both). timeout: seconds for connecting and for each
  // wait for data, none for the transport's default. Failures raise the transport's
  // TranslatorError. Runs on the worker while check may run on another thread.
  virtual Json _chat(const std::string& system, const std::string& user, bool as_json = false,
                     std::optional<double> timeout = std::nullopt, int max_out = 800) = 0;

  // The filled system prompts, as the operations send them; my must be a code of LANG_EN.
  static std::string incoming_system(const std::string& my);
  static std::string reply_system(const OptText& lang, const OptText& sample);
  static std::string suggest_system(const OptText& lang, const std::string& my,
                                    const OptList& avoid, const OptText& tone);
};

}  // namespace qm
