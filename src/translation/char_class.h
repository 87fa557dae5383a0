// Character tests for the per-line hot paths (language guess, glossary prefilter), answered from
// a table built once instead of an ICU lookup per character.
#pragma once
#include <bitset>

namespace qm {

// is_letter for every code point of the basic plane, one bit each.
const std::bitset<0x10000>& bmp_letter_table();

// The same answers as is_letter.
bool letter_fast(char32_t cp);

}  // namespace qm
