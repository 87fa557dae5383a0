#include "translation/operations.h"

#include <stdexcept>

#include "base/pytext.h"
#include "base/utf8.h"
#include "settings/languages.h"
#include "translation/answer_cleanup.h"
#include "translation/prompts.h"

namespace qm {
namespace {

constexpr std::size_t MAX_REPLY_CHARS = 255;
constexpr std::size_t MAX_SAMPLE_CHARS = 200;
constexpr std::size_t MAX_AVOID = 6;
constexpr std::size_t MAX_OPTIONS = 3;

// Only a settings file edited by hand can name another language; that is no back-end failure.
std::string my_name(const std::string& my) {
  if (auto name = lang_en_name(my)) return std::string(*name);
  throw std::invalid_argument("unknown user language '" + my + "'");
}

// A transport that hands back something other than an object counts as an unreadable answer.
Json answer_object(Json answer) {
  if (answer.is_object()) return answer;
  return Json{{"_raw", text_or_str(answer)}};
}

}  // namespace

std::string ModelTranslator::incoming_system(const std::string& my) {
  return fill(INCOMING_PROMPT, {{"my", my_name(my)}});
}

std::string ModelTranslator::reply_system(const OptText& lang, const OptText& sample) {
  if (lang && !lang->empty()) return fill(REPLY_PROMPT_LANG, {{"lang", *_lang_en(lang)}});
  const std::string given = sample && !sample->empty() ? *sample : "Hello!";
  // Tags go before the cut, so a cut cannot leave half a tag behind.
  return fill(REPLY_PROMPT_SAMPLE, {{"sample", utf8_cut(_clean_tags(given), MAX_SAMPLE_CHARS)}});
}

std::string ModelTranslator::suggest_system(const OptText& lang, const std::string& my,
                                            const OptList& avoid, const OptText& tone) {
  std::string system =
      fill(SUGGEST_PROMPT,
           {{"lang", *_lang_en(lang, std::string("the same language as the message"))},
            {"my", my_name(my)}});
  if (tone) {
    if (auto sentence = tone_sentence(*tone)) system += " " + *sentence;
  }
  if (avoid && !avoid->empty()) {
    system += " Do not repeat or rephrase these earlier suggestions: ";
    for (std::size_t i = 0; i < avoid->size() && i < MAX_AVOID; ++i) {
      if (i) system += "; ";
      system += "«" + (*avoid)[i] + "»";
    }
    system += ".";
  }
  return system;
}

TranslateInResult ModelTranslator::translate_in(const std::string& text, const std::string& my,
                                                const OptContext& context) {
  const std::string system = incoming_system(my);
  const std::string user = with_context(text, context, "Message to translate");
  const Json answer = answer_object(_chat(system, user, true, std::nullopt, MAX_OUT.at("in")));

  const Json* language = json_member(answer, "language");
  std::string raw_lang;
  if (language && py_truthy(*language)) {
    if (!language->is_string()) throw std::runtime_error("the model named no language as text");
    raw_lang = py_strip(language->get<std::string>());
  }
  OptText lang;
  if (auto code = lang_code(raw_lang)) lang = *code;
  else if (!raw_lang.empty()) lang = py_lower(raw_lang);

  if (json_member(answer, "_raw")) throw TranslatorError("tr_err_format");
  const std::string translation = py_strip(_clean_tags(py_truthy_text(answer, "translation")));
  if (looks_refused(text, translation)) throw TranslatorError("tr_refused");
  if ((lang && *lang == my) || translation.empty() || translation == py_strip(text))
    return {std::nullopt, lang};
  return {translation, lang};
}

std::string ModelTranslator::translate_reply(const std::string& text, const OptText& lang,
                                             const OptText& sample, const std::string&,
                                             const OptContext& context) {
  const std::string user = with_context(text, context, "Player's message to translate");
  const std::string system = reply_system(lang, sample);
  const Json answer = _chat(system, user, false, std::nullopt, MAX_OUT.at("reply"));
  const std::string out = py_strip(_clean_tags(text_or_str(answer)));
  if (looks_refused(text, out)) throw TranslatorError("tr_refused");
  // An empty answer would put a bare chat command into the clipboard as if it were a reply.
  if (out.empty()) throw TranslatorError("tr_err_format");
  return out;
}

std::vector<Suggestion> ModelTranslator::suggest(const std::string& text, const OptText& lang,
                                                 const std::string& my, const OptContext& context,
                                                 const OptList& avoid, const OptText& tone) {
  const std::string system = suggest_system(lang, my, avoid, tone);
  const std::string user = with_context(text, context, "Message to answer");
  const Json answer = answer_object(_chat(system, user, true, std::nullopt, MAX_OUT.at("suggest")));

  const Json* options = json_member(answer, "options");
  std::vector<Suggestion> out;
  if (options && options->is_array()) {
    for (std::size_t i = 0; i < options->size() && i < MAX_OPTIONS; ++i) {
      const Json& option = (*options)[i];
      if (!option.is_object() || !py_truthy_member(option, "reply")) continue;
      const std::string reply = py_strip(py_truthy_text(option, "reply"));
      const std::string mine = py_strip(py_truthy_member(option, "mine") ? py_truthy_text(option, "mine")
                                                                      : py_truthy_text(option, "ru"));
      if (utf8_length(reply) > MAX_REPLY_CHARS) continue;
      if (REFUSAL_RX().search(reply + " " + mine)) continue;
      out.push_back({reply, mine});
    }
  }
  if (options && py_truthy(*options) && out.empty()) throw TranslatorError("tr_refused");
  return out;
}

}  // namespace qm
