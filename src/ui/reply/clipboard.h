// The clipboard hand-off of a reply line. Tk serves the selection from this process, so the line
// can be pasted only while the program runs and its event loop turns.
#pragma once
#include <string_view>

namespace qm {

class Tk;

// Replaces the clipboard's content with text; a text that begins with "-" is still text, not an
// option. Throws TclError when Tk refuses.
void to_clipboard(Tk& tk, std::string_view text);

}  // namespace qm
