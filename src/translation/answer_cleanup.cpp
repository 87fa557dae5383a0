#include "translation/answer_cleanup.h"

#include "base/pytext.h"
#include "base/utf8.h"
#include "settings/languages.h"

namespace qm {

const Regex& THINK_RX() {
  static const Regex rx("<think>.*?</think>", Regex::DOTALL);
  return rx;
}

const Regex& TAGS_RX() {
  static const Regex rx(R"(</?\s*(chat|context)\s*>)", Regex::IGNORECASE);
  return rx;
}

const Regex& FENCE_RX() {
  static const Regex rx(R"(^```[a-zA-Z]*\s*|\s*```$)");
  return rx;
}

const Regex& JSON_OBJ_RX() {
  static const Regex rx(R"(\{.*\})", Regex::DOTALL);
  return rx;
}

const Regex& REFUSAL_RX() {
  static const Regex rx(
      R"(\bas an ai\b|\b(?:ai|large) language model\b|i'?m sorry,? but i (?:can(?:no|')t|am unable|won'?t))"
      R"(|\bi can(?:no|')t (?:assist|help) with (?:that|this) request|against (?:my|openai'?s?) (?:guidelines|policy))"
      R"(|как (?:ии|искусственный интеллект|языковая модель)|извините, но я не могу)"
      R"(|(?:я|мне) не (?:могу|разрешено) (?:создавать|генерировать) такой)",
      Regex::IGNORECASE);
  return rx;
}

namespace {

std::string unfence(std::string_view text) {
  return py_strip(FENCE_RX().sub("", py_strip(text)));
}

}  // namespace

Json parse_json(std::string_view text) {
  const std::string t = unfence(text);
  std::string_view found;
  if (auto m = JSON_OBJ_RX().search(t)) found = m->group();
  // The whole text first, then the object cut out of surrounding prose.
  for (std::string_view candidate : {std::string_view(t), found}) {
    if (candidate.empty()) continue;
    if (auto v = json_load(candidate); v && v->is_object()) return *v;
  }
  return Json{{"_raw", t}};
}

std::string clean_text(std::string_view text) {
  std::string t = unfence(text);
  return py_strip(py_strip_chars(t, "\"«»"));
}

std::string _clean_tags(std::string_view s) {
  std::string out(s);
  // One pass can join the halves of a split tag into a new one; stop only when nothing is left.
  for (;;) {
    std::string next = TAGS_RX().sub("", out);
    if (next == out) return out;
    out = std::move(next);
  }
}

bool looks_refused(const std::optional<std::string>& src, const std::optional<std::string>& out) {
  const std::string o = out.value_or("");
  if (o.empty()) return false;
  const std::string s = src.value_or("");
  if (REFUSAL_RX().search(o) && !REFUSAL_RX().search(s)) return true;
  const std::size_t src_len = utf8_length(s);
  return utf8_length(o) > std::max(4 * src_len, src_len + 250);
}

std::optional<std::string> _lang_en(const std::optional<std::string>& code_or_raw,
                                    const std::optional<std::string>& fallback) {
  if (!code_or_raw || code_or_raw->empty()) return fallback;
  if (auto name = lang_en_name(*code_or_raw)) return std::string(*name);
  return code_or_raw;
}

std::string strip_think(std::string_view content) { return py_strip(THINK_RX().sub("", content)); }

Json chat_answer(std::string_view text, bool as_json) {
  return as_json ? parse_json(text) : Json(clean_text(text));
}

}  // namespace qm
