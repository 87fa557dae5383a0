#include "settings/secret.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/fake/fake_platform.h"
#include "platform/x11/key_store.h"
#include "platform/x11/x11_platform.h"
#include "settings/settings_file.h"
#include "support/temp_dir.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using test::mode_of;
using test::read_file;
using test::TempDir;
using test::write_file;

// The real key store with its key folder in a temporary folder.
class KeyStorePlatform : public FakePlatform {
 public:
  explicit KeyStorePlatform(fs::path dir) : dir_(std::move(dir)) {}
  std::optional<std::string> protect_data(const std::string& plain) override {
    return protect_with_user_key(dir_.string(), plain);
  }
  std::optional<std::string> unprotect_data(const std::string& blob) override {
    return unprotect_with_user_key(dir_.string(), blob);
  }

 private:
  fs::path dir_;
};

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class SecretTest : public ::testing::Test {
 protected:
  fs::path key_dir() const { return tmp / "share" / "QuillmotChat" / "keys"; }
  TempDir tmp;
  KeyStorePlatform platform{key_dir()};
};

TEST_F(SecretTest, RoundTripsTexts) {
  for (const std::string text : {"sk-ant-api03-AbC_123", "ключ доступа Ёжик", "🔑 key\twith\nbreaks"}) {
    SCOPED_TRACE(text);
    const std::string stored = protect(platform, text);
    ASSERT_TRUE(stored.starts_with("dpapi:")) << stored;
    EXPECT_EQ(stored.find(text), std::string::npos);
    EXPECT_EQ(stored.find(base64_encode(text)), std::string::npos);
    EXPECT_EQ(stored.find_first_of("\r\n "), std::string::npos);
    EXPECT_EQ(unprotect(platform, stored), text);
  }
}

TEST_F(SecretTest, EmptyTextIsStoredAsNothing) {
  EXPECT_EQ(protect(platform, ""), "");
  EXPECT_EQ(unprotect(platform, ""), "");
  EXPECT_FALSE(fs::exists(key_dir())) << "no key is made for nothing";
}

TEST_F(SecretTest, KeyFileIsPrivateAndReused) {
  const std::string a = protect(platform, "first");
  const fs::path key_file = key_dir() / "user.key";
  ASSERT_TRUE(fs::exists(key_file));
  EXPECT_EQ(mode_of(key_file), 0600u);
  EXPECT_EQ(mode_of(key_dir()), 0700u);
  EXPECT_EQ(fs::file_size(key_file), 32u);
  const std::string key = read_file(key_file);

  const std::string b = protect(platform, "first");
  EXPECT_NE(a, b) << "every protection draws a fresh nonce";
  EXPECT_EQ(read_file(key_file), key);
  EXPECT_EQ(unprotect(platform, a), "first");
  EXPECT_EQ(unprotect(platform, b), "first");
}

TEST_F(SecretTest, UnreadableValuesGiveTheEmptyText) {
  const std::string stored = protect(platform, "secret text");
  ASSERT_FALSE(stored.empty());
  const std::string blob = *base64_decode(stored.substr(6));

  std::string flipped = blob;
  flipped[flipped.size() / 2] ^= 0x01;
  std::string random_blob(blob.size(), '\0');
  for (std::size_t i = 0; i < random_blob.size(); ++i) random_blob[i] = static_cast<char>(i * 37 + 11);

  TempDir other;
  KeyStorePlatform other_user(other / "keys");
  const std::string from_other_key = protect(other_user, "secret text");
  ASSERT_FALSE(from_other_key.empty());

  const std::pair<const char*, std::string> cases[] = {
      {"another key file", from_other_key},
      {"damaged blob", "dpapi:" + base64_encode(flipped)},
      {"truncated blob", "dpapi:" + base64_encode(blob.substr(0, blob.size() - 1))},
      {"short blob", "dpapi:" + base64_encode(blob.substr(0, 10))},
      {"random base64", "dpapi:" + base64_encode(random_blob)},
      {"random base64, no blob shape", "dpapi:c2VjcmV0IHRleHQ="},
      {"empty payload", "dpapi:"},
      {"wrong length", stored.substr(0, stored.size() - 1)},
      {"wrong padding", "plain:YQ="},
      {"no colon", base64_encode("secret text")},
      {"not base64 at all", "dpapi:!!!"},
      {"non-ASCII payload", "plain:c2VjcmV0ü"},
      {"plain bytes that are not UTF-8", "plain:" + base64_encode("caf\xe9")},
      {"plain surrogate", "plain:" + base64_encode("\xed\xa0\x80")},
  };
  for (const auto& [what, value] : cases) EXPECT_EQ(unprotect(platform, value), "") << what;
}

