#include "base/one_line.h"

#include <gtest/gtest.h>

#include <string>

namespace qm {
namespace {

using namespace std::string_literals;

TEST(OneLine, ControlCharactersAndLineEndsBecomeBlanks) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"plain /w Name äö 😀", "plain /w Name äö 😀"},
      {"Evil\n/script Boom()", "Evil /script Boom()"},
      {"a\r\nb", "a b"},          // one line end
      {"a\n\rb", "a  b"},         // two
      {"a\r\rb", "a  b"},
      {"a\rb", "a b"},
      {"\n\n", "  "},
      {"a\tb\vc\fd", "a b c d"},
      {"\x00NUL"s, " NUL"},
      {"\x1b[31mred", " [31mred"},
      {"\x1c\x1d\x1e\x1f", "    "},
      {"a\x7f" "b", "a b"},
      {"a\u0085b\u009bc", "a b c"},  // NEL and CSI of the C1 set
      {"a\u2028b\u2029c", "a b c"},
      {"a\xff" "b", "a\uFFFDb"},     // a bad byte cannot smuggle anything through
      {"\xc2\x0a", "\uFFFD "},       // a lead byte does not swallow the line end after it
      // Format characters and other blanks are text: emoji sequences and names keep them.
      {"👩\u200d💻 a\u00a0b \u200e", "👩\u200d💻 a\u00a0b \u200e"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    const std::string out = one_line(c.in);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(one_line(out), out) << "a second pass changes nothing";
  }
}

}  // namespace
}  // namespace qm
