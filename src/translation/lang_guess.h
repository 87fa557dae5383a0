// A rough language guess from the script of a text's letters, before any model is asked. It knows
// Korean, Japanese, Chinese and Russian (any Cyrillic); everything else gives no guess.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace qm {

// The share of the letters of text (categories Lu, Ll, Lt, Lm, Lo) whose code point lies in
// [lo, hi]; 0.0 when text has no letter.
double letters_share(std::string_view text, char32_t lo, char32_t hi);

bool has_letters(std::string_view text);

// "ko", "ja", "zh", "ru" or none. Runs on the GUI thread for every incoming line: one pass, no regex.
std::optional<std::string> guess_lang(std::string_view text);

// True when my is one of the four guessable languages and the guess says text is in it.
bool surely_mine(std::string_view text, std::string_view my);

}  // namespace qm
