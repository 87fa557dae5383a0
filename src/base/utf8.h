// Counting, cutting and mending UTF-8 by code point, so that no cut splits a character and no
// bad byte from a screen, a file or a service stops the program.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace qm {

// Replaces every ill-formed byte sequence with U+FFFD; never fails.
std::string utf8_sanitize(std::string_view s);
bool utf8_valid(std::string_view s);

std::u32string utf8_decode(std::string_view s);  // bad bytes become U+FFFD
std::string utf8_encode(std::u32string_view s);
void utf8_append(std::string& out, char32_t cp);

// Reads the code point at byte offset pos and advances pos; false at the end.
// Bad bytes read as U+FFFD, one per maximal ill-formed subpart (as utf8_decode counts them).
bool utf8_next(std::string_view s, std::size_t& pos, char32_t& cp);

std::size_t utf8_length(std::string_view s);
// The first n code points (Python s[:n]).
std::string utf8_cut(std::string_view s, std::size_t n);
// Python s[start:start+n] in code points. Both count a bad sequence as one character and return
// it as U+FFFD, so the result is valid UTF-8.
std::string utf8_substr(std::string_view s, std::size_t start, std::size_t n = std::string::npos);

// s as one line of plain text: every control character (C0, DEL, C1) and the Unicode line and
// paragraph separators become a blank, a CR LF pair one blank; bad bytes become U+FFFD.
std::string utf8_one_line(std::string_view s);

// s with A-Z in lower case and every other byte as it stands, whatever the C locale says.
std::string ascii_lower(std::string_view s);

}  // namespace qm
