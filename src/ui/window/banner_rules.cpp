#include "ui/window/banner_rules.h"

#include <algorithm>

#include "base/pytext.h"
#include "settings/tables.h"

namespace qm {

bool russian_text_lang(std::string_view ui) { return ui == "ru" || ui == "uk" || ui == "be" || ui == "kk"; }

std::string donate_url(std::string_view ui_lang) {
  return std::string(DONATE_URL) + (russian_text_lang(ui_lang) ? "RUB" : "USD");
}

namespace {

const Json* member(const Json& obj, const char* key) {
  if (!obj.is_object()) return nullptr;
  auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

bool truthy_member(const Json& obj, const char* key) {
  const Json* v = member(obj, key);
  return v && py_truthy(*v);
}

}  // namespace

std::string notice_text(const Json& notice, std::string_view ui) {
  const char* key = russian_text_lang(ui) ? "ru" : "en";
  if (truthy_member(notice, key)) return py_str(*member(notice, key));
  if (truthy_member(notice, "en")) return py_str(*member(notice, "en"));
  return "";
}

void remember_notice(Settings& s, const Json& id) {
  Json& seen = s["seen_notices"];
  if (!seen.is_array()) seen = Json::array();
  seen.push_back(id);
  if (seen.size() > kSeenNoticesKept) seen.erase(seen.begin(), seen.end() - static_cast<std::ptrdiff_t>(kSeenNoticesKept));
}

BannerDue check_banners(Settings& s, const BannerContext& ctx) {
  if (ctx.bar_shown || ctx.collapsed) return {};

  const Json* notice = ctx.relay_status ? member(*ctx.relay_status, "notice") : nullptr;
  // A hand-edited value of another type reads as the empty list it stands in for.
  if (!s.contains("seen_notices") || !s["seen_notices"].is_array()) s["seen_notices"] = Json::array();
  const Json& seen = s["seen_notices"];

  if (notice && notice->is_object() && truthy_member(*notice, "id")) {
    const Json& id = *member(*notice, "id");
    if (std::find(seen.begin(), seen.end(), id) == seen.end()) {
      const std::string text = kNoticeMark + notice_text(*notice, setting_str(s, "ui_lang"));
      remember_notice(s, id);
      return {BannerKind::Notice, text};
    }
  }

  if (!truthy_member(s, "donate_said") && setting_int(s, "n_tr", 0) >= DONATE_AFTER && !ctx.relay_active &&
      !ctx.demo) {
    s["donate_said"] = true;
    return {BannerKind::Support, ""};
  }
  return {};
}

}  // namespace qm
