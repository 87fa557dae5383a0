// Switching the window manager's frame of a toplevel that may already be on screen.
#pragma once
#include <string>

namespace qm {

class Tk;

// Gives toplevel the window manager's frame (framed) or none (override-redirect). On X11 the
// attribute alone does nothing to a window on screen, and mapping it again before the window
// manager has let go of it leaves it unmapped; so a window on screen (or iconified) is withdrawn,
// Tk's events run until the window manager has taken its frame away (2 s at most), the attribute
// is switched and the window mapped again, unless keep_unmapped asks to leave it withdrawn. Any
// other window only gets the attribute. The X window, its opacity and its input shape stay.
// Throws TclError.
void switch_frame(Tk& tk, const std::string& toplevel, bool framed, bool keep_unmapped = false);

}  // namespace qm
