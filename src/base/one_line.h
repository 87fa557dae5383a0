// Text that must stay one line of plain text wherever it goes, such as a chat line handed to the
// game through the clipboard, where a second line would be sent as a chat command of its own.
#pragma once
#include <string>
#include <string_view>

namespace qm {

// text with every control character (C0, DEL, C1) and every line or paragraph separator replaced
// by one blank; CR LF counts as one line end and gives one blank. Ill-formed bytes become U+FFFD,
// so the result is valid UTF-8.
std::string one_line(std::string_view text);

}  // namespace qm
