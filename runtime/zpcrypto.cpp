// Cipher and digest primitives: RC4 of our own, MD5, AES and SHA-2 over libcrypto's EVP interface.
#include "runtime/zpcrypto.h"

#include <openssl/evp.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"

// ---- RC4 ---------------------------------------------------------------------------------------

int zpRC4Init(ZPRC4State* state, const uint8_t* key, size_t keyLength) {
  if (!state) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpRC4Init");
    return DVK_ERR_INVALID_ARG;
  }
  // The identity permutation is written before the key is checked, so a refused key still leaves a
  // defined state behind.
  for (uint32_t i = 0; i < 256; ++i) state->state[i] = i;
  state->x = 0;
  state->y = 0;
  if (!key || keyLength == 0 || keyLength > 256) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpRC4Init");
    return DVK_ERR_INVALID_ARG;
  }
  // The starting permutation is stirred by the key. With a 5-byte key, entries 0 to 4 use key
  // bytes 0 to 4 and entry 5 starts again at byte 0. Entries are only ever swapped, so the table
  // still holds each value from 0 to 255 once.
  uint32_t j = 0;
  for (uint32_t i = 0; i < 256; ++i) {
    j = (j + state->state[i] + key[i % keyLength]) & 0xFF;
    uint32_t t = state->state[i];
    state->state[i] = state->state[j];
    state->state[j] = t;
  }
  return 0;
}

void zpRC4Crypt(ZPRC4State* state, uint8_t* bytes, size_t count) {
  if (!state || !bytes) return;
  // The indices are worked on as locals and must be stored back after the loop, or the next call
  // would not continue the stream where this one stopped.
  uint32_t x = state->x, y = state->y;
  uint32_t* s = state->state;
  for (size_t n = 0; n < count; ++n) {
    x = (x + 1) & 0xFF;
    uint32_t sx = s[x];
    y = (y + sx) & 0xFF;
    uint32_t sy = s[y];
    s[x] = sy;
    s[y] = sx;
    // The index is the sum of the two swapped entries, which is the same before and after the
    // swap. Since the stream is XORed in, the same call encrypts and decrypts, provided both sides
    // start from the same state.
    bytes[n] ^= static_cast<uint8_t>(s[(sx + sy) & 0xFF]);
  }
  state->x = x;
  state->y = y;
}

void zpRC4Clear(ZPRC4State* state) {
  if (state) dvkWipe(state, sizeof(*state));
}

// ---- Helpers -----------------------------------------------------------------------------------

bool zpSecEqual(const void* a, const void* b, size_t n) {
  // Two empty runs are equal even when a pointer is NULL, so this test has to come before the
  // pointer check.
  if (n == 0) return true;
  if (!a || !b) return false;
  // Every byte is compared, whatever differs first, so that the time tells nothing of the key.
  const volatile uint8_t* x = static_cast<const volatile uint8_t*>(a);
  // Reading through volatile keeps the compiler from dropping reads or leaving the loop early.
  const volatile uint8_t* y = static_cast<const volatile uint8_t*>(b);
  uint8_t differs = 0;
  // Differences are gathered with OR: 0x41 against 0x43 leaves 0x02, and no later equal pair can
  // clear it.
  for (size_t i = 0; i < n; i++) differs |= x[i] ^ y[i];
  return differs == 0;
}

void zpSecWipe(void* bytes, size_t n) {
  if (bytes && n) dvkWipe(bytes, n);
}

// ---- MD5 ---------------------------------------------------------------------------------------

MD5::MD5() : ctx(EVP_MD_CTX_new()), digest{}, finalized(false), failed(false) {
  // A constructor has no return value, so a failure is kept in the failed flag. It is never reset,
  // and getDigest and raw_digest then refuse to give a result.
  if (!ctx || EVP_DigestInit_ex(ctx, EVP_md5(), nullptr) != 1) failed = true;
}

MD5::~MD5() {
  // The context may be NULL here when the constructor could not make it; the library's free
  // function accepts that.
  EVP_MD_CTX_free(ctx);
  dvkWipe(digest, sizeof(digest));
}

