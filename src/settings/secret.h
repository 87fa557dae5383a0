// API keys and the relay access code as the settings file holds them: sealed for the current user
// under a "dpapi:" prefix, so that a copied settings file gives nobody else the keys. Old files may
// still hold "plain:" values; those are read so an update loses no key, and never written again.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace qm {

class Platform;

// The protected form of text; the empty string for an empty text and when protection fails, so a
// key is never stored readable.
std::string protect(Platform& platform, std::string_view text);

// The key inside a stored value. Anything that cannot be opened (another user's value, damaged
// data) reads as no key rather than an error: the start goes on and the key can be entered again.
// Never throws.
std::string unprotect(Platform& platform, std::string_view stored);

// base64 with "=" padding and no line breaks: one stored value stays one JSON string.
std::string base64_encode(std::string_view bytes);
// Lenient as the stored values have always been read: characters outside the alphabet are
// skipped, input stops at complete padding; nullopt for a wrong length or padding, or non-ASCII.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace qm
