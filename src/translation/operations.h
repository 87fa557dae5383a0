// The three operations of every model back-end, written once over the virtual chat call _chat, so
// that all models get the same prompts and the same distrust of their answers. A back-end adds
// only its transport (_chat) and readiness probe (check).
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

  // One system text and one user text to the model, blocking until it answers. as_json gives
  // parse_json's object (the {"_raw": text} marker when the answer holds none), else clean_text's
  // text (chat_answer does both). timeout: seconds for connecting and for any stall of the answer
  // (none: the transport's own). Failures raise the transport's TranslatorError. Runs on the
  // worker while check may run on another thread.
  virtual Json _chat(const std::string& system, const std::string& user, bool as_json = false,
                     std::optional<double> timeout = std::nullopt, int max_out = 800) = 0;

  // The system prompts exactly as the operations send them (the tests compare them whole); my must
  // be a code of LANG_EN.
  static std::string incoming_system(const std::string& my);
  static std::string reply_system(const OptText& lang, const OptText& sample);
  static std::string suggest_system(const OptText& lang, const std::string& my,
                                    const OptList& avoid, const OptText& tone);
};

}  // namespace qm
