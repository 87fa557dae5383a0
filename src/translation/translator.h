// What the rest of the program knows of translation: one interface, so that a settings change can
// swap the back-end, and failures as UI text keys to be worded in the user's language.
#pragma once
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/pytext.h"

namespace qm {

// The conversation so far, oldest first, each line "Name: text". Optional although the model
// prompts treat none and empty alike: the relay is sent null for none.
using ChatContext = std::vector<std::string>;
using OptContext = std::optional<ChatContext>;
using OptText = std::optional<std::string>;
using OptList = std::optional<std::vector<std::string>>;

// A back-end's readiness as a UI text key and placeholder values, worded when shown. raw() carries
// a text that has no key (an unexpected error's message): an empty key, the text under "raw".
struct TranslatorStatus {
  std::string key;
  Json values = Json::object();

  static TranslatorStatus raw(const std::string& text);
  bool operator==(const TranslatorStatus&) const = default;
};

// Every failure a back-end expects, as a UI text key with its placeholder values: the back-end
// does not know the user's language, the worker that words the error does. what() is the key.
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

// translation is none when there is nothing to show. lang is what the message was written in: a
// two-letter code, else the model's own name for it in lower case (a language we have no code
// for), else none.
struct TranslateInResult {
  OptText translation;
  OptText lang;
  bool operator==(const TranslateInResult&) const = default;
};

// reply goes out in the partner's language; mine tells the user what it says (may be empty).
struct Suggestion {
  std::string reply;
  std::string mine;
  bool operator==(const Suggestion&) const = default;
};

// Calls block until the service answers, so they run on the worker and status threads, never on
// the GUI thread. Those two call one object at once: an implementation keeps no mutable state, or
// guards what it keeps.
class Translator {
 public:
  virtual ~Translator() = default;

  // Whether translating is on at all; callers queue no jobs and offer no controls otherwise.
  virtual bool enabled() const { return true; }

  // Into the user's language my (a code, never a name).
  virtual TranslateInResult translate_in(const std::string& text, const std::string& my,
                                         const OptContext& context = std::nullopt) = 0;
  // The user's text into lang; without lang, into the language of sample (a partner's line).
  virtual std::string translate_reply(const std::string& text, const OptText& lang,
                                      const OptText& sample, const std::string& my,
                                      const OptContext& context = std::nullopt) = 0;
  // Short answers to the partner's text, in lang or else in the text's own language. avoid lists
  // what was offered before, so that another round brings new ones; tone is a key of TONES.
  virtual std::vector<Suggestion> suggest(const std::string& text, const OptText& lang,
                                          const std::string& my,
                                          const OptContext& context = std::nullopt,
                                          const OptList& avoid = std::nullopt,
                                          const OptText& tone = std::nullopt) = 0;
  // Readiness; expected failures come back as the status, never raised.
  virtual TranslatorStatus check() = 0;
};

// Used when no back-end is chosen: nothing is sent, nothing fails, and incoming lines still get
// the script-based language guess.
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
