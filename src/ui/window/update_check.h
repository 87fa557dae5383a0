// The once-per-run check for a newer published version: version texts and their order, the
// version server's reply, and the request itself. Nothing here touches the window; the check's
// thread hands its finding over through an UpdateSlot.
#pragma once
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "settings/i18n.h"

namespace qm {

inline constexpr double kUpdateDelay = 3.0;     // seconds after start
inline constexpr double kUpdateTimeout = 8.0;   // seconds
// A version reply is a few dozen bytes; anything much longer is not one.
inline constexpr std::size_t kMaxVersionReply = 64 * 1024;

// Dot-separated whole numbers ("0.23.1" -> {0, 23, 1}); empty when any part is not a whole number
// as Python's int() reads it (empty, letters, out of range). A JSON value is taken as text with
// py_str first.
std::vector<long long> ver_tuple(std::string_view v);
// Pairwise from the first number; a longer sequence that starts with the shorter one is newer.
bool version_newer(const std::vector<long long>& candidate, const std::vector<long long>& mine);

struct UpdateInfo {
  std::string version;  // as the server gave it
  std::string url;      // the download page: always an https link
  bool operator==(const UpdateInfo&) const = default;
};

// CLOUD_URL + "/#download": where a reply without a usable https link sends the user.
std::string fallback_download_url();

// Reads a version reply body. Never throws: a body that is too long, not UTF-8, not JSON or not a
// JSON object, or a version that is not newer than own_version, gives nullopt.
std::optional<UpdateInfo> parse_version_reply(std::string_view body, std::string_view own_version);

// The version endpoint under the relay address: the cloud_url setting (CLOUD_URL when empty) with
// every trailing "/" removed, then "/v1/version".
std::string version_endpoint(std::string_view cloud_url_setting);

// One GET of the version endpoint (User-Agent "QuillmotChat/" + own_version, 8 s time-out). Never
// throws: no answer, an HTTP error status or a bad reply gives nullopt.
std::optional<UpdateInfo> fetch_update(std::string_view cloud_url_setting, std::string_view own_version,
                                       double timeout = kUpdateTimeout);

// The status bar's link to a newer version: "⬆ " and "New version {v}".
std::string update_label_text(const Tr& tr, std::string_view version);

// The hand-off from the check's thread to the GUI thread; set at most once.
class UpdateSlot {
 public:
  void store(UpdateInfo info);
  std::optional<UpdateInfo> load() const;

 private:
  mutable std::mutex mutex_;
  std::optional<UpdateInfo> info_;
};

}  // namespace qm
