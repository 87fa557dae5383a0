// The one interface every translation back-end implements, its error and status records, and the
// back-end of translation switched off.
#pragma once
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/pytext.h"

namespace qm {

// Earlier lines of the same conversation, oldest first, each "Name: text". An empty list and no
// list frame a request the same way; the relay sends null for no list, so the difference is kept.
using ChatContext = std::vector<std::string>;
using OptContext = std::optional<ChatContext>;
using OptText = std::optional<std::string>;
using OptList = std::optional<std::vector<std::string>>;

// What the status line shows for a back-end: a UI text key and its placeholder values. An empty
// key with one value "raw" is a plain text shown unchanged.
struct TranslatorStatus {
  std::string key;
  Json values = Json::object();

  static TranslatorStatus raw(const std::string& text);
  bool operator==(const TranslatorStatus&) const = default;
};

// The one failure of all back-ends: a UI text key (also the message text) and the values of its
// placeholders, never a ready sentence, so the worker words it in the user's language.
class TranslatorError : public std::exception {
 public:
  explicit TranslatorError(std::string key_, Json kw_ = Json::object());
  const char* what() const noexcept override { return key.c_str(); }

  // kw as the texts the UI text object fills in (404 -> "404", 2.5 -> "2.5").
  FillValues values() const;
  TranslatorStatus status() const { return {key, kw}; }

  std::string key;
  Json kw;  // an object: code (integer), detail, e, m (texts), retry_after (number or null)
};

// The placeholder values of a status or error record as texts.
FillValues fill_values(const Json& kw);

// translate_in's result: the translation (none when there is nothing to show) and the message's
// language: a two-letter code, the model's own lower-cased name for one, or none.
struct TranslateInResult {
  OptText translation;
  OptText lang;
  bool operator==(const TranslateInResult&) const = default;
};

// One proposed reply: in the partner's language and the same in the user's own (may be empty).
struct Suggestion {
  std::string reply;
  std::string mine;
  bool operator==(const Suggestion&) const = default;
};

// Every call blocks until the back-end has answered; callers run them off the GUI thread. The
// translation worker and a status check call one object at the same time, so an implementation
// keeps no shared mutable state or guards it.
class Translator {
 public:
  virtual ~Translator() = default;

  // False only when translation is switched off.
  virtual bool enabled() const { return true; }

  // text: the incoming message; my: the user's language code.
  virtual TranslateInResult translate_in(const std::string& text, const std::string& my,
                                         const OptContext& context = std::nullopt) = 0;
  // lang: the target code, or none/empty to answer in the language of sample (a partner's line).
  virtual std::string translate_reply(const std::string& text, const OptText& lang,
                                      const OptText& sample, const std::string& my,
                                      const OptContext& context = std::nullopt) = 0;
  // lang: none/empty for the message's own language; avoid: replies already shown; tone: a key
  // of TONES.
  virtual std::vector<Suggestion> suggest(const std::string& text, const OptText& lang,
                                          const std::string& my,
                                          const OptContext& context = std::nullopt,
                                          const OptList& avoid = std::nullopt,
                                          const OptText& tone = std::nullopt) = 0;
  // Readiness; expected failures come back as the status, never raised.
  virtual TranslatorStatus check() = 0;
};

// Translation switched off: answers at once, sends nothing, never fails.
class NoTranslator : public Translator {
 public:
  bool enabled() const override { return false; }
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
};

}  // namespace qm
