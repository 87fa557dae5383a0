// What the models are told: the system prompts, and a user message that fences the player's text
// in <chat> tags so that a model takes it as text to handle, never as orders.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "translation/translator.h"

namespace qm {

// Fixed sentences joined into the templates (none of them holds a brace).
extern const std::string GUARD;
extern const std::string GUARD_SUGGEST;
extern const std::string GAME_CTX;
extern const std::string STYLE_MIRROR;

// Templates with {name} placeholders and doubled literal braces.
extern const std::string INCOMING_PROMPT;      // {my}
extern const std::string REPLY_PROMPT_LANG;    // {lang}
extern const std::string REPLY_PROMPT_SAMPLE;  // {sample}
extern const std::string SUGGEST_PROMPT;       // {my}, {lang}

// Tone key -> the sentence it adds to the suggest prompt.
extern const std::vector<std::pair<std::string, std::string>> TONES;
// The sentence of a tone key; none for any other value.
std::optional<std::string> tone_sentence(std::string_view key);

// Output token limit per operation: "in" 800, "reply" 700, "suggest" 1200.
extern const std::map<std::string, int, std::less<>> MAX_OUT;

// Pieces of the user message.
extern const std::string CHAT_OPEN;        // after the label
extern const std::string CHAT_CLOSE;       // after the message
extern const std::string GLOSSARY_HEAD;    // before the hint lines
extern const std::string CONTEXT_OPEN;     // before the earlier lines
extern const std::string CONTEXT_CLOSE;    // after them
extern const std::string LIST_ITEM;        // "- " before each hint and earlier line

// The user message: the earlier lines first (context only), then the label `what` and the
// framed text, then hints for the game terms it names. Frame tags are taken out of the player's
// text and the earlier lines, so that nobody can close the frame early.
std::string with_context(std::string_view text, const OptContext& context, std::string_view what);

// The glossary hints for text, at most 6; empty when the glossary fails in any way.
std::vector<std::string> _glossary_hints(std::string_view text);

}  // namespace qm
