#include "platform/x11/key_store.h"

namespace qm {

std::string default_key_dir() { return {}; }
std::optional<std::string> protect_with_user_key(const std::string&, const std::string&) { return std::nullopt; }
std::optional<std::string> unprotect_with_user_key(const std::string&, const std::string&) { return std::nullopt; }

}  // namespace qm
