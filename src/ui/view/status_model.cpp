#include "ui/view/status_model.h"

#include "base/pytext.h"
#include "settings/tables.h"

namespace qm {

LinkState addon_link_state(bool demo, std::optional<double> last_ok, double seen_addon,
                           double now) {
  if (demo) return {"st_demo", WARN, seen_addon};
  if (last_ok && now - *last_ok < 2) return {"st_ok", OK, now};
  if (seen_addon != 0 && now - seen_addon > 15) return {"st_lost", BAD, seen_addon};
  return {"st_wait", WARN, seen_addon};
}

std::string translator_text(const Tr& tr, const TranslatorStatus& status) {
  if (!status.key.empty()) return tr.format(status.key, fill_values(status.values));
  if (!status.values.is_object()) return "";
  auto raw = status.values.find("raw");
  if (raw == status.values.end() || raw->is_null()) return "";
  return raw->is_string() ? raw->get<std::string>() : py_str(*raw);
}

StatusText status_text(const Tr& tr, const StatusInput& in) {
  if (!in.hover_hint.empty()) return {std::string(in.hover_hint), TEXT};
  std::string text = tr(in.link_key);
  if (in.link_key == "st_ok") text += " (" + std::to_string(in.received) + ")";
  text += STATUS_SEP;
  text += tr("st_tr");
  text += translator_text(tr, in.translator);
  if (!in.wheel_ok) {
    text += STATUS_SEP;
    text += tr("wheel_hint");
  }
  return {std::move(text), MUTED};
}

}  // namespace qm
