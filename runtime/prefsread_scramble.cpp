// Scrambled preference files. The text after the marker is AES-256-GCM under a key that the
// application supplies from its own settings: a key compiled into the program would protect nothing.
// Layout: marker, 12-byte nonce, cipher text, 16-byte tag; the marker is authenticated too.
#include <openssl/evp.h>
#include <cstring>
#include <mutex>
#include <vector>

#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/prefsread.h"
#include "runtime/prefswrite.h"
#include "runtime/randname.h"
#include "runtime/utils.h"

namespace {

// The terminating zero of the literal is not part of the marker in the file, hence the
// subtraction.
const size_t kMarkerLength = sizeof(DVK_PREFS_SCRAMBLE_MARKER) - 1;
const size_t kNonceLength = 12;
const size_t kTagLength = 16;

// The lock guards both other fields. The set flag tells a missing key from one whose bytes happen
// to be zero.
struct ScrambleKey {
  std::mutex lock;
  bool set = false;
  unsigned char key[32];
};

// A function-local static is built on first use and that is thread-safe, so a key can be set even
// while other globals are still being constructed.
ScrambleKey& scrambleKey() {
  static ScrambleKey key;
  return key;
}

// Hands out a copy so that the lock is not held during cipher work and a key change cannot alter a
// run under way. The caller must wipe the copy on every path.
bool copyKey(unsigned char (&out)[32]) {
  ScrambleKey& k = scrambleKey();
  std::lock_guard<std::mutex> hold(k.lock);
  if (!k.set) return false;
  memcpy(out, k.key, sizeof(out));
  return true;
}

// Runs AES-256-GCM one way; false when the library fails or the tag does not match.
bool gcm(bool encrypt, const unsigned char* key, const unsigned char* nonce, const unsigned char* in, size_t n,
         unsigned char* out, unsigned char* tag) {
  // The EVP calls take int lengths, so a longer text would be cut by the cast.
  if (n > static_cast<size_t>(INT32_MAX)) return false;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (!ctx) return false;
  int length = 0;
  // The order matters: cipher first, then the nonce length, then key and nonce. The marker goes in
  // with a null output, which makes it authenticated data, and must precede the text.
  bool ok = EVP_CipherInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr, encrypt ? 1 : 0) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceLength), nullptr) == 1 &&
            EVP_CipherInit_ex(ctx, nullptr, nullptr, key, nonce, encrypt ? 1 : 0) == 1 &&
            EVP_CipherUpdate(ctx, nullptr, &length, reinterpret_cast<const unsigned char*>(DVK_PREFS_SCRAMBLE_MARKER),
                             static_cast<int>(kMarkerLength)) == 1 &&
            (n == 0 || EVP_CipherUpdate(ctx, out, &length, in, static_cast<int>(n)) == 1);
  // The expected tag has to be in place before the final call, which compares it.
  if (ok && !encrypt) ok = EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagLength), tag) == 1;
  unsigned char rest[16];
  // GCM holds no bytes back, so rest stays unused. When decrypting, what is in out must not be
  // used until this call has succeeded.
  ok = ok && EVP_CipherFinal_ex(ctx, rest, &length) == 1;
  // The tag exists only once the final call has run.
  if (ok && encrypt) ok = EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagLength), tag) == 1;
  EVP_CIPHER_CTX_free(ctx);
  return ok;
}

}  // namespace

int dvkScrambleSetKey(const uint8_t* key, size_t length) {
  ScrambleKey& k = scrambleKey();
  std::lock_guard<std::mutex> hold(k.lock);
  // A null key forgets the stored one; length is then ignored.
  if (!key) {
    dvkWipe(k.key, sizeof(k.key));
    k.set = false;
    return 0;
  }
  // A key of the wrong length leaves the earlier key in force.
  if (length != sizeof(k.key)) {
    DVKERR(DVK_ERR_INVALID_ARG, "Scramble key must be %zu bytes", sizeof(k.key));
    return DVK_ERR_INVALID_ARG;
  }
  memcpy(k.key, key, sizeof(k.key));
  k.set = true;
  return 0;
}

