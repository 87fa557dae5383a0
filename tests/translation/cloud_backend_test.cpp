// test-labels: threads
// The relay back-end against a stand-in for /v1/translate: the request of each operation, the
// relay's error words, and the status record handed from the worker to the GUI thread whole.
#include "translation/cloud.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/fake_service.h"
#include "support/translator_checks.h"
#include "support/waits.h"

namespace qm {
namespace {

using test::Answer;
using test::error_of;
using test::FakeService;
using test::json_answer;
using test::raw_answer;

// Written in the upper-case form that the Authorization header must carry, so the first test can
// pass it in lower case with blanks and still compare against this value.
const std::string CODE = "QM-7F3K-92XA";

// gtest builds a new fixture for each test, so the service's request count starts from zero every
// time. The translators live in the test bodies and are gone before the service is.
struct CloudFixture : ::testing::Test {
  FakeService s;
  // The added slash makes every test that uses this helper depend on the translator trimming its
  // base address.
  CloudTranslator make(const OptText& code = CODE, const std::string& version = "0.23.1") {
    return CloudTranslator(s.base() + "/", code, version);
  }
  // The one registered answer serves any number of requests, and a later call takes its place.
  // Tests use this to change the relay's behaviour between two calls on the same translator.
  void answer(Answer a) { s.on("POST", "/v1/translate", {std::move(a)}); }
};

TEST_F(CloudFixture, EachOperationSendsItsMembersWithTheCodeAndVersion) {
  // A single body holds the members of all three operations, so each must pick out its own and
  // ignore the rest.
  answer(json_answer(200, Json{{"translation", "Hi!"}, {"lang", "de"}, {"text", "Hallo!"},
                               {"options", Json::array({{{"reply", "Klar"}, {"mine", "Sure"}}})}}));
  // Blanks and repeated slashes around the address, and blanks and lower case in the code, must
  // all be gone before the first request.
  CloudTranslator t(" " + s.base() + "// ", "  qm-7f3k-92xa \n", "0.23.1");
  EXPECT_EQ(t.url(), s.base());

  EXPECT_EQ(t.translate_in("Hallo", "en", ChatContext{"Bob: hi"}), (TranslateInResult{"Hi!", "de"}));
  auto req = s.last();
  EXPECT_EQ(req.method, "POST");
  EXPECT_EQ(req.target, "/v1/translate");
  EXPECT_EQ(req.header("Content-Type"), "application/json");
  EXPECT_EQ(req.header("X-App-Version"), "0.23.1");
  EXPECT_EQ(req.header("Authorization"), "Bearer " + CODE);
  EXPECT_EQ(json_dump(req.json()), json_dump(Json{{"op", "in"}, {"text", "Hallo"}, {"my", "en"}, {"context", {"Bob: hi"}}}));

  // An argument that is not given goes out as an explicit null rather than being left out, here
  // for sample and context.
  EXPECT_EQ(t.translate_reply("sure", "de", std::nullopt, "en"), "Hallo!");
  EXPECT_EQ(json_dump(s.last().json()),
            json_dump(Json{{"op", "reply"}, {"text", "sure"}, {"lang", "de"}, {"sample", nullptr}, {"my", "en"}, {"context", nullptr}}));

  EXPECT_EQ(t.suggest("Hallo", std::nullopt, "en", std::nullopt, std::vector<std::string>{"Hi"}, "polite"),
            (std::vector<Suggestion>{{"Klar", "Sure"}}));
  EXPECT_EQ(json_dump(s.last().json()),
            json_dump(Json{{"op", "suggest"}, {"text", "Hallo"}, {"lang", nullptr}, {"my", "en"}, {"context", nullptr},
                           {"avoid", {"Hi"}}, {"tone", "polite"}}));
}

// cpp-httplib drops a header without a value, so this one reads the request off the socket.
std::string raw_request_of(const std::function<void(const std::string& base)>& send) {
  // Binding with port 0 lets the system choose a free port, which getsockname then writes back
  // into addr. The socket listens before the peer thread starts, so a client that connects early
  // waits in the queue instead of being refused.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), len), 0);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::listen(fd, 1);
  // Filled by the peer thread and read here only after the join, so it needs no lock.
  std::string seen;
  test::Thread peer([&] {
    // A client that never comes, or never finishes its head, fails the test instead of hanging it.
    pollfd p{fd, POLLIN, 0};
    // poll takes milliseconds, hence the factor of 1000. On a timeout the thread ends with seen
    // empty, and the check after the join reports it.
    if (::poll(&p, 1, static_cast<int>(test::kWaitLimit.count() * 1000)) != 1) return;
    const int c = ::accept(fd, nullptr, nullptr);
    const timeval limit{static_cast<time_t>(test::kWaitLimit.count()), 0};
    ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    char buf[4096];
    // The head may arrive in pieces. Searching all the text so far, not just the newest piece,
    // finds the closing blank line even when it is split between two reads.
    while (seen.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = ::recv(c, buf, sizeof buf, 0);
      // Zero means that the client closed the connection; a negative value is an error or the
      // receive timeout. What has come so far is kept for the failure message.
      if (n <= 0) break;
      seen.append(buf, static_cast<std::size_t>(n));
    }
    // The empty object is enough for translate_in to return normally, so the client side adds no
    // failure of its own.
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}";
    ::send(c, reply.data(), reply.size(), 0);
    ::close(c);
  });
  send("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)));
  peer.join("the request's head on the socket");
  ::close(fd);
  // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot be
  // used in a function that returns a string.
  EXPECT_NE(seen.find("\r\n\r\n"), std::string::npos) << "no whole request head came: " << seen;
  return seen;
}

TEST(CloudBackend, AnEmptyVersionIsStillSent) {
  const std::string head = raw_request_of([](const std::string& base) {
    CloudTranslator(base, CODE, "").translate_in("y", "en");
  });
  // Matching the line breaks on both sides proves that the header is there with nothing at all
  // after the colon.
  EXPECT_NE(head.find("\r\nX-App-Version:\r\n"), std::string::npos) << head;
}

TEST_F(CloudFixture, WithoutACodeNothingIsSent) {
  // A missing code, an empty one and one of blanks only are treated alike. The operations throw,
  // while check() reports the same key as an ordinary status.
  for (const OptText& code : {OptText{}, OptText{""}, OptText{"   "}}) {
    CloudTranslator t = make(code);
    EXPECT_EQ(test::error_key([&] { t.translate_in("a", "en"); }), "tr_cloud_nocode");
    EXPECT_EQ(test::error_key([&] { t.translate_reply("a", "de", std::nullopt, "en"); }), "tr_cloud_nocode");
    EXPECT_EQ(test::error_key([&] { t.suggest("a", "de", "en"); }), "tr_cloud_nocode");
    EXPECT_EQ(t.check(), (TranslatorStatus{"tr_cloud_nocode", Json::object()}));
  }
  EXPECT_EQ(s.count(), 0u);
}

TEST_F(CloudFixture, ACodeWithALineBreakIsRefusedBeforeSending) {
  // Sent as it is, the line break would end the Authorization header and start another one. The
  // call fails as a connection error with nothing sent, and the error must not repeat the code.
  CloudTranslator t = make("QM-1\r\nX-Injected: yes");
  auto e = error_of([&] { t.translate_in("a", "en"); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->key, "tr_cloud_conn");
  test::expect_no_secret(*e, "QM-1");
  EXPECT_EQ(s.count(), 0u);
}

TEST_F(CloudFixture, CheckNeedsOnlyACode) {
  // Nothing listens on this port, so a check() that tried to reach the relay could not answer
  // tr_ready.
  CloudTranslator away("http://127.0.0.1:" + std::to_string(test::unused_port()), CODE);
  EXPECT_EQ(away.check(), (TranslatorStatus{"tr_ready", Json::object()}));
}

TEST_F(CloudFixture, TranslateInKeepsOnlyARealTranslation) {
  // A translation that is empty, equal to the message or already in the reader's language becomes
  // nullopt, yet the language is still reported. The message is compared without its outer blanks:
  // "  Hallo Welt " equals "Hallo Welt". Languages are compared by exact case, so "EN" does not
  // count as "en" and its translation is kept.
  struct Case {
    const char* name;
    Json answer;
    TranslateInResult expected;
  } cases[] = {
      {"translation", {{"translation", " Hi there "}, {"lang", "de"}}, {"Hi there", "de"}},
      {"equal to the message", {{"translation", "Hallo Welt"}, {"lang", "de"}}, {std::nullopt, "de"}},
      {"empty", {{"translation", ""}, {"lang", "de"}}, {std::nullopt, "de"}},
      {"null", {{"translation", nullptr}, {"lang", "de"}}, {std::nullopt, "de"}},
      {"my own language", {{"translation", "Hello world"}, {"lang", "en"}}, {std::nullopt, "en"}},
      {"no lang", {{"translation", "Hello world"}}, {"Hello world", std::nullopt}},
      {"lang passed on as it is", {{"translation", "Hello"}, {"lang", "Deutsch"}}, {"Hello", "Deutsch"}},
      {"lang compared exactly", {{"translation", "Hello"}, {"lang", "EN"}}, {"Hello", "EN"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    answer(json_answer(200, c.answer));
    EXPECT_EQ(make().translate_in("  Hallo Welt ", "en"), c.expected);
  }
}

TEST_F(CloudFixture, AnEmptySuccessBodyIsAnEmptyAnswer) {
  // A 200 without a body acts like an object without members. Other text that is not JSON is a
  // connection error instead, as the error table further down shows.
  answer(raw_answer(200, ""));
  CloudTranslator t = make();
  EXPECT_EQ(t.translate_in("Hallo", "en"), (TranslateInResult{std::nullopt, std::nullopt}));
  EXPECT_TRUE(t.suggest("Hallo", "de", "en").empty());
  // An empty reply would go out as a bare chat command: it is a failure.
  auto e = error_of([&] { t.translate_reply("hi", "de", std::nullopt, "en"); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->key, "tr_cloud_err");
}

TEST_F(CloudFixture, ReplyIsCleaned) {
  // The order of cleaning matters: the quotes only reach the ends of the text once the fence and
  // its line breaks are gone.
  answer(json_answer(200, Json{{"text", "```\n\"Klar, ich komme!\"\n```"}}));
  EXPECT_EQ(make().translate_reply("sure", "de", std::nullopt, "en"), "Klar, ich komme!");
}

TEST_F(CloudFixture, SuggestTakesTheFirstThreeUsableOptions) {
  // The cut to three comes before the unusable options are dropped. The empty reply takes up the
  // second place, so the result has two entries and "d" is never reached, although it could be
  // used. The number 42 is turned into text, and a missing "mine" becomes an empty string.
  answer(json_answer(200, Json{{"options", Json::array({{{"reply", "a"}, {"mine", "A"}},
                                                        {{"reply", ""}, {"mine", "skipped"}},
                                                        {{"reply", 42}},
                                                        {{"reply", "d"}},
                                                        {{"reply", "e"}}})}}));
  EXPECT_EQ(make().suggest("x", "de", "en"), (std::vector<Suggestion>{{"a", "A"}, {"42", ""}}));
  // An entry that is not an object and one without a reply are skipped without failing the rest.
  // The reply keeps its outer blanks, unlike the result of translate_in.
  answer(json_answer(200, Json{{"options", Json::array({"text", {{"mine", "no reply"}}, {{"reply", " b "}, {"mine", nullptr}}})}}));
  EXPECT_EQ(make().suggest("x", "de", "en"), (std::vector<Suggestion>{{" b ", ""}}));
}

TEST_F(CloudFixture, ErrorWordsAndStatusesMapToTheirKeys) {
  // For tr_cloud_err the value of e is the first of these that can be read: the detail, the error
  // word, the HTTP status. A body that is empty, HTML, invalid UTF-8 or a list gives no words, so
  // the status is shown. Busy and refused carry no values, even when a detail came along. If the
  // relay repeats the code in its detail, the code is replaced by ***.
  struct Case {
    const char* name;
    Answer answer;
    std::string key;
    Json kw;
  } cases[] = {
      {"rate limited", json_answer(429, Json{{"error", "rate_limited"}, {"detail", "slow down"}}), "tr_cloud_busy", Json::object()},
      {"provider busy", json_answer(503, Json{{"error", "provider_busy"}}), "tr_cloud_busy", Json::object()},
      {"refused", json_answer(422, Json{{"error", "refused"}}), "tr_refused", Json::object()},
      {"unknown word with detail", json_answer(403, Json{{"error", "code_expired"}, {"detail", "the code has expired"}}),
       "tr_cloud_err", {{"e", "the code has expired"}}},
      {"unknown word without detail", json_answer(402, Json{{"error", "no_credit"}}), "tr_cloud_err", {{"e", "no_credit"}}},
      {"empty body", raw_answer(500, ""), "tr_cloud_err", {{"e", "500"}}},
      {"HTML page", raw_answer(502, "<html><body>Bad Gateway</body></html>", "text/html"), "tr_cloud_err", {{"e", "502"}}},
      {"not UTF-8", raw_answer(500, "{\"error\": \"\xff\"}"), "tr_cloud_err", {{"e", "500"}}},
      {"not an object", json_answer(500, Json::array({"refused"})), "tr_cloud_err", {{"e", "500"}}},
      {"success not JSON", raw_answer(200, "<html>captive portal</html>", "text/html"), "tr_cloud_conn", {{"e", "JSON"}}},
      {"code echoed", json_answer(401, Json{{"error", "bad_code"}, {"detail", "unknown code " + CODE}}), "tr_cloud_err",
       {{"e", "unknown code ***"}}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    answer(c.answer);
    auto e = error_of([&] { make().translate_in("x", "en"); });
    // Fatal, because the lines below read through e, which is empty when nothing was thrown.
    ASSERT_TRUE(e);
    EXPECT_EQ(e->key, c.key);
    EXPECT_EQ(e->kw, c.kw);
    test::expect_no_secret(*e, CODE);
  }
}

TEST_F(CloudFixture, StatusRecordIsReplacedWholeByAnswersThatCarryOne) {
  CloudTranslator t = make();
  // Null means that no record has arrived yet, which callers must tell apart from a record with
  // nothing left.
  EXPECT_EQ(t.quota(), nullptr);
  const Json first = {{"left", 120}, {"notice", {{"id", "n1"}, {"en", "Maintenance tonight"}, {"ru", "Сегодня работы"}}}};
  answer(json_answer(200, Json{{"translation", "a"}, {"quota", first}}));
  t.translate_in("x", "en");
  ASSERT_NE(t.quota(), nullptr);
  EXPECT_EQ(*t.quota(), first);
  // Keeps hold of the first record across the later replacement, for the check at the end.
  const auto held = t.quota();

  // Neither an answer without a record nor one whose record is not an object may clear or
  // overwrite the stored one.
  answer(json_answer(200, Json{{"translation", "a"}}));
  t.translate_in("x", "en");
  answer(json_answer(200, Json{{"translation", "a"}, {"quota", "not a record"}}));
  t.translate_in("x", "en");
  EXPECT_EQ(*t.quota(), first);

  const Json second = {{"left", 0}};
  // An error answer can carry a record too, so it has to be stored before the exception leaves the
  // call. Otherwise the count of 0 would be lost just when the limit is reached.
  answer(json_answer(429, Json{{"error", "rate_limited"}, {"quota", second}}));
  EXPECT_EQ(test::error_key([&] { t.translate_in("x", "en"); }), "tr_cloud_busy");
  EXPECT_EQ(*t.quota(), second);
  EXPECT_EQ(*held, first);  // a reader's copy is never changed under it
  EXPECT_EQ(relay_quota(t), t.quota());
}

TEST_F(CloudFixture, FailuresWithoutAnAnswer) {
  CloudTranslator refused("http://127.0.0.1:" + std::to_string(test::unused_port()), CODE);
  auto e = error_of([&] { refused.translate_in("x", "en"); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->key, "tr_cloud_conn");
  EXPECT_EQ(e->kw, (Json{{"e", "refused"}}));

  // Declared before the service that holds a pointer to it, so it is destroyed after that service.
  Event release;
  FakeService slow;
  Answer late = json_answer(200, Json::object());
  late.hold = &release;
  slow.on("POST", "/v1/translate", {late});
  CloudTranslator t(slow.base(), CODE);
  // Calls _req directly to pass its own short limit, so the test need not sit through the one that
  // an ordinary operation uses.
  e = error_of([&] { t._req("POST", "/v1/translate", Json::object(), 1.0); });
  // Must come before the ASSERT, which leaves the test on failure and would then leave the held
  // answer waiting.
  release.set();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->kw, (Json{{"e", "timeout"}}));

  // An address that is no web address is a plain error, not a back-end failure.
  CloudTranslator bad(std::string("relay.example"), CODE);
  EXPECT_THROW(bad.translate_in("x", "en"), std::runtime_error);
}

TEST_F(CloudFixture, ARedirectIsNotFollowedWithTheCode) {
  Answer moved = raw_answer(301, "", "text/plain");
  // The target is on the same service, so a followed redirect would show up as a second request
  // with /collect as its target. The count of 1 rules that out, and the empty body makes the
  // status the error text.
  moved.headers = {{"Location", s.base() + "/collect"}};
  answer(moved);
  auto e = error_of([&] { make().translate_in("x", "en"); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->key, "tr_cloud_err");
  EXPECT_EQ(e->kw, (Json{{"e", "301"}}));
  ASSERT_EQ(s.count(), 1u);
  EXPECT_EQ(s.last().target, "/v1/translate");
}

// The worker replaces the record while the GUI thread reads it once in a while: every record the
// reader sees is one the relay sent, complete.
TEST_F(CloudFixture, StatusRecordCrossesFromWorkerToGuiThreadWhole) {
  // Atomic because the handler runs on the server's threads. It is declared before the relay, so
  // it outlives any handler still using it.
  std::atomic<int> n{0};
  test::LocalServer relay;
  relay.server().Post("/v1/translate", [&](const httplib::Request&, httplib::Response& res) {
    const int i = ++n;
    // The notice texts are derived from the number, so a mix of two records gives itself away: seq
    // 7 must come with id "n7" and "notice n7".
    const std::string id = "n" + std::to_string(i);
    Json body = {{"translation", "t"}, {"quota", {{"seq", i}, {"notice", {{"id", id}, {"en", "notice " + id}, {"ru", id}}}}}};
    res.set_content(json_dump(body), "application/json");
  });
  CloudTranslator t(relay.base(), CODE);
  std::atomic<bool> done{false};
  test::Thread worker([&] {  // the translation worker
    for (int i = 0; i < 200; ++i) t.translate_in("x", "en");
    done = true;
  });
  // Used by the GUI thread alone until it is joined, so plain integers are enough.
  int seen = 0, last_seq = 0;
  test::Thread gui([&] {  // the banner check on the GUI thread
    const test::Deadline deadline("the worker's 200 translations, and a status record read");
    // The second condition covers a worker that finishes before the first read. The deadline ends
    // the loop with a failure if no record ever turns up.
    while (!done || seen == 0) {  // once the worker is done the last record is there to read
      deadline.check();
      // q stays on one record for all the checks below, even if the worker stores a newer one
      // meanwhile.
      if (auto q = relay_quota(t)) {
        const int seq = (*q)["seq"].get<int>();
        const std::string id = "n" + std::to_string(seq);
        EXPECT_EQ((*q)["notice"]["id"], id);
        EXPECT_EQ((*q)["notice"]["en"], "notice " + id);
        // Equal is allowed because the reader may meet the same record many times between two
        // answers; going back to an older one is not.
        EXPECT_GE(seq, last_seq);
        last_seq = seq;
        ++seen;
      }
      std::this_thread::yield();
    }
  });
  worker.join("the worker's 200 translations");
  gui.join("the GUI thread's reads");
  EXPECT_GT(seen, 0);
  ASSERT_NE(t.quota(), nullptr);
  // The worker sends its 200 requests one after another and the relay numbers them from 1, so the
  // record left at the end must be number 200.
  EXPECT_EQ((*t.quota())["seq"], 200);
}

}  // namespace
}  // namespace qm
