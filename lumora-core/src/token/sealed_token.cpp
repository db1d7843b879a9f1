/*
 * Encrypts a token into one self-contained byte string and opens it again, and keeps the key for
 * that in a small owner-only file. A caller gets a Key from read_key or read_or_create_key and
 * passes it to seal or unseal; the sealed bytes carry their nonce and tag, so nothing but the key
 * has to be kept beside them. The libcrypto functions are reached through one table shared by the
 * whole process, and a library that cannot be loaded turns into a failed Result or an empty
 * optional.
 */
#include "token/sealed_token.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "lumora/api/net/shared_library.hpp"
#include "lumora/api/text/text.hpp"

#include "files/file_io.hpp"

namespace lumora::sealed {

namespace {

// The length is given because the text begins with NUL; taken from a plain C string it would come
// out as 0.
constexpr std::string_view magic{"\0LTK\1", 5};
constexpr std::size_t nonce_size = 12;
constexpr std::size_t tag_size = 16;

// libcrypto is loaded by the first seal, unseal or new key, off the UI thread: linked, it was
// mapped and bound before main() in every start, and only the fallback file needs it.
struct Libcrypto {
  // decltype takes the type from the OpenSSL header without using the function, so no link-time
  // reference to libcrypto arises.
  decltype(&::RAND_bytes) rand_bytes = nullptr;
  decltype(&::EVP_CIPHER_CTX_new) context_new = nullptr;
  decltype(&::EVP_CIPHER_CTX_free) context_free = nullptr;
  decltype(&::EVP_CIPHER_CTX_ctrl) context_ctrl = nullptr;
  decltype(&::EVP_aes_256_gcm) aes_256_gcm = nullptr;
  decltype(&::EVP_EncryptInit_ex) encrypt_init = nullptr;
  decltype(&::EVP_EncryptUpdate) encrypt_update = nullptr;
  decltype(&::EVP_EncryptFinal_ex) encrypt_final = nullptr;
  decltype(&::EVP_DecryptInit_ex) decrypt_init = nullptr;
  decltype(&::EVP_DecryptUpdate) decrypt_update = nullptr;
  decltype(&::EVP_DecryptFinal_ex) decrypt_final = nullptr;

