#include <gtest/gtest.h>

#include "base/utf8.h"
#include "ui/window/lang_labels.h"
#include "ui/window/wrap_lengths.h"

namespace qm {
namespace {

TEST(WrapLengths, FollowTheWidgetWidths) {
  EXPECT_EQ(result_wraplength(400), 376);
  EXPECT_EQ(suggestion_wraplength(400), 360);
  EXPECT_EQ(result_wraplength(300), 276);  // the window's minimum width keeps both positive
  EXPECT_EQ(suggestion_wraplength(300), 260);
  const struct {
    int width, banner;
  } banner[] = {{300, 292}, {100, 120}, {128, 120}, {129, 121}, {0, 120}};
  for (const auto& c : banner) EXPECT_EQ(banner_wraplength(c.width), c.banner) << c.width;
  const struct {
    int width, steps;
  } onboarding[] = {{1000, 800}, {274, 220}, {275, 220}, {276, 220}, {279, 223}, {1, 220}};
  for (const auto& c : onboarding) EXPECT_EQ(onboarding_wraplength(c.width), c.steps) << c.width;
}

// A proportional stand-in for a menu font: capitals 9 px, other letters 6, space 3, hair space 1.
int measure(const std::string& text) {
  int w = 0;
  for (char32_t c : utf8_decode(text)) w += c == U' ' ? 3 : c == U'\u200A' ? 1 : (c >= U'A' && c <= U'Z') ? 9 : 6;
  return w;
}

TEST(LangLabels, NamesStartAtOneColumn) {
  const std::vector<std::string> codes{"en", "de", "zh", "xx"};
  const auto labels = lang_label_texts(codes, "en", measure);
  ASSERT_EQ(labels.size(), 4u);
  const int col = 18 + 9;  // widest code plus three spaces
  for (const auto& [code, label] : labels) {
    const std::string prefix = label.substr(0, label.find_first_not_of(" \xE2\x80\x8A", 2));
    EXPECT_LE(measure(prefix), col) << code;
    EXPECT_GT(measure(prefix + "\xE2\x80\x8A"), col) << code;  // short of the column by less than a hair space
  }
  EXPECT_EQ(labels[0].first, "en");
  EXPECT_EQ(labels[0].second.substr(0, 2), "EN");
  EXPECT_NE(labels[0].second.find("English"), std::string::npos);
  // An unknown code stands for itself twice: padded in capitals, then as given.
  EXPECT_EQ(labels[3].second.substr(0, 2), "XX");
  EXPECT_EQ(labels[3].second.substr(labels[3].second.size() - 2), "xx");
}

TEST(LangLabels, NarrowCodesGetMorePadding) {
  // A three-letter code sets the column; a two-letter one makes up the difference with spaces.
  const auto labels = lang_label_texts({"pt", "ukr"}, "en", measure);
  auto spaces = [](const std::string& label) {
    std::size_t n = 0;
    for (std::size_t i = label.find(' '); i < label.size() && label[i] == ' '; ++i) ++n;
    return n;
  };
  EXPECT_GT(spaces(labels[0].second), spaces(labels[1].second));
}

TEST(LangLabels, ZeroWidthSpacesEndTheLoops) {
  const auto labels = lang_label_texts({"en", "de"}, "en", [](const std::string&) { return 0; });
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0].second.rfind("EN ", 0), 0u);
  EXPECT_TRUE(lang_label_texts({}, "en", measure).empty());
}

}  // namespace
}  // namespace qm
