#include "translation/translator.h"

#include "translation/lang_guess.h"

namespace qm {

TranslatorStatus TranslatorStatus::raw(const std::string& text) {
  return {"", Json{{"raw", text}}};
}

TranslatorError::TranslatorError(std::string key_, Json kw_) : key(std::move(key_)), kw(std::move(kw_)) {
  if (!kw.is_object()) kw = Json::object();
}

FillValues fill_values(const Json& kw) {
  FillValues out;
  if (!kw.is_object()) return out;
  for (const auto& [name, value] : kw.items())
    out[name] = text_or_str(value);
  return out;
}

FillValues TranslatorError::values() const { return fill_values(kw); }

TranslateInResult NoTranslator::translate_in(const std::string& text, const std::string&,
                                             const OptContext&) {
  return {std::nullopt, guess_lang(text)};
}

std::string NoTranslator::translate_reply(const std::string& text, const OptText&, const OptText&,
                                          const std::string&, const OptContext&) {
  return text;
}

std::vector<Suggestion> NoTranslator::suggest(const std::string&, const OptText&,
                                              const std::string&, const OptContext&,
                                              const OptList&, const OptText&) {
  return {};
}

TranslatorStatus NoTranslator::check() { return {"tr_off", Json::object()}; }

}  // namespace qm