  // None when the library or one of its functions is missing (one line on stderr). The first
  // call loads it; the others wait for that.
  static const Libcrypto* get() {
    // A failed load is kept as well: later calls return null at once and do not try again until
    // the process restarts.
    static const std::optional<Libcrypto> loaded = []() -> std::optional<Libcrypto> {
      constexpr const char* file = "libcrypto.so.3";
      void* library = net::load_library(file);
      if (library == nullptr) return std::nullopt;
      Libcrypto c;
      const auto bind = [library](const char* name, auto& function) {
        return net::bind_function(library, file, name, function);
      };
      // One missing function discards the whole table, so a non-null result from get() means that
      // every pointer in it is set.
      if (!bind("RAND_bytes", c.rand_bytes) || !bind("EVP_CIPHER_CTX_new", c.context_new) ||
          !bind("EVP_CIPHER_CTX_free", c.context_free) ||
          !bind("EVP_CIPHER_CTX_ctrl", c.context_ctrl) || !bind("EVP_aes_256_gcm", c.aes_256_gcm) ||
          !bind("EVP_EncryptInit_ex", c.encrypt_init) ||
          !bind("EVP_EncryptUpdate", c.encrypt_update) ||
          !bind("EVP_EncryptFinal_ex", c.encrypt_final) ||
          !bind("EVP_DecryptInit_ex", c.decrypt_init) ||
          !bind("EVP_DecryptUpdate", c.decrypt_update) ||
          !bind("EVP_DecryptFinal_ex", c.decrypt_final)) {
        return std::nullopt;
      }
      return c;
    }();
    return loaded ? &*loaded : nullptr;
  }
};

struct ContextFree {
  // The table cannot be null here, because a context to free can only have come from its
  // context_new.
  void operator()(EVP_CIPHER_CTX* context) const { Libcrypto::get()->context_free(context); }
};
using Context = std::unique_ptr<EVP_CIPHER_CTX, ContextFree>;

// Key material is wiped where the compiler cannot drop the writes.
void wipe(void* bytes, std::size_t size) { ::explicit_bzero(bytes, size); }

const unsigned char* bytes_of(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

int int_size(std::size_t size) { return static_cast<int>(size); }

std::string shown(const std::filesystem::path& path) { return text::decode_lossy(path.native()); }

// The key's bytes (at most `limit`), or none. A key readable by others is made 0600 again,
// with a line on standard error; one that is no regular file of this user, or whose mode
// cannot be fixed, is not used (a new one then replaces it).
std::optional<std::string> read_private_key_file(const std::filesystem::path& path,
                                                 std::size_t limit) {
  // O_NOFOLLOW makes the open fail on a symbolic link, and O_NONBLOCK keeps it from hanging when a
  // FIFO stands at the path. The checks below use the open descriptor, so they concern the very
  // file that is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  bool usable = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
  // 077 covers the group and other bits: 0640 & 077 is 040, so that file is tightened, while 0600
  // gives 0.
  if (usable && (info.st_mode & 077) != 0) {
    if (::fchmod(fd, 0600) == 0) {
      fmt::print(stderr, "the token key {} was readable by others; it is owner-only again\n",
                 shown(path));
    } else {
      fmt::print(stderr, "the token key {} is readable by others; a new key replaces it\n",
                 shown(path));
      usable = false;
    }
  }
  std::string bytes;
  if (usable) {
    char buffer[256];
    // Reading goes on until the file ends or more than `limit` bytes are in hand, which is how a
    // file that is too long shows itself: with a limit of 32, a 33-byte file is refused below
    // rather than cut to 32.
    while (bytes.size() <= limit) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got == 0) break;
      if (got < 0) {
        if (errno == EINTR) continue;
        usable = false;
        break;
      }
      bytes.append(buffer, static_cast<std::size_t>(got));
    }
    wipe(buffer, sizeof buffer);
  }
  ::close(fd);
  if (!usable || bytes.size() > limit) {
    wipe(bytes.data(), bytes.size());
    return std::nullopt;
  }
  return bytes;
}

}  // namespace

Key::~Key() { wipe(bytes.data(), bytes.size()); }

bool is_sealed(std::string_view bytes) { return !bytes.empty() && bytes.front() == '\0'; }

Result<std::string> seal(std::string_view plain, const Key& key) {
  const Error failure{"cannot protect the token"};
  const Libcrypto* c = Libcrypto::get();
  // The cap of 1 MiB also keeps the length within the int that OpenSSL takes.
  if (c == nullptr || plain.size() > 1024 * 1024) return fail(failure);
  std::string out(magic);
  // Everything is written in place in one buffer: a 100-byte token gives 5 + 12 + 100 + 16 = 133
  // bytes. The pointers below stay valid because it is not resized again.
  out.resize(magic.size() + nonce_size + plain.size() + tag_size);
  auto* nonce = reinterpret_cast<unsigned char*>(out.data() + magic.size());
  auto* cipher_text = nonce + nonce_size;
  // A fresh random nonce for each call: using one twice under the same key breaks both the secrecy
  // and the authentication of GCM.
  if (c->rand_bytes(nonce, int_size(nonce_size)) != 1) return fail(failure);

  Context context(c->context_new());
  int length = 0;
  // The order matters. The cipher is set first, then the nonce length, and only then the key and
  // nonce, which depend on both. The update without an output buffer feeds the magic in as
  // authenticated data, and the tag can be fetched only after the final step.
  if (!context ||
      c->encrypt_init(context.get(), c->aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      c->context_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, int_size(nonce_size), nullptr) !=
          1 ||
      c->encrypt_init(context.get(), nullptr, nullptr, key.bytes.data(), nonce) != 1 ||
      c->encrypt_update(context.get(), nullptr, &length, bytes_of(magic),
                          int_size(magic.size())) != 1 ||
      c->encrypt_update(context.get(), cipher_text, &length, bytes_of(plain),
                          int_size(plain.size())) != 1 ||
      c->encrypt_final(context.get(), cipher_text + length, &length) != 1 ||
      c->context_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, int_size(tag_size),
                            cipher_text + plain.size()) != 1) {
    return fail(failure);
  }
  return out;
}