void MD5::update(const uint8_t* bytes, size_t count) {
  if (finalized) {
    fputs("MD5::update:  Can't update a finalized digest!\n", stderr);
    return;
  }
  // An empty update returns before the pointer is looked at, so NULL with a count of 0 does not
  // spoil the digest.
  if (failed || count == 0) return;
  if (!bytes || EVP_DigestUpdate(ctx, bytes, count) != 1) failed = true;
}

void MD5::finalize() {
  if (finalized) {
    fputs("MD5::finalize:  Already finalized this digest!\n", stderr);
    return;
  }
  // Set before the library call, so a failed attempt also counts as finalized and the context is
  // never finished twice.
  finalized = true;
  unsigned int n = 0;
  // The failed flag is tested first because ctx may be NULL in that case. The short circuit keeps
  // it away from the library.
  if (failed || EVP_DigestFinal_ex(ctx, digest, &n) != 1 || n != 16) failed = true;
}

bool MD5::getDigest(uint8_t* out) const {
  if (!finalized || failed || !out) return false;
  std::memcpy(out, digest, 16);
  return true;
}

uint8_t* MD5::raw_digest() {
  if (!finalized) {
    fputs("MD5::raw_digest:  Can't get digest if you haven't finalized the digest!\n", stderr);
    return nullptr;
  }
  if (failed) return nullptr;
  // The caller gets a block of its own, which stays valid after the destructor has wiped the
  // member.
  auto* out = static_cast<uint8_t*>(dvkMalloc(16, "raw_digest"));
  if (out) std::memcpy(out, digest, 16);
  return out;
}

// ---- AES ---------------------------------------------------------------------------------------

namespace {

// Only code-book ciphers are chosen here, even for chained use. The chaining is done by CRijndael
// with its own chain member, so the bulk and the single-block calls can share one chain.
const EVP_CIPHER* ecbCipher(int keyLength) {
  switch (keyLength) {
    case 16: return EVP_aes_128_ecb();
    case 24: return EVP_aes_192_ecb();
    case 32: return EVP_aes_256_ecb();
    default: return nullptr;
  }
}

EVP_CIPHER_CTX* makeEcb(const EVP_CIPHER* cipher, const uint8_t* key, int encrypt) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (!ctx) return nullptr;
  // With padding off, each call gives back as many bytes as it takes. If it were on, decryption
  // would hold back the last block and the length check in cipherBlocks would fail.
  if (EVP_CipherInit_ex(ctx, cipher, nullptr, key, nullptr, encrypt) != 1 ||
      EVP_CIPHER_CTX_set_padding(ctx, 0) != 1) {
    EVP_CIPHER_CTX_free(ctx);
    return nullptr;
  }
  return ctx;
}

}  // namespace

CRijndael::CRijndael()
    : keyLength(0), blockSize(16), rounds(0), chain{}, chain0{}, encCtx(nullptr), decCtx(nullptr),
      keySet(false) {}

CRijndael::~CRijndael() { clear(); }

void CRijndael::clear() {
  EVP_CIPHER_CTX_free(encCtx);  // frees (and cleanses) the round keys
  EVP_CIPHER_CTX_free(decCtx);
  // The pointers must be reset, because clear runs again on the next setKey and in the destructor
  // and would otherwise free them twice.
  encCtx = nullptr;
  decCtx = nullptr;
  dvkWipe(chain, sizeof(chain));
  dvkWipe(chain0, sizeof(chain0));
  keySet = false;
}

