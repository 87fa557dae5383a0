// test-labels: threads
#include "settings/i18n.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "support/placeholder_braces.h"
#include "support/waits.h"

namespace qm {
namespace {

using test::only_placeholder_braces;

TEST(TrConstruction, UnknownLanguagesBecomeEnglish) {
  for (std::optional<std::string_view> ui : {std::optional<std::string_view>("xx"),
                                             std::optional<std::string_view>(""),
                                             std::optional<std::string_view>(std::nullopt),
                                             std::optional<std::string_view>("DE")}) {
    const Tr tr(ui);
    EXPECT_EQ(tr.ui(), "en") << ui.value_or("(none)");
    EXPECT_EQ(tr.loc(), nullptr);
  }
  EXPECT_EQ(Tr().ui(), "en");
  const Tr ru("ru");
  EXPECT_EQ(ru.ui(), "ru");
  EXPECT_EQ(ru.loc(), nullptr);
  const Tr de("de");
  EXPECT_EQ(de.ui(), "de");
  EXPECT_EQ(de.loc(), &locale_de());
  for (const auto& entry : LOCALES) EXPECT_EQ(Tr(entry.code).loc(), &entry.table());
}

TEST(TrWording, FillsNamedValuesOrLeavesTheTextAlone) {
  const Tr en("en");
  EXPECT_EQ(en("lang_btn", {{"lang", "DE"}}), "language: DE");
  EXPECT_EQ(en("lang_btn"), "language: {lang}");
  EXPECT_EQ(en("tr_oa_busy", {{"retry_after", 2.5}}),
            "OpenAI request limit reached (per minute or per day) or the service is busy");
  EXPECT_EQ(en("ctx_n", {{"n", 7}}), "7 msgs");
  EXPECT_EQ(en("tr_no_model", {{"m", "gemma"}}), "model gemma is not downloaded (ollama pull gemma)");
  // Inserted text is never searched again: a sender named "{chan}" stays literal.
  EXPECT_EQ(en("reply_to", {{"name", "{chan}"}, {"chan", "Guild"}, {"lang", " · DE"}}),
            "Reply → {chan} · Guild · DE");
  EXPECT_EQ(en("tr_err_http", {{"code", 503}, {"detail", "busy"}}),
            "Ollama returned error 503: busy");
  EXPECT_EQ(en.format("tr_cloud_err", {{"e", "bad_code"}}),
            "the translation server returned an error: bad_code");
  EXPECT_EQ(en.format("tr_cloud_err", {}), "the translation server returned an error: {e}");

  const std::string title = en("err_title");
  EXPECT_EQ(title, "The program crashed.\nDetails in the file:\n");
  EXPECT_EQ(Tr("ru")("err_title").back(), '\n');

  EXPECT_EQ(Tr("ru")("lang_btn", {{"lang", "немецкий"}}), "язык: немецкий");
}

TEST(TrWording, MissingValueNamesThePlaceholder) {
  const Tr en("en");
  try {
    en("reply_to", {{"name", "Bob"}, {"lang", ""}});
    FAIL() << "no error";
  } catch (const MissingPlaceholder& e) {
    EXPECT_EQ(e.name(), "chan");
  }
  EXPECT_THROW(en.format("tr_oa_http", {{"code", "500"}}), MissingPlaceholder);
}

TEST(TrWording, UnknownKeyFailsInEveryLanguageAndNamesTheKey) {
  // A locale table that holds the key does not make it valid.
  LocaleTable table;
  table.S["no_such_key"] = "Gibt es nicht";
  std::vector<Tr> all{Tr("ru"), Tr("en"), Tr("de", table)};
  for (const auto& entry : LOCALES) all.emplace_back(entry.code);
  for (const Tr& tr : all) {
    try {
      tr("no_such_key");
      FAIL() << tr.ui();
    } catch (const UnknownTextKey& e) {
      EXPECT_EQ(e.key(), "no_such_key");
      EXPECT_NE(std::string(e.what()).find("no_such_key"), std::string::npos);
    }
  }
}

TEST(TrWording, LocaleGapsFallBackToEnglish) {
  LocaleTable table;
  table.S["save"] = "Speichern";
  table.TYPES[7] = "Gildenchat";
  table.SHORT[7] = "Gilde";
  const Tr tr("de", table);
  EXPECT_EQ(tr("save"), "Speichern");
  EXPECT_EQ(tr("cancel"), "Cancel");
  EXPECT_EQ(tr("lang_btn", {{"lang", "DE"}}), "language: DE");
  EXPECT_EQ(tr.type_name(7), "Gildenchat");
  EXPECT_EQ(tr.type_name(6), "Raid");
  EXPECT_EQ(tr.short_label(7), "Gilde");
  EXPECT_EQ(tr.short_label(16), "Raid Warning");
  EXPECT_EQ(tr.short_label(30), "");
  EXPECT_THROW(tr.type_name(30), UnknownChatType);
}

TEST(TrChatTypes, NamesAndShortLabels) {
  EXPECT_EQ(Tr("en").type_name(7), "Guild Ruvi");
  EXPECT_EQ(Tr("ru").type_name(7), "Гильдия");
  EXPECT_EQ(Tr("ru").type_name(18), "Автоответ «Отошёл / Не беспокоить»");
  try {
    Tr("en").type_name(30);
    FAIL() << "no error";
  } catch (const UnknownChatType& e) {
    EXPECT_EQ(e.code(), 30);
    EXPECT_NE(std::string(e.what()).find("30"), std::string::npos);
  }
  EXPECT_EQ(Tr("ru").short_label(12), "BNet");
  EXPECT_EQ(Tr("en").short_label(12), "BNet");
  EXPECT_EQ(Tr("ru").short_label(16), "Объявление");
  EXPECT_EQ(Tr("en").short_label(10), "Instance");
  EXPECT_EQ(Tr("ru").short_label(30), "");
  EXPECT_EQ(Tr("en").short_label(0), "");
  for (const auto& entry : LOCALES) EXPECT_EQ(Tr(entry.code).short_label(30), "") << entry.code;
}

TEST(ChatTables, CodesItemsAndShortLabelsAgree) {
  std::vector<int> codes;
  for (const auto& row : TYPES) {
    codes.push_back(row.code);
    EXPECT_EQ(row.color.size(), 6u) << row.code;
    EXPECT_EQ(row.color.find_first_not_of("0123456789abcdef"), std::string_view::npos) << row.code;
    for (std::string_view lang : {"ru", "en"})
      EXPECT_TRUE(short_label(lang, row.code).has_value()) << lang << " " << row.code;
  }
  std::vector<int> one_to_29(29);
  for (int i = 0; i < 29; ++i) one_to_29[i] = i + 1;
  EXPECT_EQ(codes, one_to_29);
  EXPECT_FALSE(is_chat_type(30));
  EXPECT_FALSE(is_chat_type(0));

  // CHAT_CODES is every covered code plus the numbered channels, ascending; no system or
  // creature type among them.
  std::set<int> covered{9};
  for (const auto& item : CHAT_ITEMS) {
    EXPECT_TRUE(item.covers(item.head));
    for (int code : item.codes()) EXPECT_TRUE(covered.insert(code).second) << "twice: " << code;
  }
  EXPECT_EQ(CHAT_CODES.size(), 22u);
  EXPECT_EQ(std::vector<int>(CHAT_CODES.begin(), CHAT_CODES.end()),
            std::vector<int>(covered.begin(), covered.end()));
  for (int code = 20; code <= 26; ++code)
    EXPECT_EQ(std::count(CHAT_CODES.begin(), CHAT_CODES.end(), code), 0) << code;
  EXPECT_EQ(CHAT_ITEMS[7].head, 12);
  EXPECT_EQ(std::vector<int>(CHAT_ITEMS[7].codes().begin(), CHAT_ITEMS[7].codes().end()),
            (std::vector<int>{12, 13}));
  EXPECT_TRUE(OTHER_ITEMS.empty());
}

TEST(StringTable, KeysUniqueAndPlaceholdersSound) {
  // The brace check itself must catch what fill would mangle.
  for (std::string_view bad : {"a {b", "a } b", "{}", "{Name}", "{{n}}", "{n"})
    EXPECT_FALSE(only_placeholder_braces(bad)) << bad;
  EXPECT_TRUE(only_placeholder_braces("{n} msgs · {detail_x}"));

  const std::set<std::string> allowed{"name", "chan", "lang", "n", "m", "code", "detail", "e",
                                      "dest", "v"};
  std::set<std::string_view> keys;
  for (const auto& entry : S) {
    EXPECT_TRUE(keys.insert(entry.key).second) << "duplicate " << entry.key;
    EXPECT_EQ(find_text(entry.key), &entry);
    EXPECT_FALSE(entry.ru.empty()) << entry.key;
    EXPECT_FALSE(entry.en.empty()) << entry.key;
    const auto en = placeholders(entry.en);
    const auto ru = placeholders(entry.ru);
    EXPECT_EQ(std::set<std::string>(ru.begin(), ru.end()),
              std::set<std::string>(en.begin(), en.end()))
        << entry.key;
    for (const auto& name : en) EXPECT_TRUE(allowed.count(name)) << entry.key << ": " << name;
    for (std::string_view text : {entry.ru, entry.en})
      EXPECT_TRUE(only_placeholder_braces(text)) << entry.key << ": " << text;
  }
  EXPECT_EQ(S.size(), 188u);
  EXPECT_EQ(S.front().key, "mode_full");
  EXPECT_EQ(S.back().key, "err_title");
  EXPECT_EQ(find_text("nope"), nullptr);
}

// The worker words errors through the Tr it read while the GUI thread replaces the shared one.
TEST(TrSharing, HolderKeepsItsTrAfterTheOwnerReplacesIt) {
  TrHolder current(make_tr("ru"));
  test::Latch holding(1), replaced(1);
  std::string worded;
  test::Thread worker([&] {
    TrPtr mine = current.load();
    holding.count_down();
    replaced.wait("the test to replace the shared text object");
    worded = (*mine)("tr_cloud_err", {{"e", "x"}});
  });
  holding.wait("the worker to take the text object");
  std::weak_ptr<const Tr> old = current.load();
  current.store(make_tr("en"));
  EXPECT_FALSE(old.expired());  // only the worker owns it now
  replaced.count_down();
  worker.join("the worker to word its error");
  EXPECT_EQ(worded, "сервер перевода вернул ошибку: x");
  EXPECT_TRUE(old.expired());  // the worker's copy was the last owner
  EXPECT_EQ(current.load()->ui(), "en");
}

TEST(TrSharing, ReadersRaceWithReplacement) {
  TrHolder current(make_tr("en"));
  std::atomic<bool> stop{false};
  std::vector<test::Thread> readers;
  std::atomic<int> bad{0};
  constexpr int kReaders = 4;
  test::Latch started(kReaders);
  for (int r = 0; r < kReaders; ++r) {
    readers.emplace_back([&] {
      bool first = true;
      while (!stop.load()) {
        TrPtr tr = current.load();
        const std::string text = (*tr)("upd_new", {{"v", "2.0"}});
        if (text.find("2.0") == std::string::npos) ++bad;
        if (tr->type_name(3).empty()) ++bad;
        if (std::exchange(first, false)) started.count_down();
      }
    });
  }
  started.wait("every reader to be in its loop before the replacements begin");
  for (int i = 0; i < 200; ++i) current.store(make_tr(NATIVE[i % NATIVE.size()].first));
  stop = true;
  for (auto& t : readers) t.join("a reader to end after the stop");
  EXPECT_EQ(bad.load(), 0);
}

}  // namespace
}  // namespace qm
