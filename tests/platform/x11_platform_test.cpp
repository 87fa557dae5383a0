// test-labels: threads
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/web_link.h"
#include "platform/x11/x11_platform.h"
#include "support/temp_dir.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// Sets environment variables for one scope (nullopt: unset) and puts the old values back.
class ScopedEnv {
 public:
  explicit ScopedEnv(const std::map<std::string, std::optional<std::string>>& vars) {
    for (const auto& [name, value] : vars) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
      set(name, value);
    }
  }
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) set(name, value);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  static void set(const std::string& name, const std::optional<std::string>& value) {
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
  std::map<std::string, std::optional<std::string>> saved_;
};

using Env = std::map<std::string, std::optional<std::string>>;
constexpr std::nullopt_t unset = std::nullopt;

struct LocaleCase {
  const char* name;
  Env env;
  std::optional<std::string> expected;
};

TEST(X11Platform, UiLocaleFollowsTheLocaleVariablesInOrder) {
  const std::vector<LocaleCase> cases = {
      {"nothing set", {}, std::nullopt},
      {"LANG only", {{"LANG", "de_DE.UTF-8"}}, "de_DE.UTF-8"},
      {"LC_MESSAGES before LANG", {{"LC_MESSAGES", "fr_FR.UTF-8"}, {"LANG", "de_DE.UTF-8"}}, "fr_FR.UTF-8"},
      {"LC_ALL before LC_MESSAGES", {{"LC_ALL", "it_IT"}, {"LC_MESSAGES", "fr_FR"}, {"LANG", "de_DE"}}, "it_IT"},
      {"LANGUAGE first, its first entry", {{"LANGUAGE", "uk:ru"}, {"LC_ALL", "it_IT"}}, "uk"},
      {"LANGUAGE with empty entries", {{"LANGUAGE", "::pl:de"}, {"LANG", "en_US"}}, "pl"},
      {"LANGUAGE of colons only", {{"LANGUAGE", ":"}, {"LANG", "ko_KR"}}, "ko_KR"},
      {"empty values are skipped", {{"LANGUAGE", ""}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "ja_JP"}}, "ja_JP"},
      {"C locale is reported as it is", {{"LC_ALL", "C"}, {"LANG", "de_DE"}}, "C"},
  };
  auto platform = make_x11_platform();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Env env = {{"LANGUAGE", unset}, {"LC_ALL", unset}, {"LC_MESSAGES", unset}, {"LANG", unset}};
    for (const auto& [k, v] : c.env) env[k] = v;
    ScopedEnv scope(env);
    EXPECT_EQ(platform->ui_locale(), c.expected);
  }
}

std::string passwd_home() {
  struct passwd* pw = getpwuid(getuid());
  return pw && pw->pw_dir ? pw->pw_dir : "";
}

TEST(X11Platform, DataBaseDirFallbacks) {
  struct Case {
    const char* name;
    Env env;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"APPDATA wins", {{"APPDATA", "/srv/appdata"}, {"XDG_CONFIG_HOME", "/x/cfg"}, {"HOME", "/home/u"}}, "/srv/appdata"},
      {"empty APPDATA: XDG_CONFIG_HOME", {{"APPDATA", ""}, {"XDG_CONFIG_HOME", "/x/cfg"}, {"HOME", "/home/u"}}, "/x/cfg"},
      {"no APPDATA: XDG_CONFIG_HOME", {{"APPDATA", unset}, {"XDG_CONFIG_HOME", "/x/cfg"}, {"HOME", "/home/u"}}, "/x/cfg"},
      {"no XDG_CONFIG_HOME: ~/.config", {{"APPDATA", unset}, {"XDG_CONFIG_HOME", unset}, {"HOME", "/home/u"}}, "/home/u/.config"},
      {"empty XDG_CONFIG_HOME", {{"APPDATA", ""}, {"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u"}}, "/home/u/.config"},
      {"relative XDG_CONFIG_HOME is ignored", {{"APPDATA", unset}, {"XDG_CONFIG_HOME", "rel/cfg"}, {"HOME", "/home/u"}}, "/home/u/.config"},
      {"no HOME: the account's home", {{"APPDATA", unset}, {"XDG_CONFIG_HOME", unset}, {"HOME", unset}}, (fs::path(passwd_home()) / ".config").string()},
      {"empty HOME: the account's home", {{"APPDATA", unset}, {"XDG_CONFIG_HOME", unset}, {"HOME", ""}}, (fs::path(passwd_home()) / ".config").string()},
  };
  auto platform = make_x11_platform();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv scope(c.env);
    EXPECT_EQ(platform->data_base_dir(), c.expected);
  }
}