void CRijndael::setKey(const uint8_t* key, const uint8_t* chainBlock, int length) {
  // A NULL key and an unsupported length both end as a NULL cipher and leave through the same
  // exit, with the earlier key and chain kept.
  const EVP_CIPHER* cipher = key ? ecbCipher(length) : nullptr;
  if (!cipher) return;
  // Both new contexts are built before clear releases the old ones, so that a failure halfway
  // costs nothing.
  EVP_CIPHER_CTX* enc = makeEcb(cipher, key, 1);
  EVP_CIPHER_CTX* dec = enc ? makeEcb(cipher, key, 0) : nullptr;
  if (!enc || !dec) {
    // The library ran out of memory: the object stays as it was.
    EVP_CIPHER_CTX_free(enc);
    return;
  }
  clear();
  encCtx = enc;
  decCtx = dec;
  keyLength = length;
  blockSize = 16;
  // The AES round count is the key length in 32-bit words plus 6: 16 bytes are 4 words and give
  // 10, 24 give 12 and 32 give 14.
  rounds = length == 16 ? 10 : length == 24 ? 12 : 14;
  if (chainBlock) {
    std::memcpy(chain, chainBlock, 16);
  } else {
    std::memset(chain, 0, 16);
  }
  std::memcpy(chain0, chain, 16);
  keySet = true;
}

// Callers must have checked that a key is set and that count is a multiple of 16; neither is
// tested here.
bool CRijndael::cipherBlocks(bool forward, const uint8_t* in, uint8_t* out, size_t count) {
  EVP_CIPHER_CTX* ctx = forward ? encCtx : decCtx;
  // EVP counts in int; go in slices well below that.
  while (count) {
    // The limit of 2^30 is itself a multiple of 16, so no slice cuts a block. A count of 2^30 + 16
    // runs as one full slice and one of 16 bytes.
    size_t slice = count > (1u << 30) ? (1u << 30) : count;
    int outLength = 0;
    if (EVP_CipherUpdate(ctx, out, &outLength, in, static_cast<int>(slice)) != 1 ||
        static_cast<size_t>(outLength) != slice)
      return false;
    in += slice;
    out += slice;
    count -= slice;
  }
  return true;
}

void CRijndael::encrypt(const uint8_t* in, uint8_t* out, size_t count, int mode) {
  if (!keySet || !in || !out || count == 0 || count % 16) return;
  // Code-book mode neither reads nor changes the chain, so such a call between two chained ones
  // does not disturb them.
  if (mode != ZPAES_MODE_CBC) {
    cipherBlocks(true, in, out, count);
    return;
  }
  // Chained encryption has to go block by block, as each block needs the ciphertext before it.
  // encryptNext leaves that in chain, so a later call carries on from here.
  for (size_t i = 0; i < count; i += 16) encryptNext(in + i, out + i);
}

void CRijndael::decrypt(const uint8_t* in, uint8_t* out, size_t count, int mode) {
  if (!keySet || !in || !out || count == 0 || count % 16) return;
  if (mode != ZPAES_MODE_CBC) {
    cipherBlocks(false, in, out, count);
    return;
  }
  // Decrypt in slices: keep each slice's ciphertext (in and out may be the same buffer), decrypt
  // the slice at once, then undo the chaining.
  uint8_t saved[1024];
  while (count) {
    // The buffer size of 1024 is a multiple of 16, so each slice is whole blocks.
    size_t slice = count < sizeof(saved) ? count : sizeof(saved);
    std::memcpy(saved, in, slice);
    if (!cipherBlocks(false, saved, out, slice)) break;
    // The first block is combined with the chain, the others with the ciphertext one block back:
    // byte 20 uses saved[4].
    for (size_t i = 0; i < slice; ++i) out[i] ^= i < 16 ? chain[i] : saved[i - 16];
    // The last ciphertext block links to the next slice or call. For 1040 bytes, the second slice
    // of 16 is combined with bytes 1008 to 1023 of the first.
    std::memcpy(chain, saved + slice - 16, 16);
    in += slice;
    out += slice;
    count -= slice;
  }
  dvkWipe(saved, sizeof(saved));
}

void CRijndael::encryptNext(const uint8_t* in, uint8_t* out) {
  if (!keySet || !in || !out) return;
  uint8_t block[16];
  for (int i = 0; i < 16; ++i) block[i] = in[i] ^ chain[i];
  // The chain and the output change together and only on success, so a failed step leaves both as
  // they were.
  if (cipherBlocks(true, block, block, 16)) {
    std::memcpy(chain, block, 16);
    std::memcpy(out, block, 16);
  }
  dvkWipe(block, sizeof(block));
}

