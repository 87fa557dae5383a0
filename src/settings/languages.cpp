#include "settings/languages.h"

#include <algorithm>

#include "base/pytext.h"
#include "base/utf8.h"
#include "platform/platform.h"

namespace qm {

bool is_ui_lang(std::string_view code) { return find_name(NATIVE, code).has_value(); }

const LangNamesRow* lang_names_row(std::string_view ui) {
  for (const auto& row : LANG_NAMES)
    if (row.ui == ui) return &row;
  return nullptr;
}

std::optional<std::string_view> lang_en_name(std::string_view code) {
  return find_name(LANG_EN, code);
}

namespace {

const LangNamesRow& row_or_english(std::string_view ui) {
  const LangNamesRow* row = lang_names_row(ui);
  return row ? *row : *lang_names_row("en");
}

}  // namespace

std::optional<std::string> lang_code(std::string_view name) {
  if (name.empty()) return std::nullopt;
  const std::string n = py_lower(py_strip(name));
  if (find_name(LANG_EN, n)) return n;
  if (auto code = find_name(EN_TO_CODE, n)) return std::string(*code);
  if (auto code = find_name(ISO3, n)) return std::string(*code);
  // Names in every interface language; both sides go through the same case mapping, so a model
  // that writes "İngilizce" or "НЕМЕЦКИЙ" still matches.
  for (const auto& row : LANG_NAMES)
    for (const auto& [code, lang] : row.names)
      if (py_lower(lang) == n) return std::string(code);
  return std::nullopt;
}

std::string lang_short(std::string_view code_or_raw) {
  if (code_or_raw.empty()) return "";
  const std::string v = py_lower(py_strip(code_or_raw));
  if (auto code = lang_code(v)) return py_upper(*code);
  if (auto code = find_name(EXTRA_CODES, v)) return py_upper(*code);
  return py_upper(utf8_cut(v, 3));
}

std::string lang_name(std::string_view code_or_raw, std::string_view ui) {
  if (code_or_raw.empty()) return "";
  if (auto name = find_name(row_or_english(ui).names, code_or_raw)) return std::string(*name);
  return std::string(code_or_raw);
}

std::vector<std::string> reply_lang_order(std::string_view ui) {
  const LangNamesRow& row = row_or_english(ui);
  std::vector<std::pair<std::string_view, std::string_view>> others;  // name, code
  for (const auto& [code, english] : LANG_EN) {
    (void)english;
    if (code == "en") continue;
    others.emplace_back(find_name(row.names, code).value_or(code), code);
  }
  // string_view compares bytes as unsigned char, and UTF-8 byte order is code point order.
  std::stable_sort(others.begin(), others.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> order{"en"};
  for (const auto& [name, code] : others) order.emplace_back(code);
  return order;
}

std::string system_ui_lang(Platform& platform) {
  std::optional<std::string> locale;
  try {
    locale = platform.ui_locale();
  } catch (...) {
    // The interface language is only a default; a failing query must not stop the start.
  }
  if (!locale) return "en";
  // "de_DE.UTF-8", "pt-BR", "uk_UA@euro", a LANGUAGE list "de:en": the language part comes first.
  const std::string_view name = *locale;
  const std::string lang = py_lower(name.substr(0, name.find_first_of("_-.@:")));
  return is_ui_lang(lang) ? lang : "en";
}

}  // namespace qm
