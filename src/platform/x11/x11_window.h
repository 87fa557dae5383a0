// Overlay window styles on X11, through Tk's own display connection on the GUI thread. X errors
// (a window that is already gone) come back as failures instead of ending the process.
#pragma once
#include <optional>
#include <string>

#include "platform/platform.h"

namespace qm {

class Tk;

namespace x11 {

// The X window id of a `winfo id` text ("0x00200003"); nullopt for anything else.
std::optional<unsigned long> parse_window_id(const std::string& text);

// The toplevel's own X window (`winfo id`); nullopt when it does not exist.
std::optional<unsigned long> client_window(Tk& tk, const std::string& toplevel);

// Tk's wrapper window around the toplevel's own window: the parent of `winfo id`. nullopt until
// Tk has wrapped it (at the first idle round after the toplevel was made), and on any failure.
std::optional<unsigned long> wrapper_window(Tk& tk, const std::string& toplevel);

bool set_no_activate(Tk& tk, const std::string& toplevel, bool on);
bool set_click_through(Tk& tk, const std::string& toplevel, bool on);
bool keep_on_top(Tk& tk, const std::string& toplevel, const OwnWindows& own);
std::optional<bool> compositor_present(Tk& tk);

}  // namespace x11
}  // namespace qm
