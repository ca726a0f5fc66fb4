/*
 * Turns a clear password into its catalogue text and back, reading the key file afresh on each
 * call. encrypt and decrypt both begin with loadKey, which may make a missing key for encrypt but
 * not for decrypt. encrypt then notes the key's use in the catalogue, and that note later keeps
 * loadKey from making a replacement. encryptV5 puts the result of encrypt into a caller's fixed
 * area and keeps its failure code per thread.
 */
#include "platform/crypto/ZKPassword.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <vector>

#include "platform/db/DBCatalog.h"
#include "platform/db/DBQuery.h"
#include "platform/db/DBResult.h"
#include "platform/files/PrivateFolder.h"
#include "platform/log/log_error.h"
#include "platform/seams/Seams.h"
#include "platform/settings/Settings.h"
#include "platform/settings/DataFolder.h"

namespace {

constexpr size_t kKeyBytes = 32;
constexpr size_t kNonceBytes = 12;
constexpr size_t kTagBytes = 16;
// Marks the stored form; decrypt refuses a text that does not start with it.
constexpr const char* kPrefix = "ZKP1:";

using Key = std::array<unsigned char, kKeyBytes>;

// Wipes the key when it goes out of scope.
struct KeyGuard {
    Key key{};
    ~KeyGuard() { OPENSSL_cleanse(key.data(), key.size()); }
};

// write may take fewer bytes than asked, so the loop goes on from where the last call stopped.
bool writeAll(int fd, const unsigned char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Writes a new key to a private temporary file and links it into place, so a
// reader never sees a partial key; when another process was first, its key stays.
bool createKeyFile(const std::string& path) {
    std::string ignored;
    // The outcome is not checked here: if the folder is missing, the open below fails and reports
    // it.
    zk::files::makePrivateFolders(std::filesystem::path(path).parent_path().string(), ignored);
    std::string temp = path + ".new." + std::to_string(::getpid());
    // O_EXCL refuses a temporary file that already exists and O_NOFOLLOW a symbolic link, so the
    // key goes into a file made by this call. The process id keeps the names of different
    // processes apart.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    KeyGuard fresh;
    // fsync comes before the link, so the final name does not appear until the key's bytes have
    // been flushed.
    bool ok = RAND_bytes(fresh.key.data(), static_cast<int>(kKeyBytes)) == 1 &&
              writeAll(fd, fresh.key.data(), kKeyBytes) && ::fsync(fd) == 0;
    ::close(fd);
    // link, unlike rename, fails when the target exists. EEXIST means another process was first
    // and counts as success, so true says that a key file is there, not that it holds this key.
    if (ok && ::link(temp.c_str(), path.c_str()) != 0 && errno != EEXIST) ok = false;
    ::unlink(temp.c_str());
    return ok;
}

// Reads the key from a plain file of ours that nobody else may read or write.
bool readKeyFile(const std::string& path, Key& key) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    // The checks use the open descriptor, so they apply to the very file that is read, even if the
    // path is replaced meanwhile. The mask 077 covers every group and other permission bit: mode
    // 0600 passes, 0640 does not.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
              (info.st_mode & 077) == 0 && info.st_size == static_cast<off_t>(kKeyBytes) &&
              ::read(fd, key.data(), kKeyBytes) == static_cast<ssize_t>(kKeyBytes);
    ::close(fd);
    return ok;
}

// The catalogue records that it holds passwords enciphered under the key (one
// row, written by the first encipher), so that a key lost later is never
// replaced by a fresh one under which none of them deciphers.
const zk::db::PlatformTables kTables(R"(
CREATE TABLE IF NOT EXISTS ZKPasswordKeyUse (
    id INTEGER NOT NULL PRIMARY KEY,
    since BIGINT NOT NULL
);
)");

// kUnknown is kept apart from kNone so that a catalogue that cannot be read does not permit a new
// key.
enum class KeyUse { kNone, kRecorded, kUnknown };

KeyUse recordedKeyUse() {
    zk::db::DBRowValues row;
    int rc = zk::db::queryOneRow(nullptr, "SELECT id FROM ZKPasswordKeyUse WHERE id = 1", {}, row);
    return rc == zk::db::DB_OK ? KeyUse::kRecorded : rc == zk::db::DB_NO_DATA ? KeyUse::kNone : KeyUse::kUnknown;
}

// Once per process and catalogue; without waiting for a writer (the caller
// may hold the write lock itself): a busy catalogue is asked again next time.
void recordKeyUse() {
    static std::mutex lock;
    static std::set<std::string> recorded;
    // The set is keyed by catalogue path, so a process that switches to another catalogue records
    // the use there as well.
    const std::string catalog = zk::db::catalogPaths().main;
    std::lock_guard<std::mutex> guard(lock);
    if (recorded.count(catalog)) return;
    // OR IGNORE leaves an existing row and its first time alone. A result above DB_NO_DATA is not
    // remembered, so the next encipher tries again.
    if (zk::db::execStatementNoWait("INSERT OR IGNORE INTO ZKPasswordKeyUse (id, since) VALUES (1, ?)",
                                    {static_cast<long long>(zk::seams::nowSeconds())}) <= zk::db::DB_NO_DATA)
        recorded.insert(catalog);
}

enum class Purpose { kDecipher, kEncipher };

// A missing key is made only to encipher, and only on a catalogue that holds
// no password enciphered under an earlier key; otherwise it is an error that
// names the file to restore. A key file present but not trusted is never replaced.
bool loadKey(Key& key, Purpose purpose) {
    const std::string path = ZKPassword::keyFilePath();
    if (readKeyFile(path, key)) return true;
    // The file exists but was refused above; stopping here keeps the creation path below for a
    // file that is really missing.
    if (::access(path.c_str(), F_OK) == 0) {
        log_error(__FILE__, __LINE__, "the password key file %s is not a private file of 32 bytes of this user",
                  path.c_str());
        return false;
    }
    // Deciphering needs the earlier key in any case, so it does not ask the catalogue and takes
    // the refusing branch as if use were recorded.
    const KeyUse use = purpose == Purpose::kEncipher ? recordedKeyUse() : KeyUse::kRecorded;
    if (use != KeyUse::kNone) {
        log_error(__FILE__, __LINE__,
                  use == KeyUse::kRecorded
                      ? "the password key file %s is missing: the passwords of the catalogue are enciphered under it;"
                        " restore it (no new key is made)"
                      : "the password key file %s is missing and the catalogue cannot tell whether passwords are"
                        " enciphered under it: no new key is made",
                  path.c_str());
        return false;
    }
    // The key is read back from the file instead of kept from its creation, because another
    // process's key may have won; both processes then use the same one.
    return createKeyFile(path) && readKeyFile(path, key);
}

std::string toHex(const std::vector<unsigned char>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// Takes lower case only, the form toHex writes; an upper-case digit makes decrypt return kBadText.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// On a bad digit, bytes is left partly filled, so the caller must not use it after false.
bool fromHex(const std::string& text, std::vector<unsigned char>& bytes) {
    if (text.size() % 2) return false;
    bytes.resize(text.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        int high = hexValue(text[2 * i]), low = hexValue(text[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        bytes[i] = static_cast<unsigned char>(high << 4 | low);
    }
    return true;
}

// The context may be null when allocation fails, which the callers test before use; freeing null
// is harmless.
struct CipherContext {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};

}  // namespace

std::string ZKPassword::keyFilePath() {
    if (auto path = zk::settings::get("Security", "PASSWORD_KEY_FILE"); path && !path->empty()) return *path;
    return zk::settings::dataFolder() + "/password.key";
}

// Leaves stored unchanged on every failure.
int ZKPassword::encrypt(const std::string& clear, std::string& stored) {
    KeyGuard guard;
    if (!loadKey(guard.key, Purpose::kEncipher)) return kNoKey;
    recordKeyUse();
    // One buffer holds nonce, cipher text and tag in that order. GCM adds no padding, so an 8-byte
    // password takes 12 + 8 + 16 = 36 bytes, which is 72 hex digits and 77 characters with the
    // prefix.
    std::vector<unsigned char> out(kNonceBytes + clear.size() + kTagBytes);
    unsigned char* nonce = out.data();
    unsigned char* body = nonce + kNonceBytes;
    // A fresh nonce for each password: GCM loses its protection when a nonce repeats under one
    // key. It also makes equal passwords give different stored texts.
    if (RAND_bytes(nonce, static_cast<int>(kNonceBytes)) != 1) return kCipherFailed;
    CipherContext c;
    int length = 0, tail = 0;
    bool ok = c.ctx && EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, guard.key.data(), nonce) == 1 &&
              EVP_EncryptUpdate(c.ctx, body, &length, reinterpret_cast<const unsigned char*>(clear.data()),
                                static_cast<int>(clear.size())) == 1 &&
              EVP_EncryptFinal_ex(c.ctx, body + length, &tail) == 1 &&
              EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagBytes), body + clear.size()) == 1;
    if (!ok) return kCipherFailed;
    stored = kPrefix + toHex(out);
    return kOk;
}

