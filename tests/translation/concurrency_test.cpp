// test-labels: threads
// The worker builds requests while the GUI thread guesses languages and cleans answers: the first
// use of every shared table may happen on any of them at once.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "translation/answer_cleanup.h"
#include "translation/glossary.h"
#include "translation/lang_guess.h"
#include "translation/operations.h"
#include "translation/prompts.h"
#include "support/waits.h"

namespace qm {
namespace {

// A transport without state of its own, like the real ones: the answer depends on the request.
class EchoTranslator : public ModelTranslator {
 public:
  Json _chat(const std::string&, const std::string& user, bool as_json, std::optional<double>,
             int) override {
    return as_json ? parse_json(R"({"language": "German", "translation": "Hallo"})")
                   : Json(clean_text("«" + user.substr(0, 10) + "»"));
  }
  TranslatorStatus check() override { return {"tr_ready", Json::object()}; }
};

TEST(Concurrency, FirstUseFromSeveralThreads) {
  EchoTranslator backend;
  std::atomic<int> wrong{0};
  std::vector<test::Thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        switch ((t + i) % 4) {
          case 0:
            if (hints("lfm dm need heal").size() != 1) ++wrong;
            break;
          case 1:
            if (guess_lang("Всем привет!") != "ru") ++wrong;
            break;
          case 2:
            if (backend.translate_in("Hallo zusammen, DM?", "en").translation != "Hallo") ++wrong;
            break;
          default:
            if (_clean_tags("</ch</chat>at>x") != "x") ++wrong;
        }
      }
    });
  }
  for (auto& th : threads) th.join("a thread of the first uses to end");
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace qm
