// Canned answers for the lines of the demo feed, so that the program can be shown, and tried by
// hand, with neither the game nor a model.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "base/clock.h"
#include "translation/translator.h"

namespace qm {

class DemoTranslator : public Translator {
 public:
  static constexpr double IN_DELAY = 0.5;
  static constexpr double SUGGEST_DELAY = 0.7;

  // One canned translation: the message's language and its Russian and English translations.
  struct Row {
    std::string lang;
    std::optional<std::string> ru;
    std::optional<std::string> en;
  };
  // The row of a demo feed text, or none.
  static const Row* _MAP(const std::string& text);

  // clock supplies the short waits (default: the system clock).
  explicit DemoTranslator(std::shared_ptr<Clock> clock = nullptr);

  TranslateInResult translate_in(const std::string& text, const std::string& my,
                                 const OptContext& context = std::nullopt) override;
  std::string translate_reply(const std::string& text, const OptText& lang, const OptText& sample,
                              const std::string& my,
                              const OptContext& context = std::nullopt) override;
  std::vector<Suggestion> suggest(const std::string& text, const OptText& lang,
                                  const std::string& my, const OptContext& context = std::nullopt,
                                  const OptList& avoid = std::nullopt,
                                  const OptText& tone = std::nullopt) override;
  TranslatorStatus check() override;

 private:
  const std::shared_ptr<Clock> clock_;
};

}  // namespace qm