TEST_F(SecretTest, PlainValuesOfEarlierFilesAreRead) {
  EXPECT_EQ(unprotect(platform, "plain:" + base64_encode("sk-old-key")), "sk-old-key");
  EXPECT_EQ(unprotect(platform, "plain:" + base64_encode("Пароль")), "Пароль");
  EXPECT_EQ(unprotect(platform, "b64:" + base64_encode("other kind")), "other kind");
  EXPECT_EQ(unprotect(platform, ":" + base64_encode("no kind")), "no kind");
  EXPECT_EQ(unprotect(platform, "plain:"), "");
  EXPECT_EQ(unprotect(platform, "plain:c2stb2xk\nLWtleQ=="), "sk-old-key") << "line breaks are skipped";
  EXPECT_FALSE(fs::exists(key_dir())) << "reading plain values needs no key";
}

TEST_F(SecretTest, WithoutAKeyFileNothingIsReadAndNoKeyIsMade) {
  TempDir elsewhere;
  KeyStorePlatform writer(elsewhere / "keys");
  const std::string stored = protect(writer, "text");
  EXPECT_EQ(unprotect(platform, stored), "");
  EXPECT_FALSE(fs::exists(key_dir()));
}

TEST_F(SecretTest, FailedProtectionStoresNothing) {
  FakePlatform failing;
  failing.protect_fails = true;
  EXPECT_EQ(protect(failing, "sk-secret"), "");

  // A damaged key file is never replaced: the keys it protected could not be read again.
  fs::create_directories(key_dir());
  write_file(key_dir() / "user.key", "short");
  EXPECT_EQ(protect(platform, "sk-secret"), "");
  EXPECT_EQ(read_file(key_dir() / "user.key"), "short");

  // A key folder that cannot be made.
  TempDir t;
  write_file(t / "file", "in the way");
  KeyStorePlatform blocked(t / "file" / "keys");
  EXPECT_EQ(protect(blocked, "sk-secret"), "");
}

TEST_F(SecretTest, SettingsFileNeverHoldsAKeyInClear) {
  const std::string key = "sk-ant-VERY-secret-Ключ";
  Settings s = DEFAULTS();
  s["claude_key_enc"] = protect(platform, key);
  s["cloud_code_enc"] = protect(platform, "ACCESS-CODE-42");
  ASSERT_TRUE(save_settings(s, tmp / "settings.json"));
  const std::string text = read_file(tmp / "settings.json");
  for (const std::string& secret : {key, std::string("ACCESS-CODE-42"), base64_encode(key),
                                    base64_encode("ACCESS-CODE-42")})
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;

  FakePlatform system;
  Settings back = load_settings(tmp / "settings.json", system);
  EXPECT_EQ(unprotect(platform, setting_str(back, "claude_key_enc")), key);
  EXPECT_EQ(unprotect(platform, setting_str(back, "cloud_code_enc")), "ACCESS-CODE-42");
}

TEST(KeyStore, DefaultKeyFolder) {
  {
    ScopedEnv xdg("XDG_DATA_HOME", "/data/home");
    EXPECT_EQ(default_key_dir(), "/data/home/QuillmotChat/keys");
  }
  ScopedEnv home("HOME", "/home/player");
  for (const char* xdg_value : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
    ScopedEnv xdg("XDG_DATA_HOME", xdg_value);
    EXPECT_EQ(default_key_dir(), "/home/player/.local/share/QuillmotChat/keys");
  }
}

TEST(KeyStore, SystemPlatformKeepsItsKeyUnderTheUsersDataFolder) {
  TempDir tmp;
  ScopedEnv xdg("XDG_DATA_HOME", tmp.path().c_str());
  auto x11 = make_x11_platform();
  const std::string stored = protect(*x11, "через платформу");
  ASSERT_TRUE(stored.starts_with("dpapi:"));
  EXPECT_EQ(unprotect(*x11, stored), "через платформу");
  EXPECT_EQ(mode_of(tmp / "QuillmotChat" / "keys" / "user.key"), 0600u);
}