namespace {
// Per thread, so a failure in one thread does not overwrite the code another is about to read.
thread_local unsigned long t_lastError = 0;
}  // namespace

bool ZKPassword::encryptV5(const std::string& clear, char* area, size_t& length) {
    std::string stored;
    const int rc = encrypt(clear, stored);
    // The comparison is >= to leave room for the zero byte: a 77-character form needs an area of
    // at least 78. On failure neither area nor length is changed.
    if (rc != kOk || stored.size() >= length) {
        t_lastError = rc != kOk ? rc : kAreaTooSmall;
        return false;
    }
    stored.copy(area, stored.size());
    area[stored.size()] = '\0';
    length = stored.size();
    return true;
}

unsigned long ZKPassword::getLastError() { return t_lastError; }

int ZKPassword::decrypt(const std::string& stored, std::string& clear) {
    std::vector<unsigned char> in;
    const std::string prefix = kPrefix;
    // The prefix is tested first, so substr runs only on a text long enough for it. The shortest
    // valid content is 28 bytes, nonce and tag of an empty password.
    if (stored.compare(0, prefix.size(), prefix) != 0 || !fromHex(stored.substr(prefix.size()), in) ||
        in.size() < kNonceBytes + kTagBytes)
        return kBadText;
    KeyGuard guard;
    if (!loadKey(guard.key, Purpose::kDecipher)) return kNoKey;
    size_t bodySize = in.size() - kNonceBytes - kTagBytes;
    unsigned char* nonce = in.data();
    unsigned char* body = nonce + kNonceBytes;
    unsigned char* tag = body + bodySize;
    // The extra byte keeps the buffer non-empty for an empty password.
    std::vector<unsigned char> plain(bodySize + 1);
    CipherContext c;
    int length = 0, tail = 0;
    // The tag has to be set before the final call, which compares it and fails if the nonce,
    // cipher text or tag was altered or the key is another.
    bool ok = c.ctx && EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, guard.key.data(), nonce) == 1 &&
              EVP_DecryptUpdate(c.ctx, plain.data(), &length, body, static_cast<int>(bodySize)) == 1 &&
              EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagBytes), tag) == 1 &&
              EVP_DecryptFinal_ex(c.ctx, plain.data() + length, &tail) == 1;
    // Deciphered bytes reach the caller only after the tag has matched; until then they are
    // unverified.
    if (ok) clear.assign(reinterpret_cast<const char*>(plain.data()), static_cast<size_t>(length + tail));
    // Wiped on failure too, since the buffer may hold deciphered bytes even when the tag does not
    // match.
    OPENSSL_cleanse(plain.data(), plain.size());
    return ok ? kOk : kCipherFailed;
}
