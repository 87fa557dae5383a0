#include "app/records.h"

namespace qm {

std::string_view state_name(MsgState state) {
  switch (state) {
    case MsgState::none: return "none";
    case MsgState::pending: return "pending";
    case MsgState::done: return "done";
    case MsgState::skip: return "skip";
    case MsgState::error: return "error";
    case MsgState::later: return "later";
    case MsgState::paused: return "paused";
  }
  return "?";
}

}  // namespace qm