void CRijndael::decryptNext(const uint8_t* in, uint8_t* out) {
  if (!keySet || !in || !out) return;
  uint8_t cipherText[16], block[16];
  // The ciphertext is copied first because out may be the same buffer, and it is needed as the
  // next chain value after out is written.
  std::memcpy(cipherText, in, 16);
  if (cipherBlocks(false, cipherText, block, 16)) {
    for (int i = 0; i < 16; ++i) out[i] = block[i] ^ chain[i];
    std::memcpy(chain, cipherText, 16);
  }
  dvkWipe(block, sizeof(block));
}

CRijndael* zpRijndaelNew() {
  // Plain new would throw; the engine reports out-of-memory as code 4.
  CRijndael* cipher = new (std::nothrow) CRijndael();
  if (!cipher) DVKERR(DVK_ERR_NO_MEMORY, "%s", "CRijndael");
  return cipher;
}

void zpRijndaelSetKey(CRijndael* cipher, const uint8_t* key, int keyLength, const uint8_t* chain) {
  // The argument order differs: the wrapper takes the length before the chain, setKey takes it
  // last.
  if (cipher) cipher->setKey(key, chain, keyLength);
}

void zpRijndaelFree(CRijndael* cipher) { delete cipher; }

void zpRijndaelEncryptNext(CRijndael* cipher, const uint8_t* in, uint8_t* out) {
  if (cipher) cipher->encryptNext(in, out);
}

void zpRijndaelDecryptNext(CRijndael* cipher, const uint8_t* in, uint8_t* out) {
  if (cipher) cipher->decryptNext(in, out);
}

CRijndael* zpAESCreate() { return zpRijndaelNew(); }

void zpAESFree(CRijndael* cipher) { zpRijndaelFree(cipher); }

static int aesInit(CRijndael* cipher, const uint8_t* key, int keyLength, const uint8_t* iv,
                   const char* who) {
  // A 24-byte key is refused here although setKey itself would take it.
  if (!cipher || !key || !iv || (keyLength != 16 && keyLength != 32)) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", who);
    return DVK_ERR_INVALID_ARG;
  }
  cipher->setKey(key, iv, keyLength);
  if (!cipher->isKeySet()) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", who);
    return DVK_ERR_NO_MEMORY;
  }
  return 0;
}

int zpAESInitDecrypt(CRijndael* cipher, const uint8_t* key, int keyLength, const uint8_t* iv) {
  // setKey prepares both directions, so this and zpAESInitEncrypt differ only in the name reported
  // with an error.
  return aesInit(cipher, key, keyLength, iv, "zpAESInitDecrypt");
}

int zpAESInitEncrypt(CRijndael* cipher, const uint8_t* key, int keyLength, const uint8_t* iv) {
  return aesInit(cipher, key, keyLength, iv, "zpAESInitEncrypt");
}

void zpAESDecryptBlock(CRijndael* cipher, uint8_t* block) {
  if (cipher) cipher->decryptNext(block, block);
}

void zpAESEncryptBlock(CRijndael* cipher, uint8_t* block) {
  if (cipher) cipher->encryptNext(block, block);
}

// ---- SHA-2 -------------------------------------------------------------------------------------

