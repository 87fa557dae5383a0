// guess_lang runs on the GUI thread for every incoming line; the glossary runs once per model
// request. Both are measured on a full-length (255-character) chat line.
#include <benchmark/benchmark.h>

#include <string>

#include "base/utf8.h"
#include "translation/glossary.h"
#include "translation/lang_guess.h"
#include "translation/prompts.h"

namespace {

// Repeats seed until the line holds exactly 255 characters.
std::string chat_line(const std::string& seed) {
  std::string out;
  while (qm::utf8_length(out) < 255) out += seed;
  return qm::utf8_cut(out, 255);
}

const std::string& latin_line() {
  static const std::string s =
      chat_line("LFM BRD run, need tank and heal, then ubrs if time, pst with class/lvl! ");
  return s;
}

const std::string& cyrillic_line() {
  static const std::string s =
      chat_line("Собираем в Мёртвые копи, нужен танк и хил, потом страт если успеем, пишите! ");
  return s;
}

void BM_GuessLang(benchmark::State& state, const std::string& (*line)()) {
  const std::string& text = line();
  for (auto _ : state) benchmark::DoNotOptimize(qm::guess_lang(text));
}

void BM_GlossaryHints(benchmark::State& state, const std::string& (*line)()) {
  const std::string& text = line();
  qm::_glossary_hints(text);  // the index is built on first use, not in the loop
  for (auto _ : state) benchmark::DoNotOptimize(qm::_glossary_hints(text));
}

BENCHMARK_CAPTURE(BM_GuessLang, latin, latin_line);
BENCHMARK_CAPTURE(BM_GuessLang, cyrillic, cyrillic_line);
BENCHMARK_CAPTURE(BM_GlossaryHints, latin, latin_line);
BENCHMARK_CAPTURE(BM_GlossaryHints, cyrillic, cyrillic_line);

}  // namespace

BENCHMARK_MAIN();