// Works in place. Text without the marker is left as it is and reported as success, so plain files
// take the same path.
int dvkUnscrambleText(char* text, int64_t* length) {
  if (!text || !length || *length < static_cast<int64_t>(kMarkerLength) ||
      memcmp(text, DVK_PREFS_SCRAMBLE_MARKER, kMarkerLength) != 0)
    return 0;
  unsigned char key[32];
  if (!copyKey(key)) {
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "scrambled file and no key set to read it");
    return DVK_ERR_UNEXPECTED_FORMAT;
  }
  size_t total = static_cast<size_t>(*length);
  // A total equal to the sum is valid and gives an empty text.
  if (total < kMarkerLength + kNonceLength + kTagLength) {
    dvkWipe(key, sizeof(key));
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "scrambled file is cut short");
    return DVK_ERR_UNEXPECTED_FORMAT;
  }
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
  size_t n = total - kMarkerLength - kNonceLength - kTagLength;
  unsigned char tag[kTagLength];
  memcpy(tag, bytes + total - kTagLength, kTagLength);
  // Decrypting aside keeps text and length unchanged when the tag does not match. The extra byte
  // keeps the vector non-empty for an empty text.
  std::vector<unsigned char> plain(n + 1);
  bool ok = gcm(false, key, bytes + kMarkerLength, bytes + kMarkerLength + kNonceLength, n, plain.data(), tag);
  dvkWipe(key, sizeof(key));
  if (!ok) {
    dvkWipe(plain.data(), plain.size());
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "scrambled file does not match the key");
    return DVK_ERR_UNEXPECTED_FORMAT;
  }
  memcpy(text, plain.data(), n);
  dvkWipe(plain.data(), plain.size());
  // Clears the cipher text left behind the shorter plain text. At least nonce, tag and marker were
  // removed, so the terminator fits.
  memset(text + n, 0, total - n);
  text[n] = 0;
  *length = static_cast<int64_t>(n);
  return 0;
}

int dvkScrambleText(const char* text, size_t length, char** out, size_t* outLength) {
  // Cleared before any check, so that after a failure the caller finds no block to free.
  if (out) *out = nullptr;
  if (outLength) *outLength = 0;
  if (!text || !out || !outLength) {
    DVKERR(DVK_ERR_INVALID_ARG, "dvkScrambleText: missing argument");
    return DVK_ERR_INVALID_ARG;
  }
  unsigned char key[32];
  if (!copyKey(key)) {
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "no key set to scramble a file");
    return DVK_ERR_UNEXPECTED_FORMAT;
  }
  size_t total = kMarkerLength + kNonceLength + length + kTagLength;
  unsigned char* block = static_cast<unsigned char*>(dvkMalloc(total + 1, "Scrambled text"));
  if (!block) {
    dvkWipe(key, sizeof(key));
    return DVK_ERR_NO_MEMORY;
  }
  memcpy(block, DVK_PREFS_SCRAMBLE_MARKER, kMarkerLength);
  unsigned char* nonce = block + kMarkerLength;
  // Each text needs a fresh nonce, because GCM loses its protection when one repeats under the
  // same key.
  if (dvkRandomBytes(nonce, kNonceLength) != 0) {
    dvkWipe(key, sizeof(key));
    free(block);
    return DVK_ERR_SYSTEM;
  }
  bool ok = gcm(true, key, nonce, reinterpret_cast<const unsigned char*>(text), length, nonce + kNonceLength,
                block + total - kTagLength);
  dvkWipe(key, sizeof(key));
  if (!ok) {
    free(block);
    DVKERR(DVK_ERR_INTERNAL, "Cannot scramble the text");
    return DVK_ERR_INTERNAL;
  }
  // The extra byte holds a terminator that outLength does not count.
  block[total] = 0;
  *out = reinterpret_cast<char*>(block);
  *outLength = total;
  return 0;
}
