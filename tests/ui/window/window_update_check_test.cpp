// test-labels: threads
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>

#include "settings/tables.h"
#include "support/local_server.h"
#include "ui/window/update_check.h"

namespace qm {
namespace {

using V = std::vector<long long>;

TEST(UpdateLabel, ArrowAndTheVersionInTheInterfaceLanguage) {
  EXPECT_EQ(update_label_text(Tr("en"), "0.24.0"), "\u2B06 New version 0.24.0");
}

TEST(VerTuple, ReadsDotSeparatedWholeNumbers) {
  const struct {
    const char* text;
    V want;
  } cases[] = {
      {"0.23.1", {0, 23, 1}}, {"0.23", {0, 23}},  {"7", {7}},        {" 0.24\n", {0, 24}},
      {"0.23.10", {0, 23, 10}}, {"", {}},         {"1..2", {}},      {"0.24b", {}},
      {"v0.24", {}},          {"0.24.", {}},      {".24", {}},       {"0.2 4", {}},
      {"99999999999999999999999.1", {}},  // beyond a whole number we can hold: no version
  };
  // The quotes around the streamed text keep empty and space-padded inputs visible in a failure
  // message.
  for (const auto& c : cases) EXPECT_EQ(ver_tuple(c.text), c.want) << '"' << c.text << '"';
}

// Parts compare as numbers, not as text, so 0.23.10 beats 0.23.9. When one version is a prefix of
// the other, the longer one is newer: {0, 23, 0} ranks above {0, 23}.
TEST(VerTuple, OrdersNumberByNumber) {
  const struct {
    const char* candidate;
    const char* mine;
    bool newer;
  } cases[] = {
      {"0.23.2", "0.23.1", true},  {"0.24", "0.23.1", true},     {"1", "0.23.1", true},
      {"0.23", "0.23.1", false},   {"0.23.1", "0.23.1", false},  {"0.23.0", "0.23", true},
      {"0.23.10", "0.23.9", true}, {"0.23.9", "0.23.10", false}, {"0.3", "0.23.1", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(version_newer(ver_tuple(c.candidate), ver_tuple(c.mine)), c.newer) << c.candidate << " vs " << c.mine;
}

// The expected results hold while VERSION is 0.23.1. Raising it to 0.24 would turn the 0.24 offers
// below into std::nullopt, so this table has to move along with it.
TEST(VersionReply, ParsesWithoutEverThrowing) {
  const std::string fallback = std::string(CLOUD_URL) + "/#download";
  const struct {
    std::string body;
    // std::nullopt stands both for "nothing newer" and for an unreadable reply, so a caller can't
    // tell the two apart. A numeric version is taken as its text, 1 becoming "1", but booleans and
    // null are refused.
    std::optional<UpdateInfo> want;
  } cases[] = {
      {R"({"version": "0.24", "url": "https://quillmot.app/get"})", UpdateInfo{"0.24", "https://quillmot.app/get"}},
      {R"({"version": "0.23.2", "url": "https://x.example/a?b=1", "notes": [1, 2]})",
       UpdateInfo{"0.23.2", "https://x.example/a?b=1"}},
      {R"({"version": "0.23.1", "url": "https://quillmot.app/get"})", std::nullopt},  // the same
      {R"({"version": "0.23"})", std::nullopt},                                      // older
      {R"({"version": "0.24"})", UpdateInfo{"0.24", fallback}},                      // no link
      {R"({"version": "0.24", "url": "http://quillmot.app/get"})", UpdateInfo{"0.24", fallback}},
      {R"({"version": "0.24", "url": "HTTPS://quillmot.app/get"})", UpdateInfo{"0.24", fallback}},
      {R"j({"version": "0.24", "url": "javascript:alert(1)"})j", UpdateInfo{"0.24", fallback}},
      {R"({"version": "0.24", "url": "https://"})", UpdateInfo{"0.24", fallback}},
      {"{\"version\": \"0.24\", \"url\": \"https://a.example/\\nx\"}", UpdateInfo{"0.24", fallback}},
      {R"({"version": "0.24", "url": 5})", UpdateInfo{"0.24", fallback}},
      {R"({"version": 1, "url": "https://q.example/"})", UpdateInfo{"1", "https://q.example/"}},
      {R"({"version": " 0.24 "})", UpdateInfo{" 0.24 ", fallback}},  // kept as given
      {R"({"version": "0.24rc1"})", std::nullopt},
      {R"({"version": null})", std::nullopt},
      {R"({"version": false})", std::nullopt},
      {R"({"version": true})", std::nullopt},
      {R"({"url": "https://q.example/"})", std::nullopt},
      {R"(["0.24"])", std::nullopt},
      {R"("0.24")", std::nullopt},
      {"<html><body>Bad gateway</body></html>", std::nullopt},
      {"", std::nullopt},
      {R"({"version": "0.24", )", std::nullopt},
      {"{\"version\": \"0.24\", \"url\": \"https://q.example/\xff\"}", std::nullopt},  // not UTF-8
  };
  for (const auto& c : cases) EXPECT_EQ(parse_version_reply(c.body, VERSION), c.want) << c.body;
}

TEST(VersionReply, RefusesAnOversizedBody) {
  // The padding alone fills kMaxVersionReply and the JSON around it pushes the body over. It is
  // otherwise a valid offer of a newer version, so size is the sole reason for refusal.
  std::string body = R"({"version": "0.24", "pad": ")" + std::string(kMaxVersionReply, 'x') + "\"}";
  EXPECT_EQ(parse_version_reply(body, VERSION), std::nullopt);
}

TEST(VersionReply, NeedsAValidOwnVersion) {
  // "dev" holds no numbers, and an empty tuple orders below every other, so without a check of its
  // own version 9.9 would count as an update.
  EXPECT_EQ(parse_version_reply(R"({"version": "9.9"})", "dev"), std::nullopt);
}

TEST(VersionEndpoint, RelayAddressWithoutTrailingSlashes) {
  // An empty relay address selects the cloud address. Otherwise all trailing slashes go but a path
  // such as /base stays.
  EXPECT_EQ(version_endpoint(""), std::string(CLOUD_URL) + "/v1/version");
  EXPECT_EQ(version_endpoint("https://relay.example//"), "https://relay.example/v1/version");
  EXPECT_EQ(version_endpoint("http://127.0.0.1:8080/base/"), "http://127.0.0.1:8080/base/v1/version");
}

// A version server on 127.0.0.1 that answers every request with one status and body and
// remembers what it was asked.
class VersionServer {
 public:
  VersionServer(int status, std::string body, std::string type = "application/json") {
    // The handler runs on a server thread after the constructor has returned, hence the copies of
    // status, body and type. It also holds this, so the object must stay where it was built.
    server_.server().Get("/v1/version", [this, status, body, type](const httplib::Request& req, httplib::Response& res) {
      {
        // Recorded before the response is filled in, so once a client has its answer the count and
        // agent already include that request.
        std::lock_guard lock(mutex_);
        ++requests_;
        agent_ = req.get_header_value("User-Agent");
      }
      res.status = status;
      res.set_content(body, type);
    });
    // This hop leaves requests_ alone; a redirected fetch is counted once, when it reaches the
    // real endpoint.
    server_.server().Get("/moved/v1/version", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("/v1/version");
    });
  }
  std::string base() const { return server_.base(); }
  int requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::string agent() {
    std::lock_guard lock(mutex_);
    return agent_;
  }

 private:
  test::LocalServer server_;
  // Guards requests_ and agent_, written by server threads and read by the test thread.
  std::mutex mutex_;
  int requests_ = 0;
  std::string agent_;
};

TEST(FetchUpdate, AgainstALocalServer) {
  const std::string fallback = std::string(CLOUD_URL) + "/#download";
  // The 500 reply and both padded replies carry a valid newer version, so only the status or the
  // size can turn them down. The paddings are 204,800 and 5,242,880 spaces.
  const struct {
    const char* name;
    int status;
    std::string body;
    std::optional<UpdateInfo> want;
  } cases[] = {
      {"newer", 200, R"({"version": "0.24", "url": "https://quillmot.app/get"})",
       UpdateInfo{"0.24", "https://quillmot.app/get"}},
      {"older", 200, R"({"version": "0.22.9", "url": "https://quillmot.app/get"})", std::nullopt},
      {"not https", 200, R"({"version": "0.23.2", "url": "http://quillmot.app/get"})", UpdateInfo{"0.23.2", fallback}},
      {"garbage", 200, "<!doctype html><p>maintenance</p>", std::nullopt},
      {"server error", 500, R"({"version": "0.24"})", std::nullopt},
      {"oversized", 200, R"({"version": "0.24", "pad": ")" + std::string(200 * 1024, ' ') + "\"}", std::nullopt},
      {"past the transfer cap", 200, R"({"version": "0.24", "pad": ")" + std::string(5 * 1024 * 1024, ' ') + "\"}",
       std::nullopt},
  };
  for (const auto& c : cases) {
    // A new server for each case starts the count at zero.
    VersionServer server(c.status, c.body);
    EXPECT_EQ(fetch_update(server.base(), VERSION), c.want) << c.name;
    // Exactly one request also means no retry after a 500 or a rejected body.
    EXPECT_EQ(server.requests(), 1) << c.name;
    // The number is written out here, so this line must change whenever VERSION does.
    EXPECT_EQ(server.agent(), "QuillmotChat/0.23.1") << c.name;
  }
}

TEST(FetchUpdate, FollowsARedirectAndStripsTrailingSlashes) {
  VersionServer server(200, R"({"version": "0.24"})");
  EXPECT_TRUE(fetch_update(server.base() + "/moved", VERSION));
  // Left in place, the extra slashes would give a path that matches neither route, and the fetch
  // would find nothing.
  EXPECT_TRUE(fetch_update(server.base() + "///", VERSION));
  EXPECT_EQ(server.requests(), 2);
}

// Covers a refused connection, an unsupported scheme and text that is no address. Each must come
// back as std::nullopt; an escaping exception would fail the test.
TEST(FetchUpdate, NoServerGivesNothing) {
  EXPECT_EQ(fetch_update("http://127.0.0.1:" + std::to_string(test::unused_port()), VERSION), std::nullopt);
  EXPECT_EQ(fetch_update("ftp://127.0.0.1", VERSION), std::nullopt);
  EXPECT_EQ(fetch_update("not an address", VERSION), std::nullopt);
}

TEST(UpdateSlot, KeepsTheFirstFinding) {
  UpdateSlot slot;
  slot.store({"0.24", "https://a.example/"});
  // Ignored although 0.25 is newer: the slot keeps what arrived first, not the highest version.
  slot.store({"0.25", "https://b.example/"});
  EXPECT_EQ(slot.load()->version, "0.24");
}

}  // namespace
}  // namespace qm
