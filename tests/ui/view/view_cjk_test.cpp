// test-labels: gui
// Chat across languages on a plain Debian machine: Japanese, Korean and Chinese lines in the chat
// view of the running application with the program's own fonts. The interface font has no such
// glyphs, so Tk's fallback through fontconfig must find an installed font that has them; without
// one Tk draws empty boxes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fontconfig/fontconfig.h>

// Last: it brings Xlib's macros.
#include "support/app_on_x.h"
#include "support/chat_pipeline_access.h"
#include "support/chat_view_access.h"

namespace qm {
namespace {

// Whether fontconfig knows family as a font that covers language lang.
bool covers(const std::string& family, const char* lang) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcLangSet* langs = FcLangSetCreate();
  FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>(lang));
  FcPatternAddLangSet(pattern, FC_LANG, langs);
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* found = FcFontList(nullptr, pattern, objects);
  const bool any = found && found->nfont > 0;
  if (found) FcFontSetDestroy(found);
  FcObjectSetDestroy(objects);
  FcLangSetDestroy(langs);
  FcPatternDestroy(pattern);
  return any;
}

class ViewCjk : public test::AppOnX {};

TEST_F(ViewCjk, JapaneseKoreanAndChineseLinesFindAFontThatDrawsThem) {
  // The program's own fonts, as the build puts them beside the program.
  const char* bin = std::getenv("QM_BINARY_DIR");
  ASSERT_NE(bin, nullptr);
  const std::filesystem::path fonts = std::filesystem::path(bin) / "bin" / "fonts";
  if (!std::filesystem::exists(fonts)) GTEST_SKIP() << "the program's fonts folder is not built";
  std::filesystem::create_directories(dir / "program");
  std::filesystem::copy(fonts, dir / "program" / "fonts", std::filesystem::copy_options::recursive);
  Json s = DEFAULTS();
  s["geometry"] = "520x560+40+40";
  open_app(s);
  const struct {
    const char* lang;
    int code;
    const char* sender;
    const char* text;
    const char* sample;  // a character of the text that only this language's fonts have
  } lines[] = {
      {"ja", 3, "さくら", "すみません、オーグリマーはどこですか？", "す"},
      {"ko", 1, "데피아즈단추노꾼", "이거 특성은 어디서 초기화 하나요?", "특"},
      {"zh", 1, "小龙", "有人一起去死亡矿井吗？这里怎么走", "这"},
  };
  for (const auto& l : lines) ChatPipelineTestAccess::incoming(app->pipeline()).put(frame(l.code, l.sender, l.text));
  app->_poll_once();
  Tk& tk = app->root();
  ASSERT_TRUE(pump([&] { return tk.call({widgets_of(app->view()).text, "search", "--", lines[2].text, "1.0"}) != ""; }));

  // The chat view, the reply area and the suggestions draw with these.
  for (const char* font : {"f_main", "f_small", "f_meta"}) {
    const std::string base = tk.call({"font", "actual", font, "-family"});
    for (const auto& l : lines) {
      SCOPED_TRACE(std::string(font) + " " + l.lang);
      const std::string used = tk.call({"font", "actual", font, "-family", "--", l.sample});
      EXPECT_NE(used, base) << "the interface font has no such glyph; Tk found nothing better";
      EXPECT_TRUE(covers(used, l.lang)) << used << " does not cover " << l.lang;
    }
  }
}

}  // namespace
}  // namespace qm
