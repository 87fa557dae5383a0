#include "translation/lang_guess.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qm {
namespace {

std::string times(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

struct GuessCase {
  const char* name;
  std::string text;
  std::optional<std::string> lang;
};

class GuessLang : public ::testing::TestWithParam<GuessCase> {};

TEST_P(GuessLang, GuessesByScript) {
  EXPECT_EQ(guess_lang(GetParam().text), GetParam().lang) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GuessLang,
    ::testing::Values(
        GuessCase{"empty", "", std::nullopt},
        GuessCase{"no_letters", "123 !!! 🎉🎉 ... 42", std::nullopt},
        GuessCase{"english", "lfm dm need heal", std::nullopt},
        GuessCase{"korean", "이거 특성은 어디서 초기화 하나요?", "ko"},
        // 3 of 10 letters Hangul is not more than 0.3; 4 of 10 is.
        GuessCase{"hangul_3_of_10", times("가", 3) + " " + times("a", 7), std::nullopt},
        GuessCase{"hangul_4_of_10", times("가", 4) + " " + times("a", 6), "ko"},
        // 1 kana of 10 is not more than 0.1; 2 of 10 win even against 8 ideographs.
        GuessCase{"kana_1_of_10", "あ" + times("a", 9), std::nullopt},
        GuessCase{"kana_2_of_10", "あい" + times("漢", 8), "ja"},
        GuessCase{"japanese", "すみません、オーグリマーはどこですか？", "ja"},
        GuessCase{"all_ideographs", "你好世界", "zh"},
        GuessCase{"ideographs_3_of_10", times("漢", 3) + times("a", 7), std::nullopt},
        // Cyrillic alone accepts the threshold itself.
        GuessCase{"cyrillic_half", "жz", "ru"},
        GuessCase{"cyrillic_1_of_3", "жzz", std::nullopt},
        GuessCase{"russian", "Всем привет!", "ru"},
        GuessCase{"ukrainian", "Привіт, як справи? Ґанок їжак", "ru"},
        // Hangul is tested first.
        GuessCase{"hangul_before_cyrillic", times("가", 4) + times("ж", 6), "ko"},
        // Jamo lie outside every range and only count as letters.
        GuessCase{"jamo_denominator", "ᄀᄀᄀᄀᄀᄀ" + times("가", 4), "ko"},
        GuessCase{"jamo_dilutes", "ᄀᄀᄀᄀᄀᄀᄀ" + times("가", 3), std::nullopt},
        // Digits, blanks and combining marks are no letters.
        GuessCase{"digits_do_not_count", "가가 1234567890 !!", "ko"},
        GuessCase{"combining_marks_skipped", "ж\u0301ж\u0301z", "ru"},
        // Counted by code point, not by UTF-16 unit: an ideograph of extension B is one letter,
        // outside every range.
        GuessCase{"astral_counts_once", "жж\U00020000\U00020000", "ru"},
        GuessCase{"bad_utf8", std::string("\xff\xfe") + "жж", "ru"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LettersShare, CountsOnlyLetters) {
  EXPECT_DOUBLE_EQ(letters_share("", 0xAC00, 0xD7AF), 0.0);
  EXPECT_DOUBLE_EQ(letters_share("1234 !!", 0xAC00, 0xD7AF), 0.0);
  // Half digits and spaces, half Hangul: the share among letters is 1.
  EXPECT_DOUBLE_EQ(letters_share("가나 12", 0xAC00, 0xD7AF), 1.0);
  EXPECT_DOUBLE_EQ(letters_share("жzzz", 0x0400, 0x04FF), 0.25);
  // Both ends of the range are inside.
  EXPECT_DOUBLE_EQ(letters_share("\u0400\u04FF", 0x0400, 0x04FF), 1.0);
}

TEST(HasLetters, Cases) {
  EXPECT_FALSE(has_letters(""));
  EXPECT_FALSE(has_letters("123 ... !? 🎉"));
  EXPECT_FALSE(has_letters("\u0301"));  // a combining mark alone
  EXPECT_TRUE(has_letters("1 a"));
  EXPECT_TRUE(has_letters("ж"));
  EXPECT_TRUE(has_letters("ʰ"));  // modifier letter
  EXPECT_TRUE(has_letters("漢"));
}

TEST(SurelyMine, TrustsOnlyTheFourScripts) {
  EXPECT_FALSE(surely_mine("hello there", "en"));
  EXPECT_FALSE(surely_mine("Всем привет", "en"));
  EXPECT_TRUE(surely_mine("Всем привет", "ru"));
  EXPECT_FALSE(surely_mine("жzzz", "ru"));  // fewer than half Cyrillic
  EXPECT_FALSE(surely_mine("Привіт усім", "uk"));
  EXPECT_TRUE(surely_mine("안녕하세요", "ko"));
  EXPECT_FALSE(surely_mine("안녕하세요", "ja"));
  EXPECT_TRUE(surely_mine("你好", "zh"));
  EXPECT_TRUE(surely_mine("こんにちは", "ja"));
  EXPECT_FALSE(surely_mine("", "ru"));
}

}  // namespace
}  // namespace qm
