#include "platform/x11/key_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace qm {
namespace {

namespace fs = std::filesystem;

constexpr const char* KEY_FILE = "user.key";
constexpr std::size_t KEY_BYTES = crypto_secretbox_KEYBYTES;

// The key lives in locked memory only as long as one call needs it.
class Key {
 public:
  Key() { sodium_mlock(bytes_, sizeof bytes_); }
  ~Key() { sodium_munlock(bytes_, sizeof bytes_); }  // also wipes
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  unsigned char* data() { return bytes_; }

 private:
  unsigned char bytes_[KEY_BYTES];
};

bool read_exact(int fd, unsigned char* out, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = ::read(fd, out + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    got += static_cast<std::size_t>(r);
  }
  unsigned char extra;
  return ::read(fd, &extra, 1) == 0;  // a longer file is no key of ours
}

bool write_exact(int fd, const unsigned char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// An object of this user that others may use (after a copy, an unpack, a chmod) is given mode
// first; one of another user is refused. Checked and changed through the descriptor, so nothing can
// be swapped in between.
bool owned_and_private(int fd, mode_t type, mode_t mode) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || (st.st_mode & S_IFMT) != type || st.st_uid != ::geteuid()) return false;
  return (st.st_mode & 077) == 0 || ::fchmod(fd, mode) == 0;
}

// The key folder when it is a real folder of this user, made 0700 when others had access.
bool key_dir_usable(const fs::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = owned_and_private(fd, S_IFDIR, 0700);
  ::close(fd);
  return ok;
}

bool load_key(const fs::path& file, Key& key) {
  int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = owned_and_private(fd, S_IFREG, 0600) && read_exact(fd, key.data(), KEY_BYTES);
  ::close(fd);
  return ok;
}

// Creates the key file when there is none. The new key is written under a temporary name and
// linked into place, so a second process never reads a half-written key and never replaces one.
bool load_or_create_key(const fs::path& dir, Key& key) {
  const fs::path file = dir / KEY_FILE;
  std::error_code ec;
  // Parents as usual, the key folder itself private.
  fs::create_directories(dir.parent_path(), ec);
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  if (!key_dir_usable(dir)) return false;

  if (load_key(file, key)) return true;
  if (fs::exists(fs::symlink_status(file, ec))) return false;  // damaged: never replace stored keys

  std::string tmp = (dir / ".user.key.XXXXXX").string();
  int fd = ::mkstemp(tmp.data());  // mode 0600
  if (fd < 0) return false;
  crypto_secretbox_keygen(key.data());
  bool ok = ::fchmod(fd, 0600) == 0 && write_exact(fd, key.data(), KEY_BYTES) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  bool linked = false;
  int link_error = 0;
  if (ok) {
    linked = ::link(tmp.c_str(), file.c_str()) == 0;
    if (!linked) link_error = errno;
  }
  ::unlink(tmp.c_str());
  if (linked) return true;
  return link_error == EEXIST && load_key(file, key);  // another process was faster: use its key
}

}  // namespace

std::string default_key_dir() {
  fs::path base;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg && fs::path(xdg).is_absolute()) {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (home && *home) {
      base = home;
    } else if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir && *pw->pw_dir) {
      base = pw->pw_dir;
    } else {
      return {};
    }
    base = base / ".local" / "share";
  }
  return (base / "QuillmotChat" / "keys").string();
}

std::optional<std::string> protect_with_user_key(const std::string& key_dir, const std::string& plain) {
  if (key_dir.empty() || sodium_init() < 0) return std::nullopt;
  Key key;
  if (!load_or_create_key(key_dir, key)) return std::nullopt;
  std::vector<unsigned char> blob(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size());
  unsigned char* nonce = blob.data();
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  if (crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                            reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), nonce,
                            key.data()) != 0)
    return std::nullopt;
  return std::string(blob.begin(), blob.end());
}

std::optional<std::string> unprotect_with_user_key(const std::string& key_dir, const std::string& blob) {
  if (key_dir.empty() || sodium_init() < 0) return std::nullopt;
  if (blob.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) return std::nullopt;
  Key key;
  if (!key_dir_usable(key_dir) || !load_key(fs::path(key_dir) / KEY_FILE, key)) return std::nullopt;
  const auto* in = reinterpret_cast<const unsigned char*>(blob.data());
  const std::size_t box_len = blob.size() - crypto_secretbox_NONCEBYTES;
  std::vector<unsigned char> plain(box_len - crypto_secretbox_MACBYTES);
  if (crypto_secretbox_open_easy(plain.data(), in + crypto_secretbox_NONCEBYTES, box_len, in,
                                 key.data()) != 0)
    return std::nullopt;
  std::string out(plain.begin(), plain.end());
  sodium_memzero(plain.data(), plain.size());
  return out;
}

}  // namespace qm
