// Models answer loosely (fences, prose around the JSON, quotes, refusals); these routines give the
// operations one shape of answer, and keep frame tags out of player text.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/regex.h"

namespace qm {

// The compiled patterns, built once on first use and only read afterwards (any thread).
const Regex& THINK_RX();     // <think>...</think>, shortest, across lines
const Regex& TAGS_RX();      // <chat>, </Context >, and every other spelling a model accepts
const Regex& FENCE_RX();     // a code fence at the very start or end
const Regex& JSON_OBJ_RX();  // the widest {...} span: an object inside prose
const Regex& REFUSAL_RX();   // refusals and "as an AI" talk, English and Russian, any case

// The JSON object in an answer, also inside prose or a code fence; else {"_raw": the cleaned
// text}, which the operations take as an unreadable answer.
Json parse_json(std::string_view text);
// A plain answer as the user should see it: fences, white space and the quotes that models like
// to put around a translation ("..." and «...») removed at both ends.
std::string clean_text(std::string_view text);
// Without frame tags; repeated until nothing changes, so "</ch</chat>at>" cannot rebuild a tag.
std::string _clean_tags(std::string_view s);
// A refusal, or an answer far longer than its source.
bool looks_refused(const std::optional<std::string>& src, const std::optional<std::string>& out);
// Prompts name languages in English: a code becomes its name, anything else (a name already)
// passes unchanged; fallback when empty.
std::optional<std::string> _lang_en(const std::optional<std::string>& code_or_raw,
                                    const std::optional<std::string>& fallback = std::nullopt);

// What the local and OpenAI-compatible transports do with the model's content before parsing:
// every reasoning block removed, white space trimmed.
std::string strip_think(std::string_view content);
// The chat call's result from the answer text: parse_json's object or clean_text's text.
Json chat_answer(std::string_view text, bool as_json);

}  // namespace qm
