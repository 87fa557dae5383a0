// Protection of stored secrets with a random key of the user, kept outside the data folder.
#pragma once
#include <optional>
#include <string>

namespace qm {

// The folder that holds the user's key file: $XDG_DATA_HOME/QuillmotChat/keys, else
// ~/.local/share/QuillmotChat/keys.
std::string default_key_dir();

// key_dir is created 0700 and the key file 0600 when missing. A folder or key file of another user
// is refused; one of this user that others may read or write is made 0700 (0600) before use.
std::optional<std::string> protect_with_user_key(const std::string& key_dir, const std::string& plain);
std::optional<std::string> unprotect_with_user_key(const std::string& key_dir, const std::string& blob);

}  // namespace qm
