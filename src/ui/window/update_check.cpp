#include "ui/window/update_check.h"

#include <algorithm>

#include "base/pytext.h"
#include "base/utf8.h"
#include "platform/web_link.h"
#include "settings/tables.h"
#include "translation/http_client.h"

namespace qm {

std::vector<long long> ver_tuple(std::string_view v) {
  std::vector<long long> out;
  for (const std::string& part : py_split(py_strip(v), ".")) {
    auto n = py_int(part);
    if (!n) return {};
    out.push_back(*n);
  }
  return out;
}

bool version_newer(const std::vector<long long>& candidate, const std::vector<long long>& mine) {
  return std::lexicographical_compare(mine.begin(), mine.end(), candidate.begin(), candidate.end());
}

std::string fallback_download_url() { return std::string(CLOUD_URL) + "/#download"; }

namespace {

// A member as text: missing, null, false, 0 and "" count as "" (Python's `x or ""`).
std::string member_text(const Json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || !py_truthy(*it)) return "";
  return py_str(*it);
}

}  // namespace

std::optional<UpdateInfo> parse_version_reply(std::string_view body, std::string_view own_version) {
  try {
    if (body.size() > kMaxVersionReply || !utf8_valid(body)) return std::nullopt;
    auto reply = json_load(body);
    if (!reply || !reply->is_object()) return std::nullopt;
    UpdateInfo info{member_text(*reply, "version"), member_text(*reply, "url")};
    // Only a well-formed https link reaches the browser; the opener refuses anything else anyway,
    // and the user would be left with a link that does nothing.
    if (!starts_with(info.url, "https://") || !is_web_link(info.url)) info.url = fallback_download_url();
    const auto mine = ver_tuple(own_version), found = ver_tuple(info.version);
    if (mine.empty() || found.empty() || !version_newer(found, mine)) return std::nullopt;
    return info;
  } catch (...) {
    return std::nullopt;
  }
}

std::string version_endpoint(std::string_view cloud_url_setting) {
  std::string base(cloud_url_setting.empty() ? std::string_view(CLOUD_URL) : cloud_url_setting);
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/v1/version";
}

std::optional<UpdateInfo> fetch_update(std::string_view cloud_url_setting, std::string_view own_version,
                                       double timeout) {
  try {
    HttpRequest request;
    request.url = version_endpoint(cloud_url_setting);
    request.headers = {{"User-Agent", "QuillmotChat/" + std::string(own_version)}};
    request.timeout = timeout;
    request.follow_redirects = true;  // the request carries nothing secret
    HttpResponse response = http_exchange(request);
    if (response.status < 200 || response.status > 299) return std::nullopt;
    return parse_version_reply(response.body, own_version);
  } catch (...) {
    return std::nullopt;
  }
}

void UpdateSlot::store(UpdateInfo info) {
  std::lock_guard lock(mutex_);
  if (!info_) info_ = std::move(info);
}

std::optional<UpdateInfo> UpdateSlot::load() const {
  std::lock_guard lock(mutex_);
  return info_;
}

std::string update_label_text(const Tr& tr, std::string_view version) {
  return "\u2B06 " + tr("upd_new", {{"v", version}});
}

}  // namespace qm
