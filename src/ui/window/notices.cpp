// What the window tells the user besides the chat: hover hints in the status line, the first-run
// panel, the update link and the banner notices.
#include <algorithm>

#include "app/app.h"
#include "base/pytext.h"
#include "translation/cloud.h"
#include "ui/window/banner_rules.h"
#include "ui/window/update_check.h"
#include "ui/window/widgets.h"
#include "ui/window/wrap_lengths.h"

namespace qm {

// ---- hover hints ----

void App::_tip(const std::string& widget, const std::string& hint) {
  root->bind(widget, "<Enter>", [this, hint] { _set_hint(hint); }, {}, true);
  root->bind(widget, "<Leave>", [this] { _set_hint(""); }, {}, true);
}

void App::_set_hint(const std::string& hint) {
  hover_hint = hint;
  _render_status();
}

// ---- first-run panel ----

void App::_show_onboarding() {
  Tk& tk = *root;
  if (setting_bool(s, "onboarded", false) || text.empty() || tk.call_int({"winfo", "exists", text}) == 0) return;
  const std::vector<std::string> fonts = tk.call_list({"font", "names"});
  auto font_of = [&fonts](const char* name) -> Words {
    if (std::find(fonts.begin(), fonts.end(), name) == fonts.end()) return {};
    return {"-font", name};
  };
  auto with = [](Words w, const Words& more) {
    w.insert(w.end(), more.begin(), more.end());
    return w;
  };
  const std::string parent = tk.call({"winfo", "parent", text});
  const std::string panel = parent + ".onboard";
  tk.call({"frame", panel, "-bg", PANEL, "-highlightthickness", 1, "-highlightbackground", GOLD_DIM});
  tk.call({"place", panel, "-relx", 0.5, "-rely", 0.5, "-anchor", "center", "-relwidth", 0.88});
  const std::string head_lbl = panel + ".title";
  tk.call(with({"label", head_lbl, "-text", t("ob_title"), "-bg", PANEL, "-fg", ACCENT, "-anchor", "w"},
               font_of("f_main")));
  tk.call({"pack", head_lbl, "-fill", "x", "-padx", 12, "-pady", tcl_list({"10", "4"})});
  for (const char* key : {"ob_1", "ob_2", "ob_3"}) {
    const std::string step = panel + "." + key;
    const int wrap = onboarding_wraplength(static_cast<int>(tk.call_int({"winfo", "width", text})));
    tk.call(with({"label", step, "-text", t(key), "-bg", PANEL, "-fg", TEXT, "-anchor", "w", "-justify", "left",
                  "-wraplength", wrap},
                 font_of("f_small")));
    tk.call({"pack", step, "-fill", "x", "-padx", 12, "-pady", 2});
  }
  const Words small = font_of("f_small");
  const std::string ok = wow_button(tk, panel, t("ob_ok"), [this, panel] {
    s["onboarded"] = true;
    save_settings();
    root->call({"destroy", panel});
  }, small.empty() ? "" : "f_small", 10, 2);
  tk.call({"pack", ok, "-anchor", "e", "-padx", 12, "-pady", tcl_list({"6", "10"})});
}

// ---- update check ----

void App::_check_update() {
  _update_info = std::make_shared<UpdateSlot>();
  // The wait runs on the window's timers, so that a test's clock decides when the request goes
  // out; the request itself runs on a thread that owns what it uses.
  after(static_cast<int>(kUpdateDelay * 1000), [slot = _update_info, url = setting_str(s, "cloud_url", "")] {
    std::thread([slot, url] {
      try {
        if (auto info = fetch_update(url, VERSION)) slot->store(std::move(*info));
      } catch (...) {
        // The check gives up silently.
      }
    }).detach();
  }, "_check_update");
}

void App::_open_update() {
  if (!_update_info) return;
  const std::optional<UpdateInfo> info = _update_info->load();
  if (info && starts_with(info->url, "https://")) platform->open_link(info->url);
}

// ---- banner notices ----

void App::show_banner(const std::string& message, const std::string& link, const std::string& url) {
  Tk& tk = *root;
  tk.call({banner_text, "configure", "-text", message});
  _banner_url = url.empty() ? std::nullopt : std::optional<std::string>(url);
  const bool link_shown = tk.call({"winfo", "manager", banner_link}) == "pack";
  if (!link.empty() && !url.empty()) {
    tk.call({banner_link, "configure", "-text", link});
    if (!link_shown) tk.call({"pack", banner_link, "-side", "right", "-padx", 4, "-after", banner_x});
  } else if (link_shown) {
    tk.call({"pack", "forget", banner_link});
  }
  if (tk.call({"winfo", "manager", banner}) != "pack")
    tk.call({"pack", banner, "-fill", "x", "-padx", 6, "-pady", tcl_list({"0", "4"}), "-before", status_bar});
}

void App::_hide_banner() {
  if (root->call({"winfo", "manager", banner}) == "pack") root->call({"pack", "forget", banner});
}

void App::_banner_open() {
  if (_banner_url) platform->open_link(*_banner_url);
  _hide_banner();
}

std::string App::donate_url() const { return qm::donate_url(setting_str(s, "ui_lang")); }

void App::_check_banners() {
  const TranslatorPtr tr = translator();
  const std::shared_ptr<const Json> quota = tr ? relay_quota(*tr) : nullptr;
  BannerContext ctx;
  ctx.bar_shown = root->call({"winfo", "manager", banner}) == "pack";
  ctx.collapsed = collapsed;
  ctx.relay_status = quota.get();
  ctx.relay_active = dynamic_cast<const CloudTranslator*>(tr.get()) != nullptr;
  ctx.demo = demo;
  const BannerDue due = check_banners(s, ctx);
  if (due.kind == BannerKind::None) return;
  save_settings();
  if (due.kind == BannerKind::Notice)
    show_banner(due.text);
  else
    show_banner(t("donate_soft", {{"n", static_cast<long long>(DONATE_AFTER)}}), t("donate_btn"), donate_url());
}

}  // namespace qm
