#include "settings/i18n.h"

#include <unordered_map>

#include "base/json.h"

namespace qm {

namespace {

// Built on first use; function-local statics initialise once even when threads race to them.
const std::unordered_map<std::string_view, const TextEntry*>& text_index() {
  static const auto index = [] {
    std::unordered_map<std::string_view, const TextEntry*> map;
    map.reserve(S.size());
    for (const TextEntry& entry : S) map.emplace(entry.key, &entry);
    return map;
  }();
  return index;
}

std::string_view ui_or_english(std::optional<std::string_view> ui) {
  if (ui && is_ui_lang(*ui)) return *ui;
  return "en";
}

}  // namespace

const TextEntry* find_text(std::string_view key) {
  const auto& index = text_index();
  auto it = index.find(key);
  return it == index.end() ? nullptr : it->second;
}

const LocaleTable* find_locale(std::string_view code) {
  for (const LocaleEntry& entry : LOCALES)
    if (entry.code == code) return &entry.table();
  return nullptr;
}

TrValue::TrValue(double number) : text_(py_str(Json(number))) {}

Tr::Tr(std::optional<std::string_view> ui)
    : ui_(ui_or_english(ui)), loc_(find_locale(ui_)) {}

Tr::Tr(std::string_view ui, const LocaleTable& loc) : ui_(ui_or_english(ui)), loc_(&loc) {}

std::string_view Tr::choose(std::string_view key) const {
  const TextEntry* entry = find_text(key);
  // The locale tables are never consulted for a key the main table lacks: such a key is a
  // programming error in every language alike.
  if (!entry) throw UnknownTextKey(std::string(key));
  if (ui_ == "ru") return entry->ru;
  if (loc_) {
    auto it = loc_->S.find(std::string(key));
    if (it != loc_->S.end()) return it->second;
  }
  return entry->en;
}

std::string Tr::operator()(std::string_view key, const TrValues& values) const {
  const std::string_view text = choose(key);
  if (values.empty()) return std::string(text);
  FillValues plain;
  for (const auto& [name, value] : values) plain.emplace(name, value.text());
  return fill(text, plain);
}

std::string Tr::format(std::string_view key, const FillValues& values) const {
  const std::string_view text = choose(key);
  if (values.empty()) return std::string(text);
  return fill(text, values);
}

std::string Tr::type_name(int code) const {
  const ChatTypeRow* row = chat_type(code);
  if (!row) throw UnknownChatType(code);
  if (ui_ == "ru") return std::string(row->ru);
  if (loc_) {
    auto it = loc_->TYPES.find(code);
    if (it != loc_->TYPES.end()) return it->second;
  }
  return std::string(row->en);
}

std::string Tr::short_label(int code) const {
  if (loc_) {
    auto it = loc_->SHORT.find(code);
    if (it != loc_->SHORT.end()) return it->second;
    return std::string(qm::short_label("en", code).value_or(""));
  }
  return std::string(qm::short_label(ui_, code).value_or(""));
}

}  // namespace qm