std::optional<std::string> unseal(std::string_view bytes, const Key& key) {
  // The shortest sealed form is 33 bytes, an empty token; this check also keeps the length
  // subtraction below from wrapping around.
  if (!bytes.starts_with(magic) || bytes.size() < magic.size() + nonce_size + tag_size) {
    return std::nullopt;
  }
  const std::string_view nonce = bytes.substr(magic.size(), nonce_size);
  const std::string_view cipher_text =
      bytes.substr(magic.size() + nonce_size, bytes.size() - magic.size() - nonce_size - tag_size);
  // A copy, since the control call that sets the tag takes a pointer to non-const.
  std::string tag(bytes.substr(bytes.size() - tag_size));
  const Libcrypto* c = Libcrypto::get();
  if (c == nullptr) return std::nullopt;

  std::string plain(cipher_text.size(), '\0');
  Context context(c->context_new());
  int length = 0;
  // Decryption fills `plain` before anything is verified; the tag is compared in decrypt_final
  // alone, so the text must not be used until that has returned 1.
  const bool opened =
      context &&
      c->decrypt_init(context.get(), c->aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      c->context_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, int_size(nonce_size), nullptr) ==
          1 &&
      c->decrypt_init(context.get(), nullptr, nullptr, key.bytes.data(), bytes_of(nonce)) ==
          1 &&
      c->decrypt_update(context.get(), nullptr, &length, bytes_of(magic),
                          int_size(magic.size())) == 1 &&
      c->decrypt_update(context.get(), reinterpret_cast<unsigned char*>(plain.data()), &length,
                          bytes_of(cipher_text), int_size(cipher_text.size())) == 1 &&
      c->context_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, int_size(tag_size), tag.data()) ==
          1 &&
      c->decrypt_final(context.get(), reinterpret_cast<unsigned char*>(plain.data()) + length,
                            &length) == 1;
  if (!opened) {
    wipe(plain.data(), plain.size());
    return std::nullopt;
  }
  return plain;
}

std::optional<Key> read_key(const std::filesystem::path& path) {
  auto bytes = read_private_key_file(path, key_size);
  // A file that is too short, say 31 bytes, is caught here; the reader has refused only those that
  // are too long.
  if (!bytes || bytes->size() != key_size) {
    if (bytes) wipe(bytes->data(), bytes->size());
    return std::nullopt;
  }
  Key key;
  std::copy(bytes->begin(), bytes->end(), key.bytes.begin());
  wipe(bytes->data(), bytes->size());
  return key;
}

Result<Key> read_or_create_key(const std::filesystem::path& path) {
  // Key declares its copy operations and so has no move: this copies the bytes, and the optional's
  // own Key is wiped by its destructor.
  if (auto key = read_key(path)) return std::move(*key);
  const Libcrypto* c = Libcrypto::get();
  if (c == nullptr) return fail(Error{"cannot create the token key"});
  Key key;
  if (c->rand_bytes(key.bytes.data(), int_size(key.bytes.size())) != 1) {
    return fail(Error{"cannot create the token key"});
  }
  if (path.has_parent_path()) {
    auto created = files::create_folders(path.parent_path());
    if (!created) return fail(created.error());
  }
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  const std::string_view bytes(reinterpret_cast<const char*>(key.bytes.data()), key.bytes.size());
  // The key is returned only after it has been written, so a failed write gives an error and no
  // caller receives a key that is not on disk. For a path ending in `key` the temporary ends in
  // `key.tmp`, in the same folder.
  auto replaced = files::replace_whole_file(
      {.target = path, .temporary = temporary, .mode = files::FileMode::OwnerOnly}, bytes);
  if (!replaced) return fail(Error{replaced.error().message});
  return key;
}

}  // namespace lumora::sealed
