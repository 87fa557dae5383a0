// Stored form of API keys and the relay access code (ProtectedString): "dpapi:" + base64 of the
// text protected for the current user, or empty. "plain:" + base64 of the text is still read, as
// earlier settings files may hold it, but never written.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace qm {

class Platform;

// The protected form of text; the empty string for an empty text and when protection fails, so a
// key is never stored readable.
std::string protect(Platform& platform, std::string_view text);

// The text of a stored value; empty when there is none or it cannot be read (another user's key,
// damaged data, bytes that are not UTF-8). Never throws.
std::string unprotect(Platform& platform, std::string_view stored);

// Standard base64 (RFC 4648 alphabet, "=" padding, no line breaks).
std::string base64_encode(std::string_view bytes);
// Lenient as the stored values have always been read: characters outside the alphabet are
// skipped, input stops at complete padding; nullopt for a wrong length or padding, or non-ASCII.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace qm
