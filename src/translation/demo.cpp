#include "translation/demo.h"

#include <array>
#include <utility>

#include "translation/lang_guess.h"

namespace qm {
namespace {

using Row = DemoTranslator::Row;

const std::array<std::pair<const char*, Row>, 7>& demo_map() {
  static const std::array<std::pair<const char*, Row>, 7> rows{{
      {"lfm deadmines need healer, pst",
       {"en", "Собираем группу в Мёртвые копи, нужен лекарь — пишите в личку",
        "LFM Deadmines, need a healer, whisper me"}},
      {"이거 특성은 어디서 초기화 하나요?",
       {"ko", "Где можно сбросить таланты?", "Where can I reset talents?"}},
      {"WTS [Linen Cloth] x20, 1g", {"en", "Продаю [Linen Cloth] x20 за 1 золотой", std::nullopt}},
      {"Hallo! Kannst du mir bei der Quest helfen?",
       {"de", "Привет! Можешь помочь мне с заданием?", "Hi! Can you help me with the quest?"}},
      {"すみません、オーグリマーはどこですか？",
       {"ja", "Извините, где Оргриммар?", "Excuse me, where is Orgrimmar?"}},
      {"ty! inv pls", {"en", "Спасибо! Пригласи, пожалуйста", std::nullopt}},
      {"Всем привет!", {"ru", std::nullopt, "Hi everyone!"}},
  }};
  return rows;
}

struct CannedSuggestion {
  const char* reply;
  const char* ru;
  const char* en;
};

constexpr CannedSuggestion GERMAN_SET[] = {
    {"Klar, wo bist du?", "Конечно, где ты?", "Sure, where are you?"},
    {"Gleich, gib mir 5 Minuten.", "Сейчас, дай мне 5 минут.", "In a moment, give me 5 minutes."},
    {"Sorry, ich habe gerade keine Zeit.", "Извини, сейчас нет времени.", "Sorry, no time right now."},
};
constexpr CannedSuggestion ENGLISH_SET[] = {
    {"Sure, where are you?", "Конечно, где ты?", "Sure, where are you?"},
    {"Give me 5 min.", "Дай мне 5 минут.", "Give me 5 min."},
    {"Sorry, busy right now.", "Извини, сейчас занят.", "Sorry, busy right now."},
};

const char* tone_tag(const OptText& tone) {
  static const std::pair<const char*, const char*> tags[] = {
      {"hint", "(подсказка)"}, {"firm", "(твёрдо)"},     {"funny", "(шутливо)"},
      {"short", "(коротко)"},  {"polite", "(вежливо)"},
  };
  if (tone)
    for (const auto& [key, tag] : tags)
      if (*tone == key) return tag;
  return "(ещё)";
}

}  // namespace

const DemoTranslator::Row* DemoTranslator::_MAP(const std::string& text) {
  for (const auto& [message, row] : demo_map())
    if (text == message) return &row;
  return nullptr;
}

DemoTranslator::DemoTranslator(std::shared_ptr<Clock> clock)
    : clock_(clock ? std::move(clock) : system_clock()) {}

TranslateInResult DemoTranslator::translate_in(const std::string& text, const std::string& my,
                                               const OptContext&) {
  clock_->sleep(IN_DELAY);
  Row row;
  if (const Row* known = _MAP(text)) {
    row = *known;
  } else {
    row = {guess_lang(text).value_or("en"), "(перевод) " + text, "(translation) " + text};
  }
  if (row.lang == my) return {std::nullopt, row.lang};
  return {my == "ru" ? row.ru : row.en, row.lang};
}

std::string DemoTranslator::translate_reply(const std::string&, const OptText& lang,
                                            const OptText&, const std::string&, const OptContext&) {
  if (lang == "de") return "Klar, ich komme gleich und helfe dir!";
  if (lang == "ru") return "Конечно, сейчас подойду и помогу!";
  return "Sure, give me a minute and I'll come help!";
}

std::vector<Suggestion> DemoTranslator::suggest(const std::string&, const OptText& lang,
                                                const std::string& my, const OptContext&,
                                                const OptList& avoid, const OptText& tone) {
  clock_->sleep(SUGGEST_DELAY);
  const auto& set = lang == "de" ? GERMAN_SET : ENGLISH_SET;
  const bool tagged = (avoid && !avoid->empty()) || (tone && !tone->empty());
  const std::string tag = tagged ? std::string(" ") + tone_tag(tone) : std::string();
  std::vector<Suggestion> out;
  for (const CannedSuggestion& row : set)
    out.push_back({row.reply + tag, (my == "ru" ? row.ru : row.en) + tag});
  return out;
}

TranslatorStatus DemoTranslator::check() { return {"tr_demo", Json::object()}; }

}  // namespace qm
