// What the chat view asks of the reply composer, which stands above it: the reply target and the
// clicks and menu items that change it.
#pragma once
#include <optional>
#include <string>

#include "app/records.h"

namespace qm {

// Channel: the reply goes to the target's chat; whisper: to its sender alone.
enum class ReplyMode { chan, whisper };

class ReplyTarget {
 public:
  virtual ~ReplyTarget() = default;
  virtual const Msg* target() const = 0;
  virtual void set_target(MsgPtr m, bool manual = true, std::optional<ReplyMode> mode = std::nullopt) = 0;
  virtual void click_message(const MsgPtr& m) = 0;
  virtual void reply_whisper(const MsgPtr& m) = 0;
  // Whether a reply to m can switch between its chat and a whisper.
  virtual bool _can_switch(const Msg* m) const = 0;
  virtual void _to_clipboard(const std::string& text) = 0;
};

}  // namespace qm