// The system platform's key store under a temporary XDG_DATA_HOME, with one text stored.
struct StoredKey {
  StoredKey() : stored(protect(*x11, "geheim")) {}
  TempDir tmp;
  ScopedEnv xdg{"XDG_DATA_HOME", tmp.path().c_str()};
  std::shared_ptr<Platform> x11 = make_x11_platform();
  fs::path keys = tmp / "QuillmotChat" / "keys";
  std::string stored;
};

// A key store from a copy, an unpack or a chmod that others may read or write.
TEST(KeyStore, AnOpenStoreOfTheUserIsMadePrivateBeforeUse) {
  const std::pair<mode_t, mode_t> cases[] = {{0777, 0666}, {0755, 0644}, {0700, 0640}, {0770, 0600}};
  for (const auto& [dir_mode, file_mode] : cases) {
    SCOPED_TRACE(std::to_string(dir_mode) + " " + std::to_string(file_mode));
    StoredKey k;
    ASSERT_TRUE(k.stored.starts_with("dpapi:"));
    const std::string key = read_file(k.keys / "user.key");

    // Reading back tightens the store first.
    ASSERT_EQ(::chmod(k.keys.c_str(), dir_mode), 0);
    ASSERT_EQ(::chmod((k.keys / "user.key").c_str(), file_mode), 0);
    EXPECT_EQ(unprotect(*k.x11, k.stored), "geheim");
    EXPECT_EQ(mode_of(k.keys), 0700u);
    EXPECT_EQ(mode_of(k.keys / "user.key"), 0600u);

    // So does storing with the key that is there.
    ASSERT_EQ(::chmod(k.keys.c_str(), dir_mode), 0);
    ASSERT_EQ(::chmod((k.keys / "user.key").c_str(), file_mode), 0);
    EXPECT_EQ(unprotect(*k.x11, protect(*k.x11, "noch eins")), "noch eins");
    EXPECT_EQ(mode_of(k.keys), 0700u);
    EXPECT_EQ(mode_of(k.keys / "user.key"), 0600u);
    EXPECT_EQ(read_file(k.keys / "user.key"), key) << "the key itself stays";
  }
}

TEST(KeyStore, AStoreOfAnotherUserIsNeverUsed) {
  if (::geteuid() != 0) GTEST_SKIP() << "making files of another user needs root";
  const uid_t other = 65534;  // nobody
  for (const char* what : {"folder", "key file"}) {
    SCOPED_TRACE(what);
    StoredKey k;
    ASSERT_TRUE(k.stored.starts_with("dpapi:"));
    const fs::path foreign = std::string(what) == "folder" ? k.keys : k.keys / "user.key";
    ASSERT_EQ(::chmod(foreign.c_str(), 0777), 0);
    ASSERT_EQ(::chown(foreign.c_str(), other, other), 0);

    EXPECT_EQ(unprotect(*k.x11, k.stored), "");
    EXPECT_EQ(protect(*k.x11, "neu"), "");
    EXPECT_EQ(mode_of(foreign), 0777u) << "another user's store is left as it is";
  }
}

TEST(Base64, DecodesAsStoredValuesHaveAlwaysBeenRead) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"", ""},
      {"YQ==", "a"},
      {"YWI=", "ab"},
      {"YWJj", "abc"},
      {"aGVsbG8=", "hello"},
      {"YQ", std::nullopt},
      {"YQ=", std::nullopt},
      {"YWI", std::nullopt},
      {"aGVsbG8", std::nullopt},
      {"Y===", std::nullopt},
      {"Y Q = =", "a"},
      {"!!YWJj!!", "abc"},
      {"YWJj====", "abc"},
      {"YQ==YQ==", "a"},
      {"=YQ==", "a"},
      {"YW=I=", "ab"},
      {"YQ=x=", std::string("a\x0c")},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(base64_decode(text), expected) << text;
}

TEST(Base64, EncodesWithPadding) {
  EXPECT_EQ(base64_encode(""), "");
  EXPECT_EQ(base64_encode("a"), "YQ==");
  EXPECT_EQ(base64_encode("ab"), "YWI=");
  EXPECT_EQ(base64_encode("abc"), "YWJj");
  EXPECT_EQ(base64_encode(std::string("\xff\xfe\x00", 3)), "//4A");
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  EXPECT_EQ(base64_decode(base64_encode(all)), all);
}

}  // namespace
}  // namespace qm
