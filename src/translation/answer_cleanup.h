// Turning loose model answers into something the operations can use, and keeping player text from
// breaking out of its frame.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/regex.h"

namespace qm {

// The compiled patterns, built once on first use and only read afterwards (any thread).
const Regex& THINK_RX();     // <think>...</think>, shortest, across lines
const Regex& TAGS_RX();      // a chat or context frame tag, any case, blanks inside the brackets
const Regex& FENCE_RX();     // a code fence at the very start or end
const Regex& JSON_OBJ_RX();  // first "{" to last "}"
const Regex& REFUSAL_RX();   // refusals and "as an AI" talk, English and Russian, any case

// The answer's JSON object, or the marker {"_raw": cleaned text} when none can be read.
Json parse_json(std::string_view text);
// A plain answer without fences, surrounding straight/guillemet quotes and white space.
std::string clean_text(std::string_view text);
// Without frame tags; repeated until nothing changes, so "</ch</chat>at>" cannot rebuild a tag.
std::string _clean_tags(std::string_view s);
// A refusal, or an answer far longer than its source.
bool looks_refused(const std::optional<std::string>& src, const std::optional<std::string>& out);
// The English name of a language code for a prompt; other text unchanged; fallback when empty.
std::optional<std::string> _lang_en(const std::optional<std::string>& code_or_raw,
                                    const std::optional<std::string>& fallback = std::nullopt);

// What the local and OpenAI-compatible transports do with the model's content before parsing:
// every reasoning block removed, white space trimmed.
std::string strip_think(std::string_view content);
// The chat call's result from the answer text: parse_json's object or clean_text's text.
Json chat_answer(std::string_view text, bool as_json);

}  // namespace qm