TEST(X11Platform, ProgramDirIsTheFolderOfTheExecutable) {
  auto platform = make_x11_platform();
  const fs::path exe = fs::read_symlink("/proc/self/exe");
  EXPECT_EQ(platform->program_dir(), exe.parent_path().string());
  EXPECT_TRUE(fs::is_directory(platform->program_dir()));
}

TEST(WebLink, OnlyHttpAndHttpsWithAHostAndNoControlCharacters) {
  const std::vector<std::string> refused = {
      "",
      "example.org",
      "ftp://example.org/",
      "file:///etc/passwd",
      "javascript:alert(1)",
      "mailto:a@example.org",
      "httpx://example.org",
      " https://example.org",
      "-https://example.org",
      "http://",
      "https:///etc/passwd",
      "https://?q",
      "https://example.org/a\nb",
      "https://example.org/a\rb",
      std::string("https://example.org/a\0b", 23),
      "https://example.org/a\tb",
      "https://example.org/a\x1b[31m",
      "https://example.org/a\x7f",
  };
  for (const auto& url : refused) EXPECT_FALSE(is_web_link(url)) << url;
  const std::vector<std::string> accepted = {
      "https://example.org",
      "http://127.0.0.1:8080/x?y=1#z",
      "HTTPS://Example.org/Path",
      "https://example.org/\xD0\xBF\xD1\x83\xD1\x82\xD1\x8C",
  };
  for (const auto& url : accepted) EXPECT_TRUE(is_web_link(url)) << url;
}

// A stand-in for xdg-open on PATH that records its arguments, one file per call.
class FakeOpener : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path script = dir_ / "xdg-open";
    test::write_file(script,
                     "#!/bin/sh\n"
                     "out=\"" + (dir_ / "calls").string() + "\"\n"
                     "printf '%s\\n' \"$#\" \"$@\" > \"$out.tmp\"\n"
                     "mv \"$out.tmp\" \"$out\"\n");
    chmod(script.c_str(), 0755);
    const char* path = std::getenv("PATH");
    env_ = std::make_unique<ScopedEnv>(Env{{"PATH", dir_.path().string() + ":" + (path ? path : "/usr/bin:/bin")}});
  }

  // Waits for the opener, which runs on its own; only a broken opener makes this time out.
  std::optional<std::string> recorded() {
    const fs::path calls = dir_ / "calls";
    for (int i = 0; i < 2000 && !fs::exists(calls); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!fs::exists(calls)) return std::nullopt;
    return test::read_file(calls);
  }

  test::TempDir dir_;
  std::unique_ptr<ScopedEnv> env_;
};

TEST_F(FakeOpener, LinkReachesTheOpenerAsOneArgumentWithoutAShell) {
  auto platform = make_x11_platform();
  EXPECT_FALSE(platform->open_link("file:///etc/passwd"));
  EXPECT_FALSE(platform->open_link("https://example.org/\n$(touch x)"));
  const fs::path marker = dir_ / "FILE";
  const std::string url = "https://example.org/a?q=$(touch " + marker.string() + ")&x=`id`;y' \"z\"";
  ASSERT_TRUE(platform->open_link(url));
  const auto got = recorded();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, "1\n" + url + "\n");  // the refused links never reached it
  EXPECT_FALSE(fs::exists(marker));
}

TEST(X11Platform, MissingOpenerIsAFailure) {
  test::TempDir empty;
  ScopedEnv scope({{"PATH", empty.path().string()}});
  EXPECT_FALSE(make_x11_platform()->open_link("https://example.org/"));
}

}  // namespace
}  // namespace qm
