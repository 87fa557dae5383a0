/*
 * Clears the clipboard before appending, since Tk's append only adds to it.
 */
#include "ui/reply/clipboard.h"

#include "tk/tk.h"

namespace qm {

void to_clipboard(Tk& tk, std::string_view text) {
  tk.call({"clipboard", "clear"});
  tk.call({"clipboard", "append", "--", text});
}

}  // namespace qm
