// A line's language from its script alone, at once and for free, so that a line has a language
// before any model answers, or when none will. Only scripts that point at one language count:
// Hangul, kana, Han and Cyrillic (taken as Russian).
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace qm {

// How many of text's letters (is_letter) lie in [lo, hi], as a share; 0.0 for a text without
// letters.
double letters_share(std::string_view text, char32_t lo, char32_t hi);

bool has_letters(std::string_view text);

// "ko", "ja", "zh", "ru" or none. Runs on the GUI thread for every incoming line: one pass, no regex.
std::optional<std::string> guess_lang(std::string_view text);

// Whether text is certainly in the user's language my, so that no model need be asked; only a
// language the guess knows can be certain.
bool surely_mine(std::string_view text, std::string_view my);

}  // namespace qm
