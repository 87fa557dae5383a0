// The window's own messages to the user, besides the chat: hover hints, banners, the update
// link and the first-run panel.
#include <algorithm>

#include "ui/window/main_window.h"

#include <thread>

#include "settings/tables.h"
#include "base/pytext.h"
#include "translation/cloud.h"
#include "ui/window/banner_rules.h"
#include "ui/window/update_check.h"
#include "ui/window/widgets.h"
#include "ui/window/wrap_lengths.h"

namespace qm {

// ---- hover hints ----

void MainWindow::_tip(const std::string& widget, const std::string& hint) {
  tk_.bind(widget, "<Enter>", [this, widget, hint] { _set_hint(hint, widget); }, {}, true);
  tk_.bind(widget, "<Leave>", [this] { _set_hint(""); }, {}, true);
  // A widget destroyed under the pointer gets no <Leave>: its hint would stay.
  tk_.bind(widget, "<Destroy>", [this, widget] {
    if (hint_owner_ == widget) _set_hint("");
  }, {}, true);
}

void MainWindow::_set_hint(const std::string& hint, const std::string& owner) {
  hint_owner_ = hint.empty() ? std::string() : owner;
  if (actions_.show_hint) actions_.show_hint(hint);
}

// ---- first-run panel ----

void MainWindow::_show_onboarding() {
  Tk& tk = tk_;
  if (setting_bool(pipeline_.settings(), "onboarded", false) || !exists(w_.body)) return;
  const std::vector<std::string> fonts = tk.call_list({"font", "names"});
  auto font_of = [&fonts](const char* name) -> Words {
    if (std::find(fonts.begin(), fonts.end(), name) == fonts.end()) return {};
    return {"-font", name};
  };
  auto with = [](Words w, const Words& more) {
    w.insert(w.end(), more.begin(), more.end());
    return w;
  };
  const std::string panel = w_.body + ".onboard";
  w_.onboard = panel;
  tk.call({"frame", panel, "-bg", PANEL, "-highlightthickness", 1, "-highlightbackground", GOLD_DIM});
  tk.call({"place", panel, "-relx", 0.5, "-rely", 0.5, "-anchor", "center", "-relwidth", 0.88});
  const std::string head_lbl = panel + ".title";
  tk.call(with({"label", head_lbl, "-text", pipeline_.t("ob_title"), "-bg", PANEL, "-fg", ACCENT, "-anchor", "w"},
               font_of("f_main")));
  tk.call({"pack", head_lbl, "-fill", "x", "-padx", 12, "-pady", tcl_list({"10", "4"})});
  for (const char* key : {"ob_1", "ob_2", "ob_3"}) {
    const std::string step = panel + "." + key;
    const int wrap = onboarding_wraplength(actions_.chat_width ? actions_.chat_width() : 0);
    tk.call(with({"label", step, "-text", pipeline_.t(key), "-bg", PANEL, "-fg", TEXT, "-anchor", "w", "-justify", "left",
                  "-wraplength", wrap},
                 font_of("f_small")));
    tk.call({"pack", step, "-fill", "x", "-padx", 12, "-pady", 2});
  }
  const Words small = font_of("f_small");
  const std::string ok = wow_button(tk, panel, pipeline_.t("ob_ok"), [this, panel] {
    pipeline_.mark_onboarded();
    tk_.call({"destroy", panel});
  }, small.empty() ? "" : "f_small", 10, 2);
  tk.call({"pack", ok, "-anchor", "e", "-padx", 12, "-pady", tcl_list({"6", "10"})});
}

// ---- update check ----

void MainWindow::_check_update() {
  update_info_ = std::make_shared<UpdateSlot>();
  // The wait runs on the window's timers, so that a test's clock decides when the request goes
  // out; the request itself runs on a thread that owns what it uses.
  after_(static_cast<int>(kUpdateDelay * 1000), [slot = update_info_, url = setting_str(pipeline_.settings(), "cloud_url", "")] {
    std::thread([slot, url] {
      try {
        if (auto info = fetch_update(url, VERSION)) slot->store(std::move(*info));
      } catch (...) {
        // The check gives up silently.
      }
    }).detach();
  }, "_check_update");
}

void MainWindow::_show_update_link() {
  if (!update_info_ || !exists(w_.upd) || !exists(w_.grip)) return;
  if (!tk_.call({"winfo", "manager", w_.upd}).empty()) return;
  const std::optional<UpdateInfo> info = update_info_->load();
  if (!info) return;
  tk_.call({w_.upd, "configure", "-text", update_label_text(*pipeline_.T(), info->version)});
  // Between the grip and the status line.
  tk_.call({"pack", w_.upd, "-side", "right", "-padx", tcl_list({"4", "2"}), "-after", w_.grip});
}

void MainWindow::_open_update() {
  if (!update_info_) return;
  const std::optional<UpdateInfo> info = update_info_->load();
  if (info && starts_with(info->url, "https://")) pipeline_.platform().open_link(info->url);
}

// ---- banner notices ----

void MainWindow::show_banner(const std::string& message, const std::string& link, const std::string& url) {
  Tk& tk = tk_;
  tk.call({w_.banner_text, "configure", "-text", message});
  banner_url_ = url.empty() ? std::nullopt : std::optional<std::string>(url);
  const bool link_shown = tk.call({"winfo", "manager", w_.banner_link}) == "pack";
  if (!link.empty() && !url.empty()) {
    tk.call({w_.banner_link, "configure", "-text", link});
    if (!link_shown) tk.call({"pack", w_.banner_link, "-side", "right", "-padx", 4, "-after", w_.banner_x});
  } else if (link_shown) {
    tk.call({"pack", "forget", w_.banner_link});
  }
  if (!banner_shown()) pack_banner();
}

void MainWindow::pack_banner() {
  // Just above the status bar, which is packed from the bottom.
  tk_.call({"pack", w_.banner, "-side", "bottom", "-fill", "x", "-padx", 6, "-pady", tcl_list({"0", "4"}), "-after",
            w_.status_bar});
}

bool MainWindow::banner_shown() const { return tk_.call({"winfo", "manager", w_.banner}) == "pack"; }

void MainWindow::_hide_banner() {
  if (banner_shown()) tk_.call({"pack", "forget", w_.banner});
}

void MainWindow::set_collapsed(bool on) {
  if (on == collapsed_) return;
  collapsed_ = on;
  if (on) {
    banner_held_ = banner_shown();
    _hide_banner();
    for (const std::string& w : {w_.tabbar, w_.tabline, w_.body, w_.rep, w_.status_bar}) tk_.call({"pack", "forget", w});
    return;
  }
  pack_regions();
  if (banner_held_) {
    banner_held_ = false;
    pack_banner();
  }
}

void MainWindow::_banner_open() {
  if (banner_url_) pipeline_.platform().open_link(*banner_url_);
  _hide_banner();
}

std::string MainWindow::donate_url() const { return qm::donate_url(setting_str(pipeline_.settings(), "ui_lang")); }

void MainWindow::_check_banners() {
  const TranslatorPtr tr = pipeline_.translator();
  const std::shared_ptr<const Json> quota = tr ? relay_quota(*tr) : nullptr;
  BannerContext ctx;
  ctx.bar_shown = banner_shown();
  ctx.collapsed = collapsed_;
  ctx.relay_status = quota.get();
  ctx.relay_active = dynamic_cast<const CloudTranslator*>(tr.get()) != nullptr;
  ctx.demo = pipeline_.demo();
  // The check records what it shows in the settings it is given.
  Settings checked = pipeline_.settings();
  const BannerDue due = check_banners(checked, ctx);
  pipeline_.keep_banner_record(checked, due.kind != BannerKind::None);
  if (due.kind == BannerKind::None) return;
  if (due.kind == BannerKind::Notice)
    show_banner(due.text);
  else
    show_banner(pipeline_.t("donate_soft", {{"n", static_cast<long long>(DONATE_AFTER)}}), pipeline_.t("donate_btn"), donate_url());
}

}  // namespace qm