namespace {

// The earlier content of the state is not read, so it may be uninitialised memory. A state still
// in use must go through its Done function first, which releases the context.
int shaInit(evp_md_ctx_st** ctx, uint64_t* length, const EVP_MD* md) {
  if (!ctx || !length) return ZPSHA_BAD_STATE;
  *length = 0;
  *ctx = EVP_MD_CTX_new();
  if (!*ctx) return ZPSHA_BAD_STATE;
  if (EVP_DigestInit_ex(*ctx, md, nullptr) != 1) {
    EVP_MD_CTX_free(*ctx);
    *ctx = nullptr;
    return ZPSHA_BAD_STATE;
  }
  return ZPSHA_OK;
}

// The total may reach 2^61 - 1 bytes. The room left is found by subtraction, so the check itself
// cannot wrap, and the length grows only after the library has accepted the bytes.
int shaProcess(evp_md_ctx_st* ctx, uint64_t* length, const uint8_t* bytes, size_t count) {
  if (!ctx) return ZPSHA_BAD_STATE;
  if (count == 0) return ZPSHA_OK;
  if (!bytes) return ZPSHA_BAD_STATE;
  // The length in bits must stay within 64 bits.
  if (count > ((UINT64_MAX >> 3) - *length)) return ZPSHA_TOO_LONG;
  if (EVP_DigestUpdate(ctx, bytes, count) != 1) return ZPSHA_BAD_STATE;
  *length += count;
  return ZPSHA_OK;
}

int shaDone(evp_md_ctx_st** ctx, uint8_t* out, unsigned int expected) {
  if (!ctx || !*ctx) return ZPSHA_BAD_STATE;
  uint8_t digest[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  // The out pointer is tested last, so the digest is finished even when it is NULL. Whatever the
  // result, the context is then freed and set to NULL, and a second Done reports a bad state.
  int ok = EVP_DigestFinal_ex(*ctx, digest, &n) == 1 && n == expected && out;
  EVP_MD_CTX_free(*ctx);
  *ctx = nullptr;
  if (ok) std::memcpy(out, digest, n);
  dvkWipe(digest, sizeof(digest));
  return ok ? ZPSHA_OK : ZPSHA_BAD_STATE;
}

}  // namespace

int zpSha256Init(ZPSha256State* state) {
  return state ? shaInit(&state->ctx, &state->length, EVP_sha256()) : ZPSHA_BAD_STATE;
}

int zpSha256Process(ZPSha256State* state, const uint8_t* bytes, size_t count) {
  return state ? shaProcess(state->ctx, &state->length, bytes, count) : ZPSHA_BAD_STATE;
}

int zpSha256Done(ZPSha256State* state, uint8_t* out32) {
  return state ? shaDone(&state->ctx, out32, 32) : ZPSHA_BAD_STATE;
}

int zpSha512Init(ZPSha512State* state) {
  if (!state) return ZPSHA_BAD_STATE;
  // SHA-384 and SHA-512 share this state type, and outLength is what later tells the Done
  // functions which digest is running.
  state->outLength = 64;
  return shaInit(&state->ctx, &state->length, EVP_sha512());
}

int zpSha384Init(ZPSha512State* state) {
  if (!state) return ZPSHA_BAD_STATE;
  state->outLength = 48;
  return shaInit(&state->ctx, &state->length, EVP_sha384());
}

int zpSha512Process(ZPSha512State* state, const uint8_t* bytes, size_t count) {
  return state ? shaProcess(state->ctx, &state->length, bytes, count) : ZPSHA_BAD_STATE;
}

int zpSha512Done(ZPSha512State* state, uint8_t* out64) {
  if (!state) return ZPSHA_BAD_STATE;
  if (state->outLength != 64) {
    // A SHA-384 state finished as SHA-512: only 48 bytes exist.
    uint8_t tmp[48];
    // The expected size must be the one the state was started with, since shaDone rejects any
    // other digest length.
    int status = shaDone(&state->ctx, tmp, 48);
    if (status == ZPSHA_OK && out64) {
      std::memcpy(out64, tmp, 48);
      std::memset(out64 + 48, 0, 16);
    }
    dvkWipe(tmp, sizeof(tmp));
    return status;
  }
  return shaDone(&state->ctx, out64, 64);
}

int zpSha384Done(ZPSha512State* state, uint8_t* out48) {
  if (!state) return ZPSHA_BAD_STATE;
  // A SHA-512 state finished here yields the first 48 bytes of its SHA-512 digest. That is not the
  // SHA-384 digest of the message, because the two start from different initial values.
  if (state->outLength != 48) {
    uint8_t tmp[64];
    int status = shaDone(&state->ctx, tmp, 64);
    if (status == ZPSHA_OK && out48) std::memcpy(out48, tmp, 48);
    dvkWipe(tmp, sizeof(tmp));
    return status;
  }
  return shaDone(&state->ctx, out48, 48);
}
